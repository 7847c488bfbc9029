// nlgate demo: solve an AMPL model with an optimizer written in Scilab.
//
// Loads demo/models/hs100.nl (Hock-Schittkowski 100: a nonlinear objective,
// two nonlinear inequalities and a linear equality), solves it with an
// augmented-Lagrangian method whose inner problems a Newton method solves from
// nlgate's objective, constraint values, gradient, sparse Jacobian and sparse
// Hessian of the Lagrangian, checks the result, writes the ".sol" file for
// AMPL and frees the model.
//
// Run from the project folder after building:
//   scilab-cli -nwni -nb -quit -f demo/nlgate_demo.sce
// or solve another model: set nl_model = "path/to/stub" before exec'ing this.
demo_dir = get_absolute_file_path("nlgate_demo.sce");
if ~isdef("ampl_init") then
    exec(demo_dir + "../build/loader.sce", -1);
end
if ~isdef("nl_model") then
    nl_model = demo_dir + "models/hs100";
end

// Distance of each c(i) + y(i)/mu outside [cl(i), cu(i)], times mu: the
// multiplier estimate of the augmented Lagrangian, 0 for a satisfied
// inequality whose multiplier estimate has no pull.
function w = al_weights(c, y, mu, cl, cu)
    shifted = c + y / mu;
    w = mu * (shifted - min(max(shifted, cl), cu));
endfunction

// The augmented Lagrangian f + sum mu/2 dist(c + y/mu, [cl, cu])^2 at x, with
// its gradient g + J'w; x becomes the model's current point.
function [L, dL, w, spJt] = augmented_lagrangian(asl, x, y, mu, cl, cu)
    [f, c] = ampl_evalf(asl, x);
    [g, spJt] = ampl_eval_sp_g(asl, x);   // spJt is n_var x n_con: J'
    w = al_weights(c, y, mu, cl, cu);
    L = f + sum(w .^ 2) / (2 * mu);
    dL = g + spJt * w;
endfunction

// Minimises the augmented Lagrangian over x in [lower, upper] by Newton's
// method: the Hessian of the Lagrangian with the multipliers w, plus mu J'J
// over the constraints that pull, shifted to be positive definite; a
// backtracking line search on the projected step.
function [x, steps] = minimise_al(asl, x, y, mu, cl, cu, lower, upper)
    [L, dL, w, spJt] = augmented_lagrangian(asl, x, y, mu, cl, cu);
    for steps = 1:100
        if norm(dL, %inf) <= 1e-10 * max(1, abs(L)) then
            break
        end
        pulling = find(w <> 0);
        H = full(ampl_eval_sp_w(asl, w));   // at the current point x
        if pulling <> [] then
            Jp = full(spJt(:, pulling));
            H = H + mu * (Jp * Jp');
        end
        H = (H + H') / 2;
        least = min(spec(H));
        floor_ = 1e-8 * max(1, norm(H, 1));
        if least < floor_ then
            H = H + (floor_ - least) * eye(H);
        end
        d = -(H \ dL);
        t = 1;
        while t > 1e-12
            trial = min(max(x + t * d, lower), upper);
            [Lt, dLt, wt, spJtt] = augmented_lagrangian(asl, trial, y, mu, cl, cu);
            if Lt <= L + 1e-4 * dL' * (trial - x) then
                break
            end
            t = t / 2;
        end
        if t <= 1e-12 then
            break   // no descent left at this accuracy
        end
        x = trial; L = Lt; dL = dLt; w = wt; spJt = spJtt;
    end
endfunction

function viol = violation(c, cl, cu)
    viol = max([0; cl - c; c - cu]);
endfunction

mprintf("nlgate demo: loading %s.nl\n", nl_model);
[asl, x, bl, bu, v, cl, cu] = ampl_init(nl_model);
info = ampl_get_size(asl);
mprintf("%d variables, %d constraints (%d nonlinear), %d Jacobian nonzeros\n", ..
        info.n_var, info.n_con, info.nlc, info.nzc);

// The projection onto the bounds wants finite numbers.
big = 1e20;
lower = max(bl, -big);
upper = min(bu, big);
x = min(max(x, lower), upper);
y = zeros(info.n_con, 1);       // multipliers of the augmented Lagrangian
mu = 10;

[f, c] = ampl_evalf(asl, x);
mprintf("\n iter   objective      violation     penalty  Newton steps\n");
mprintf(" %4d  %14.8g  %12.4e  %10.3g\n", 0, f, violation(c, cl, cu), mu);
previous_viol = %inf;
for iter = 1:40
    [x, steps] = minimise_al(asl, x, y, mu, cl, cu, lower, upper);
    [f, c] = ampl_evalf(asl, x);
    y = al_weights(c, y, mu, cl, cu);
    viol = violation(c, cl, cu);
    mprintf(" %4d  %14.8g  %12.4e  %10.3g  %6d\n", iter, f, viol, mu, steps);
    if viol < 1e-10 then
        break
    end
    if viol > 0.25 * previous_viol then
        mu = 10 * mu;
    end
    previous_viol = viol;
end

// First- and second-order check at the result: the gradient of the Lagrangian
// f + y'c, and the Hessian W = H_f + sum y(i) H_c(i) on the tangent space of
// the active constraints.
[g, spJt] = ampl_eval_sp_g(asl, x);
stationarity = norm(g + spJt * y, %inf);
W = full(ampl_eval_sp_w(asl, y));
active = find(abs(y) > 1e-8 | cl == cu);   // equalities, and inequalities that pull
J = full(spJt)';
if active == [] then
    Z = eye(info.n_var, info.n_var);
else
    Z = kernel(J(active, :));
end
if Z == [] then
    curvature = %inf;
else
    curvature = min(real(spec((Z' * W * Z + (Z' * W * Z)') / 2)));
end

mprintf("\nresult: objective %.10g, constraint violation %.3e\n", f, violation(c, cl, cu));
mprintf("        gradient of the Lagrangian %.3e, least curvature on the tangent space %.4g\n", ..
        stationarity, curvature);
mprintf("x =\n"); mprintf("  %.10g\n", x);

// AMPL's duals satisfy grad f = J'v at a minimum: the opposite sign of y.
ampl_write_sol(asl, msprintf("nlgate demo: augmented Lagrangian, objective %.10g", f), x, -y);
mprintf("solution written to %s.sol\n", nl_model);
ampl_free(asl);
