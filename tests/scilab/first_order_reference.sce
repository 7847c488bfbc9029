// What gjh_asl_json reports about values and first derivatives, for the
// scripts of ampl_evalf, ampl_evalg, ampl_eval_sp_g, ampl_eval_spst_g_rc and
// ampl_eval_spst_g_val. Run after the prelude.

// Every public model and every fixture with a reference: a
// model added to either folder is tested without further ado.
function bases = first_order_models()
    bases = [models_with_reference(nlgate_models); models_with_reference(nlgate_fixtures)];
endfunction

// gjh_asl_json's point and its values there: x from the supplied starting
// points and 1 elsewhere (gjh's assumption, where ampl_init gives 0); f, g,
// c; the dense Jacobian J (m x n) with 0 where it lists no entry, and the
// entries it lists as a boolean m x n pattern and as (constraint, variable)
// rows, both 1-based, sorted.
function ref = gjh_first_order(base)
    json = fromJSON(strcat(mgetl(base + ".gjh.json"), ascii(10)));
    stats = json("problem statistics");
    n = stats("total no. of variables");
    m = stats("total no. of constraints");
    ref.n = n;
    ref.m = m;
    ref.x = keyed_column(json("supplied starting points").primal, n, 1);
    at = json("initial evaluations");
    objective = at("objective function")("0");
    ref.f = objective("value");
    ref.g = keyed_column(objective("gradient"), n, 0);
    ref.c = zeros(m, 1);
    ref.J = zeros(m, n);
    ref.pattern = zeros(m, n) == 1;
    ref.entries = zeros(0, 2);
    if m > 0 then
        ref.c = keyed_column(at("constraints"), m, 0);
        jacobian = at("constraints'' jacobian");
        keys = fieldnames(jacobian);
        for k = 1:size(keys, "*")
            ij = strtod(strsplit(keys(k), "_"))' + 1;
            ref.J(ij(1), ij(2)) = jacobian(keys(k));
            ref.pattern(ij(1), ij(2)) = %t;
            ref.entries = [ref.entries; ij];
        end
        ref.entries = sortrows(ref.entries);
    end
endfunction

// Rows of a two-column matrix in increasing order.
function s = sortrows(a)
    if a == [] then
        s = a;
        return
    end
    [ignored, order] = gsort(a(:, 1) * (max(a(:, 2)) + 1) + a(:, 2), "g", "i");
    s = a(order, :);
endfunction

// Element by element: |computed - expected| <= tol |expected|, so that an
// expected 0 must come out exactly 0. Shapes must agree.
function assert_relative(computed, expected, tol)
    assert_checkequal(size(computed), size(expected));
    if expected == [] then
        return
    end
    bad = find(abs(computed - expected) > tol * abs(expected));
    if bad <> [] then
        k = bad(1);
        error(msprintf("element %d is %.17g, expected %.17g (relative %g)", k, ..
            computed(k), expected(k), tol));
    end
endfunction
