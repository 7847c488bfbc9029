// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_write_sol: the ".sol" file beside the problem file, read back by ASL.

// Models are copied to TMPDIR: the solution file is written beside them.
function stub = copy_model(source, folder)
    mkdir(folder);
    stub = folder + "/" + basename(source);
    copyfile(source + ".nl", stub + ".nl");
endfunction

// What ASL reads back from "<stub>.sol": the message, x and v.
function sol = read_sol(stub)
    [out, status] = unix_g(nlgate_solread + " """ + stub + ".nl"" """ + stub + ".sol""");
    assert_checkequal(status, 0);
    sol = fromJSON(strcat(out, ascii(10)));
endfunction

function assert_sol(stub, message, x, v)
    sol = read_sol(stub);
    assert_checkequal(sol.message, message);
    assert_checkequal(sol.x(:), x(:));
    if v == [] then
        assert_checkequal(size(sol.v, "*"), 0);
    else
        assert_checkequal(sol.v(:), v(:));
    end
endfunction

hs100 = copy_model(nlgate_models + "/hs100", TMPDIR + "/sol_hs100");
[asl, x, bl, bu, v, cl, cu] = ampl_init(hs100);
n = size(x, "*");
m = size(v, "*");

// Written and read back exactly; a second call rewrites the file.
x1 = (1:n)' / 3;
v1 = -(1:m)' * %pi;
ampl_write_sol(asl, "first solve", x1, v1);
assert_sol(hs100, "first solve", x1, v1);
ampl_write_sol(asl, "second solve", x1', [v1; 7]);   // a row, and a longer v: leading elements
assert_sol(hs100, "second solve", x1, v1);

// A message matrix gives its first element; an empty message still writes.
ampl_write_sol(asl, ["one", "two"; "three", "four"], x1, v1);
assert_sol(hs100, "one", x1, v1);
ampl_write_sol(asl, "", x1, v1);
assert_sol(hs100, "", x1, v1);

// Wrong types and counts: the usage message and no file.
deletefile(hs100 + ".sol");
usage = "ampl_write_sol usage: ampl_write_sol(asl, ''solution message'', x, v)";
assert_console("ampl_write_sol(asl, 1, x1, v1)", usage);
assert_console("ampl_write_sol(asl, ""m"", x1)", usage);
assert_console("ampl_write_sol(asl, ""m"", x1, v1, 0, v1)", usage);
assert_checkfalse(isfile(hs100 + ".sol"));
// x or v shorter than the model: refused before anything is read.
assert_console("ampl_write_sol(asl, ""m"", x1(1:n-1), v1)", ..
               msprintf("ampl_write_sol: x needs %d elements, it has %d", n, n - 1));
assert_console("ampl_write_sol(asl, ""m"", x1, v1(1:m-1))", ..
               msprintf("ampl_write_sol: v needs %d elements, it has %d", m, m - 1));
assert_checkfalse(isfile(hs100 + ".sol"));
ampl_free(asl);

// A destination that cannot be created (a directory in the way): a message,
// no file, and the session and the model go on.
blocked = copy_model(nlgate_models + "/hs6", TMPDIR + "/sol_blocked");
mkdir(blocked + ".sol");
[asl, x, bl, bu, v, cl, cu] = ampl_init(blocked);
assert_console("ampl_write_sol(asl, ""m"", x, v)", ..
               "ampl_write_sol: can''t write the solution file " + blocked + ".sol: Is a directory");
assert_checktrue(isdir(blocked + ".sol"));
assert_checkequal(ampl_get_size(asl).n_var, 2);
ampl_free(asl);

// The file format agrees with an independent writer: gjh_asl_json -s writes
// the .sol for the same model, start point and duals; ours is the same file.
reference = copy_model(nlgate_models + "/hs6", TMPDIR + "/sol_reference");
[out, status] = unix_g("cd """ + TMPDIR + "/sol_reference"" && gjh_asl_json -s hs6");
assert_checkequal(status, 0);
gjh = read_sol(reference);
expected = mgetl(reference + ".sol");
[asl, x, bl, bu, v, cl, cu] = ampl_init(reference);
ampl_write_sol(asl, "", gjh.x, gjh.v);
assert_checkequal(mgetl(reference + ".sol"), expected);
ampl_free(asl);

// A model without constraints takes an empty v.
rosenbr = copy_model(nlgate_models + "/rosenbr", TMPDIR + "/sol_rosenbr");
[asl, x, bl, bu, v, cl, cu] = ampl_init(rosenbr);
ampl_write_sol(asl, "unconstrained", [1; 1], []);
assert_sol(rosenbr, "unconstrained", [1; 1], []);
ampl_free(asl);

// A solution is written completely or not at all. To a full device (the
// .sol a link to /dev/full): reported with the system's reason.
full = copy_model(nlgate_models + "/hs6", TMPDIR + "/sol_full");
unix_g("ln -s /dev/full """ + full + ".sol""");
[asl, x, bl, bu, v, cl, cu] = ampl_init(full);
assert_console("ampl_write_sol(asl, ""m"", x, v)", ..
               "ampl_write_sol: can''t write the solution file " + full + ".sol: No space left on device");
assert_checkequal(ampl_get_size(asl).n_var, 2);
ampl_free(asl);

// To a destination that cannot be written (a folder made read-only, or
// immutable for root, who ignores permission bits): reported, and the
// earlier solution keeps its contents; nothing is left beside it.
locked = copy_model(nlgate_models + "/hs6", TMPDIR + "/sol_locked");
[asl, x, bl, bu, v, cl, cu] = ampl_init(locked);
ampl_write_sol(asl, "earlier", x, v);
earlier = mgetl(locked + ".sol");
folder = TMPDIR + "/sol_locked";
is_root = unix_g("id -u") == "0";
if is_root then
    [out, status] = unix_g("chattr +i """ + folder + """ 2>&1");
    lock_made = status == 0;
    unlock = "chattr -i """ + folder + """";
else
    lock_made = unix_g("chmod a-w """ + folder + """ && echo ok") == "ok";
    unlock = "chmod u+w """ + folder + """";
end
if lock_made then
    [lines, message] = console_of("ampl_write_sol(asl, ""later"", 2 * x, v)");
    unix_g(unlock);
    assert_checkequal(size(lines, "*"), 1);
    assert_checktrue(strindex(lines, "ampl_write_sol: can''t write the solution file " + locked + ".sol: ") == 1);
    assert_checkequal(mgetl(locked + ".sol"), earlier);
    assert_checkequal(gsort(basename(findfiles(folder)), "g", "i"), ["hs6"; "hs6"]);
else
    mprintf("the read-only case is skipped: the folder could not be locked\n");
end
ampl_write_sol(asl, "later", 2 * x, v);
assert_sol(locked, "later", 2 * x, v);
ampl_free(asl);
