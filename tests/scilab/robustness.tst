// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
// <-- NO CHECK ERROR OUTPUT -->
//
// One Scilab session meets every problem file on which ASL, left alone, ends
// or crashes the process, every file of the fuzz corpus, arguments of every
// wrong kind for every function, NaN and Inf: each call ends with a clear
// message, the session answers afterwards and a good file still loads. ASL's
// own diagnostics go to stderr.

jac3x2 = nlgate_fixtures + "/jac3x2";
corpus = nlgate_fixtures + "/../fuzz/corpus";
work = TMPDIR + "/robustness";
mkdir(work);

// Open descriptors of this process: none may stay open after a refusal.
function n = open_descriptors()
    n = size(listfiles("/proc/" + string(getpid()) + "/fd"), "*");
endfunction

// jac3x2 with its text changed (from -> to, the first occurrence), written
// to work/<stem>.nl; returns the name to give ampl_init.
function name = damaged_copy(stem, from, to)
    text = strcat(mgetl(jac3x2 + ".nl"), ascii(10)) + ascii(10);
    at = strindex(text, from);
    if at == [] then
        error("damaged_copy: no """ + from + """ in jac3x2.nl");
    end
    at = at(1);
    text = part(text, 1:at - 1) + to + part(text, at + length(from):length(text));
    name = work + "/" + stem;
    fd = mopen(name + ".nl", "wb");
    mputstr(text, fd);
    mclose(fd);
endfunction

// A good file loads and evaluates: the session is intact.
function assert_good_file_works()
    [asl, x, bl, bu, v, cl, cu] = ampl_init(jac3x2);
    [f, c] = ampl_evalf(asl, x);
    assert_checkequal(f, 21.25);
    assert_checkequal(c, [14.25; 16]);
    ampl_free(asl);
endfunction

// ---------------------------------------------------------------- the facts

mkdir(work + "/folder.nl");
exits = nlgate_fixtures + "/exits/";
facts = list( ..
    list("an empty file", exits + "empty", "header line 1: the file is empty"), ..
    list("a directory", work + "/folder", "not a regular file (a directory)"), ..
    list("a file cut inside the header", exits + "short_header", "header line 5: it has 0 numbers, ASL needs 2"), ..
    list("a garbled first letter", exits + "not_nl", "header line 1: not a problem file: it starts with ''t''"), ..
    list("a garbled header", exits + "garbled_header", "header line 2: it has 2 numbers, ASL needs 3"), ..
    list("an option count too large", exits + "too_many_options", "header line 1: an option count of 99, outside 0 to 9"), ..
    list("a header line with too few numbers", exits + "short_header_line", "header line 7: it has 1 number, ASL needs 5"), ..
    list("an unknown binary format", exits + "unknown_binary_format", "header line 6: arithmetic kind 7, ASL knows 0, 1 and 2"), ..
    list("a negative count", exits + "negative_count", "header line 2: -2 constraints, a negative count"), ..
    list("a count beyond what the file holds", ..
         damaged_copy("huge", " 3 2 1 1 0" + ascii(9), " 2147483647 2 1 1 0" + ascii(9)), ..
         "header line 2: 2147483647 variables, more than the 157 bytes after the header can hold"), ..
    list("more nonlinear constraints than constraints", ..
         damaged_copy("nlc_over", " 2 1" + ascii(9), " 5 1" + ascii(9)), ..
         "header line 3: 5 nonlinear constraints, more than the model''s 2 constraints"), ..
    list("a negative option count", damaged_copy("options", "g3 1 1 0", "g-5 1 1 0"), ..
         "header line 1: an option count of -5, outside 0 to 9"), ..
    list("a file ending after its header", exits + "header_only", ..
         "header line 2: 3 variables, more than the 0 bytes after the header can hold"), ..
    list("a file cut before its objective", exits + "no_objective_segment", ..
         "line 18: objective 0 has no O segment"), ..
    list("a Jacobian entry naming variable 7 of 3", ..
         damaged_copy("j_index", "J0 2" + ascii(10) + "0 0" + ascii(10) + "2 4", ..
                      "J0 2" + ascii(10) + "0 0" + ascii(10) + "7 4"), ..
         "line 49: J segment names variable 7, the model has 3"));

descriptors = open_descriptors();
for k = 1:size(facts)
    fact = facts(k);
    name = fact(2);
    ierr = execstr("[asl,x,bl,bu,v,cl,cu] = ampl_init(name)", "errcatch");
    [message, number] = lasterror();
    if number <> 999 | message <> "ampl_init: can''t read " + name + ": " + fact(3) then
        error(fact(1) + ": got error " + string(number) + ": " + message);
    end
    assert_checkfalse(isdef("asl"));
    assert_good_file_works();
end
assert_checkequal(open_descriptors(), descriptors);

// A model without objective: ASL ends the process for objective 0 of none;
// the gateway never asks it.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/noobjective");
[f, c] = ampl_evalf(asl, x);
assert_checkequal(f, 0);
[g, jac] = ampl_evalg(asl, x);
assert_checkequal(g, [0; 0]);
[g, spjac] = ampl_eval_sp_g(asl, x);
assert_checkequal(g, [0; 0]);
[irow, jcol] = ampl_eval_spst_g_rc(asl, x);
val = ampl_eval_spst_g_val(asl, x);
W = ampl_evalw(asl, [1; 1]);
spW = ampl_eval_sp_w(asl, [1; 1]);
[hrow, hcol] = ampl_eval_spst_w_rc(asl, [1; 1]);
hval = ampl_eval_spst_w_val(asl, [1; 1]);
hv = ampl_eval_hvcomp(asl, [1; 1], [], [1; 1]);
assert_checkalmostequal(full(spW), W, 1e-15);
assert_checkalmostequal(W * [1; 1], hv, 1e-15);
ampl_free(asl);

// sphes must be given what sphsetup was promised, or ASL ends the process:
// the sparse Hessian calls agree by construction, in any order, with or
// without constraints and objective.
for model = ["jac3x2", "noconstraints", "noobjective"]
    [asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/" + model);
    y = ones(v) / 2;
    n_obj = ampl_get_size(asl).n_obj;
    [r1, c1] = ampl_eval_spst_w_rc(asl, y);
    spW = ampl_eval_sp_w(asl, y);
    W = ampl_evalw(asl, y);
    vals = ampl_eval_spst_w_val(asl, 2 * y);
    hv = ampl_eval_hvcomp(asl, ones(x), ones(n_obj, 1), y);
    [r2, c2] = ampl_eval_spst_w_rc(asl, 3 * y);
    assert_checkequal([r2, c2], [r1, c1]);
    assert_checkalmostequal(full(spW), W, 1e-14);
    ampl_free(asl);
end

// A solution file that cannot be created (a directory in its place; root
// ignores permission bits): a message, and the model goes on.
copyfile(jac3x2 + ".nl", work + "/sol.nl");
mkdir(work + "/sol.sol");
[asl, x, bl, bu, v, cl, cu] = ampl_init(work + "/sol");
lines = console_of("ampl_write_sol(asl, ""done"", x, v)");
assert_checkequal(lines, "ampl_write_sol: can''t write the solution file " + work + ..
                  "/sol.sol: Is a directory");
assert_checktrue(isdir(work + "/sol.sol"));
rmdir(work + "/sol.sol");
ampl_write_sol(asl, "done", x, v);
assert_checktrue(isfile(work + "/sol.sol"));
ampl_free(asl);

// ---------------------------------------------------------------- the corpus

// Every file that once crashed or ended the process in the fuzzer: refused
// with a reason, or loaded, evaluated in every form and freed.
files = gsort(findfiles(corpus, "*.nl"), "g", "i");
assert_checktrue(size(files, "*") >= 10);
descriptors = open_descriptors();
for k = 1:size(files, "*")
    name = work + "/corpus_" + strsubst(files(k), ".nl", "");
    copyfile(corpus + "/" + files(k), name + ".nl");
    ierr = execstr("[asl,x,bl,bu,v,cl,cu] = ampl_init(name)", "errcatch");
    if ierr <> 0 then
        [message, number] = lasterror();
        assert_checkequal(number, 999);
        assert_checkequal(strindex(message, "ampl_init: can''t read " + name + ": "), 1);
    else
        execstr("[f, c] = ampl_evalf(asl, x); [g, J] = ampl_eval_sp_g(asl, x);" + ..
                "spW = ampl_eval_sp_w(asl, v); ampl_free(asl)", "errcatch");
    end
end
assert_checkequal(open_descriptors(), descriptors);
assert_good_file_works();

// ---------------------------------------------------------------- arguments

copyfile(jac3x2 + ".nl", work + "/args.nl");
[asl, x, bl, bu, v, cl, cu] = ampl_init(work + "/args");
[freed, x2, bl2, bu2, v2, cl2, cu2] = ampl_init(jac3x2);
ampl_free(freed);

// Calls that must be refused: each prints or raises something, writes no
// solution file, and leaves the model usable. A call with outputs that
// returns none ends in an error (Scilab's "0 expected" at least).
wrong = list(sparse([1; 2; 3]), %t, int8(3), "1 2 3", list(1, 2, 3), [], 1);
calls = [];
for a = 1:size(wrong)
    for f = ["ampl_evalf", "ampl_evalg", "ampl_eval_sp_g", "ampl_eval_spst_g_rc"]
        calls = [calls; "[o1, o2] = " + f + "(asl, wrong(" + string(a) + "))"];
    end
    calls = [calls; "o1 = ampl_eval_spst_g_val(asl, wrong(" + string(a) + "))"];
    for f = ["ampl_evalw", "ampl_eval_sp_w", "ampl_eval_spst_w_val"]
        calls = [calls; "o1 = " + f + "(asl, wrong(" + string(a) + "))"];
    end
    calls = [calls; "[o1, o2] = ampl_eval_spst_w_rc(asl, wrong(" + string(a) + "))"];
    calls = [calls; "o1 = ampl_eval_hvcomp(asl, wrong(" + string(a) + "))"];
    if ~isequal(wrong(a), 1) then  // one weight is right: the model has one objective
        calls = [calls; "o1 = ampl_eval_hvcomp(asl, x, wrong(" + string(a) + "), v)"];
    end
    calls = [calls; "o1 = ampl_eval_hvcomp(asl, x, 1, wrong(" + string(a) + "))"];
    calls = [calls; "ampl_write_sol(asl, ""m"", wrong(" + string(a) + "), v)"];
    calls = [calls; "ampl_write_sol(asl, ""m"", x, wrong(" + string(a) + "))"];
    if typeof(wrong(a)) <> "string" then
        calls = [calls; "ampl_write_sol(asl, wrong(" + string(a) + "), x, v)"];
        calls = [calls; "[o1,o2,o3,o4,o5,o6,o7] = ampl_init(wrong(" + string(a) + "))"];
    end
end
handles = list(1, 1 + %i, "asl", %t, int8(1), sparse(1), list(asl), freed);
for h = 1:size(handles)
    H = "handles(" + string(h) + ")";
    calls = [calls; "ampl_free(" + H + ")"; "o1 = ampl_get_size(" + H + ")";
             "o1 = ampl_get_type(" + H + ")"; "o1 = ampl_get_compl(" + H + ")";
             "[o1, o2] = ampl_evalf(" + H + ", x)"; "o1 = ampl_evalw(" + H + ", v)";
             "o1 = ampl_eval_hvcomp(" + H + ", x)"; "ampl_write_sol(" + H + ", ""m"", x, v)"];
end
// Wrong counts.
calls = [calls; "ampl_free()"; "ampl_free(asl, asl)"; "o1 = ampl_get_size()";
         "[o1, o2] = ampl_evalf(asl)"; "[o1, o2] = ampl_evalf(asl, x, x)"; "o1 = ampl_evalw(asl)";
         "o1 = ampl_eval_hvcomp(asl)"; "o1 = ampl_eval_hvcomp(asl, x, 1, v, v)";
         "ampl_write_sol(asl, ""m"", x)"; "ampl_write_sol(asl, ""m"", x, v, v)";
         "[o1, o2] = ampl_eval_spst_w_rc(asl)"; "o1 = ampl_eval_spst_w_val(asl, v, v)";
         "[o1,o2,o3,o4,o5,o6,o7] = ampl_init()"; "[o1,o2,o3,o4,o5,o6,o7] = ampl_init(jac3x2, jac3x2)"];
for k = 1:size(calls, "*")
    [lines, message] = console_of(calls(k));
    if lines == [] & message == "" then
        error(calls(k) + ": refused without a word");
    end
    if strindex(calls(k), "=") <> [] & message == "" then
        error(calls(k) + ": returned something");
    end
    if isfile(work + "/args.sol") then
        error(calls(k) + ": wrote the solution file");
    end
end
assert_checkequal(ampl_get_size(asl).n_var, 3);
assert_console("ampl_free(freed)", ..
               "ampl_free: the handle is not a live model: freed, or not made by ampl_init");

// Complex inputs are taken as their real part (the host gives the gateway
// the real part, and nothing beyond it is read).
[f0, c0] = ampl_evalf(asl, x);
[f1, c1] = ampl_evalf(asl, x + 7 * %i);
assert_checkequal(list(f1, c1), list(f0, c0));
assert_checkequal(ampl_evalw(asl, v + %i), ampl_evalw(asl, v));

// NaN and Inf go to ASL and its verdict comes back: values, or "trouble
// evaluating" where ASL refuses (it fails pow(NaN, 4)).
points = list([%nan; %nan; %nan], [%inf; -%inf; %inf], [1.5; %nan; 3], [-%inf; 2; 3]);
for k = 1:size(points)
    p = points(k);
    for f = ["ampl_evalf", "ampl_evalg", "ampl_eval_sp_g", "ampl_eval_spst_g_val"]
        [lines, message] = console_of("o1 = " + f + "(asl, p)");
        ok = message == "" | message == f + ": trouble evaluating " + ["f"; "c"; "g"; "J"];
        if ~or(ok) then
            error(f + " at a NaN/Inf point: " + message);
        end
    end
    // The Hessians are taken at the point just given.
    hessians = ["ampl_evalw", "W = ampl_evalw(asl, [p(2); p(1)])"
                "ampl_eval_hvcomp", "hv = ampl_eval_hvcomp(asl, p, 1, [p(3); p(2)])"
                "ampl_eval_sp_w", "spW = ampl_eval_sp_w(asl, [p(1); p(3)])"];
    for h = 1:size(hessians, 1)
        [lines, message] = console_of(hessians(h, 2));
        if message <> "" & ~or(message == hessians(h, 1) + ": trouble evaluating " + ["W"; "i"]) then
            error(hessians(h, 2) + " at a NaN/Inf point: " + message);
        end
    end
    ampl_write_sol(asl, "nan", p, [p(1); p(2)]);
end
[f, c] = ampl_evalf(asl, [1.5; %nan; 3]);
assert_checktrue(isnan(f) & c(1) == 14.25 & isnan(c(2)));
ampl_free(asl);

// The session still answers.
assert_checkequal(1 + 1, 2);
assert_good_file_works();
