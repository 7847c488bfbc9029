function lp = nl_lp(m)
    // The data of a linear model for karmarkar.
    //
    // Syntax
    //   lp = nl_lp(m)
    //   x = karmarkar(lp.Aeq, lp.beq, lp.c, [], [], [], [], [], lp.A, lp.b, lp.lb, lp.ub)
    //   f = lp.sense * lp.c' * x + lp.c0
    //
    // Arguments
    //   m: a model of nl_load, linear, without integer variables
    //   lp: a structure: c (costs of the minimisation), c0 (the objective's
    //     constant), sense (1 or -1), Aeq, beq, A, b (nl_linear_rows), lb, ub
    //     (the variable bounds, infinite where absent)
    //
    // Description
    //   karmarkar minimises c'*x: for a maximised objective c is the
    //   objective's gradient turned, so that the model is maximised; its own
    //   objective at x is sense*c'*x + c0. A model without objective gives
    //   c = 0 (a feasible point is sought). Refused: nonlinear objectives or
    //   constraints, and integer variables (karmarkar would solve the
    //   continuous relaxation).
    //
    // Examples
    //   m = nl_load("tests/models/diet");
    //   lp = nl_lp(m);
    //   x = karmarkar(lp.Aeq, lp.beq, lp.c, [], [], [], [], [], lp.A, lp.b, lp.lb, lp.ub);
    //   cost = lp.sense * lp.c' * x + lp.c0
    //   nl_free(m);
    //
    // See also
    //   nl_qp, nl_linear_rows, karmarkar
    if argn(2) <> 1 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: lp = nl_lp(m)", "nl_lp"));
    end
    info = m.info;
    if info.nlo > 0 | info.nlc > 0 then
        error(msprintf("%s: the model is not linear (%d nonlinear objectives, %d nonlinear constraints)", ..
                       "nl_lp", info.nlo, info.nlc));
    end
    letters = ascii(m.var_type);
    if or(letters == ascii("b") | letters == ascii("i")) then
        error(msprintf("%s: the model has integer variables; karmarkar solves continuous models", "nl_lp"));
    end
    s = 1;
    if m.n_obj > 0 then
        s = m.sense(1);
    end
    origin = zeros(m.n_var, 1);
    [f0, c] = ampl_evalf(m.asl, origin);
    [g, spJt] = ampl_eval_sp_g(m.asl, origin);
    [Aeq, beq, A, b] = nl_linear_rows(m);
    lp = struct("c", s * g, "c0", f0, "sense", s, "Aeq", Aeq, "beq", beq, "A", A, "b", b, ..
                "lb", m.bl, "ub", m.bu);
endfunction
