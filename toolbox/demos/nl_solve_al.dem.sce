// Solves Hock-Schittkowski problem 100 (hs100.nl beside this file; optimum
// 680.6300573) with nl_solve_al, checks the result with nl_kkt and pictures
// the model's sparsity. Needs the toolbox loaded (build/loader.sce).
function nl_solve_al_demo_()
    here = get_absolute_file_path("nl_solve_al.dem.sce");
    m = nl_load(here + "hs100");
    disp(m);
    [x, f, status, y, history] = nl_solve_al(m, struct("verbose", %t));
    k = nl_kkt(m, x, y);
    mprintf("status %s, objective %.10g (known optimum 680.6300573)\n", status, f);
    mprintf("KKT: stationarity %.2e, feasibility %.2e, complementarity %.2e\n", ..
            k.stationarity, k.feasibility, k.complementarity);
    mprintf("sparsity picture: %s\n", nl_spy(m));
    nl_free(m);
endfunction
nl_solve_al_demo_();
clear nl_solve_al_demo_;
