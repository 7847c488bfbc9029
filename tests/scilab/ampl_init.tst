// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_init: start point, bounds, dual start and constraint bounds as
// gjh_asl_json reports them; the forms of the file name; the failures.

// Every model with a reference, real ones and the project's fixtures.
bases = [models_with_reference(nlgate_models); models_with_reference(nlgate_fixtures)];
assert_checktrue(size(bases, "*") >= 8);
for k = 1:size(bases, "*")
    ref = gjh_reference(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    assert_checkequal(typeof(asl), "pointer");
    n = ref.counts.n_var;
    m = ref.counts.n_con;
    // Scilab has no n x 0 or 0 x 1 matrix: an empty output is [].
    assert_checkequal([size(x, "*"), size(bl, "*"), size(bu, "*")], [n n n]);
    assert_checkequal([size(v, "*"), size(cl, "*"), size(cu, "*")], [m m m]);
    if n > 0 then
        assert_checkequal(size(x, 2), 1);
        assert_checkalmostequal(x, ref.x, 1e-14);
        assert_checkalmostequal(bl, ref.bl, 1e-5);
        assert_checkalmostequal(bu, ref.bu, 1e-5);
    end
    if m > 0 then
        assert_checkequal(size(v, 2), 1);
        assert_checkalmostequal(v, ref.v, 1e-14);
        assert_checkalmostequal(cl, ref.cl, 1e-5);
        assert_checkalmostequal(cu, ref.cu, 1e-5);
    end
    ampl_free(asl);
end

// Without ".nl", with it, with trailing blanks, as the first element of a
// larger string matrix: the same file.
hs6 = nlgate_models + "/hs6";
[asl0, x0, bl0, bu0, v0, cl0, cu0] = ampl_init(hs6);
names = list(hs6 + ".nl", hs6 + "   ", hs6 + ".nl  ", [hs6, "nosuch"; "nosuch", "nosuch"]);
for k = 1:size(names)
    [asl, x, bl, bu, v, cl, cu] = ampl_init(names(k));
    assert_checkequal(list(x, bl, bu, v, cl, cu), list(x0, bl0, bu0, v0, cl0, cu0));
    ampl_free(asl);
end
ampl_free(asl0);

// A file that cannot be opened: error 999 naming the file as given.
for name = ["nosuch", TMPDIR + "/nosuch.nl", "nosuch  "]
    assert_checkerror("[asl,x,bl,bu,v,cl,cu] = ampl_init(name)", ..
                      "ampl_init: can''t open " + name, 999);
end
// A name beyond the console's line buffer is reported, not fatal.
long = part("x", ones(1, 6000));
ierr = execstr("[asl,x,bl,bu,v,cl,cu] = ampl_init(long)", "errcatch");
[message, number] = lasterror();
assert_checkequal(number, 999);
assert_checktrue(strindex(message, "ampl_init: can''t open xxxxxxxx") == 1);

// A model without objective loads, after a warning.
for model = list(list(nlgate_models + "/noobj", [1 1]), list(nlgate_fixtures + "/noobjective", [2 2]))
    name = model(1);
    [lines, message] = console_of("[asl,x,bl,bu,v,cl,cu] = ampl_init(name); ampl_free(asl)");
    assert_checkequal([lines; message], ["ampl_init: warning: objective == 0"; ""]);
    [asl, x, bl, bu, v, cl, cu] = ampl_init(name);
    assert_checkequal([size(x, "*"), size(v, "*")], model(2));
    assert_checkequal(ampl_get_size(asl).n_obj, 0);
    ampl_free(asl);
end

// A model without constraints: v, cl and cu are empty.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/rosenbr");
assert_checkequal(list(v, cl, cu), list([], [], []));
ampl_free(asl);

// Wrong calls: the usage message, and nothing returned; with outputs
// assigned, the message is the Scilab error.
usage = "ampl_init: [asl,x,bl,bu,v,cl,cu] = ampl_init(filename)";
wrong_calls = [
    "asl = ampl_init(hs6)"
    "ampl_init(hs6)"
    "[asl,x,bl,bu,v,cl] = ampl_init(hs6)"
    "[asl,x,bl,bu,v,cl,cu] = ampl_init(1)"
    "[asl,x,bl,bu,v,cl,cu] = ampl_init(hs6, hs6)"
    "[asl,x,bl,bu,v,cl,cu] = ampl_init(%t)"
];
for k = 1:size(wrong_calls, "*")
    if strindex(wrong_calls(k), "=") <> [] then
        assert_reason(wrong_calls(k), usage);
    else
        assert_console(wrong_calls(k), usage);
    end
end
// No input at all: the host's report on input 1, not the usage message.
assert_reason("[asl,x,bl,bu,v,cl,cu] = ampl_init()", ..
               ["API Error:"; ascii(9) + "in getVarType: Invalid argument address"]);

// Two models of the same file are independent: freeing one leaves the other.
[a1, x1, bl, bu, v, cl, cu] = ampl_init(hs6);
[a2, x2, bl, bu, v, cl, cu] = ampl_init(hs6);
ampl_free(a1);
assert_checkequal(ampl_get_size(a2).n_var, 2);
assert_checkequal(ampl_get_type(a2), "no");
[lines] = console_of("ampl_get_size(a1)");
assert_checkequal(lines, "ampl_get_size: the handle is not a live model: freed, or not made by ampl_init");
ampl_free(a2);

// Files that cannot be read as a model: error 999 with the reason; nothing is
// loaded, and Scilab goes on.
reasons = ["corrupt file", "logical constraints are not supported", ..
           "bad arguments to an imported function", "imported function not available", ..
           "reader failure"];
if isfile(nlgate_fixtures + "/logical.nl") then
    name = nlgate_fixtures + "/logical";
    assert_checkerror("[asl,x,bl,bu,v,cl,cu] = ampl_init(name)", ..
                      "ampl_init: can''t read " + name + ": logical constraints are not supported", 999);
end
damaged = findfiles(nlgate_fixtures, "damaged_*.nl");
for k = 1:size(damaged, "*")
    name = nlgate_fixtures + "/" + damaged(k);
    ierr = execstr("[asl,x,bl,bu,v,cl,cu] = ampl_init(name)", "errcatch");
    [message, number] = lasterror();
    assert_checkequal(number, 999);
    prefix = "ampl_init: can''t read " + name + ": ";
    assert_checkequal(part(message, 1:length(prefix)), prefix);
    reason = part(message, length(prefix) + 1:length(message));
    // ASL's own refusal, or the scanner's: the line and the rule.
    assert_checktrue(or(reason == reasons) | regexp(reason, "/^(header )?line [0-9]+: ./") <> []);
end
