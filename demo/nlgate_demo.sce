// nlgate demo: load an AMPL model in Scilab and look at it.
// Run from the project folder after building:
//   scilab-cli -nwni -nb -quit -f demo/nlgate_demo.sce
demo_dir = get_absolute_file_path("nlgate_demo.sce");
exec(demo_dir + "../build/loader.sce", -1);

model = demo_dir + "models/hs100";
mprintf("Loading %s.nl\n", model);
[asl, x, bl, bu, v, cl, cu] = ampl_init(model);

info = ampl_get_size(asl);
mprintf("%d variables, %d constraints, %d objective(s), %d Jacobian nonzeros\n", ..
        info.n_var, info.n_con, info.n_obj, info.nzc);
mprintf("variable kinds: %s\n", ampl_get_type(asl));
disp("start point x, bounds [bl bu]:", [x bl bu]);
disp("dual start v, constraint bounds [cl cu]:", [v cl cu]);

ampl_free(asl);
