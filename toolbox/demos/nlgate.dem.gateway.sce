// The toolbox's demos, for Scilab's demonstrations browser (etc/nlgate.start
// adds them where Scilab runs with graphics).
function subdemolist = nlgate_demos_()
    here = get_absolute_file_path("nlgate.dem.gateway.sce");
    subdemolist = ["Solve Hock-Schittkowski 100 with nl_solve_al", here + "nl_solve_al.dem.sce"];
endfunction
subdemolist = nlgate_demos_();
clear nlgate_demos_;
