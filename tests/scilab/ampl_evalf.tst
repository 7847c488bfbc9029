// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_evalf: objective 0 and the constraint bodies as gjh_asl_json reports
// them, for x of any shape; a model without constraints or without
// objective; the usage and input errors; failed evaluations, after which the
// model still evaluates.
exec(get_absolute_file_path("ampl_evalf.tst") + "first_order_reference.sce", -1);

bases = first_order_models();
assert_checktrue(size(bases, "*") >= 15);
for k = 1:size(bases, "*")
    ref = gjh_first_order(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    [f, c] = ampl_evalf(asl, ref.x);
    assert_relative(f, ref.f, 1e-12);
    assert_relative(c, ref.c, 1e-12);
    // A row, and a matrix whose leading elements are the point.
    [f1, c1] = ampl_evalf(asl, ref.x');
    [f2, c2] = ampl_evalf(asl, [ref.x, 99 * ones(ref.x)]);
    assert_checkequal(list(f1, c1), list(f, c));
    assert_checkequal(list(f2, c2), list(f, c));
    ampl_free(asl);
end

// One output: f alone.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/jac3x2");
f = ampl_evalf(asl, x);
assert_checkequal(f, 21.25);

assert_reason("[f, c] = ampl_evalf(asl)", "ampl_evalf usage: [f,c] = ampl_evalf(asl, x)");
assert_reason("[f, c] = ampl_evalf(asl, x, x)", "ampl_evalf usage: [f,c] = ampl_evalf(asl, x)");
assert_reason("[f, c] = ampl_evalf(asl, [1 2])", "ampl_evalf: x needs 3 elements, it has 2");
assert_reason("[f, c] = ampl_evalf(asl, [])", "ampl_evalf: x needs 3 elements, it has 0");
ampl_free(asl);
assert_reason("[f, c] = ampl_evalf(asl, x)", ..
    "ampl_evalf: the handle is not a live model: freed, or not made by ampl_init");

// No constraints: c has no elements.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/noconstraints");
[f, c] = ampl_evalf(asl, x);
assert_checkequal(c, []);
ampl_free(asl);

// No objective: f is 0, the constraints are evaluated.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/noobjective");
[f, c] = ampl_evalf(asl, [2; 3]);
assert_checkequal(f, 0);
assert_checkequal(c, [13; 5]);
ampl_free(asl);
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/noobj");
[f, c] = ampl_evalf(asl, x);
assert_checkequal(f, 0);
assert_checkequal(size(c), [1 1]);
ampl_free(asl);

// log(x0) fails at x0 <= 0, sqrt(x1) at x1 < 0: reported with the label of
// what failed, nothing returned, and the model evaluates again.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");
trouble = ["[0; 1]", "f"; "[-1 1]", "f"; "[1; -1]", "c"];
for k = 1:size(trouble, 1)
    assert_reason("[f, c] = ampl_evalf(asl, " + trouble(k, 1) + ")", "ampl_evalf: trouble evaluating " + trouble(k, 2));
    [f, c] = ampl_evalf(asl, [1; 1]);
    assert_checkequal(list(f, c), list(1, 2));
end
ampl_free(asl);
