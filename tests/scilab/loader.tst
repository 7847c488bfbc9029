// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// build/loader.sce: quiet, callable from any working directory, harmless to
// run again. The prelude has run it once already, from the test's directory.

names = ["ampl_free", "ampl_init", "ampl_evalf", "ampl_evalg", "ampl_eval_sp_g", ..
         "ampl_eval_spst_g_rc", "ampl_eval_spst_g_val", "ampl_evalw", "ampl_eval_sp_w", ..
         "ampl_write_sol", "ampl_get_compl", "ampl_get_type", "ampl_get_size", ..
         "ampl_eval_hvcomp", "ampl_eval_spst_w_rc", "ampl_eval_spst_w_val", ..
         "ampl_get_sense", "ampl_get_names"];
for name = names
    assert_checkequal([name, typeof(evstr(name))], [name, "fptr"]);
end

// A model loaded before a second run of the loader stays usable after it.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs6");
here = pwd();
cd(TMPDIR);
assert_console("exec(nlgate_loader, -1)", []);
cd(here);
assert_checkequal(ampl_get_type(asl), "no");
ampl_free(asl);

// The loader leaves no variable of its own behind.
assert_checkfalse(isdef("nlgate_verbose_"));

// A display function for pointers that someone else defined is kept.
function lines = shown(p)
    mode(0);
    file = TMPDIR + "/shown.txt";
    id = diary(file, "new");
    p
    diary(id, "close");
    lines = mgetl(file);
    deletefile(file);
endfunction
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs6");
assert_checkequal(shown(asl), [" p  = "; "  pointer"]);
deff("%ptr_p(p)", "mprintf(""  mine\n"")");
exec(nlgate_loader, -1);
assert_checkequal(shown(asl), [" p  = "; "  mine"]);
ampl_free(asl);

// The loader loads the toolbox's macros too, once.
assert_checkequal(typeof(nlgatelib), "library");
assert_checkequal(typeof(nl_load), "function");
exec(nlgate_loader, -1);
assert_checkequal(typeof(nlgatelib), "library");
assert_checkfalse(isdef("nlgate_dir_"));
