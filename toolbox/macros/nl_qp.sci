function qp = nl_qp(m)
    // The data of a quadratic model for qpsolve.
    //
    // Syntax
    //   qp = nl_qp(m)
    //   x = qpsolve(qp.Q, qp.p, qp.C, qp.b, qp.ci, qp.cs, qp.me)
    //   f = qp.sense * (x' * qp.Q * x / 2 + qp.p' * x) + qp.c0
    //
    // Arguments
    //   m: a model of nl_load: quadratic or linear objective, linear
    //     constraints, no integer variables
    //   qp: a structure: Q, p (the minimisation of x'*Q*x/2 + p'*x), c0 (the
    //     objective's constant), sense (1 or -1), C, b, me (the first me rows
    //     of C*x = b are equalities, the others C*x <= b), ci, cs (the
    //     variable bounds, -%inf/%inf where absent)
    //
    // Description
    //   Q is the Hessian of the objective (the same at every point of a
    //   quadratic model; nl_qp checks it at three points and refuses the model
    //   otherwise), p its gradient at 0. For a maximised objective both are
    //   turned, so that qpsolve, which minimises, maximises the model: its own
    //   objective at x is sense*(x'*Q*x/2 + p'*x) + c0. qpsolve needs Q
    //   symmetric positive definite: a linear model goes to karmarkar (nl_lp).
    //   Refused: nonlinear constraints, a non-quadratic objective, integer
    //   variables.
    //
    // Examples
    //   m = nl_load("tests/fixtures/hs21");
    //   qp = nl_qp(m);
    //   x = qpsolve(qp.Q, qp.p, qp.C, qp.b, qp.ci, qp.cs, qp.me);
    //   f = qp.sense * (x' * qp.Q * x / 2 + qp.p' * x) + qp.c0
    //   nl_free(m);
    //
    // See also
    //   nl_lp, nl_linear_rows, qpsolve
    if argn(2) <> 1 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: qp = nl_qp(m)", "nl_qp"));
    end
    if m.info.nlc > 0 then
        error(msprintf("%s: %d constraints of the model are nonlinear", "nl_qp", m.info.nlc));
    end
    letters = ascii(m.var_type);
    if or(letters == ascii("b") | letters == ascii("i")) | m.info.nlvbi + m.info.nlvci + m.info.nlvoi > 0 then
        error(msprintf("%s: the model has integer variables; qpsolve solves continuous models", "nl_qp"));
    end
    n = m.n_var;
    s = 1;
    if m.n_obj > 0 then
        s = m.sense(1);
    end
    // The objective's Hessian at 0, at 1 and at another point: all equal
    // for a quadratic. The Hessians take ASL's current point.
    points = [zeros(n, 1), ones(n, 1), modulo((1:n)', 7) - 2.5];
    Q = [];
    no_multipliers = zeros(m.n_con, 1);
    for k = 3:-1:1
        [f0, c] = ampl_evalf(m.asl, points(:, k));
        H = ampl_evalw(m.asl, no_multipliers);
        if Q <> [] & norm(H - Q, 1) > 1e-12 * max(1, norm(Q, 1)) then
            error(msprintf("%s: the objective is not quadratic: its Hessian changes from point to point", "nl_qp"));
        end
        Q = H;
    end
    [g, spJt] = ampl_eval_sp_g(m.asl, points(:, 1));   // k = 1: the origin
    [Aeq, beq, A, b] = nl_linear_rows(m);
    qp = struct("Q", s * Q, "p", s * g, "c0", f0, "sense", s, "C", [Aeq; A], "b", [beq; b], ..
                "me", size(beq, "*"), "ci", m.bl, "cs", m.bu);
endfunction
