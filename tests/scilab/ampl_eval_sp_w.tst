// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_eval_sp_w, ampl_eval_spst_w_rc, ampl_eval_spst_w_val: the sparse
// Lagrangian Hessian as gjh_asl_json reports it, every structural entry in
// the coordinates, the triplets agreeing with spW and with ampl_evalw; the
// same positions on every call; usage; a failed evaluation.
exec(get_absolute_file_path("ampl_eval_sp_w.tst") + "hessian_reference.sce", -1);

bases = hessian_models();
assert_checktrue(size(bases, "*") >= 8);
for k = 1:size(bases, "*")
    ref = gjh_hessian(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    [f, c] = ampl_evalf(asl, ref.x);
    n = size(ref.x, "*");
    spW = ampl_eval_sp_w(asl, ref.y);
    assert_checkequal(typeof(spW), "sparse");
    assert_checkequal(size(spW), [n n]);
    assert_checkalmostequal(full(spW), ref.W, 1e-12);
    assert_checkequal(full(spW), full(spW'));
    assert_checkalmostequal(full(spW), ampl_evalw(asl, ref.y), 1e-12);

    [irow, jcol] = ampl_eval_spst_w_rc(asl, ref.y);
    val = ampl_eval_spst_w_val(asl, ref.y);
    assert_checkequal(sorted_pairs([irow jcol]), ref.entries);
    assert_checkequal(size(val), size(irow));
    if irow <> [] then
        // Column by column, ascending rows within a column.
        assert_checkequal(gsort([jcol irow], "lr", "i"), [jcol irow]);
        assert_checkequal(full(sparse([irow jcol], val, [n n])), full(spW));
        // Scilab keeps the nonzeros of spW: exactly the nonzero triplets.
        kept = find(val <> 0);
        [places, order] = gsort([irow(kept) jcol(kept)], "lr", "i");
        [ij, w] = spget(spW);
        assert_checkequal(list(ij, w), list(places, val(kept(order))));
    else
        assert_checkequal(nnz(spW), 0);
    end
    // Asked again, in another order, with other multipliers: the same places.
    val0 = ampl_eval_spst_w_val(asl, zeros(ref.y));
    [irow0, jcol0] = ampl_eval_spst_w_rc(asl, zeros(ref.y));
    assert_checkequal(list(irow0, jcol0, size(val0)), list(irow, jcol, size(val)));
    ampl_free(asl);
end

// A linear model: no entries at all.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/linear");
spW = ampl_eval_sp_w(asl, [1; 2; 3]);
assert_checkequal(size(spW), [3 3]);
assert_checkequal(nnz(spW), 0);
[irow, jcol] = ampl_eval_spst_w_rc(asl, [1; 2; 3]);
assert_checkequal(list(irow, jcol, ampl_eval_spst_w_val(asl, [1; 2; 3])), list([], [], []));
ampl_free(asl);

// No constraints: v is given, empty or not, and not read.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/rosenbr");
[f, c] = ampl_evalf(asl, [2 3]);
assert_checkalmostequal(full(ampl_eval_sp_w(asl, [])), rosenbrock_hessian(2, 3), 1e-14);
assert_checkequal(ampl_eval_spst_w_val(asl, 5), ampl_eval_spst_w_val(asl, []));
// One output asked of the coordinates: the rows.
irow = ampl_eval_spst_w_rc(asl, []);
assert_checkequal(irow, [1; 2; 1; 2]);
ampl_free(asl);

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs100");
assert_reason("spW = ampl_eval_sp_w(asl)", "ampl_eval_sp_w usage: spW = ampl_eval_sp_w(asl, v)");
assert_reason("[a, b] = ampl_eval_sp_w(asl, v)", "ampl_eval_sp_w usage: spW = ampl_eval_sp_w(asl, v)");
assert_reason("[a, b, c] = ampl_eval_spst_w_rc(asl, v)", ..
    "ampl_eval_spst_w_rc usage: [irow,jcol] = ampl_eval_spst_w_rc(asl, v)");
assert_reason("[a, b] = ampl_eval_spst_w_val(asl, v)", ..
    "ampl_eval_spst_w_val usage: val = ampl_eval_spst_w_val(asl, v)");
for name = ["ampl_eval_sp_w", "ampl_eval_spst_w_rc", "ampl_eval_spst_w_val"]
    assert_reason("a = " + name + "(asl, [1 2])", name + ": v needs 3 elements, it has 2");
end
ampl_free(asl);

// sqrt'(0) fails the Hessian at (1, 0): each form reports "W" and returns
// nothing; at a good point the model evaluates again.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");
for name = ["ampl_eval_sp_w", "ampl_eval_spst_w_rc", "ampl_eval_spst_w_val"]
    [f, c] = ampl_evalf(asl, [1; 0]);
    assert_reason("a = " + name + "(asl, 1)", name + ": trouble evaluating W");
    [f, c] = ampl_evalf(asl, [1; 1]);
    assert_checkalmostequal(full(ampl_eval_sp_w(asl, 1)), [1 0; 0 1.75], 1e-14);
end
ampl_free(asl);
