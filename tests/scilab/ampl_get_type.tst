// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_get_type: one letter per variable in ASL's order: n nonlinear
// (integer or not), a arc, o other linear, b binary, i integer.

models = [
    nlgate_models + "/hs6",           "no"
    nlgate_models + "/hs100",         "nnnnnnno"
    nlgate_models + "/diet",          "oooooooo"
    nlgate_models + "/nvs01",         "nnn"        // two of them integer
    nlgate_models + "/mpec_unknown",  "ooo"
    nlgate_models + "/noobj",         "o"
    nlgate_fixtures + "/varkinds",    "nnnoobii"
    nlgate_fixtures + "/nlorder",     "nnno"
];
for k = 1:size(models, 1)
    [asl, x, bl, bu, v, cl, cu] = ampl_init(models(k, 1));
    assert_checkequal([models(k, 1), ampl_get_type(asl)], models(k, :));
    ampl_free(asl);
end

// As many letters as variables on every model with a reference.
bases = [models_with_reference(nlgate_models); models_with_reference(nlgate_fixtures)];
for k = 1:size(bases, "*")
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    assert_checkequal(length(ampl_get_type(asl)), size(x, "*"));
    ampl_free(asl);
end

// Wrong calls: the usage message comes first, whatever input 1 is.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs6");
usage = "ampl_get_type usage: var_type = ampl_get_type(asl)";
wrong_calls = ["t = ampl_get_type()", "t = ampl_get_type(asl, 1)", "[t, u] = ampl_get_type(asl)", ..
               "[t, u] = ampl_get_type(1)", "t = ampl_get_type(1, 2)"];
for call = wrong_calls
    assert_reason(call, usage);
end
assert_checkequal(ampl_get_type(asl), "no");
assert_console("ampl_get_type(1)", ["API Error:"; ascii(9) + "in getPointer: Invalid argument type, pointer expected"]);
ampl_free(asl);
assert_console("ampl_get_type(asl)", "ampl_get_type: the handle is not a live model: freed, or not made by ampl_init");
