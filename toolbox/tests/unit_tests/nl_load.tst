// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// nl_load gathers the gateway's description of a model; its display is a few
// lines; nl_free releases the handle that every copy shares.

m = nl_load(nlgate_models + "/diet");
assert_checkequal(typeof(m), "nlmodel");
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/diet");
assert_checkequal(list(m.x0, m.bl, m.bu, m.v0, m.cl, m.cu), list(x, bl, bu, v, cl, cu));
assert_checkequal([m.n_var, m.n_con, m.n_obj], [8, 4, 1]);
assert_checkequal(m.info.nzc, 31);
assert_checkequal(m.sense, 1);
assert_checkequal(m.var_names, mgetl(nlgate_models + "/diet.col"));
assert_checkequal(m.obj_names, "total_cost");
assert_checkequal(m.var_type, ampl_get_type(asl));
assert_checkequal(m.compl, -1);
ampl_free(asl);

function lines = shown(value)
    mode(0);
    file = TMPDIR + "/shown.txt";
    id = diary(file, "new");
    disp(value);
    diary(id, "close");
    lines = mgetl(file);
    deletefile(file);
    lines(lines == "") = [];
endfunction
assert_checkequal(shown(m), [
    "  AMPL model " + nlgate_models + "/diet"
    "  8 variables (0 nonlinear), 4 constraints (0 nonlinear, 0 equalities)"
    "  minimise total_cost, linear"
    "  names from stub.col and stub.row"]);

// A maximised model, a model without objective.
lin = nl_load(nlgate_fixtures + "/linear");
assert_checkequal(lin.sense, -1);
assert_checkequal(shown(lin)(3), "  maximise, linear");
nl_free(lin);
none = nl_load(nlgate_models + "/noobj");
assert_checkequal(none.sense, []);
assert_checkequal(shown(none)(3), "  no objective");
nl_free(none);

// Copies share the handle: once freed, every copy is refused.
copy = m;
nl_free(m);
assert_checkequal(console_of("ampl_get_type(copy.asl)"), ..
    "ampl_get_type: the handle is not a live model: freed, or not made by ampl_init");

// Wrong use.
assert_checkerror("nl_load(1)", "nl_load: usage: m = nl_load(stub)");
assert_checkerror("nl_free(1)", "nl_free: usage: nl_free(m), m made by nl_load");
assert_checkequal(execstr("nl_load(TMPDIR + ""/absent"")", "errcatch"), 999);
