// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// nl_solve_al on the public models of the tests: the known optimum with
// status "solved", or another status; never a wrong answer called solved.
// A maximised model is maximised. Models it cannot treat are refused.

// Model, known optimum, its source. (%nan: any feasible point will do.)
known = [
    "hs6",     "0",          "Hock and Schittkowski (1981), problem 6: f* = 0 at (1, 1)"
    "rosenbr", "0",          "Rosenbrock''s function: f* = 0 at (1, 1)"
    "hs100",   "680.6300573", "Hock and Schittkowski (1981), problem 100"
    "diet",    "88.2",       "the AMPL book (Fourer, Gay, Kernighan), diet.mod with diet.dat: Total_Cost = 88.2"
    "defvar_02", "2.864",    "the file''s own model: (0.2 - 0.1 x0)(0.24 x1 + 9.6) + 0.8 is least at x = (0, 3)"
    "noobj",   "%nan",       "no objective: a feasible point"
    "fixtures/linear", "50/3", "the fixture''s LP (gen/models.py), maximised: vertex (14/3, 4/3, 0)"
    "fixtures/hs21", "-99.96", "Hock and Schittkowski (1981), problem 21: f* = -99.96 at (2, 0)"
    "fixtures/hs71", "17.0140173", "Hock and Schittkowski (1981), problem 71 (Ipopt: 17.0140171)"
    "fixtures/hs118", "664.8204500", "Hock and Schittkowski (1981), problem 118"
];
for k = 1:size(known, 1)
    name = known(k, 1);
    if part(name, 1:9) == "fixtures/" then
        stub = nlgate_fixtures + "/" + part(name, 10:$);
    else
        stub = nlgate_models + "/" + name;
    end
    m = nl_load(stub);
    [x, f, status, y, history] = nl_solve_al(m);
    best = evstr(known(k, 2));
    kkt = nl_kkt(m, x, y);
    // A wrong answer called solved fails here, whatever the status says.
    if status == "solved" then
        if ~isnan(best) then
            assert_checkequal([name, string(abs(f - best) <= 1e-7 * max(1, abs(best)))], [name, "T"]);
        end
        assert_checktrue(kkt.feasibility <= 1e-8 * (1 + max([0; abs(kkt.c)])));
        assert_checktrue(kkt.stationarity <= 1e-8 * (1 + kkt.gradient_norm));
    end
    // These the method is known to solve.
    assert_checkequal([name, status], [name, "solved"]);
    assert_checktrue(and(x >= m.bl & x <= m.bu));
    assert_checkequal(size(history, 2), 6);
    assert_checkequal(history($, 2), f);
    nl_free(m);
end

// The sparse Newton systems of large models reach the same optima.
for name = ["hs100", "diet"]
    m = nl_load(nlgate_models + "/" + name);
    [x, f, status] = nl_solve_al(m);
    [xs, fs, statuss] = nl_solve_al(m, struct("dense_limit", 0));
    assert_checkequal([name, statuss], [name, status]);
    assert_checkalmostequal(fs, f, 1e-9);
    nl_free(m);
end

// hs13's minimum (f* = 1 at (1, 0), Hock and Schittkowski (1981), problem
// 13) has no KKT multipliers: the method gets close, and must not say solved.
m = nl_load(nlgate_models + "/hs13");
[x, f, status, y, history] = nl_solve_al(m, struct("max_iter", 30));
assert_checkequal(status, "iteration limit");
assert_checkequal(size(history, 1), 30);
assert_checktrue(abs(f - 1) < 0.05);
nl_free(m);

// The maximised LP, through the sense: maximised, not minimised (its minimum is 0).
m = nl_load(nlgate_fixtures + "/linear");
[x, f, status, y] = nl_solve_al(m);
assert_checkalmostequal(x, [14/3; 4/3; 0], 1e-7, 1e-9);
// AMPL's duals of a maximum: grad f = J'y + z with y <= 0 on the active <= rows.
kkt = nl_kkt(m, x, y);
assert_checktrue(kkt.dual_feasibility <= 1e-8);
assert_checktrue(y(1) > 0 | y(2) > 0);
nl_free(m);

// An infeasible model is infeasible; an unbounded objective diverges. Both
// are the linear fixture with other constraint bounds.
text = mgetl(nlgate_fixtures + "/linear.nl");
folder = TMPDIR + "/solve_al";
mkdir(folder);
infeasible = text;
infeasible(infeasible == "1 6") = "1 -6";    // x0 + x1 + x2 <= -6 with x >= 0
mputl(infeasible, folder + "/infeasible.nl");
m = nl_load(folder + "/infeasible");
[x, f, status, y] = nl_solve_al(m);
assert_checkequal(status, "infeasible");
nl_free(m);
unbounded = text;
unbounded(unbounded == "1 6" | unbounded == "0 -2 8") = "3";   // two rows made free: x0 unbounded
mputl(unbounded, folder + "/unbounded.nl");
m = nl_load(folder + "/unbounded");
assert_checkequal(m.cu(1:2), [%inf; %inf]);
[x, f, status, y] = nl_solve_al(m);
assert_checkequal(status, "diverged");
nl_free(m);

// The history as CSV: a header and the rows, read back.
m = nl_load(nlgate_models + "/hs100");
file = TMPDIR + "/hs100_history.csv";
[x, f, status, y, history] = nl_solve_al(m, struct("history_file", file));
lines = mgetl(file);
assert_checkequal(lines(1), "iteration,objective,violation,stationarity,penalty,newton_steps");
assert_checkequal(size(lines, 1), size(history, 1) + 1);
assert_checkalmostequal(csvRead(file, ",", ".", "double", [], [], [], 1), history, 1e-15);
// The solve goes to AMPL with its status.
assert_checkequal(nl_solve_result(status), 0);
assert_checkequal([nl_solve_result("iteration limit"), nl_solve_result("infeasible"), ..
                   nl_solve_result("diverged")], [400, 200, 500]);
// A verbose run prints a table and its end.
lines = console_of("[x, f, status] = nl_solve_al(m, struct(""verbose"", %t));");
assert_checkequal(lines($), msprintf("nl_solve_al: solved, objective %.10g", f));
nl_free(m);

// Refused: integers (unless relaxed), complementarity, unknown options.
m = nl_load(nlgate_models + "/nvs01");
assert_checkerror("nl_solve_al(m)", "nl_solve_al: the model has 2 integer variables; this method " + ..
    "solves continuous models (options.integers = ""relax"" solves the continuous relaxation)");
nl_free(m);
m = nl_load(nlgate_models + "/mpec_unknown");
assert_checkerror("nl_solve_al(m)", ..
    "nl_solve_al: the model has complementarity conditions, which this method does not handle");
assert_checkerror("nl_solve_al(m, struct(""tolerance"", 1))", "nl_solve_al: unknown option tolerance " + ..
    "(the options: tol, max_iter, max_inner, mu, mu_max, x_limit, dense_limit, verbose, history_file, integers)");
nl_free(m);
assert_checkerror("nl_solve_result(""done"")", ..
    "nl_solve_result: status must be one of ""solved"", ""iteration limit"", ""infeasible"", ""diverged""");
