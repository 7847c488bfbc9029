// Shared by the Hessian scripts (ampl_evalw.tst, ampl_eval_hvcomp.tst,
// ampl_eval_sp_w.tst); runs after the prelude.

// What gjh_asl_json reports of the Lagrangian Hessian of "<base>.nl": the
// point and multipliers it evaluates at (1 wherever the file gives no start
// value, where ampl_init returns 0), W there with both triangles, and its
// structural entries as 1-based [row, column] pairs, sorted.
function ref = gjh_hessian(base)
    json = fromJSON(strcat(mgetl(base + ".gjh.json"), ascii(10)));
    stats = json("problem statistics");
    n = stats("total no. of variables");
    m = stats("total no. of constraints");
    start = json("supplied starting points");
    ref.x = keyed_column(start.primal, n, 1);
    ref.y = keyed_column(start.dual, m, 1);
    ref.W = zeros(n, n);
    ref.entries = zeros(0, 2);
    h = json("initial evaluations")("objective function")("0")("lagrangian hessian");
    keys = fieldnames(h);
    for k = 1:size(keys, "*")
        ij = strtod(strsplit(keys(k), "_")) + 1;
        ref.W(ij(1), ij(2)) = h(keys(k));
        ref.entries = [ref.entries; ij'];
    end
    ref.entries = sorted_pairs(ref.entries);
endfunction

// The rows of an m x 2 matrix of pairs in lexicographic order.
function p = sorted_pairs(p)
    if p <> [] then
        p = gsort(p, "lr", "i");
    end
endfunction

// Every model with a reference: the public ones and the project's fixtures.
function bases = hessian_models()
    bases = [models_with_reference(nlgate_models); models_with_reference(nlgate_fixtures)];
endfunction

// Rosenbrock's Hessian at (x1, x2): rosenbr.nl has no constraints.
function W = rosenbrock_hessian(x1, x2)
    W = [1200 * x1^2 - 400 * x2 + 2, -400 * x1; -400 * x1, 200];
endfunction
