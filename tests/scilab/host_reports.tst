// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// What Scilab 6 shows of nlgate's reports and handles: a handle displays;
// the host's error reports reach the console inside functions and
// try/catch, where Scilab 6's own printError stays silent.

hs6 = nlgate_models + "/hs6";
not_pointer = ["API Error:"; ascii(9) + "in getPointer: Invalid argument type, pointer expected"];

// The console lines written while `f` runs, display off (no mode(0)).
function lines = quiet_console_of(f)
    file = TMPDIR + "/quiet_console.txt";
    id = diary(file, "new");
    f();
    diary(id, "close");
    lines = mgetl(file);
    deletefile(file);
endfunction

function in_function()
    ampl_free(1);
endfunction
assert_checkequal(quiet_console_of(in_function), not_pointer);

function in_try()
    try
        ampl_get_size(%t);
    catch
        error("not reached: the report is not an error");
    end
endfunction
assert_checkequal(quiet_console_of(in_try), not_pointer);

function nested()
    in_function();
endfunction
assert_checkequal(quiet_console_of(nested), not_pointer);

// Displaying a handle, as `asl = ampl_init(f)` without a semicolon does.
function lines = shown_handle()
    mode(0);
    file = TMPDIR + "/shown_handle.txt";
    id = diary(file, "new");
    [asl, x, bl, bu, v, cl, cu] = ampl_init(hs6)
    diary(id, "close");
    ampl_free(asl);
    lines = mgetl(file);
    deletefile(file);
endfunction
lines = shown_handle();
assert_checkequal(lines(1:4), [" asl  = "; "  pointer"; " x  = "; "  -1.2"]);

// Output counting as in Scilab 5: a bare call, or a call inside an
// expression, asks for one output.
[asl, x, bl, bu, v, cl, cu] = ampl_init(hs6);
assert_console("ampl_get_type(asl)", []);
assert_checkequal(ampl_get_type(asl) + "!", "no!");
assert_checkequal(ampl_get_size(asl).n_con + ampl_get_compl(asl), 0);
ampl_free(asl);

// A sparse result crosses the host's layout check intact: the Jacobian of
// jac3x2 at its start point (every start is in the file, so gjh_asl_json
// evaluated at the same point), one row per variable.
base = nlgate_fixtures + "/jac3x2";
json = fromJSON(strcat(mgetl(base + ".gjh.json"), ascii(10)));
entries = json("initial evaluations")("constraints'' jacobian");
expected = zeros(3, 2);
for key = fieldnames(entries)'
    ij = strtod(strsplit(key, "_")) + 1;
    expected(ij(2), ij(1)) = entries(key);
end
[asl, x, bl, bu, v, cl, cu] = ampl_init(base);
[g, jac] = ampl_eval_sp_g(asl, x);
assert_checkequal(typeof(jac), "sparse");
assert_checkequal(nnz(jac), 4);
assert_checkalmostequal(full(jac), expected, 1e-12);
ampl_free(asl);

// Inputs reach the gateway by reference, not copied: no call may change
// them, nor another variable sharing their value.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs100");
x = x + 0.5; v = 2 * ones(v); p = (1:size(x, "*"))';
shared = x;
kept_x = x + 0; kept_v = v + 0; kept_p = p + 0;
[f, c] = ampl_evalf(asl, x); [g, J] = ampl_evalg(asl, x); [g, S] = ampl_eval_sp_g(asl, x);
[ir, jc] = ampl_eval_spst_g_rc(asl, x); val = ampl_eval_spst_g_val(asl, x);
W = ampl_evalw(asl, v); S = ampl_eval_sp_w(asl, v); val = ampl_eval_spst_w_val(asl, v);
[ir, jc] = ampl_eval_spst_w_rc(asl, v); hv = ampl_eval_hvcomp(asl, p, 1, v);
assert_checkequal(x, kept_x);
assert_checkequal(shared, kept_x);
assert_checkequal(v, kept_v);
assert_checkequal(p, kept_p);
ampl_free(asl);
