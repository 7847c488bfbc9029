// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_write_sol's optional solve status: ASL's reader gets it back; without
// it the file is what it was; a status outside AMPL's codes is refused.

folder = TMPDIR + "/status";
mkdir(folder);
stub = folder + "/hs100";
copyfile(nlgate_models + "/hs100.nl", stub + ".nl");

function sol = read_sol(stub)
    [out, status] = unix_g(nlgate_solread + " """ + stub + ".nl"" """ + stub + ".sol""");
    assert_checkequal(status, 0);
    sol = fromJSON(strcat(out, ascii(10)));
endfunction

[asl, x, bl, bu, v, cl, cu] = ampl_init(stub);
ampl_write_sol(asl, "no status", x, v);
plain = mgetl(stub + ".sol");
assert_checkequal(read_sol(stub).solve_result_num, -1);
for code = [0, 99, 100, 203, 300, 403, 599]
    ampl_write_sol(asl, "with status", x, v, code);
    sol = read_sol(stub);
    assert_checkequal([sol.solve_result_num, sol.x(:)'], [code, x']);
    assert_checkequal(sol.message, "with status");
    // AMPL's reader takes the status from the "objno" line.
    lines = mgetl(stub + ".sol");
    assert_checkequal(lines($), msprintf("objno 0 %d", code));
end
// The status belongs to that write only: the next one without it is as before.
ampl_write_sol(asl, "no status", x, v);
assert_checkequal(mgetl(stub + ".sol"), plain);

for bad = ["-1", "600", "1.5", "[1 2]", "[]", "%nan"]
    deletefile(stub + ".sol");
    assert_checkerror("ampl_write_sol(asl, ""m"", x, v, " + bad + ")", ..
        "ampl_write_sol: the solve_result_num parameter must be one whole number from 0 to 599", 999);
    assert_checkfalse(isfile(stub + ".sol"));
end
assert_console("ampl_write_sol(asl, ""m"", x, v, 0, 1)", ..
    "ampl_write_sol usage: ampl_write_sol(asl, ''solution message'', x, v)");
ampl_free(asl);
