// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// nl_pattern gives the gateway's structural coordinates; nl_spy pictures them
// in an SVG file without graphics.

m = nl_load(nlgate_models + "/hs100");
p = nl_pattern(m);
[jr, jc] = ampl_eval_spst_g_rc(m.asl, m.x0);
[hr, hc] = ampl_eval_spst_w_rc(m.asl, zeros(3, 1));
assert_checkequal(list(p.jac_rows, p.jac_cols, p.hes_rows, p.hes_cols), list(jr, jc, hr, hc));
assert_checkequal([p.n_con, p.n_var, size(jr, "*")], [3, 8, m.info.nzc]);

file = nl_spy(m, TMPDIR + "/hs100.svg");
assert_checkequal(file, TMPDIR + "/hs100.svg");
svg = mgetl(file);
assert_checkequal(svg(1), "<?xml version=""1.0"" encoding=""UTF-8""?>");
assert_checkequal(svg($), "</svg>");
// One square per entry, besides the background and the two frames.
squares = grep(svg, "<rect ");
assert_checkequal(size(squares, "*"), 3 + size(jr, "*") + size(hr, "*"));
assert_checkequal(size(grep(svg, "fill=""navy"""), "*"), size(jr, "*"));
// Well-formed XML, as any viewer needs.
[out, status] = unix_g("xmllint --noout """ + file + """");
assert_checkequal(status, 0);
nl_free(m);

// No constraints: an empty Jacobian; the default file is in TMPDIR.
m = nl_load(nlgate_models + "/rosenbr");
p = nl_pattern(m);
assert_checkequal(list(p.jac_rows, p.hes_rows), list([], [1; 2; 1; 2]));
assert_checkequal(nl_spy(m), TMPDIR + "/rosenbr_spy.svg");
assert_checktrue(isfile(TMPDIR + "/rosenbr_spy.svg"));
nl_free(m);
