// nlgate demo: solve an AMPL model with an optimizer written in Scilab.
//
// Loads demo/models/hs100.nl (Hock-Schittkowski 100: a nonlinear objective,
// two nonlinear inequalities and a linear equality), solves it with an
// augmented-Lagrangian method whose inner problems Scilab's optim solves from
// nlgate's objective, constraint values, gradient and sparse Jacobian, checks
// the result with the Hessian of the Lagrangian, writes the ".sol" file for
// AMPL and frees the model.
//
// Run from the project folder after building:
//   scilab-cli -nwni -nb -quit -f demo/nlgate_demo.sce
// or solve another model: set nl_model = "path/to/stub" before exec'ing this.
demo_dir = get_absolute_file_path("nlgate_demo.sce");
exec(demo_dir + "../build/loader.sce", -1);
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

// The augmented Lagrangian f + sum mu/2 dist(c + y/mu, [cl, cu])^2 and its
// gradient g + J'w, for optim (ind 4: value and gradient).
function [L, dL, ind] = augmented_lagrangian(x, ind, asl, y, mu, cl, cu)
    [f, c] = ampl_evalf(asl, x);
    [g, spJt] = ampl_eval_sp_g(asl, x);   // spJt is n_var x n_con: J'
    w = al_weights(c, y, mu, cl, cu);
    L = f + sum(w .^ 2) / (2 * mu);
    dL = g + spJt * w;
endfunction

function viol = violation(c, cl, cu)
    viol = max([0; cl - c; c - cu]);
endfunction

mprintf("nlgate demo: loading %s.nl\n", nl_model);
[asl, x, bl, bu, v, cl, cu] = ampl_init(nl_model);
info = ampl_get_size(asl);
mprintf("%d variables, %d constraints (%d nonlinear), %d Jacobian nonzeros\n", ..
        info.n_var, info.n_con, info.nlc, info.nzc);

// optim's bounds must be finite.
big = 1e20;
lower = max(bl, -big);
upper = min(bu, big);
x = min(max(x, lower), upper);
y = zeros(info.n_con, 1);       // multipliers of the augmented Lagrangian
mu = 10;

[f, c] = ampl_evalf(asl, x);
mprintf("\n iter   objective      violation     penalty\n");
mprintf(" %4d  %14.8g  %12.4e  %10.3g\n", 0, f, violation(c, cl, cu), mu);
previous_viol = %inf;
for iter = 1:30
    [L, x] = optim(list(augmented_lagrangian, asl, y, mu, cl, cu), "b", lower, upper, x, "qn", "ar", 1000, 1000, 1e-12, 1e-12);
    [f, c] = ampl_evalf(asl, x);
    w = al_weights(c, y, mu, cl, cu);
    y = w;
    viol = violation(c, cl, cu);
    mprintf(" %4d  %14.8g  %12.4e  %10.3g\n", iter, f, viol, mu);
    if viol < 1e-9 then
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
active = find(abs(y) > 1e-8);
J = full(spJt)';
if active == [] then
    Z = eye(info.n_var, info.n_var);
else
    Z = kernel(J(active, :));
end
if Z == [] then
    curvature = %inf;
else
    curvature = min(spec(Z' * W * Z));
end

mprintf("\nresult: objective %.10g, constraint violation %.3e\n", f, violation(c, cl, cu));
mprintf("        gradient of the Lagrangian %.3e, least curvature on the tangent space %.4g\n", ..
        stationarity, curvature);
mprintf("x =\n"); mprintf("  %.10g\n", x);

// AMPL's duals satisfy grad f = J'v at a minimum: the opposite sign of y.
ampl_write_sol(asl, msprintf("nlgate demo: augmented Lagrangian, objective %.10g", f), x, -y);
mprintf("solution written to %s.sol\n", nl_model);
ampl_free(asl);
