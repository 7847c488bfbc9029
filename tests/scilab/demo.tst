// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The demo solves its models to their known optima (hs100: 680.6300573,
// Hock and Schittkowski 1981; diet: 88.2, the AMPL book), with Ipopt
// (nl_solve, when built) and with nl_solve_al, writes each ".sol" with the
// status that ASL reads back, pictures each model, and ends with the status
// of each solve.

folder = TMPDIR + "/demo";
mkdir(folder);
for name = ["hs100.nl", "diet.nl", "diet.row", "diet.col"]
    copyfile(nlgate_demo + "/models/" + name, folder + "/" + name);
end
nl_model = folder + "/" + ["hs100"; "diet"];
mode(0);
file = TMPDIR + "/demo_console.txt";
id = diary(file, "new");
exec(nlgate_demo + "/nlgate_demo.sce", -1);
diary(id, "close");
lines = mgetl(file);

if isdef("nl_solve") then
    assert_checkequal(demo_results(:, 1:3), ["hs100", "nl_solve", "Solve_Succeeded"
                                             "hs100", "nl_solve_al", "solved"
                                             "diet", "nl_solve", "Solve_Succeeded"
                                             "diet", "nl_solve_al", "solved"]);
    // Ipopt stops at its own tolerance (tol 1e-8 on its scaled measures).
    assert_checkalmostequal(evstr(demo_results(:, 4)), [680.6300573; 680.6300573; 88.2; 88.2], 1e-7);
    // Ipopt's log reached the console.
    assert_checktrue(or(lines == "EXIT: Optimal Solution Found."));
else
    assert_checkequal(demo_results(:, 1:3), ["hs100", "nl_solve_al", "solved"; "diet", "nl_solve_al", "solved"]);
    assert_checkalmostequal(evstr(demo_results(:, 4)), [680.6300573; 88.2], 1e-9);
end
lines(lines == "") = [];
expected = "status of each solve:";
solves = size(demo_results, 1);
for k = 1:solves
    expected = [expected; msprintf("  %-10s  %-12s  %-16s  objective %s", demo_results(k, 1), ..
                                   demo_results(k, 2), demo_results(k, 3), demo_results(k, 4))];
end
assert_checkequal(lines($-solves:$), expected);
for stub = nl_model'
    [out, status] = unix_g(nlgate_solread + " """ + stub + ".nl"" """ + stub + ".sol""");
    assert_checkequal(status, 0);
    sol = fromJSON(strcat(out, ascii(10)));
    assert_checkequal(sol.solve_result_num, 0);
    assert_checktrue(isfile(stub + "_spy.svg"));
end
// The diet's variables are shown by their names.
assert_checktrue(grep(lines, "Buy[''MCH'']") <> []);
