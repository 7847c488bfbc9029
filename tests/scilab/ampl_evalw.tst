// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_evalw: the Lagrangian Hessian with both triangles, as gjh_asl_json
// reports it; at the start point until a point is evaluated, then at the
// latest point; the usage and input errors; a failed evaluation.
exec(get_absolute_file_path("ampl_evalw.tst") + "hessian_reference.sce", -1);

bases = hessian_models();
assert_checktrue(size(bases, "*") >= 8);
for k = 1:size(bases, "*")
    ref = gjh_hessian(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    // A fresh model: the Hessian at the start point.
    W0 = ampl_evalw(asl, ref.y);
    [f, c] = ampl_evalf(asl, x);
    assert_checkequal(ampl_evalw(asl, ref.y), W0);
    // At gjh_asl_json's point.
    [f, c] = ampl_evalf(asl, ref.x);
    W = ampl_evalw(asl, ref.y);
    assert_checkequal(size(W), size(ref.W));
    assert_checkalmostequal(W, ref.W, 1e-12);
    assert_checkequal(W, W');
    ampl_free(asl);
end

// The point moves with every evaluation; v of any shape, leading elements.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/rosenbr");
assert_checkalmostequal(ampl_evalw(asl, []), rosenbrock_hessian(x(1), x(2)), 1e-14);
[f, c] = ampl_evalf(asl, [2; 3]);
assert_checkalmostequal(ampl_evalw(asl, []), rosenbrock_hessian(2, 3), 1e-14);
[g, J] = ampl_evalg(asl, [-1 0.5]);
assert_checkalmostequal(ampl_evalw(asl, [7 8]), rosenbrock_hessian(-1, 0.5), 1e-14);
ampl_free(asl);

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs100");
assert_checkequal(ampl_evalw(asl, [1 2; 3 4]), ampl_evalw(asl, [1; 3; 2]));

assert_reason("W = ampl_evalw(asl)", "ampl_evalw usage: W = ampl_evalw(asl, v)");
assert_reason("[W, Z] = ampl_evalw(asl, v)", "ampl_evalw usage: W = ampl_evalw(asl, v)");
assert_reason("W = ampl_evalw(asl, [1 2])", "ampl_evalw: v needs 3 elements, it has 2");
ampl_free(asl);
assert_reason("W = ampl_evalw(asl, v)", ..
    "ampl_evalw: the handle is not a live model: freed, or not made by ampl_init");

// A linear model: all zeros.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/linear");
assert_checkequal(ampl_evalw(asl, [1; -2; 3]), zeros(3, 3));
ampl_free(asl);

// sqrt'(0) fails the Hessian at (1, 0): reported with its label, no W, and
// the model evaluates again at a good point.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");
[f, c] = ampl_evalf(asl, [1; 0]);
assert_reason("W = ampl_evalw(asl, 1)", "ampl_evalw: trouble evaluating W");
[f, c] = ampl_evalf(asl, [1; 1]);
assert_checkalmostequal(ampl_evalw(asl, 1), [1 0; 0 1.75], 1e-14);
ampl_free(asl);
