function %nlmodel_p(m)
    // Shows a model of nl_load in a few lines.
    //
    // Syntax
    //   m
    //   disp(m)
    //
    // Arguments
    //   m: a model of nl_load
    //
    // Description
    //   The file, the counts by kind, the objective and its sense.
    //
    // See also
    //   nl_load
    info = m.info;
    kinds = "";
    letters = ascii(m.var_type);
    integers = sum(letters == ascii("b") | letters == ascii("i")) + info.nlvbi + info.nlvci + info.nlvoi;
    if integers > 0 then
        kinds = msprintf(", %d integer", integers);
    end
    mprintf("  AMPL model %s\n", m.stub);
    mprintf("  %d variables (%d nonlinear%s), %d constraints (%d nonlinear", ..
            m.n_var, max(info.nlvc, info.nlvo), kinds, m.n_con, info.nlc);
    if info.n_eqn >= 0 then
        if info.n_eqn == 1 then
            mprintf(", 1 equality");
        else
            mprintf(", %d equalities", info.n_eqn);
        end
    end
    if info.n_cc > 0 then
        mprintf(", %d complementarity", info.n_cc);
    end
    mprintf(")\n");
    if m.n_obj == 0 then
        mprintf("  no objective\n");
    else
        verb = "minimise";
        if m.sense(1) < 0 then
            verb = "maximise";
        end
        name = "";
        if size(m.obj_names, "*") > 0 then
            name = " " + m.obj_names(1);
        end
        linear = "nonlinear";
        if info.nlo == 0 then
            linear = "linear";
        end
        others = "";
        if m.n_obj > 1 then
            others = msprintf(" (first of %d)", m.n_obj);
        end
        mprintf("  %s%s, %s%s\n", verb, name, linear, others);
    end
    files = [];
    if size(m.var_names, "*") > 0 then
        files = [files; "stub.col"];
    end
    if size(m.con_names, "*") + size(m.obj_names, "*") > 0 then
        files = [files; "stub.row"];
    end
    if files <> [] then
        mprintf("  names from %s\n", strcat(files, " and "));
    end
endfunction
