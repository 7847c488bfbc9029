// Compiles the toolbox's macros beside their sources into the library
// nlgatelib (the build runs it on its copy of macros/). Fails on any macro
// that does not compile.
[nlgate_ok_, nlgate_funcs_, nlgate_done_, nlgate_failed_] = ..
    genlib("nlgatelib", get_absolute_file_path("buildmacros.sce"), %t, %f);
if ~nlgate_ok_ | nlgate_failed_ <> [] then
    error(msprintf("buildmacros: these macros do not compile: %s", strcat(string(nlgate_failed_), ", ")));
end
clear nlgate_ok_ nlgate_funcs_ nlgate_done_ nlgate_failed_;
