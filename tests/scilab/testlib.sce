// Helpers of the Scilab tests; the prelude runs this after loading nlgate.

// The console output of the Scilab statements `code` (a string), which run
// inside this function, reading the caller's variables. An error they raise
// is caught: its message and number come back, else "" and 0.
function [lines, message, number] = console_of(code)
    mode(0);
    file = TMPDIR + "/console_of.txt";
    id = diary(file, "new");
    number = execstr(code, "errcatch");
    diary(id, "close");
    message = "";
    if number <> 0 then
        message = lasterror();
    end
    lines = mgetl(file);
    deletefile(file);
endfunction

// The console lines `code` writes must be exactly `expected` (a column of
// strings; [] for none). Any error `code` raises is ignored.
function assert_console(code, expected)
    lines = console_of(code);
    if expected == [] then
        assert_checkequal(lines, []);
    else
        assert_checkequal(lines, expected);
    end
endfunction

// A call whose outputs are assigned and that ends without them raises its
// reason as Scilab error 999: `code` must print nothing and raise `expected`
// (a column of strings, one per line of the reason).
function assert_reason(code, expected)
    [lines, message, number] = console_of(code);
    assert_checkequal(lines, []);
    assert_checkequal(message, expected);
    assert_checkequal(number, 999);
endfunction

// The files "<dir>/NAME.nl" that have a reference "<dir>/NAME.gjh.json",
// without the ".nl": a column of paths, [] when there are none.
function bases = models_with_reference(dir)
    bases = [];
    files = gsort(basename(findfiles(dir, "*.gjh.json")), "g", "i");
    for k = 1:size(files, "*")
        base = dir + "/" + strsubst(files(k), ".gjh", "");
        if isfile(base + ".nl") then
            bases = [bases; base];
        end
    end
endfunction

// Labels of ampl_get_size's list and the keys gjh_asl_json gives each count
// under in "problem statistics".
gjh_count_keys = [
    "nbv",    "no. of linear binary variables"
    "niv",    "no. of linear non-binary integer variables"
    "nlc",    "total no. of nonlinear constraints"
    "n_eqn",  "number of equality constraints or -1 if unknown (ampl prior to 19970627)"
    "n_cc",   "total complementarity conditions"
    "nlcc",   "nonlinear complementarity conditions"
    "nlnc",   "no. of nonlinear network constraints"
    "nlo",    "no. of nonlinear objectives"
    "nlvb",   "no. of nonlinear variables in both constraints and objectives"
    "nlvc",   "no. of nonlinear variables in constraints"
    "nlvo",   "no. of nonlinear variables in objectives"
    "nlvbi",  "integer nonlinear variables in both constraints and objectives"
    "nlvci",  "integer nonlinear vars just in constraints"
    "nlvoi",  "integer nonlinear vars just in objectives"
    "nwv",    "no. of (linear) network variables (arcs)"
    "nzc",    "no. of nonzeros in constraints'' Jacobian"
    "nzo",    "no. of nonzeros in all objective gradients"
    "n_var",  "total no. of variables"
    "n_con",  "total no. of constraints"
    "n_obj",  "total no. of objectives"
    "n_lcon", "no. of logical constraints"
];

// A column of n reals from a JSON object keyed by 0-based index; `absent`
// where the object has no key.
function v = keyed_column(object, n, absent)
    v = absent * ones(n, 1);
    keys = fieldnames(object);
    for k = 1:size(keys, "*")
        v(strtod(keys(k)) + 1) = object(keys(k));
    end
endfunction

// Lower and upper bounds from a JSON object of [lower, upper] pairs.
function [lower, upper] = keyed_bounds(object, n)
    lower = -%inf * ones(n, 1);
    upper = %inf * ones(n, 1);
    keys = fieldnames(object);
    for k = 1:size(keys, "*")
        pair = object(keys(k));
        lower(strtod(keys(k)) + 1) = pair(1);
        upper(strtod(keys(k)) + 1) = pair(2);
    end
endfunction

// What ampl_init must return for the model "<base>.nl", from gjh_asl_json's
// "<base>.gjh.json": x and v from the supplied starting points with 0
// elsewhere (gjh itself assumes 1 there), the bounds, and the counts as a
// struct of ampl_get_size's labels. Bounds carry only 6 significant digits.
function ref = gjh_reference(base)
    json = fromJSON(strcat(mgetl(base + ".gjh.json"), ascii(10)));
    stats = json("problem statistics");
    ref.counts = struct();
    for k = 1:size(gjh_count_keys, 1)
        ref.counts(gjh_count_keys(k, 1)) = stats(gjh_count_keys(k, 2));
    end
    n = ref.counts.n_var;
    m = ref.counts.n_con;
    start = json("supplied starting points");
    ref.x = keyed_column(start.primal, n, 0);
    ref.v = keyed_column(start.dual, m, 0);
    [ref.bl, ref.bu] = keyed_bounds(json("variable bounds"), n);
    [ref.cl, ref.cu] = keyed_bounds(json("constraint bounds"), m);
endfunction
