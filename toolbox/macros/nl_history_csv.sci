function nl_history_csv(history, file)
    // Writes an iteration history of nl_solve_al as a CSV file, for a plot.
    //
    // Syntax
    //   nl_history_csv(history, file)
    //
    // Arguments
    //   history: the history output of nl_solve_al (one row per iteration)
    //   file: the CSV file to write (replaced if it exists)
    //
    // Description
    //   One header line, then one line per iteration with the columns
    //   iteration, objective, violation, stationarity, penalty, newton_steps,
    //   numbers with 17 significant digits. Read it back with csvRead(file,
    //   ",", ".", "double", [], [], [], 1), or plot it with any tool.
    //
    // Examples
    //   m = nl_load("demo/models/hs100");
    //   [x, f, status, y, history] = nl_solve_al(m);
    //   nl_history_csv(history, TMPDIR + "/hs100.csv");
    //   nl_free(m);
    //
    // See also
    //   nl_solve_al
    if argn(2) <> 2 | type(file) <> 10 | (history <> [] & size(history, 2) <> 6) then
        error(msprintf("%s: usage: nl_history_csv(history, file), history of nl_solve_al", "nl_history_csv"));
    end
    lines = "iteration,objective,violation,stationarity,penalty,newton_steps";
    for k = 1:size(history, 1)
        lines = [lines; msprintf("%d,%.17g,%.17g,%.17g,%.17g,%d", history(k, 1), history(k, 2), ..
                                 history(k, 3), history(k, 4), history(k, 5), history(k, 6))];
    end
    if ~mputl(lines, file) then
        error(msprintf("%s: can''t write %s", "nl_history_csv", file));
    end
endfunction
