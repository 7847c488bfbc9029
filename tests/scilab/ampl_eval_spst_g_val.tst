// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_eval_spst_g_val: the values of the Jacobian's structural nonzeros in
// the order of ampl_eval_spst_g_rc, as gjh_asl_json reports them, zeros
// included, for x of any shape; a model without constraints; the usage and
// input errors; a failed evaluation, after which the model still evaluates.
exec(get_absolute_file_path("ampl_eval_spst_g_val.tst") + "first_order_reference.sce", -1);

bases = first_order_models();
assert_checktrue(size(bases, "*") >= 15);
for k = 1:size(bases, "*")
    ref = gjh_first_order(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    val = ampl_eval_spst_g_val(asl, ref.x);
    [irow, jcol] = ampl_eval_spst_g_rc(asl, ref.x);
    if ref.m == 0 then
        assert_checkequal(val, []);
    else
        assert_checkequal(size(val), size(irow));
        // A row of J indexed gives a row: the expected values as a column.
        expected = matrix(ref.J(sub2ind([ref.m ref.n], irow, jcol)), -1, 1);
        assert_relative(val, expected, 1e-12);
    end
    assert_checkequal(ampl_eval_spst_g_val(asl, ref.x'), val);
    assert_checkequal(ampl_eval_spst_g_val(asl, [ref.x, 99 * ones(ref.x)]), val);
    ampl_free(asl);
end

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/jac3x2");
assert_checkequal(ampl_eval_spst_g_val(asl, x), [3; 8; 4; 2]);
assert_reason("val = ampl_eval_spst_g_val(asl)", ..
    "ampl_eval_spst_g_val usage: val = ampl_eval_spst_g_val(asl,x)");
assert_reason("val = ampl_eval_spst_g_val(asl, x, x)", ..
    "ampl_eval_spst_g_val usage: val = ampl_eval_spst_g_val(asl,x)");
assert_reason("val = ampl_eval_spst_g_val(asl, [1 2])", ..
    "ampl_eval_spst_g_val: x needs 3 elements, it has 2");
ampl_free(asl);
assert_reason("val = ampl_eval_spst_g_val(asl, x)", ..
    "ampl_eval_spst_g_val: the handle is not a live model: freed, or not made by ampl_init");

// A structural entry holding 0 stays in the list.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/productzero");
assert_checkequal(ampl_eval_spst_g_val(asl, x), [0; 2]);
ampl_free(asl);

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/noconstraints");
assert_checkequal(ampl_eval_spst_g_val(asl, x), []);
ampl_free(asl);

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");
assert_reason("val = ampl_eval_spst_g_val(asl, [1; 0])", "ampl_eval_spst_g_val: trouble evaluating J");
assert_checkequal(ampl_eval_spst_g_val(asl, [1; 1]), [2; 0.5]);
ampl_free(asl);
