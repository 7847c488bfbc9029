// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The optional objective weight of ampl_evalw, ampl_eval_sp_w and
// ampl_eval_spst_w_val: W(v, w) = w * (objective Hessian) + sum v(i) *
// (constraint Hessians), and every form agrees with the others and with
// ampl_eval_hvcomp; without the weight, today's results bit for bit.

for stub = models_with_reference(nlgate_models)'
    [asl, x, bl, bu, v, cl, cu] = ampl_init(stub);
    info = ampl_get_size(asl);
    n = info.n_var;
    m = info.n_con;
    x = x + 0.1 * (1:n)';   // away from the start, and inside sqrt/log domains of these models
    [f, c] = ampl_evalf(asl, x);
    y = (1:m)' / 2 - 1;
    Hf = ampl_evalw(asl, zeros(m, 1));          // the objective alone, weight 1
    Hc = ampl_evalw(asl, y, 0);                 // the constraints alone
    tol = 1e-12 * max(1, norm(Hf, 1) + norm(Hc, 1));
    for w = [0, 1, -1, 2.5]
        W = ampl_evalw(asl, y, w);
        assert_checktrue(norm(W - (w * Hf + Hc), 1) <= tol);
        assert_checktrue(norm(full(ampl_eval_sp_w(asl, y, w)) - W, 1) <= tol);
        [ir, jc] = ampl_eval_spst_w_rc(asl, y);
        Wc = full(sparse([ir jc], ampl_eval_spst_w_val(asl, y, w), [n n]));
        assert_checktrue(norm(Wc - W, 1) <= tol);
        p = (1:n)' - n / 2;
        assert_checktrue(norm(ampl_eval_hvcomp(asl, p, w, y) - W * p, %inf) <= tol * norm(p, %inf));
    end
    // Weight 1 is the default, to the bit; the weight is a row, column or matrix of n_obj.
    assert_checkequal(ampl_evalw(asl, y, 1), ampl_evalw(asl, y));
    assert_checkequal(ampl_eval_spst_w_val(asl, y, [1]), ampl_eval_spst_w_val(asl, y));
    assert_checkequal(ampl_eval_sp_w(asl, y, 1), ampl_eval_sp_w(asl, y));
    ampl_free(asl);
end

// A weight of the wrong size, as ampl_eval_hvcomp's OW: a Scilab error 999.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs100");
for f = ["ampl_evalw", "ampl_eval_sp_w", "ampl_eval_spst_w_val"]
    assert_checkerror("W = " + f + "(asl, v, [1 2])", ..
        f + ": the OW parameter must be of the size of the objective vector", 999);
    assert_checkerror("W = " + f + "(asl, v, [])", ..
        f + ": the OW parameter must be of the size of the objective vector", 999);
end
assert_reason("W = ampl_evalw(asl, v, 1, 1)", "ampl_evalw usage: W = ampl_evalw(asl, v)");
assert_reason("W = ampl_eval_spst_w_val(asl, v, 1, 1)", ..
    "ampl_eval_spst_w_val usage: val = ampl_eval_spst_w_val(asl, v)");
ampl_free(asl);

// Without objective only an empty weight fits, and W is the constraints' alone.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/noobj");
assert_checkequal(ampl_evalw(asl, 1, []), ampl_evalw(asl, 1));
ampl_free(asl);
