// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_eval_hvcomp: the Lagrangian Hessian times p, with and without the
// objective weight OW and the multipliers Y, against ampl_evalw; the size
// errors of OW and Y (error 999); usage; a failed evaluation.
exec(get_absolute_file_path("ampl_eval_hvcomp.tst") + "hessian_reference.sce", -1);

bases = hessian_models();
assert_checktrue(size(bases, "*") >= 8);
for k = 1:size(bases, "*")
    ref = gjh_hessian(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    [f, c] = ampl_evalf(asl, ref.x);
    n = size(ref.x, "*");
    W = ampl_evalw(asl, ref.y);
    Wf = ampl_evalw(asl, zeros(ref.y));
    p = (1:n)' / n - 0.3;
    hv = ampl_eval_hvcomp(asl, p, 1, ref.y);
    assert_checkequal(size(hv), [n 1]);
    assert_checkalmostequal(hv, W * p, 1e-12, 0, "matrix");
    assert_checkalmostequal(ampl_eval_hvcomp(asl, p'), Wf * p, 1e-12, 0, "matrix");
    assert_checkalmostequal(ampl_eval_hvcomp(asl, p, 1), Wf * p, 1e-12, 0, "matrix");
    assert_checkalmostequal(ampl_eval_hvcomp(asl, p, 3, ref.y'), (W + 2 * Wf) * p, 1e-12, 0, "matrix");
    ampl_free(asl);
end

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs100");
p = ones(8, 1);
ow_error = "ampl_eval_hvcomp: the OW parameter must be of the size of the objective vector";
y_error = "ampl_eval_hvcomp: the Y parameter must be of the size of the constraint vector";
assert_checkerror("hv = ampl_eval_hvcomp(asl, p, [1 1])", ow_error, 999);
assert_checkerror("hv = ampl_eval_hvcomp(asl, p, [])", ow_error, 999);
assert_checkerror("hv = ampl_eval_hvcomp(asl, p, 1, ones(4, 1))", y_error, 999);
assert_checkerror("hv = ampl_eval_hvcomp(asl, p, 1, ones(1, 2))", y_error, 999);
usage = "ampl_eval_hvcomp usage: [hv] = ampl_eval_hvcomp(asl,p[,OW[,Y]])";
assert_reason("hv = ampl_eval_hvcomp(asl)", usage);
assert_reason("hv = ampl_eval_hvcomp(asl, p, 1, v, v)", usage);
assert_reason("hv = ampl_eval_hvcomp(asl, ones(7, 1))", "ampl_eval_hvcomp: p needs 8 elements, it has 7");
// More elements than n_var: the leading ones.
assert_checkequal(ampl_eval_hvcomp(asl, [p; 5]), ampl_eval_hvcomp(asl, p));
ampl_free(asl);

// A linear model: zeros.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/linear");
assert_checkequal(ampl_eval_hvcomp(asl, [1; 2; 3], 1, [1; -2; 3]), zeros(3, 1));
ampl_free(asl);

// No objective: only an empty OW is of its size.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/noobj");
assert_checkequal(ampl_eval_hvcomp(asl, 1, [], 2), 0);
assert_checkerror("hv = ampl_eval_hvcomp(asl, 1, 1)", ow_error, 999);
ampl_free(asl);

// A failed evaluation is labelled "i"; the model evaluates again.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");
[f, c] = ampl_evalf(asl, [1; 0]);
assert_reason("hv = ampl_eval_hvcomp(asl, [1; 1], 1, 1)", "ampl_eval_hvcomp: trouble evaluating i");
[f, c] = ampl_evalf(asl, [1; 1]);
assert_checkalmostequal(ampl_eval_hvcomp(asl, [1; 1], 1, 1), [1; 1.75], 1e-14);
ampl_free(asl);
