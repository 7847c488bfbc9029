function code = nl_solve_result(status)
    // AMPL's solve_result_num for a status of nl_solve_al.
    //
    // Syntax
    //   code = nl_solve_result(status)
    //
    // Arguments
    //   status: "solved", "iteration limit", "infeasible" or "diverged"
    //   code: 0, 400, 200 and 500 respectively
    //
    // Description
    //   The code to give ampl_write_sol, so that AMPL's solve_result says
    //   solved, limit, infeasible or failure.
    //
    // Examples
    //   ampl_write_sol(m.asl, "done", x, y, nl_solve_result(status));
    //
    // See also
    //   nl_solve_al, ampl_write_sol
    statuses = ["solved", "iteration limit", "infeasible", "diverged"];
    codes = [0, 400, 200, 500];
    if argn(2) <> 1 | type(status) <> 10 | size(status, "*") <> 1 | ~or(status == statuses) then
        error(msprintf("%s: status must be one of %s", "nl_solve_result", strcat("""" + statuses + """", ", ")));
    end
    code = codes(status == statuses);
endfunction
