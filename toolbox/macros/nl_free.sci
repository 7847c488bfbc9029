function nl_free(m)
    // Releases a model made by nl_load.
    //
    // Syntax
    //   nl_free(m)
    //
    // Arguments
    //   m: a model of nl_load
    //
    // Description
    //   Frees the model's handle with ampl_free. Every copy of m names the
    //   same handle: after nl_free, the ampl_* functions refuse all of them.
    //
    // Examples
    //   m = nl_load("demo/models/hs100");
    //   nl_free(m);
    //
    // See also
    //   nl_load
    if argn(2) <> 1 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: nl_free(m), m made by nl_load", "nl_free"));
    end
    ampl_free(m.asl);
endfunction
