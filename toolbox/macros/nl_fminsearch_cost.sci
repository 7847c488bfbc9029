function f = nl_fminsearch_cost(x, m)
    // A model's objective as a cost function for fminsearch.
    //
    // Syntax
    //   f = nl_fminsearch_cost(x, m)
    //   [xopt, fopt] = fminsearch(list(nl_fminsearch_cost, m), m.x0')
    //
    // Arguments
    //   x: the point fminsearch asks about (a row or a column)
    //   m: a model of nl_load without constraints
    //   f: s*f(x), s the objective's sense (fminsearch minimises, so a
    //     maximised objective is maximised); %inf outside the variable
    //     bounds and where the model cannot be evaluated
    //
    // Description
    //   fminsearch passes the model through list(nl_fminsearch_cost, m): no
    //   global variable is needed. The bounds are kept by the value %inf
    //   outside them; start inside. A model with constraints is refused (use
    //   nl_solve_al). The optimum of the model's own objective is s*fopt.
    //
    // Examples
    //   m = nl_load("tests/models/rosenbr");
    //   [xopt, fopt] = fminsearch(list(nl_fminsearch_cost, m), m.x0');
    //   nl_free(m);
    //
    // See also
    //   nl_optim_cost, nl_solve_al, nl_load
    if argn(2) <> 2 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: f = nl_fminsearch_cost(x, m)", "nl_fminsearch_cost"));
    end
    if m.n_con > 0 then
        error(msprintf("%s: the model has %d constraints, which fminsearch does not take: use nl_solve_al", ..
                       "nl_fminsearch_cost", m.n_con));
    end
    f = %inf;
    if or(x(:) < m.bl) | or(x(:) > m.bu) then
        return
    end
    s = 1;
    if m.n_obj > 0 then
        s = m.sense(1);
    end
    try
        f = s * ampl_evalf(m.asl, x);
    catch
        f = %inf;
    end
endfunction
