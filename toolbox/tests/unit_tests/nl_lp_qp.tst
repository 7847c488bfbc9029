// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// nl_lp and nl_qp: the data of linear and quadratic models for karmarkar and
// qpsolve, rows split and infinite bounds handled, the sense applied.

// diet (AMPL book, diet.mod with diet.dat: Total_Cost = 88.2): four ranges
// give eight rows.
m = nl_load(nlgate_models + "/diet");
[Aeq, beq, A, b] = nl_linear_rows(m);
assert_checkequal([size(Aeq, "*"), size(A, 1)], [0, 8]);
[g, J] = ampl_evalg(m.asl, zeros(8, 1));
assert_checkequal(A, [J; -J]);
assert_checkequal(b, [m.cu; -m.cl]);
lp = nl_lp(m);
x = karmarkar(lp.Aeq, lp.beq, lp.c, [], [], [], [], [], lp.A, lp.b, lp.lb, lp.ub);
assert_checkalmostequal(lp.sense * lp.c' * x + lp.c0, 88.2, 1e-4);
assert_checkalmostequal(lp.sense * lp.c' * x + lp.c0, ampl_evalf(m.asl, x), 1e-12);
nl_free(m);

// The maximised LP of the fixtures (optimum 50/3 at (14/3, 4/3, 0)): c is
// turned, a range gives two rows, a ">=" row one, the infinite bounds stay.
m = nl_load(nlgate_fixtures + "/linear");
lp = nl_lp(m);
assert_checkequal(lp.sense, -1);
assert_checkequal(lp.c, -[3; 2; -1]);
assert_checkequal(lp.A, [1 1 1; 2 -1 0; -2 1 0; 0 -1 -3]);
assert_checkequal(lp.b, [6; 8; 2; -1]);
assert_checkequal(lp.ub, [%inf; 4; %inf]);
x = karmarkar(lp.Aeq, lp.beq, lp.c, [], [], [], [], [], lp.A, lp.b, lp.lb, lp.ub);
assert_checkalmostequal(lp.sense * lp.c' * x + lp.c0, 50/3, 1e-4);
nl_free(m);

// hs21 (Hock and Schittkowski (1981), problem 21: f* = -99.96 at (2, 0)).
m = nl_load(nlgate_fixtures + "/hs21");
qp = nl_qp(m);
assert_checkalmostequal(qp.Q, [0.02 0; 0 2], 1e-14);
assert_checkequal([qp.c0, qp.me], [-100, 0]);
assert_checkequal(list(qp.C, qp.b), list([-10 1], -10));
x = qpsolve(qp.Q, qp.p, qp.C, qp.b, qp.ci, qp.cs, qp.me);
assert_checkalmostequal(x, [2; 0], 1e-10, 1e-10);
assert_checkalmostequal(qp.sense * (x' * qp.Q * x / 2 + qp.p' * x) + qp.c0, -99.96, 1e-12);

// hs118 (Hock and Schittkowski (1981), problem 118: f* = 664.8204500): 12
// ranges give 24 rows, 5 lower bounds 5 more.
m2 = nl_load(nlgate_fixtures + "/hs118");
qp = nl_qp(m2);
assert_checkequal([size(qp.C, 1), qp.me], [29, 0]);
x = qpsolve(qp.Q, qp.p, qp.C, qp.b, qp.ci, qp.cs, qp.me);
assert_checkalmostequal(qp.sense * (x' * qp.Q * x / 2 + qp.p' * x) + qp.c0, 664.8204500, 1e-9);
nl_free(m2);

// x1 made free: infinite bounds go to qpsolve as they are; the same optimum.
text = mgetl(nlgate_fixtures + "/hs21.nl");
text(text == "0 -50 50") = "3";
mputl(text, TMPDIR + "/hs21_free.nl");
qp = nl_qp(m);
nl_free(m);
m = nl_load(TMPDIR + "/hs21_free");
qp = nl_qp(m);
assert_checkequal([qp.ci, qp.cs], [2 50; -%inf %inf]);
x = qpsolve(qp.Q, qp.p, qp.C, qp.b, qp.ci, qp.cs, qp.me);
assert_checkalmostequal(x, [2; 0], 1e-10, 1e-10);
nl_free(m);

// An equality row goes to Aeq: the linear fixture with x0 + x1 + x2 = 6.
text = mgetl(nlgate_fixtures + "/linear.nl");
text(text == "1 6") = "4 6";
mputl(text, TMPDIR + "/linear_eq.nl");
m = nl_load(TMPDIR + "/linear_eq");
[Aeq, beq, A, b] = nl_linear_rows(m);
assert_checkequal(list(Aeq, beq, A, b), list([1 1 1], 6, [2 -1 0; -2 1 0; 0 -1 -3], [8; 2; -1]));
nl_free(m);
// Without objective the costs are 0; nonlinear constraints are refused.
m = nl_load(nlgate_models + "/noobj");
lp = nl_lp(m);
assert_checkequal(list(lp.c, lp.c0, lp.sense), list(0, 0, 1));
nl_free(m);
m = nl_load(nlgate_fixtures + "/noobjective");
assert_checkerror("nl_linear_rows(m)", "nl_linear_rows: 1 constraints of the model are nonlinear");
nl_free(m);

// Refusals: nonlinear, integer.
m = nl_load(nlgate_models + "/hs100");
assert_checkerror("nl_lp(m)", "nl_lp: the model is not linear (1 nonlinear objectives, 2 nonlinear constraints)");
assert_checkerror("nl_qp(m)", "nl_qp: 2 constraints of the model are nonlinear");
nl_free(m);
m = nl_load(nlgate_models + "/rosenbr");
assert_checkerror("nl_qp(m)", "nl_qp: the objective is not quadratic: its Hessian changes from point to point");
nl_free(m);
m = nl_load(nlgate_fixtures + "/varkinds");
assert_checkerror("nl_qp(m)", "nl_qp: 1 constraints of the model are nonlinear");
nl_free(m);
