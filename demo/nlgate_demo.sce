// nlgate demo: solve AMPL models in Scilab with the toolbox's macros.
//
// For each model (demo/models/hs100: Hock-Schittkowski 100, nonlinear;
// demo/models/diet: the AMPL book's diet LP, with names): load it with
// nl_load, solve it with Ipopt through nl_solve (Ipopt's log printed as it
// runs; when nlgate was built with Ipopt) and with nl_solve_al (an
// augmented-Lagrangian method written in Scilab on nlgate's values, sparse
// Jacobian and sparse Hessian) beside it, check each result with nl_kkt,
// write the ".sol" file for AMPL with the solve status (Ipopt's result when
// there is one), and picture the sparsity (NAME_spy.svg beside the model).
// Ends with the status of each solve.
//
// Run from the project folder after building:
//   scilab-cli -nwni -nb -quit -f demo/nlgate_demo.sce
// or solve your own models: set nl_model = ["path/to/stub", ...] before
// exec'ing this file.
demo_dir = get_absolute_file_path("nlgate_demo.sce");
if ~isdef("nl_load") then
    exec(demo_dir + "../build/loader.sce", -1);
end
if isdef("nl_model") then
    demo_models = nl_model(:);
else
    demo_models = demo_dir + "models/" + ["hs100"; "diet"];
end

// One row per solve: model, method, status, objective. A solver added to
// the demo adds its rows with demo_record.
demo_results = [];
function results = demo_record(results, model, method, status, f)
    results = [results; basename(model), method, status, msprintf("%.10g", f)];
endfunction

for demo_k = 1:size(demo_models, "*")
    stub = demo_models(demo_k);
    mprintf("\n== %s\n", stub);
    m = nl_load(stub);
    disp(m);
    with_ipopt = isdef("nl_solve");
    if with_ipopt then
        mprintf("\n-- nl_solve (Ipopt)\n");
        [x_ip, f_ip, status_ip, y_ip, info_ip] = nl_solve(m);
        kkt = nl_kkt(m, x_ip, y_ip);
        mprintf("nl_solve: %s after %d iterations, objective %.10g\n", status_ip, info_ip.iterations, f_ip);
        mprintf("KKT at the result: stationarity %.2e, feasibility %.2e, complementarity %.2e\n", ..
                kkt.stationarity, kkt.feasibility, kkt.complementarity);
        demo_results = demo_record(demo_results, stub, "nl_solve", status_ip, f_ip);
        mprintf("\n-- nl_solve_al (Scilab), on the same model\n");
    end
    [x, f, status, y, history] = nl_solve_al(m, struct("verbose", %t));
    kkt = nl_kkt(m, x, y);
    mprintf("KKT at the result: stationarity %.2e, feasibility %.2e, complementarity %.2e\n", ..
            kkt.stationarity, kkt.feasibility, kkt.complementarity);
    shown = min(m.n_var, 8);
    names = m.var_names;
    if size(names, "*") == 0 then
        names = "x(" + string((1:m.n_var)') + ")";
    end
    mprintf("  %-14s = %.10g\n", names(1:shown), x(1:shown));
    if m.n_var > shown then
        mprintf("  ... (%d more)\n", m.n_var - shown);
    end
    if with_ipopt then
        ampl_write_sol(m.asl, msprintf("nlgate demo: nl_solve (Ipopt) %s, objective %.10g", ..
                                       status_ip, f_ip), x_ip, y_ip, info_ip.solve_result_num);
    else
        ampl_write_sol(m.asl, msprintf("nlgate demo: nl_solve_al %s, objective %.10g", status, f), ..
                       x, y, nl_solve_result(status));
    end
    picture = nl_spy(m, stub + "_spy.svg");
    mprintf("solution (with its status for AMPL) in %s.sol, sparsity picture in %s\n", stub, picture);
    demo_results = demo_record(demo_results, stub, "nl_solve_al", status, f);
    nl_free(m);
end

mprintf("\nstatus of each solve:\n");
mprintf("  %-10s  %-12s  %-16s  objective %s\n", demo_results(:, 1), demo_results(:, 2), ..
        demo_results(:, 3), demo_results(:, 4));
