// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// nl_kkt's measures: all 0 at a KKT point with its multipliers, and each one
// catching its own fault.

// hs21 at its optimum x* = (2, 0): the lower bound of x0 is active with
// multiplier z = grad f - J'y; the constraint 10 x0 - x1 >= 10 is active too.
m = nl_load(nlgate_fixtures + "/hs21");
k = nl_kkt(m, [2; 0], 0);
assert_checkequal([k.stationarity, k.feasibility, k.dual_feasibility, k.complementarity], [0, 0, 0, 0]);
assert_checkalmostequal(k.z, [0.04; 0], 1e-12);   // d f / d x0 = 0.02 x0 at the bound x0 >= 2
assert_checkalmostequal(k.f, -99.96, 1e-12);
// The gradient carried by the constraint instead: y = 0.004 (grad c0 = (10, -1))
// leaves -0.004 on x1, which only a multiplier of x1's bounds could take; x1 is
// 50 from its lower bound: complementarity 0.2.
k = nl_kkt(m, [2; 0], 0.004);
assert_checkequal(k.stationarity, 0);
assert_checkalmostequal(k.z, [0; 0.004], 1e-12);
assert_checkalmostequal(k.complementarity, 0.2, 1e-12);
// A constraint multiplier of the wrong sign for a ">=" row.
k = nl_kkt(m, [2; 0], -1);
assert_checkequal(k.dual_feasibility, 1);
// Infeasible: x0 1 below its bound, the constraint (c0 = 0 >= 10) 10: the largest.
k = nl_kkt(m, [1; 10], 0);
assert_checkequal(k.feasibility, 10);
// At x = (4, 10) with a multiplier 1 on the constraint, inactive there (c0 =
// 30, 20 above its bound): x0 is nearer its lower bound and x1 its upper one,
// so neither bound takes the rest of the gradient, (0.08 - 10, 20 + 1).
k = nl_kkt(m, [4; 10], 1);
assert_checkequal(k.z, [0; 0]);
assert_checkalmostequal(k.stationarity, 21, 1e-12);
assert_checkalmostequal(k.complementarity, 20, 1e-12);
nl_free(m);

// A maximised model: the conditions of the maximum, in AMPL's sign.
m = nl_load(nlgate_fixtures + "/linear");
[x, f, status, y] = nl_solve_al(m);
k = nl_kkt(m, x, y);
assert_checktrue(k.stationarity < 1e-8 & k.dual_feasibility < 1e-8 & k.complementarity < 1e-7);
// The same point scored as if it were a minimum is not a KKT point.
k = nl_kkt(m, x, -y);
assert_checktrue(k.dual_feasibility > 0.1 | k.stationarity > 0.1);
nl_free(m);

// Without constraints, y is empty.
m = nl_load(nlgate_models + "/rosenbr");
k = nl_kkt(m, [1; 1], []);
assert_checkequal([k.stationarity, k.feasibility, k.complementarity], [0, 0, 0]);
assert_checkerror("nl_kkt(m, [1; 1], 1)", "nl_kkt: x needs 2 elements and y 0");
assert_checkerror("nl_kkt(m, [1; 1])", "nl_kkt: usage: k = nl_kkt(m, x, y)");
nl_free(m);
