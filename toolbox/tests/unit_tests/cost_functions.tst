// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// nl_optim_cost and nl_fminsearch_cost carry the model through list(...):
// optim and fminsearch find Rosenbrock's minimum f* = 0 at (1, 1); the sense
// is applied; bounds and constraints are handled as documented.

m = nl_load(nlgate_models + "/rosenbr");
[fopt, xopt] = optim(list(nl_optim_cost, m), "b", m.bl, m.bu, m.x0);
assert_checkalmostequal(xopt, [1; 1], 1e-6);
[fopt, xopt] = optim(list(nl_optim_cost, m), m.x0);
assert_checkalmostequal(xopt, [1; 1], 1e-6);
[xopt, fopt] = fminsearch(list(nl_fminsearch_cost, m), m.x0', optimset("TolX", 1e-10, "TolFun", 1e-12));
assert_checkalmostequal(xopt, [1, 1], 1e-4);
// What optim asks for, in x's own shape.
[f, g, ind] = nl_optim_cost([2 3], 4, m);
[f0, c] = ampl_evalf(m.asl, [2; 3]);
[g0, J] = ampl_evalg(m.asl, [2; 3]);
assert_checkequal(list(f, g, ind), list(f0, g0', 4));
[f, g, ind] = nl_optim_cost([2; 3], 2, m);
assert_checkequal(list(f, g), list(f0, [0; 0]));
nl_free(m);

// The same model maximising -f: the cost functions turn it into a minimum.
text = mgetl(nlgate_models + "/rosenbr.nl");
assert_checkequal(size(find(text == "O0 0"), "*"), 1);
text(text == "O0 0") = "O0 1";
mputl(text, TMPDIR + "/rosenbr_max.nl");
lines = mgetl(nlgate_models + "/rosenbr.nl");
m = nl_load(TMPDIR + "/rosenbr_max");
assert_checkequal(m.sense, -1);
[f, g, ind] = nl_optim_cost([2; 3], 4, m);
assert_checkequal([f; g], -[f0; g0]);
assert_checkequal(nl_fminsearch_cost([2 3], m), -f0);
nl_free(m);

// Outside the bounds fminsearch gets %inf; where the model cannot be
// evaluated optim gets ind = -1. Constraints are refused.
m = nl_load(nlgate_fixtures + "/noconstraints");   // x2 in [-1, 1]
assert_checkequal(nl_fminsearch_cost([0 0 2], m), %inf);
nl_free(m);
m = nl_load(nlgate_fixtures + "/evalfail");
assert_checkerror("nl_optim_cost([1; 1], 4, m)", ..
    "nl_optim_cost: the model has 1 constraints, which optim does not take: use nl_solve_al");
assert_checkerror("nl_fminsearch_cost([1; 1], m)", ..
    "nl_fminsearch_cost: the model has 1 constraints, which fminsearch does not take: use nl_solve_al");
nl_free(m);
