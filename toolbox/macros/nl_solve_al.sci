function [x, f, status, y, history] = nl_solve_al(m, options)
    // Solves a model by an augmented-Lagrangian method written in Scilab.
    //
    // Syntax
    //   [x, f, status, y, history] = nl_solve_al(m)
    //   [x, f, status, y, history] = nl_solve_al(m, options)
    //
    // Arguments
    //   m: a model of nl_load (continuous, without complementarity)
    //   options: a structure with any of these fields:
    //     tol: KKT tolerance, default 1e-8 (scaled as nl_kkt says)
    //     max_iter: outer iterations, default 50
    //     max_inner: Newton steps per outer iteration, default 200
    //     mu: first penalty, default 10; mu_max: largest penalty, default 1e12
    //     x_limit: a point with a coordinate beyond it counts as diverged,
    //       default 1e10
    //     dense_limit: Newton systems of up to this many free variables are
    //       solved dense, larger ones sparse; default 500
    //     verbose: %t prints one line per outer iteration, default %f
    //     history_file: a CSV file to write the history to, default none
    //     integers: "refuse" (default) or "relax" to solve the continuous
    //       relaxation of a model with integer variables
    //   x: the last point, inside the variable bounds
    //   f: the objective at x (the model's own, maximised or minimised)
    //   status: "solved", "iteration limit", "infeasible" or "diverged"
    //   y: constraint multipliers in AMPL's sign, for nl_kkt and ampl_write_sol
    //   history: one row per outer iteration: iteration, objective, constraint
    //     violation, stationarity (nl_kkt), penalty, Newton steps
    //
    // Description
    //   Minimises s*f (s the objective's sense: a maximised objective is
    //   maximised) subject to cl <= c(x) <= cu and bl <= x <= bu. Each outer
    //   iteration minimises the augmented Lagrangian over the bounds by a
    //   projected Newton method on ampl_evalf, ampl_eval_sp_g and the Hessian
    //   ampl_eval_sp_w (objective weight s), then updates the multipliers and,
    //   when the violation falls too slowly, the penalty.
    //   status is "solved" only when nl_kkt's measures at (x, y) are within
    //   tol: stationarity <= tol*(1 + max|grad f|), feasibility <=
    //   tol*(1 + max|c|), dual feasibility <= tol*(1 + max|y|),
    //   complementarity <= tol*(1 + |f|). "infeasible": at the penalty
    //   mu_max the violation stopped falling while above tol (the model may
    //   have no feasible point, or the method found none). "diverged": the point
    //   went beyond x_limit or the objective below -1e20 (an unbounded model,
    //   or the method lost its way), or the model could not be evaluated.
    //   "iteration limit": max_iter outer iterations without any of these. A model without objective is a search for a feasible point.
    //   Newton systems of up to dense_limit free variables are solved dense
    //   (the shift from the least eigenvalue), larger ones sparse (a
    //   2000-variable model takes about 0.1 s per Newton step).
    //
    // Examples
    //   m = nl_load("demo/models/hs100");
    //   [x, f, status, y, history] = nl_solve_al(m, struct("verbose", %t));
    //   k = nl_kkt(m, x, y);
    //   ampl_write_sol(m.asl, "nl_solve_al: " + status, x, y, nl_solve_result(status));
    //   nl_history_csv(history, TMPDIR + "/history.csv");
    //   nl_free(m);
    //
    // See also
    //   nl_kkt, nl_history_csv, nl_solve_result, nl_load

    // The augmented Lagrangian of the minimisation of F = s*f at x:
    // F + sum mu/2 dist(c + ya/mu, [cl, cu])^2, its gradient and the
    // multiplier estimate w; ok is %f where the model cannot be evaluated.
    function [ok, L, dL, w, spJt, F, c] = al_at(asl, s, x, ya, mu, cl, cu)
        ok = %t; L = %inf; dL = []; w = []; spJt = []; F = %nan; c = [];
        try
            [f_, c] = ampl_evalf(asl, x);
            [g_, spJt] = ampl_eval_sp_g(asl, x);
        catch
            ok = %f;
            return
        end
        F = s * f_;
        dL = s * g_;
        L = F;
        if size(cl, "*") > 0 then
            shifted = c + ya / mu;
            w = mu * (shifted - min(max(shifted, cl), cu));
            L = F + sum(w .^ 2) / (2 * mu);
            dL = dL + spJt * w;
        end
        ok = ~isnan(L) & abs(L) < %inf & and(~isnan(dL));
    endfunction

    // The Newton direction -(H + shift*I) \ g for a sparse symmetric H, the
    // shift making it a descent direction of positive curvature. Up to
    // dense_limit variables the shift comes from H's least eigenvalue;
    // beyond, sparse solves with growing shifts, and the gradient itself as a
    // last resort.
    function d = newton_direction(H, g, dense_limit)
        H = (H + H') / 2;
        scale = max(1, norm(H, 1));
        floor_ = 1e-8 * scale;
        k = size(g, "*");
        if k <= dense_limit then
            H = full(H);
            least = min(spec(H));
            if least < floor_ then
                H = H + (floor_ - least) * eye(H);
            end
            d = -(H \ g);
            if or(isnan(d)) | g' * d >= 0 then
                d = -g / scale;   // rounding left no descent in the Newton step
            end
            return
        end
        shift = floor_;
        while shift <= 1e8 * scale
            d = -((H + shift * speye(k, k)) \ g);
            if and(~isnan(d)) & g' * d < 0 & d' * (H * d) + shift * (d' * d) > 0 then
                return
            end
            shift = 100 * shift;
        end
        d = -g / scale;
    endfunction

    // Minimises the augmented Lagrangian over [lower, upper]: Newton steps on
    // the variables not held at a bound, the Hessian of the Lagrangian with
    // the multipliers w plus mu J'J over the constraints that pull, shifted
    // to be positive definite; backtracking along the projection.
    function [x, steps, ok] = minimise_al(asl, s, ow, x, ya, mu, cl, cu, lower, upper, max_inner, tol, x_limit, dense_limit)
        [ok, L, dL, w, spJt] = al_at(asl, s, x, ya, mu, cl, cu);
        steps = 0;
        if ~ok then
            return
        end
        n = size(x, "*");
        for steps = 1:max_inner
            // Converged: the projected gradient small against L, and small
            // against x too (a gradient that only pushes x to its bounds is
            // no optimum of a penalty that dwarfs L's other terms).
            projected = norm(x - min(max(x - dL, lower), upper), %inf);
            if projected <= 0.01 * tol * max(1, abs(L)) & projected <= 1e-3 * (1 + norm(x, %inf)) then
                break
            end
            edge = 1e-12 * (1 + abs(x));
            held = (x - lower <= edge & dL > 0) | (upper - x <= edge & dL < 0);
            free = find(~held);
            H = ampl_eval_sp_w(asl, w, ow);   // at x, the last point evaluated
            pulling = [];
            if size(w, "*") > 0 then
                pulling = find(w <> 0);
            end
            if pulling <> [] then
                Jp = spJt(:, pulling);
                H = H + mu * (Jp * Jp');
            end
            d = zeros(n, 1);
            if free <> [] then
                d(free) = newton_direction(H(free, free), dL(free), dense_limit);
            end
            // Backtracking along the projection; should the Newton direction
            // find no descent, once more along the gradient.
            accepted = %f;
            for direction = 1:2
                t = 1;
                while t > 1e-14
                    trial = min(max(x + t * d, lower), upper);
                    [okt, Lt, dLt, wt, spJtt] = al_at(asl, s, trial, ya, mu, cl, cu);
                    if okt & Lt <= L + 1e-4 * dL' * (trial - x) then
                        accepted = %t;
                        break
                    end
                    t = t / 2;
                end
                if accepted then
                    break
                end
                d = -dL / max(1, norm(dL, %inf));
            end
            if ~accepted then
                // No descent left at this accuracy; the current point was
                // not the last one evaluated.
                [ok, L, dL, w, spJt] = al_at(asl, s, x, ya, mu, cl, cu);
                break
            end
            x = trial; L = Lt; dL = dLt; w = wt; spJt = spJtt;
            if norm(x, %inf) > x_limit then
                break
            end
        end
    endfunction

    if argn(2) < 1 | argn(2) > 2 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: [x, f, status, y, history] = nl_solve_al(m [, options])", "nl_solve_al"));
    end
    o = struct("tol", 1e-8, "max_iter", 50, "max_inner", 200, "mu", 10, "mu_max", 1e12, "x_limit", 1e10, "dense_limit", 500, ..
               "verbose", %f, "history_file", "", "integers", "refuse");
    if argn(2) == 2 then
        if typeof(options) <> "st" then
            error(msprintf("%s: options must be a structure", "nl_solve_al"));
        end
        given = fieldnames(options);
        for k = 1:size(given, "*")
            if ~isfield(o, given(k)) then
                error(msprintf("%s: unknown option %s (the options: %s)", "nl_solve_al", ..
                               given(k), strcat(fieldnames(o), ", ")));
            end
            o(given(k)) = options(given(k));
        end
    end
    info = m.info;
    letters = ascii(m.var_type);
    integers = sum(letters == ascii("b") | letters == ascii("i")) + info.nlvbi + info.nlvci + info.nlvoi;
    if integers > 0 & o.integers <> "relax" then
        error(msprintf("%s: the model has %d integer variables; this method solves continuous models " + ..
                       "(options.integers = ""relax"" solves the continuous relaxation)", "nl_solve_al", integers));
    end
    if info.n_cc > 0 then
        error(msprintf("%s: the model has complementarity conditions, which this method does not handle", ..
                       "nl_solve_al"));
    end

    asl = m.asl;
    s = 1;
    ow = [];
    if m.n_obj > 0 then
        s = m.sense(1);
        ow = [s; zeros(m.n_obj - 1, 1)];   // the Hessian of s*f: objective 0 weighted by s
    end
    lower = m.bl;
    upper = m.bu;
    cl = m.cl;
    cu = m.cu;
    x = min(max(m.x0, lower), upper);
    ya = -s * m.v0;        // multipliers of F + ya'c: ya = -s*y
    if m.n_con == 0 then
        ya = zeros(0, 1);
    end
    mu = o.mu;
    history = [];
    status = "iteration limit";
    y = -s * ya;
    f = %nan;
    [ok, L, dL, w, spJt, F, c] = al_at(asl, s, x, ya, mu, cl, cu);
    if ~ok then
        status = "diverged";
    end
    previous = %inf;
    if o.verbose & ok then
        mprintf("\n iter   objective      violation   stationarity   penalty  Newton steps\n");
    end
    for iter = 1:o.max_iter
        if ~ok then
            break
        end
        [x, steps, ok] = minimise_al(asl, s, ow, x, ya, mu, cl, cu, lower, upper, o.max_inner, o.tol, o.x_limit, ..
                                   o.dense_limit);
        if ok then
            [ok, L, dL, w, spJt, F, c] = al_at(asl, s, x, ya, mu, cl, cu);
        end
        if ~ok | or(isnan(x)) | norm(x, %inf) > o.x_limit | F < -1e20 then
            status = "diverged";
            break
        end
        ya = w;
        y = -s * ya;
        violation = max([0; cl - c; c - cu]);
        k = nl_kkt(m, x, y);
        f = s * F;
        history = [history; iter, f, violation, k.stationarity, mu, steps];
        if o.verbose then
            mprintf(" %4d  %14.8g  %12.4e  %12.4e  %8.3g  %6d\n", iter, f, violation, k.stationarity, mu, steps);
        end
        if k.stationarity <= o.tol * (1 + k.gradient_norm) & ..
           k.feasibility <= o.tol * (1 + max([0; abs(c)])) & ..
           k.dual_feasibility <= o.tol * (1 + max([0; abs(y)])) & ..
           k.complementarity <= o.tol * (1 + abs(f)) then
            status = "solved";
            break
        end
        if violation > 0.25 * previous then
            if mu < o.mu_max then
                mu = min(10 * mu, o.mu_max);
            elseif violation > 0.9 * previous & violation > o.tol * (1 + max([0; abs(c)])) then
                // The largest penalty no longer reduces the violation.
                status = "infeasible";
                break
            end
        end
        previous = violation;
    end
    if ok then
        f = s * F;
    end
    if o.verbose then
        mprintf("nl_solve_al: %s, objective %.10g\n", status, f);
    end
    if o.history_file <> "" then
        nl_history_csv(history, o.history_file);
    end
endfunction
