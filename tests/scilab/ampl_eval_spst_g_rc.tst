// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_eval_spst_g_rc: the positions of the Jacobian's structural nonzeros,
// exactly the entries gjh_asl_json lists, in slot order (variable by
// variable, constraints increasing), the same at every point and entry by
// entry those of ampl_eval_sp_g and ampl_eval_spst_g_val; the usage and input
// errors; the evaluation it makes at x.
exec(get_absolute_file_path("ampl_eval_spst_g_rc.tst") + "first_order_reference.sce", -1);

bases = first_order_models();
assert_checktrue(size(bases, "*") >= 15);
for k = 1:size(bases, "*")
    ref = gjh_first_order(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    [irow, jcol] = ampl_eval_spst_g_rc(asl, ref.x);
    nz = size(ref.entries, 1);
    if nz == 0 then
        assert_checkequal(list(irow, jcol), list([], []));
        ampl_free(asl);
        continue
    end
    assert_checkequal(size(irow), [nz 1]);
    assert_checkequal(size(jcol), [nz 1]);
    assert_checkequal(sortrows([irow jcol]), ref.entries);
    // Slot order: column by column of J, increasing constraint within one.
    assert_checkequal(gsort([jcol irow], "lr", "i"), [jcol irow]);
    // The same positions at another point.
    [irow2, jcol2] = ampl_eval_spst_g_rc(asl, x);
    assert_checkequal(list(irow2, jcol2), list(irow, jcol));
    // Agreement with the sparse matrix, entry by entry (zeros aside: Scilab
    // drops them from spJac).
    val = ampl_eval_spst_g_val(asl, x);
    [g, spJac] = ampl_eval_sp_g(asl, x);
    kept = find(val <> 0);
    [ij, values] = spget(spJac);
    assert_checkequal(ij, [jcol(kept) irow(kept)]);
    assert_checkequal(values, val(kept));
    ampl_free(asl);
end

// The 3 x 2 example.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/jac3x2");
[irow, jcol] = ampl_eval_spst_g_rc(asl, x);
assert_checkequal([irow jcol], [1 1; 2 2; 1 3; 2 3]);
// One output: irow alone.
irow = ampl_eval_spst_g_rc(asl, [5 6 7]);
assert_checkequal(irow, [1; 2; 1; 2]);
assert_reason("[r, c] = ampl_eval_spst_g_rc(asl)", ..
    "ampl_eval_spst_g_rc usage: [irow,jcol] = ampl_eval_spst_g_rc(asl,x)");
assert_reason("[r, c] = ampl_eval_spst_g_rc(asl, x, x)", ..
    "ampl_eval_spst_g_rc usage: [irow,jcol] = ampl_eval_spst_g_rc(asl,x)");
assert_reason("[r, c] = ampl_eval_spst_g_rc(asl, [1; 2])", ..
    "ampl_eval_spst_g_rc: x needs 3 elements, it has 2");
ampl_free(asl);
assert_reason("[r, c] = ampl_eval_spst_g_rc(asl, x)", ..
    "ampl_eval_spst_g_rc: the handle is not a live model: freed, or not made by ampl_init");

// A structural entry holding 0 is listed.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/productzero");
[irow, jcol] = ampl_eval_spst_g_rc(asl, x);
assert_checkequal([irow jcol], [1 1; 1 2]);
ampl_free(asl);

// The positions come with an evaluation of the Jacobian at x, which can fail.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");
assert_reason("[r, c] = ampl_eval_spst_g_rc(asl, [1; 0])", "ampl_eval_spst_g_rc: trouble evaluating J");
[irow, jcol] = ampl_eval_spst_g_rc(asl, [1; 1]);
assert_checkequal([irow jcol], [1 1; 1 2]);
ampl_free(asl);
