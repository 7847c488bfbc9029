// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_eval_sp_g: the gradient and the Jacobian as an n_var x n_con sparse
// matrix, the transpose of ampl_evalg's, as gjh_asl_json reports them; a
// structural entry holding 0 (Scilab's sparse type does not keep it); a model
// without constraints or without objective; the usage and input errors;
// failed evaluations.
exec(get_absolute_file_path("ampl_eval_sp_g.tst") + "first_order_reference.sce", -1);

bases = first_order_models();
assert_checktrue(size(bases, "*") >= 15);
for k = 1:size(bases, "*")
    ref = gjh_first_order(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    [g, spJac] = ampl_eval_sp_g(asl, ref.x);
    assert_checkequal(typeof(spJac), "sparse");
    assert_checkequal(size(spJac), [ref.n ref.m]);
    assert_relative(g, ref.g, 1e-12);
    assert_relative(full(spJac)', ref.J, 1e-12);
    // The same numbers as the dense forms, at two points.
    for point = list(ref.x, x)
        [g, spJac] = ampl_eval_sp_g(asl, point);
        [gd, J] = ampl_evalg(asl, point);
        assert_checkequal(g, gd);
        if ref.m > 0 then
            assert_checkequal(full(spJac)', J);
        end
    end
    [g1, sp1] = ampl_eval_sp_g(asl, ref.x');
    [g2, sp2] = ampl_eval_sp_g(asl, [ref.x, 99 * ones(ref.x)]);
    [g, spJac] = ampl_eval_sp_g(asl, ref.x);
    assert_checkequal(list(g1, full(sp1)), list(g, full(spJac)));
    assert_checkequal(list(g2, full(sp2)), list(g, full(spJac)));
    ampl_free(asl);
end

// The 3 x 2 example: row j holds the derivatives with respect to variable j.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/jac3x2");
[g, spJac] = ampl_eval_sp_g(asl, x);
assert_checkequal(full(spJac), [3 0; 0 8; 4 2]);
[ij, values] = spget(spJac);
assert_checkequal(ij, [1 1; 2 2; 3 1; 3 2]);
assert_reason("[g, S] = ampl_eval_sp_g(asl)", ..
    "ampl_eval_sp_g usage: [g,spJac] = ampl_eval_sp_g(asl,x)");
assert_reason("[g, S] = ampl_eval_sp_g(asl, x, x)", ..
    "ampl_eval_sp_g usage: [g,spJac] = ampl_eval_sp_g(asl,x)");
assert_reason("[g, S] = ampl_eval_sp_g(asl, 1)", "ampl_eval_sp_g: x needs 3 elements, it has 1");
ampl_free(asl);
assert_reason("[g, S] = ampl_eval_sp_g(asl, x)", ..
    "ampl_eval_sp_g: the handle is not a live model: freed, or not made by ampl_init");

// d(x0 x1)/dx0 = x1 = 0 at the start: handed over as an entry holding 0,
// which Scilab's sparse type drops; the coordinate forms keep it.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/productzero");
[g, spJac] = ampl_eval_sp_g(asl, x);
assert_checkequal(full(spJac), [0; 2]);
assert_checkequal(nnz(spJac), 1);
assert_checkequal(size(ampl_eval_spst_g_val(asl, x), "*"), 2);
ampl_free(asl);

// No constraints: an n_var x 0 sparse matrix.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/noconstraints");
[g, spJac] = ampl_eval_sp_g(asl, x);
assert_checkequal(typeof(spJac), "sparse");
assert_checkequal(size(spJac), [3 0]);
assert_checkequal(nnz(spJac), 0);
ampl_free(asl);

// No objective: g is 0.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/noobjective");
[g, spJac] = ampl_eval_sp_g(asl, [2; 3]);
assert_checkequal(g, [0; 0]);
assert_checkequal(full(spJac), [4 1; 6 1]);
ampl_free(asl);

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");
trouble = ["[0; 1]", "g"; "[1; 0]", "J"];
for k = 1:size(trouble, 1)
    assert_reason("[g, S] = ampl_eval_sp_g(asl, " + trouble(k, 1) + ")", "ampl_eval_sp_g: trouble evaluating " + trouble(k, 2));
    [g, spJac] = ampl_eval_sp_g(asl, [1; 1]);
    assert_checkequal(list(g, full(spJac)), list([1; -2], [2; 0.5]));
end
ampl_free(asl);
