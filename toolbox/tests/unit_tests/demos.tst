// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The toolbox's demos run from the built toolbox: the gateway lists them,
// and the solve reaches Hock and Schittkowski's optimum of problem 100.

demos = fileparts(nlgate_loader) + "toolbox/demos/";
exec(demos + "nlgate.dem.gateway.sce", -1);
assert_checkequal(size(subdemolist), [1, 2]);
assert_checktrue(isfile(subdemolist(1, 2)));
lines = console_of("exec(subdemolist(1, 2), -1)");
assert_checktrue(grep(lines, "status solved, objective 680.63005") <> []);
assert_checkfalse(isdef("nl_solve_al_demo_"));
