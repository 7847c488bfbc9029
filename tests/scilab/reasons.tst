// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// A call whose outputs are assigned and that ends without them raises its
// reason as the Scilab error: a script tells a usage slip from an
// evaluation failure by lasterror(), and the reason is shown once. A bare
// statement prints its reason and raises nothing. Error texts beyond
// Scilab's buffer are cut at a character boundary.

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");

// The issue's script: the evaluation failure, then a usage slip.
try
    [f, c] = ampl_evalf(asl, [-1; 1]);
catch
end
[message, number] = lasterror();
assert_checkequal(list(message, number), list("ampl_evalf: trouble evaluating f", 999));
try
    [f, c] = ampl_evalf(asl);
catch
end
assert_checkequal(lasterror(), "ampl_evalf usage: [f,c] = ampl_evalf(asl, x)");
try
    W = ampl_evalw(asl, [1; 1], [2; 2]);
catch
end
assert_checkequal(lasterror(), "ampl_evalw: the OW parameter must be of the size of the objective vector");
[f, c] = ampl_evalf(asl, [1; 1]);
assert_checkequal(list(f, c), list(1, 2));

// Shown once: the displayed error is the reason, and no console line repeats it.
file = TMPDIR + "/reasons.txt";
mode(0);
id = diary(file, "new");
execstr("[f, c] = ampl_evalf(asl, [1; -1])", "errcatch", "m");
diary(id, "close");
lines = mgetl(file);
deletefile(file);
assert_checkequal(size(grep(lines, "ampl_evalf: trouble evaluating c"), "*"), 1);

// A bare statement: the console line, no error.
[lines, message, number] = console_of("ampl_evalf(asl, [-1; 1])");
assert_checkequal(list(lines, message, number), list("ampl_evalf: trouble evaluating f", "", 0));

// A host error becomes the error's text as well.
assert_reason("[g, J] = ampl_evalg(1, x)", ..
              ["API Error:"; ascii(9) + "in getPointer: Invalid argument type, pointer expected"]);
ampl_free(asl);

// A file name of 3000 two-byte characters: the message is cut below Scilab's
// 4096-byte buffer, after a whole character.
name = strcat(emptystr(1, 3000) + "é");
try
    [asl, x, bl, bu, v, cl, cu] = ampl_init(name);
catch
end
message = lasterror();
full_text = "ampl_init: can''t open " + name;
assert_checktrue(length(message) > 2000);
assert_checkequal(message, part(full_text, 1:length(message)));
