function [f, g, ind] = nl_optim_cost(x, ind, m)
    // A model's objective as a cost function for optim.
    //
    // Syntax
    //   [f, g, ind] = nl_optim_cost(x, ind, m)
    //   [fopt, xopt] = optim(list(nl_optim_cost, m), "b", m.bl, m.bu, m.x0)
    //
    // Arguments
    //   x: the point optim asks about
    //   ind: optim's request: 2 the value, 3 the gradient, 4 both
    //   m: a model of nl_load without constraints (its bounds go to optim)
    //   f, g: s*f(x) and its gradient, s the objective's sense (1 minimise,
    //     -1 maximise): optim minimises, so a maximised objective is maximised
    //   ind: -1 where the model cannot be evaluated at x (optim then tries a
    //     shorter step), else as given
    //
    // Description
    //   optim passes the model through list(nl_optim_cost, m): no global
    //   variable is needed. optim's "b" takes the bounds; infinite bounds are
    //   fine. optim knows no constraints: a model with constraints is refused
    //   (use nl_solve_al, or nl_lp and nl_qp for linear and quadratic ones).
    //   The optimum of the model's own objective is s*fopt.
    //
    // Examples
    //   m = nl_load("tests/models/rosenbr");
    //   [fopt, xopt] = optim(list(nl_optim_cost, m), "b", m.bl, m.bu, m.x0);
    //   nl_free(m);
    //
    // See also
    //   nl_fminsearch_cost, nl_solve_al, nl_load
    if argn(2) <> 3 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: [f, g, ind] = nl_optim_cost(x, ind, m)", "nl_optim_cost"));
    end
    if m.n_con > 0 then
        error(msprintf("%s: the model has %d constraints, which optim does not take: use nl_solve_al", ..
                       "nl_optim_cost", m.n_con));
    end
    s = 1;
    if m.n_obj > 0 then
        s = m.sense(1);
    end
    f = 0;
    g = zeros(x);
    try
        if ind == 2 | ind == 4 then
            f = s * ampl_evalf(m.asl, x);
        end
        if ind == 3 | ind == 4 then
            [gradient, spJt] = ampl_eval_sp_g(m.asl, x);
            g = matrix(s * gradient, size(x));
        end
    catch
        ind = -1;
    end
endfunction
