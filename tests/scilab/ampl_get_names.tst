// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_get_names and ampl_get_sense on real models: names read back equal the
// .col and .row files AMPL wrote; a maximised objective has sense -1.

stub = nlgate_models + "/diet";
[asl, x, bl, bu, v, cl, cu] = ampl_init(stub);
[vnames, cnames, onames] = ampl_get_names(asl);
row = mgetl(stub + ".row");
assert_checkequal(vnames, mgetl(stub + ".col"));
assert_checkequal(cnames, row(1:4));
assert_checkequal(onames, row(5));
assert_checkequal(ampl_get_names(asl), vnames);   // one output, asked again
assert_checkequal(ampl_get_sense(asl), 1);
assert_console("ampl_get_names(asl, 1)", ..
    "ampl_get_names usage: [vnames, cnames, onames] = ampl_get_names(asl)");
assert_console("ampl_get_sense()", "ampl_get_sense usage: sense = ampl_get_sense(asl)");
ampl_free(asl);

// No names files: three empty outputs.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/linear");
[vnames, cnames, onames] = ampl_get_names(asl);
assert_checkequal(list(vnames, cnames, onames), list([], [], []));
assert_checkequal(ampl_get_sense(asl), -1);   // the fixture's objective is maximised
ampl_free(asl);
assert_console("ampl_get_sense(asl)", ..
    "ampl_get_sense: the handle is not a live model: freed, or not made by ampl_init");
