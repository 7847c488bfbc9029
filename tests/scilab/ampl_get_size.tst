// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// ampl_get_size: the model's 21 counts, read by name, as gjh_asl_json
// reports them.

labels = gjh_count_keys(:, 1)';
bases = [models_with_reference(nlgate_models); models_with_reference(nlgate_fixtures)];
for k = 1:size(bases, "*")
    ref = gjh_reference(bases(k));
    [asl, x, bl, bu, v, cl, cu] = ampl_init(bases(k));
    info = ampl_get_size(asl);
    assert_checkequal(typeof(info), "plist");
    assert_checkequal(fieldnames(info)', labels);
    for label = labels
        assert_checkequal([bases(k), label, string(info(label))], ..
                          [bases(k), label, string(ref.counts(label))]);
    end
    assert_checkequal([info.n_var, info.n_con], [size(x, "*"), size(v, "*")]);
    ampl_free(asl);
end

// The list holds, item by item, what one built in Scilab holds: the labels,
// then 1 x 1 reals.
function assert_same_items(computed, expected)
    for item = 1:22
        assert_checkequal(getfield(item, computed), getfield(item, expected));
    end
endfunction
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs100");
info = ampl_get_size(asl);
expected = mlist(["plist", labels], 0, 0, 2, 1, 0, 0, 0, 1, 4, 4, 7, 0, 0, 0, 0, 12, 7, 8, 3, 1, 0);
assert_same_items(info, expected);

// A bare call returns the list as ans: Scilab 6 counts no output there, the
// gateway sees one.
assert_console("ampl_get_size(asl);", []);
clear ans
ampl_get_size(asl);
assert_same_items(ans, expected);
assert_checkequal(ampl_get_size(asl).nzc, 12);

// Wrong calls on a live handle: the usage message, nothing returned.
usage = "ampl_get_size usage: info = ampl_get_size(asl)";
assert_reason("[a, b] = ampl_get_size(asl)", usage);
assert_reason("a = ampl_get_size(asl, 1)", usage);
// The handle comes first: without one, the report is about input 1.
assert_reason("a = ampl_get_size()", ["API Error:"; ascii(9) + "in getPointer: Invalid argument address"]);
assert_reason("[a, b] = ampl_get_size(1)", ["API Error:"; ascii(9) + "in getPointer: Invalid argument type, pointer expected"]);
ampl_free(asl);
assert_reason("[a, b] = ampl_get_size(asl)", "ampl_get_size: the handle is not a live model: freed, or not made by ampl_init");
