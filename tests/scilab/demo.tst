// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The demo solves hs100 to its known optimum and leaves the ".sol" file.

folder = TMPDIR + "/demo";
mkdir(folder);
copyfile(nlgate_demo + "/models/hs100.nl", folder + "/hs100.nl");
nl_model = folder + "/hs100";
exec(nlgate_demo + "/nlgate_demo.sce", -1);

// Hock and Schittkowski's optimum of problem 100.
assert_checkalmostequal(f, 680.6300573, 1e-9);
assert_checktrue(violation(c, cl, cu) < 1e-9);
assert_checktrue(stationarity < 1e-8);
assert_checktrue(curvature > 0);
assert_checktrue(isfile(nl_model + ".sol"));
