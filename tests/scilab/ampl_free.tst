// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_free: releases a model; misuse is reported and Scilab goes on.

hs6 = nlgate_models + "/hs6";
[asl, x, bl, bu, v, cl, cu] = ampl_init(hs6);
assert_console("ampl_free(asl)", []);

// Freed already, or never a model: a message, and the session goes on.
not_live = "ampl_free: the handle is not a live model: freed, or not made by ampl_init";
assert_console("ampl_free(asl)", not_live);
assert_console("ampl_free(asl)", not_live);
not_pointer = ["API Error:"; ascii(9) + "in getPointer: Invalid argument type, pointer expected"];
assert_console("ampl_free(1)", not_pointer);
assert_console("ampl_free(""hs6"")", not_pointer);
assert_console("ampl_free(list())", not_pointer);

// Wrong number of inputs: the usage message, and nothing freed.
[asl, x, bl, bu, v, cl, cu] = ampl_init(hs6);
usage = "ampl_free usage: ampl_free(asl)";
assert_console("ampl_free()", usage);
assert_console("ampl_free(asl, asl)", usage);
assert_checkequal(ampl_get_size(asl).n_var, 2);

// No output is made: asking for one is Scilab's error, after the model is
// released.
assert_checkerror("r = ampl_free(asl)", "ampl_free: Wrong number of output argument(s): 0 expected.", 999);
assert_console("ampl_free(asl)", not_live);

// Loading and freeing many times leaves every model independent.
handles = list();
for k = 1:50
    [handles(k), x, bl, bu, v, cl, cu] = ampl_init(hs6);
end
for k = 1:2:50
    ampl_free(handles(k));
end
for k = 2:2:50
    assert_checkequal(ampl_get_type(handles(k)), "no");
    ampl_free(handles(k));
end
