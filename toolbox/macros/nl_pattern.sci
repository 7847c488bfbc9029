function p = nl_pattern(m)
    // The sparsity patterns of a model's Jacobian and Hessian, as coordinates.
    //
    // Syntax
    //   p = nl_pattern(m)
    //
    // Arguments
    //   m: a model of nl_load
    //   p: a structure: jac_rows, jac_cols (constraint and variable of every
    //     structural Jacobian entry, from 1), hes_rows, hes_cols (every
    //     structural entry of the Hessian of the Lagrangian, both triangles),
    //     n_var, n_con
    //
    // Description
    //   The structural entries are those ASL keeps, zeros at a point
    //   included: the same at every point (ampl_eval_spst_g_rc and
    //   ampl_eval_spst_w_rc). Build a sparse matrix of them with
    //   sparse([p.jac_rows p.jac_cols], values, [p.n_con p.n_var]).
    //   The Jacobian's entries are those at the start point m.x0, which
    //   becomes the model's current point.
    //
    // Examples
    //   m = nl_load("demo/models/hs100");
    //   p = nl_pattern(m);
    //   mprintf("%d Jacobian entries, %d Hessian entries\n", size(p.jac_rows, "*"), size(p.hes_rows, "*"));
    //   nl_free(m);
    //
    // See also
    //   nl_spy, ampl_eval_spst_g_rc, ampl_eval_spst_w_rc
    if argn(2) <> 1 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: p = nl_pattern(m)", "nl_pattern"));
    end
    [jr, jc] = ampl_eval_spst_g_rc(m.asl, m.x0);
    [hr, hc] = ampl_eval_spst_w_rc(m.asl, zeros(m.n_con, 1));
    p = struct("jac_rows", jr, "jac_cols", jc, "hes_rows", hr, "hes_cols", hc, ..
               "n_var", m.n_var, "n_con", m.n_con);
endfunction
