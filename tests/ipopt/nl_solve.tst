// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// nl_solve in Scilab: the same solves as Ipopt driven by the reference
// program, Ipopt's log on the console, the model's sense, AMPL's multipliers
// in the solution file, and statuses that leave the model usable.

// The reference program's "key value" lines as a struct of strings.
function r = reference(stub, options)
    [out, status] = unix_g(nlgate_reference + " """ + stub + """ " + options);
    assert_checkequal(status, 0);
    r = struct();
    for k = 1:size(out, "*")
        words = strsplit(out(k), " ");
        r(words(1)) = words(2);
    end
endfunction

function [asl, x0] = load_model(stub)
    [asl, x0, bl, bu, v0, cl, cu] = ampl_init(stub);
endfunction

// Every public model and the constructed ones: same status, iterations and
// objective (1e-6 relative) as the reference.
stubs = [nlgate_models + "/" + ["defvar_02" "diet" "hs035" "hs071" "hs100" "hs118" "hs13" ..
                                "hs6" "mpec_unknown" "noobj" "nvs01" "openbox" "rosenbr" "steel"], ..
         nlgate_solve_models + "/" + ["logpath" "infeasible"]];
for stub = stubs
    asl = load_model(stub);
    [x, f, status, v, info] = nl_solve(asl, "print_level", 0);
    r = reference(stub, "print_level 0");
    assert_checkequal(status, r.status);
    assert_checkequal(info.iterations, evstr(r.iterations));
    if r.objective == "NaN" then
        assert_checktrue(isnan(f));
    else
        fr = strtod(r.objective);
        assert_checktrue(abs(f - fr) <= 1e-6 * max(1, abs(fr)));
    end
    ampl_free(asl);
end

// Ipopt's log reaches the console through sciprint; print_level 0 silences it.
asl = load_model(nlgate_models + "/hs071");
log = console_of("[x, f, status] = nl_solve(asl);");
assert_checktrue(or(log == "Number of Iterations....: 8"));
assert_checktrue(or(log == "EXIT: Optimal Solution Found."));
assert_checkequal(console_of("[x, f, status] = nl_solve(asl, ""print_level"", 0);"), []);

// The iteration limit, a refused option: a status each, the model usable.
[x, f, status, v, info] = nl_solve(asl, "print_level", 0, "max_iter", 3);
assert_checkequal(status, "Maximum_Iterations_Exceeded");
assert_checkequal(info.solve_result_num, 400);
assert_checkequal(info.iterations, 3);
[x, f, status, v, info] = nl_solve(asl, "nonsense", 1);
assert_checkequal(status, "Invalid_Option");
assert_checkequal(info.solve_result_num, 506);
// console_of's variables are its own: this status stays inside it.
[lines, message] = console_of("[x, f, status, v, info] = nl_solve(asl, ""nonsense"", 1);");
assert_checkequal(message, "");
assert_checktrue(or(strindex(lines, "nonsense") <> []));
[x, f, status] = nl_solve(asl, "print_level", 0, "tol", 1e-9);
assert_checkequal(status, "Solve_Succeeded");
assert_checkalmostequal(f, 17.0140173, 1e-7);
ampl_free(asl);

// A maximised model is maximised; its multipliers, in AMPL's convention,
// go to the solution file with the status for AMPL.
mkdir(TMPDIR + "/nl_solve");
stub = TMPDIR + "/nl_solve/openbox";
copyfile(nlgate_models + "/openbox.nl", stub + ".nl");
asl = load_model(stub);
[x, f, status, v, info] = nl_solve(asl, "print_level", 0);
assert_checkequal(status, "Solve_Succeeded");
assert_checkalmostequal(f, 4, 1e-8);
assert_checkalmostequal(x, [2; 2; 1], 1e-7);
[g, J] = ampl_evalg(asl, x);
assert_checkalmostequal(g, J' * v, 1e-7);   // grad f = J'v
ampl_write_sol(asl, "nl_solve: " + status, x, v);
[out, st] = unix_g(nlgate_solread + " """ + stub + ".nl"" """ + stub + ".sol""");
assert_checkequal(st, 0);
sol = fromJSON(strcat(out, ascii(10)));
assert_checkequal(sol.x(:), x);
assert_checkequal(sol.v(:), v);
ampl_free(asl);

// A model ASL cannot evaluate along Ipopt's path still solves.
asl = load_model(nlgate_solve_models + "/logpath");
[x, f, status, v, info] = nl_solve(asl, "print_level", 0);
assert_checkequal(status, "Solve_Succeeded");
assert_checktrue(info.eval_errors > 0);
assert_checkalmostequal(x, [2; 1], 1e-7);
ampl_free(asl);

// nl_load's model object, and options as a struct: the same solve.
m = nl_load(nlgate_models + "/hs118");
[x1, f1, status1, v1, info1] = nl_solve(m.asl, "print_level", 0, "mu_strategy", "adaptive");
[x2, f2, status2, v2, info2] = nl_solve(m, struct("print_level", 0, "mu_strategy", "adaptive"));
assert_checkequal(status2, "Solve_Succeeded");
assert_checkequal([x2; f2; v2], [x1; f1; v1]);
assert_checkequal(info2.iterations, info1.iterations);
assert_checkalmostequal(f2, 664.8204500, 1e-7);
[x, f, status] = nl_solve(m, struct("print_level", 0, "max_iter", 2));
assert_checkequal(status, "Maximum_Iterations_Exceeded");
assert_console("nl_solve(m, struct(""tol"", %t))", ..
               "nl_solve: the value of option tol must be a string or a real number");
nl_free(m);

// Usage and handles, as for the other functions.
assert_console("nl_solve()", "nl_solve usage: [x, f, status, v, info] = nl_solve(asl [, options]), options a struct or name, value, ...");
asl = load_model(nlgate_models + "/hs6");
ampl_free(asl);
assert_console("nl_solve(asl)", "nl_solve: the handle is not a live model: freed, or not made by ampl_init");
