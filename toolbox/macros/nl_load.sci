function m = nl_load(stub)
    // Loads an AMPL problem file as a model object.
    //
    // Syntax
    //   m = nl_load(stub)
    //
    // Arguments
    //   stub: the problem file: "stub" for stub.nl, or a name ending in ".nl"
    //   m: the model, a typed list of type "nlmodel"
    //
    // Description
    //   Loads the model with ampl_init and gathers what the gateway says of
    //   it. The fields of m:
    //     asl: the model handle, for the ampl_* functions
    //     stub: the name given
    //     n_var, n_con, n_obj: the counts (info: all of ampl_get_size)
    //     x0, bl, bu: start point and variable bounds (columns, -%inf/%inf where absent)
    //     v0, cl, cu: dual start and constraint bounds (AMPL's sign of duals)
    //     sense: one entry per objective, 1 minimise, -1 maximise
    //     var_names, con_names, obj_names: from stub.col and stub.row ([] without them)
    //     var_type: one letter per variable (n, a, o, b, i: see ampl_get_type)
    //     compl: the complementarity pairs of ampl_get_compl (-1: none)
    //   Display m for a summary. Release it with nl_free(m); copies of m share
    //   the handle, which ampl_* functions refuse once freed.
    //
    // Examples
    //   m = nl_load("demo/models/hs100")
    //   [f, c] = ampl_evalf(m.asl, m.x0);
    //   nl_free(m);
    //
    // See also
    //   nl_free, nl_solve_al, nl_kkt
    if argn(2) <> 1 | type(stub) <> 10 then
        error(msprintf("%s: usage: m = nl_load(stub)", "nl_load"));
    end
    [asl, x, bl, bu, v, cl, cu] = ampl_init(stub);
    info = ampl_get_size(asl);
    [vnames, cnames, onames] = ampl_get_names(asl);
    m = tlist(["nlmodel", "asl", "stub", "n_var", "n_con", "n_obj", "info", ..
               "x0", "bl", "bu", "v0", "cl", "cu", "sense", ..
               "var_names", "con_names", "obj_names", "var_type", "compl"], ..
              asl, stub(1), info.n_var, info.n_con, info.n_obj, info, ..
              x, bl, bu, v, cl, cu, ampl_get_sense(asl), ..
              vnames, cnames, onames, ampl_get_type(asl), ampl_get_compl(asl));
endfunction
