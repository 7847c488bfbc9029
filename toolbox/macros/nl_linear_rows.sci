function [Aeq, beq, A, b] = nl_linear_rows(m)
    // A model's linear constraints as rows: Aeq*x = beq and A*x <= b.
    //
    // Syntax
    //   [Aeq, beq, A, b] = nl_linear_rows(m)
    //
    // Arguments
    //   m: a model of nl_load whose constraints are all linear
    //   Aeq, beq: one row per equality (cl(i) == cu(i)); [] without any
    //   A, b: one row per finite upper bound of another constraint, then one
    //     row (with the signs turned) per finite lower bound; [] without any
    //
    // Description
    //   The constraints cl <= J*x + c0 <= cu are split into the rows that
    //   karmarkar and qpsolve take; a range gives two rows, a free row none.
    //   J and the constants c0 come from the model at x = 0. Full matrices.
    //
    // Examples
    //   m = nl_load("tests/models/diet");
    //   [Aeq, beq, A, b] = nl_linear_rows(m);
    //   nl_free(m);
    //
    // See also
    //   nl_lp, nl_qp
    if argn(2) <> 1 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: [Aeq, beq, A, b] = nl_linear_rows(m)", "nl_linear_rows"));
    end
    if m.info.nlc > 0 then
        error(msprintf("%s: %d constraints of the model are nonlinear", "nl_linear_rows", m.info.nlc));
    end
    Aeq = []; beq = []; A = []; b = [];
    if m.n_con == 0 then
        return
    end
    origin = zeros(m.n_var, 1);
    [f, c0] = ampl_evalf(m.asl, origin);
    [g, J] = ampl_evalg(m.asl, origin);
    eq = m.cl == m.cu;
    upper = ~eq & m.cu < %inf;
    lower = ~eq & m.cl > -%inf;
    Aeq = J(eq, :);
    beq = m.cl(eq) - c0(eq);
    A = [J(upper, :); -J(lower, :)];
    b = [m.cu(upper) - c0(upper); -(m.cl(lower) - c0(lower))];
endfunction
