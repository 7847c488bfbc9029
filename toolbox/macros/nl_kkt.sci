function k = nl_kkt(m, x, y)
    // Measures how far a point is from satisfying the KKT conditions.
    //
    // Syntax
    //   k = nl_kkt(m, x, y)
    //
    // Arguments
    //   m: a model of nl_load
    //   x: the point (n_var elements)
    //   y: the constraint multipliers in AMPL's sign (as ampl_init's v and
    //      ampl_write_sol's v): at a solution grad f = J'*y + z
    //   k: a structure of measures, all 0 at an exact KKT point
    //
    // Description
    //   With s the objective's sense (1 without objective), the conditions of
    //   the minimum of s*f are checked, whatever the sense. The fields of k:
    //     stationarity: largest |s*grad f - J'*(s*y) - z| over the variables,
    //       z being the bound multipliers that fit best, of the sign the
    //       nearer finite bound allows (>= 0 for a lower bound, <= 0 for an
    //       upper; either for a fixed variable, none for a free one)
    //     feasibility: largest violation of the constraint and variable bounds
    //     dual_feasibility: largest multiplier of a sign that no finite
    //       constraint bound allows (s*y(i) > 0 needs a finite lower bound,
    //       s*y(i) < 0 a finite upper one)
    //     complementarity: largest |multiplier * distance to its bound|, for
    //       the constraints and the variable bounds
    //     z: the bound multipliers, in AMPL's sign (like y)
    //     f, c: the objective and constraint values at x
    //     gradient_norm: largest |grad f|, for scaling the stationarity
    //   The measures are absolute: compare them with tolerances scaled to
    //   the model (nl_solve_al uses 1 + gradient_norm, 1 + max |c|, 1 + |f|).
    //
    // Examples
    //   m = nl_load("demo/models/hs100");
    //   [x, f, status, y] = nl_solve_al(m);
    //   k = nl_kkt(m, x, y)
    //   nl_free(m);
    //
    // See also
    //   nl_solve_al, nl_load
    if argn(2) <> 3 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: k = nl_kkt(m, x, y)", "nl_kkt"));
    end
    if size(x, "*") <> m.n_var | size(y, "*") <> m.n_con then
        error(msprintf("%s: x needs %d elements and y %d", "nl_kkt", m.n_var, m.n_con));
    end
    s = 1;
    if m.n_obj > 0 then
        s = m.sense(1);
    end
    x = x(:);
    lambda = s * y(:);
    [f, c] = ampl_evalf(m.asl, x);
    [g, spJt] = ampl_eval_sp_g(m.asl, x);
    r = s * g;
    if m.n_con > 0 then
        r = r - spJt * lambda;
    else
        c = zeros(0, 1);
    end
    // The bound multipliers that fit best, of the sign the nearer bound allows.
    fixed = m.bl == m.bu;
    lower_side = fixed | (m.bl > -%inf & (m.bu == %inf | x - m.bl <= m.bu - x));
    upper_side = fixed | (m.bu < %inf & ~lower_side);
    z = r;
    z(z > 0 & ~lower_side) = 0;
    z(z < 0 & ~upper_side) = 0;

    k = struct();
    k.stationarity = max([0; abs(r - z)]);
    k.feasibility = max([0; m.cl - c; c - m.cu; m.bl - x; x - m.bu]);
    wrong = [lambda(lambda > 0 & m.cl == -%inf); -lambda(lambda < 0 & m.cu == %inf)];
    k.dual_feasibility = max([0; wrong]);
    // Distances to the finite bounds (a sign no bound allows counts above).
    to_cl = c - m.cl; to_cl(m.cl == -%inf) = 0;
    to_cu = c - m.cu; to_cu(m.cu == %inf) = 0;
    to_bl = x - m.bl; to_bl(m.bl == -%inf) = 0;
    to_bu = x - m.bu; to_bu(m.bu == %inf) = 0;
    gaps = [lambda .* bool2s(lambda > 0) .* to_cl; lambda .* bool2s(lambda < 0) .* to_cu; ..
            z .* bool2s(z > 0) .* to_bl; z .* bool2s(z < 0) .* to_bu];
    k.complementarity = max([0; abs(gaps)]);
    k.z = s * z;
    k.f = f;
    k.c = c;
    k.gradient_norm = max([0; abs(g)]);
endfunction
