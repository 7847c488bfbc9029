function file = nl_spy(m, file)
    // Pictures the sparsity of a model's Jacobian and Hessian.
    //
    // Syntax
    //   file = nl_spy(m)
    //   file = nl_spy(m, file)
    //
    // Arguments
    //   m: a model of nl_load
    //   file: the picture to write, an SVG file (default: TMPDIR/<model>_spy.svg)
    //
    // Description
    //   Writes a small SVG image, which needs no graphics and opens in any
    //   web browser: the Jacobian (constraints down, variables across) on the
    //   left, the Hessian of the Lagrangian on the right, one square per
    //   structural entry (nl_pattern). Where Scilab runs with graphics (not
    //   scilab-cli), the same is also drawn in a new figure.
    //
    // Examples
    //   m = nl_load("demo/models/hs100");
    //   picture = nl_spy(m, TMPDIR + "/hs100.svg");
    //   nl_free(m);
    //
    // See also
    //   nl_pattern
    if argn(2) < 1 | argn(2) > 2 | typeof(m) <> "nlmodel" then
        error(msprintf("%s: usage: file = nl_spy(m [, file])", "nl_spy"));
    end
    if argn(2) < 2 then
        file = TMPDIR + "/" + basename(m.stub) + "_spy.svg";
    end
    p = nl_pattern(m);
    n = p.n_var;
    nc = p.n_con;
    // Cells of at most 12 and at least 1 pixel, the larger side 600 pixels at most.
    cell = max(1, min(12, floor(600 / max([1, n, nc]))));
    gap = 20;
    top = 24;
    jw = n * cell;
    width = 2 * jw + 3 * gap;
    height = top + max(nc, n) * cell + gap;
    lines = [
        "<?xml version=""1.0"" encoding=""UTF-8""?>"
        msprintf("<svg xmlns=""http://www.w3.org/2000/svg"" width=""%d"" height=""%d"" viewBox=""0 0 %d %d"">", ..
                 width, height, width, height)
        msprintf("<title>%s: Jacobian %d x %d, Hessian %d x %d</title>", basename(m.stub), nc, n, n, n)
        "<rect width=""100%"" height=""100%"" fill=""white""/>"
        msprintf("<text x=""%d"" y=""16"" font-family=""sans-serif"" font-size=""12"">Jacobian (%d)</text>", ..
                 gap, size(p.jac_rows, "*"))
        msprintf("<text x=""%d"" y=""16"" font-family=""sans-serif"" font-size=""12"">Hessian (%d)</text>", ..
                 2 * gap + jw, size(p.hes_rows, "*"))
        msprintf("<rect x=""%d"" y=""%d"" width=""%d"" height=""%d"" fill=""none"" stroke=""gray""/>", ..
                 gap, top, jw, nc * cell)
        msprintf("<rect x=""%d"" y=""%d"" width=""%d"" height=""%d"" fill=""none"" stroke=""gray""/>", ..
                 2 * gap + jw, top, jw, n * cell)];
    if p.jac_rows <> [] then
        lines = [lines; msprintf("<rect x=""%d"" y=""%d"" width=""%d"" height=""%d"" fill=""navy""/>\n", ..
                                 gap + (p.jac_cols - 1) * cell, top + (p.jac_rows - 1) * cell, ..
                                 cell * ones(p.jac_rows), cell * ones(p.jac_rows))];
    end
    if p.hes_rows <> [] then
        lines = [lines; msprintf("<rect x=""%d"" y=""%d"" width=""%d"" height=""%d"" fill=""darkred""/>\n", ..
                                 2 * gap + jw + (p.hes_cols - 1) * cell, top + (p.hes_rows - 1) * cell, ..
                                 cell * ones(p.hes_rows), cell * ones(p.hes_rows))];
    end
    lines = [lines; "</svg>"];
    if ~mputl(lines, file) then
        error(msprintf("%s: can''t write %s", "nl_spy", file));
    end
    if or(getscilabmode() == ["STD", "NW"]) then
        f = scf();
        f.figure_name = basename(m.stub) + ": sparsity";
        subplot(1, 2, 1);
        if p.jac_rows <> [] then
            plot(p.jac_cols, -p.jac_rows, "s");
        end
        title(msprintf("Jacobian %d x %d", nc, n));
        subplot(1, 2, 2);
        if p.hes_rows <> [] then
            plot(p.hes_cols, -p.hes_rows, "s");
        end
        title(msprintf("Hessian %d x %d", n, n));
    end
endfunction
