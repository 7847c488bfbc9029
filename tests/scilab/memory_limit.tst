// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// Under an address-space limit (run_under_memory_limit.sh: 256 MB beyond
// what Scilab takes), on models whose Hessian is dense: a group
// (x_1 + ... + x_n)^2 couples every pair of variables, so the sparse
// Hessian has n^2 entries and ASL's setup takes some 22 bytes per entry (in
// blocks of powers of two: the sizes below sit inside their bands).
//   n = 3000: the setup fits, the sparse result does not: refused with a
//             message naming memory;
//   n = 16000: the setup plainly cannot fit: refused before ASL is called,
//             again and again, and the model stays usable;
//   n = 5000: the setup runs out of memory inside ASL: the model is
//             broken, refused from then on, and ampl_free releases it.
// Then a good model loads and evaluates: the session lives.

// The dense-group model of n variables, written into `folder`.
function stub = dense_group_model(folder, n)
    idx = string((0:n-1)');
    t = ["g3 1 1 0 # problem dense_group"
         msprintf(" %d 0 1 0 0", n)
         " 0 1"
         " 0 0"
         msprintf(" 0 %d 0", n)
         " 0 0 0 1"
         " 0 0 0 0 0"
         msprintf(" 0 %d", n)
         " 0 0"
         " 0 0 0 0 0"
         "O0 0"
         "o5"
         "o54"
         string(n)
         "v" + idx
         "n2"
         "b"
         emptystr(n, 1) + "3"
         msprintf("k%d", n - 1)
         emptystr(n - 1, 1) + "0"
         msprintf("G0 %d", n)
         idx + " 0"];
    stub = folder + msprintf("/dense_group_%d", n);
    mputl(t, stub + ".nl");
endfunction

// The reason a call raised, as one string.
function text = reason_of(code)
    [lines, message, number] = console_of(code);
    assert_checkequal(lines, []);
    assert_checkequal(number, 999);
    text = strcat(message, " ");
endfunction

function assert_names_memory(text)
    if grep(text, ["out of memory", "Can not allocate", "not enough memory"]) == [] then
        error("no word of memory in: " + text);
    end
endfunction

// The sparse result too large: refused with a message; the model goes on.
[asl, x, bl, bu, v, cl, cu] = ampl_init(dense_group_model(TMPDIR, 3000));
for k = 1:2
    assert_names_memory(reason_of("spW = ampl_eval_sp_w(asl, [])"));
end
[f, c] = ampl_evalf(asl, x + 1);
assert_checkequal(f, 3000^2);
ampl_free(asl);

// The setup plainly too large: refused before ASL, the model usable.
[asl, x, bl, bu, v, cl, cu] = ampl_init(dense_group_model(TMPDIR, 16000));
for k = 1:3
    text = reason_of("spW = ampl_eval_sp_w(asl, [])");
    assert_checktrue(strindex(text, "ampl_eval_sp_w: not enough memory for the Hessian''s sparse structure: it needs at least ") == 1);
end
[f, c] = ampl_evalf(asl, x + 1);
assert_checkequal(f, 16000^2);
ampl_free(asl);

// The setup out of memory inside ASL: broken, refused, released.
[asl, x, bl, bu, v, cl, cu] = ampl_init(dense_group_model(TMPDIR, 5000));
assert_checkequal(reason_of("spW = ampl_eval_sp_w(asl, [])"), ..
    "ampl_eval_sp_w: trouble evaluating i ampl_eval_sp_w: ASL ran out of memory: the model can no " + ..
    "longer be evaluated; release it with ampl_free");
broken = "the model ran out of memory in an earlier call and can no longer be evaluated: release it with ampl_free";
for f = ["spW = ampl_eval_sp_w(asl, [])", "[f, c] = ampl_evalf(asl, x)", "hv = ampl_eval_hvcomp(asl, x)"]
    assert_checktrue(strindex(reason_of(f), broken) <> []);
end
ampl_free(asl);

// The session lives: a good model loads and evaluates.
[asl, x, bl, bu, v, cl, cu] = ampl_init(nlgate_models + "/hs100");
[f, c] = ampl_evalf(asl, x);
assert_checkalmostequal(f, 714, 1e-12);
spW = ampl_eval_sp_w(asl, v);
n = size(x, "*");
assert_checkequal(size(spW), [n n]);
ampl_free(asl);
