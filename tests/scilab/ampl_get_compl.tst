// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_get_compl: for each constraint the number of the variable it
// complements, 0 for an ordinary one; -1 alone without complementarity.

models = list( ..
    list(nlgate_models + "/mpec_unknown", [3; 0]), ..
    list(nlgate_fixtures + "/compl", [0; 3; 4]), ..
    list(nlgate_models + "/hs100", -1), ..
    list(nlgate_models + "/rosenbr", -1), ..    // no constraints at all
    list(nlgate_models + "/noobj", -1));
for model = models
    [asl, x, bl, bu, v, cl, cu] = ampl_init(model(1));
    assert_checkequal(list(model(1), ampl_get_compl(asl)), model);
    ampl_free(asl);
end

// Wrong calls: the usage message comes first, whatever input 1 is.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/mpec_unknown");
usage = "ampl_get_compl usage: cvar = ampl_get_compl(asl)";
wrong_calls = ["c = ampl_get_compl()", "c = ampl_get_compl(asl, 1)", "[c, d] = ampl_get_compl(asl)", ..
               "[c, d] = ampl_get_compl(""x"")"];
for call = wrong_calls
    assert_reason(call, usage);
end
assert_checkequal(ampl_get_compl(asl), [3; 0]);
ampl_free(asl);
assert_console("ampl_get_compl(asl)", "ampl_get_compl: the handle is not a live model: freed, or not made by ampl_init");
