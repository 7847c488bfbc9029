// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_evalg: the gradient of objective 0 and the dense Jacobian as
// gjh_asl_json reports them, with exact zeros wherever a constraint does not
// involve a variable, at two points, for x of any shape; a model without
// constraints or without objective; the usage and input errors; failed
// evaluations, after which the model still evaluates.
exec(get_absolute_file_path("ampl_evalg.tst") + "first_order_reference.sce", -1);

bases = first_order_models();
assert_checktrue(size(bases, "*") >= 15);
for k = 1:size(bases, "*")
    ref = gjh_first_order(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    [g, J] = ampl_evalg(asl, ref.x);
    assert_relative(g, ref.g, 1e-12);
    if ref.m > 0 then
        assert_relative(J, ref.J, 1e-12);
    else
        assert_checkequal(J, []);
    end
    [g1, J1] = ampl_evalg(asl, ref.x');
    [g2, J2] = ampl_evalg(asl, [ref.x, 99 * ones(ref.x)]);
    assert_checkequal(list(g1, J1), list(g, J));
    assert_checkequal(list(g2, J2), list(g, J));
    // At the start point too, nothing outside the pattern.
    if ref.m > 0 then
        [g, J] = ampl_evalg(asl, x);
        assert_checkequal(J(~ref.pattern), zeros(J(~ref.pattern)));
    end
    ampl_free(asl);
end

// No constraints: J has no elements.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/noconstraints");
[g, J] = ampl_evalg(asl, x);
assert_checkequal(size(g), [3 1]);
assert_checkequal(J, []);
ampl_free(asl);

// No objective: g is 0, the Jacobian is evaluated.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/noobjective");
[g, J] = ampl_evalg(asl, [2; 3]);
assert_checkequal(g, [0; 0]);
assert_checkequal(J, [4 6; 1 1]);
ampl_free(asl);

[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/jac3x2");
assert_reason("[g, J] = ampl_evalg(asl)", "ampl_evalg usage: [g,Jac] = ampl_evalg(asl,x)");
assert_reason("[g, J] = ampl_evalg(asl, x, x)", "ampl_evalg usage: [g,Jac] = ampl_evalg(asl,x)");
assert_reason("[g, J] = ampl_evalg(asl, [1 2])", "ampl_evalg: x needs 3 elements, it has 2");
ampl_free(asl);
assert_reason("[g, J] = ampl_evalg(asl, x)", ..
    "ampl_evalg: the handle is not a live model: freed, or not made by ampl_init");

// log(x0) fails the gradient at x0 <= 0; sqrt(x1) the Jacobian at x1 <= 0.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_fixtures + "/evalfail");
trouble = ["[0; 1]", "g"; "[1; 0]", "J"; "[1 -1]", "J"];
for k = 1:size(trouble, 1)
    assert_reason("[g, J] = ampl_evalg(asl, " + trouble(k, 1) + ")", "ampl_evalg: trouble evaluating " + trouble(k, 2));
    [g, J] = ampl_evalg(asl, [1; 1]);
    assert_checkequal(list(g, J), list([1; -2], [2 0.5]));
end
ampl_free(asl);
