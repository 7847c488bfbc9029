#!/usr/bin/env python3
"""Times every gateway function per call inside Scilab against ASL's own
evaluation of the same quantity on the same model, in one run.

    run_bench.py --build BUILD_DIR --library LIBRARY
                 [--sizes 1000,10000,100000,1000000] [--functions NAME,...]
                 [--batch-seconds 0.02] [--batches 21] [--budget 2]
                 [--dense-limit 1e8] [--dense-sizes 1000,2000]

For each size n it writes the chained Rosenbrock model with n variables and
n-1 nonlinear constraints (tests/fixtures/gen/nlgen.py rosenbrock-chain) and
runs one scilab-cli that loads nlgate (BUILD_DIR/loader.sce) and the
benchmark's own library (LIBRARY, bench/scilab_bench.c). There, for each
function, batches of gateway calls alternate with batches of ASL's evaluation
of the same quantity (bench/asl_modes.c) on the very model the gateway
loaded, so that both sides evaluate the same memory and see the same machine
at the same moments. It prints

    function n nlgate_seconds asl_seconds ratio

per function and size: the medians per call over the batches, and the median
of the ratios of adjacent batches (a gateway batch over the ASL batch next to
it, the two taking turns to go first), out of which drifts of the machine's
speed cancel; and two lines of Scilab's own costs on the same model and size:

    scilab_call n seconds - -          a call taking (asl, x), no outputs
    scilab_sparse_copy n seconds - -   making the n x (n-1) sparse result

Both sides alternate between two points per call, so ASL never reuses the
previous call's values. A function whose dense result would have more than
--dense-limit elements is not run ("-" in its line).
"""

import argparse
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "tests", "fixtures", "gen", "nlgen.py")

# One row per timed line: the label (the name of the gateway function, also
# ASL's mode for the same quantity in asl_modes.c), the statement timed on
# model `asl` at point `x` with multipliers `v`, and the options:
#   dense    element count of the dense result for a model of (n_var, n_con)
#   family   the model family, when not the chained Rosenbrock: the
#            dense-Hessian models of --dense-sizes variables
#   moves    the function takes no point (the Hessians): ampl_evalf moves the
#            point before each call, untimed, on both sides
#   mode     ASL's mode, when not the label: a floor of ASL's evaluation plus
#            one write of the result's bytes
#   batches  fewest batches per side, when not --batches (long calls)
def row(label, statement, **options):
    options.setdefault("mode", label)
    options.setdefault("family", "rosenbrock-chain")
    return dict(label=label, statement=statement, **options)


def jacobian_elements(nv, nc):
    return nv * nc


def hessian_elements(nv, nc):
    return nv * nv


FUNCTIONS = [
    row("ampl_evalf", "[f, c] = ampl_evalf(asl, x);"),
    row("ampl_evalg", "[g, J] = ampl_evalg(asl, x);", dense=jacobian_elements, batches=7),
    row("ampl_evalg_floor", "[g, J] = ampl_evalg(asl, x);", dense=jacobian_elements, batches=7),
    row("ampl_eval_sp_g", "[g, S] = ampl_eval_sp_g(asl, x);"),
    row("ampl_eval_spst_g_rc", "[ir, jc] = ampl_eval_spst_g_rc(asl, x);"),
    row("ampl_eval_spst_g_val", "val = ampl_eval_spst_g_val(asl, x);"),
    row("ampl_eval_sp_w", "W = ampl_eval_sp_w(asl, v);", moves=True),
    row("ampl_eval_spst_w_rc", "[ir, jc] = ampl_eval_spst_w_rc(asl, v);", moves=True),
    row("ampl_eval_spst_w_val", "val = ampl_eval_spst_w_val(asl, v);", moves=True),
    row("ampl_eval_hvcomp", "hv = ampl_eval_hvcomp(asl, x, 1, v);", moves=True),
    row("ampl_evalw", "W = ampl_evalw(asl, v);", dense=hessian_elements,
        family="dense-hessian", moves=True),
    row("ampl_evalw_floor", "W = ampl_evalw(asl, v);", dense=hessian_elements,
        family="dense-hessian", moves=True),
]

# Ways of making the sparse result in Scilab 6 (bench/sparse_candidates.cpp),
# each timed on the held n x (n-1) Jacobian of the chained model.
SPARSE_KINDS = ["legacy", "extract", "eigen", "inplace"]

# The model's lifetime, timed per call against ASL's own read of the same file
# in the same Scilab process (bench/asl_modes.c, asl_bench_read), each in a
# Scilab of its own: its first load also gives the peak memory of ampl_init.
LIFETIME = ["ampl_init", "ampl_free"]

# Batches per side: at least --batches, more while they fit in --budget
# seconds, at most this many.
MOST_BATCHES = 201
# Rounds of ampl_init and ASL's read: at least --init-rounds, more while they
# fit in --init-budget seconds, at most this many.
MOST_ROUNDS = 21

LIBRARY_NAMES = ('["nlgate_bench_asl_attach", "nlgate_bench_asl", "nlgate_bench_call", '
                 '"nlgate_bench_hold", "nlgate_bench_make", "nlgate_bench_read", '
                 '"nlgate_bench_peak", "nlgate_bench_clock", "nlgate_bench_call_ref"]')


def timing_block(label, statement, args, mode=None, moves=False, setup="", baseline=True,
                 batches=None):
    """Scilab text printing "label n nlgate_seconds asl_seconds ratio" (asl
    -1 without baseline). Gateway calls come in pairs, at x0 and at x1, and
    ASL's at two points of its own, so that no call on either side finds the
    point of the call before. With `moves`, each call is preceded by an
    untimed ampl_evalf at its point, and only the statement is timed."""
    mode = mode or label
    if moves:
        one = ("[f, c] = ampl_evalf(asl, x); bench_t = nlgate_bench_clock(); %s "
               "bench_acc = bench_acc + nlgate_bench_clock() - bench_t;" % statement)
        pair = "x = x0; %s x = x1; %s" % (one, one)
        batch = ("bench_acc = 0; for bench_k = 1:bench_m, %s end; "
                 "bench_ours(bench_b) = bench_acc / (2 * bench_m) - bench_clock;" % pair)
    else:
        pair = "x = x0; %s x = x1; %s" % (statement, statement)
        batch = ("tic(); for bench_k = 1:bench_m, %s end; "
                 "bench_ours(bench_b) = toc() / (2 * bench_m);" % pair)
    text = """
%(setup)s
x = x0; %(statement)s
bench_m = 1;
while %%t
    bench_acc = 0;
    tic(); for bench_k = 1:bench_m, %(pair)s end; bench_t = toc();
    if bench_t >= %(batch)r then break; end
    bench_m = 2 * bench_m;
end
bench_count = max(%(batches)d, min(%(most)d, ceil(%(budget)r / bench_t)));
bench_ours = zeros(bench_count, 1);
bench_asl = -ones(bench_count, 1);
""" % {"setup": setup, "statement": statement, "pair": pair, "batch": args.batch_seconds,
       "batches": batches or args.batches, "most": MOST_BATCHES, "budget": args.budget}
    if baseline:
        text += """
nlgate_bench_asl("%(mode)s", 1);
bench_a = 2;
while nlgate_bench_asl("%(mode)s", bench_a) < %(batch)r, bench_a = 2 * bench_a; end
""" % {"mode": mode, "batch": args.batch_seconds}
    text += """
for bench_b = 1:bench_count
    if modulo(bench_b, 2) == 0 then
        %(asl)s
    end
    %(batch)s
    if modulo(bench_b, 2) == 1 then
        %(asl)s
    end
end
mprintf("%(label)s %%d %%.6e %%.6e %%.6e\\n", bench_n, median(bench_ours), median(bench_asl), ..
        median(bench_ours ./ bench_asl));
""" % {"batch": batch, "label": label,
       "asl": ('bench_asl(bench_b) = nlgate_bench_asl("%s", bench_a) / bench_a;' % mode
               if baseline else "")}
    return text


# What a pair of nlgate_bench_clock() calls around a statement adds to it:
# subtracted from the Hessians' per-call times.
CLOCK_COST = """
bench_acc = 0; bench_k = 0;
for bench_k = 1:20000, bench_t = nlgate_bench_clock(); bench_acc = bench_acc + nlgate_bench_clock() - bench_t; end
bench_clock = bench_acc / 20000;
mprintf("scilab_clock %d %.6e -1 -1\\n", bench_n, bench_clock);
"""


def scilab_script(build, library, model, rows, args, scilab_costs=True):
    text = ["mode(-1); funcprot(0); ilib_verbose(0);",
            'exec("%s", -1);' % os.path.join(build, "loader.sce"),
            'addinter("%s", "nlgate_bench_scilab", %s);' % (library, LIBRARY_NAMES),
            '[asl, x0, bl, bu, v, cl, cu] = ampl_init("%s");' % model,
            "nlgate_bench_asl_attach(asl);",
            'bench_n = size(x0, "*");',
            "x1 = x0 + 1e-3 * (1 + modulo((0:bench_n - 1)', 5));",
            "v = ones(v);",
            CLOCK_COST]
    for r in rows:
        text.append(timing_block(r["label"], r["statement"], args, mode=r["mode"],
                                 moves=r.get("moves", False), batches=r.get("batches")))
    if scilab_costs:
        text.append(timing_block("scilab_call", "nlgate_bench_call(asl, x);", args,
                                 baseline=False))
        text.append(timing_block("scilab_call_ref", "nlgate_bench_call_ref(asl, x);", args,
                                 baseline=False))
        text.append("[g, S] = ampl_eval_sp_g(asl, x0); nlgate_bench_hold(S);")
        for kind in SPARSE_KINDS:
            text.append(timing_block("sparse_" + kind, 'S = nlgate_bench_make("%s");' % kind,
                                     args, baseline=False))
    text.append("ampl_free(asl);")
    return "\n".join(text) + "\n"


def memory_script(build, library, model):
    """Scilab text printing the peak memory of one ampl_eval_sp_g and one
    ampl_eval_sp_w call against the bytes of their results, each after a
    first call (so that what ASL sets up once is in place):
    "<function>_peak n peak_bytes result_bytes"."""
    return """mode(-1); funcprot(0); ilib_verbose(0);
exec("%(loader)s", -1);
addinter("%(library)s", "nlgate_bench_scilab", %(names)s);
[asl, x, bl, bu, v, cl, cu] = ampl_init("%(model)s");
bench_n = size(x, "*"); v = ones(v);
[g, S] = ampl_eval_sp_g(asl, x); clear g S;
bench_before = nlgate_bench_peak(1);
[g, S] = ampl_eval_sp_g(asl, x);
bench_peak = nlgate_bench_peak(0) - bench_before;
mprintf("ampl_eval_sp_g_peak %%d %%.0f %%.0f\\n", bench_n, bench_peak, ..
        8 * bench_n + 12 * nnz(S) + 4 * (bench_n + 1));
clear g S;
W = ampl_eval_sp_w(asl, v); clear W;
bench_before = nlgate_bench_peak(1);
W = ampl_eval_sp_w(asl, v);
bench_peak = nlgate_bench_peak(0) - bench_before;
mprintf("ampl_eval_sp_w_peak %%d %%.0f %%.0f\\n", bench_n, bench_peak, ..
        12 * nnz(W) + 4 * (bench_n + 1));
ampl_free(asl);
""" % {"loader": os.path.join(build, "loader.sce"), "library": library,
       "names": LIBRARY_NAMES, "model": model}


def run_memory(build, library, model, n, args):
    """Prints the peak memory lines of the sparse calls, from a Scilab whose
    C library returns every large block when it is freed (a fixed mmap
    threshold), so that a block freed before the call cannot hide a copy."""
    work = os.path.dirname(model)
    with tempfile.NamedTemporaryFile("w", suffix=".sce", dir=work, delete=False) as f:
        f.write(memory_script(build, library, model))
    env = dict(os.environ, MALLOC_MMAP_THRESHOLD_="131072")
    try:
        done = subprocess.run([args.scilab, "-nwni", "-nb", "-quit", "-f", f.name],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, universal_newlines=True, env=env)
    finally:
        os.unlink(f.name)
    found = False
    for line in done.stdout.splitlines():
        fields = line.split()
        if len(fields) == 4 and fields[0].endswith("_peak"):
            peak, result = float(fields[2]), float(fields[3])
            print("%s %s %.0f %.0f %.3f" % (fields[0], fields[1], peak, result, peak / result))
            found = True
    if done.returncode != 0 or not found:
        sys.stderr.write(done.stdout)
        raise SystemExit("scilab-cli failed with status %d at n = %d" % (done.returncode, n))
    sys.stdout.flush()


def lifetime_script(build, library, model, args):
    """Scilab text for ampl_init and ampl_free against ASL's read and free of
    the same file: first the peak memory of one ampl_init in this fresh
    process, then rounds of one load and free on each side, the sides taking
    turns to go first. Prints "ampl_init_peak n bytes", "ampl_init ..." and
    "ampl_free ..." lines of the timing format."""
    return """mode(-1); funcprot(0); ilib_verbose(0);
exec("%(loader)s", -1);
addinter("%(library)s", "nlgate_bench_scilab", %(names)s);
bench_model = "%(model)s";
bench_before = nlgate_bench_peak(1);
[bench_h, bench_x, bl, bu, v, cl, cu] = ampl_init(bench_model);
bench_peak = nlgate_bench_peak(0) - bench_before;
bench_n = size(bench_x, "*");
ampl_free(bench_h); clear bench_x bl bu v cl cu;
mprintf("ampl_init_peak %%d %%.0f %%.0f\\n", bench_n, bench_peak, nlgate_bench_peak(2));
tic(); [bench_h, bench_x, bl, bu, v, cl, cu] = ampl_init(bench_model); bench_t = toc();
ampl_free(bench_h); clear bench_x bl bu v cl cu;
[bench_r, bench_f] = nlgate_bench_read(bench_model);
bench_count = max(%(rounds)d, min(%(most)d, ceil(%(budget)r / (bench_t + bench_r))));
bench_init = zeros(bench_count, 1); bench_free = bench_init;
bench_read = bench_init; bench_afree = bench_init;
for bench_b = 1:bench_count
    if modulo(bench_b, 2) == 0 then
        [bench_read(bench_b), bench_afree(bench_b)] = nlgate_bench_read(bench_model);
    end
    tic(); [bench_h, bench_x, bl, bu, v, cl, cu] = ampl_init(bench_model);
    bench_init(bench_b) = toc();
    tic(); ampl_free(bench_h); bench_free(bench_b) = toc();
    clear bench_x bl bu v cl cu;
    if modulo(bench_b, 2) == 1 then
        [bench_read(bench_b), bench_afree(bench_b)] = nlgate_bench_read(bench_model);
    end
end
mprintf("ampl_init %%d %%.6e %%.6e %%.6e\\n", bench_n, median(bench_init), median(bench_read), ..
        median(bench_init ./ bench_read));
mprintf("ampl_free %%d %%.6e %%.6e %%.6e\\n", bench_n, median(bench_free), median(bench_afree), ..
        median(bench_free ./ bench_afree));
""" % {"loader": os.path.join(build, "loader.sce"), "library": library,
       "names": LIBRARY_NAMES, "model": model, "rounds": args.init_rounds,
       "most": MOST_ROUNDS, "budget": args.init_budget}


def run_lifetime(build, library, model, n, args):
    """Prints the ampl_init and ampl_free lines of a chained model and the
    peak memory of a load against ASL's own read plus the file's size."""
    work = os.path.dirname(model)
    with tempfile.NamedTemporaryFile("w", suffix=".sce", dir=work, delete=False) as f:
        f.write(lifetime_script(build, library, model, args))
    try:
        done = subprocess.run([args.scilab, "-nwni", "-nb", "-quit", "-f", f.name],
                              stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                              stderr=subprocess.STDOUT, universal_newlines=True)
    finally:
        os.unlink(f.name)
    lines = {}
    for line in done.stdout.splitlines():
        fields = line.split()
        if fields and fields[0] in LIFETIME + ["ampl_init_peak"]:
            lines[fields[0]] = line
    if done.returncode != 0 or "ampl_init_peak" not in lines:
        sys.stderr.write(done.stdout)
        raise SystemExit("scilab-cli failed with status %d at n = %d" % (done.returncode, n))
    for name in LIFETIME:
        if name in lines:
            report(lines[name])
    # ASL alone, in a process of its own as well.
    alone = subprocess.run([args.asl_bench, "ampl_init", model], stdout=subprocess.PIPE,
                           universal_newlines=True, check=True).stdout.split()
    ours = float(lines["ampl_init_peak"].split()[2])
    theirs = float(alone[1])
    size = os.path.getsize(model)
    print("ampl_init_peak %d %.0f %.0f %.3f" % (n, ours, theirs + size, ours / (theirs + size)))
    children = float(lines["ampl_init_peak"].split()[3])
    print("# ampl_init_peak %d: ASL's read %.0f bytes, the file %d bytes%s" % (
        n, theirs, size,
        ", a child process of ampl_init %.0f bytes" % children if children > 0 else ""))
    sys.stdout.flush()


def run(cmd):
    done = subprocess.run(cmd, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                          universal_newlines=True)
    if done.returncode != 0:
        sys.stderr.write(done.stdout)
        raise SystemExit("%s failed with status %d" % (cmd[0], done.returncode))


RESULT = re.compile(r"^(\S+) (\d+) (\S+) (\S+) (\S+)$")


def result_label(line):
    m = RESULT.match(line.strip())
    return m.group(1) if m else None


def report(line):
    """Prints a Scilab result line "label n ours asl ratio" as the benchmark's
    line."""
    m = RESULT.match(line.strip())
    label, n = m.group(1), m.group(2)
    ours, theirs, ratio = (float(m.group(k)) for k in (3, 4, 5))
    if theirs < 0:
        print("%s %s %.6e - -" % (label, n, ours))
    else:
        print("%s %s %.6e %.6e %.3f" % (label, n, ours, theirs, ratio))
    sys.stdout.flush()


def main(argv):
    p = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    p.add_argument("--build", required=True, help="build directory holding loader.sce")
    p.add_argument("--library", required=True, help="the nlgate_bench_scilab library")
    p.add_argument("--scilab", default="scilab-cli")
    p.add_argument("--python", default=sys.executable)
    p.add_argument("--work", help="folder for the models (default BUILD/bench)")
    p.add_argument("--sizes", default="1000,10000,100000,1000000")
    p.add_argument("--functions", help="comma-separated subset of the functions")
    p.add_argument("--batch-seconds", type=float, default=0.02)
    p.add_argument("--batches", type=int, default=21, help="fewest batches per side")
    p.add_argument("--budget", type=float, default=2.0,
                   help="seconds per side and function that more batches may fill")
    p.add_argument("--dense-limit", type=float, default=1e8)
    p.add_argument("--asl-bench", help="the asl_bench program (default BUILD/asl_bench)")
    p.add_argument("--init-rounds", type=int, default=5,
                   help="fewest rounds of ampl_init and of ASL's read")
    p.add_argument("--init-budget", type=float, default=30.0,
                   help="seconds that more rounds of ampl_init and ASL's read may fill")
    p.add_argument("--dense-sizes", default="1000,2000",
                   help="numbers of variables of the dense-Hessian models (ampl_evalw)")
    args = p.parse_args(argv)

    rows = FUNCTIONS
    lifetime = True
    memory = True
    if args.functions:
        wanted = args.functions.split(",")
        unknown = set(wanted) - {r["label"] for r in FUNCTIONS} - set(LIFETIME) - {"memory"}
        if unknown:
            raise SystemExit("no function %s" % ", ".join(sorted(unknown)))
        rows = [r for r in FUNCTIONS if r["label"] in wanted]
        lifetime = bool(set(wanted) & set(LIFETIME))
        memory = "memory" in wanted
    build = os.path.abspath(args.build)
    library = os.path.abspath(args.library)
    work = os.path.abspath(args.work or os.path.join(build, "bench"))
    args.asl_bench = os.path.abspath(args.asl_bench or os.path.join(build, "asl_bench"))
    os.makedirs(work, exist_ok=True)

    print("# function n nlgate_seconds asl_seconds ratio: medians per call and of the"
          " batch ratios; batches of at least %g s, %d or more per side (up to %g s)"
          % (args.batch_seconds, args.batches, args.budget))
    sys.stdout.flush()
    sizes = [int(float(s)) for s in args.sizes.split(",")]
    dense_sizes = [int(float(s)) for s in args.dense_sizes.split(",")]
    # (family, n, n_con of its model): the chained Rosenbrock ones first.
    models = [("rosenbrock-chain", n, n - 1) for n in sizes] + \
             [("dense-hessian", n, 1) for n in dense_sizes]
    all_rows = rows
    for family, n, n_con in models:
        rows = [r for r in all_rows if r["family"] == family]
        chain = family == "rosenbrock-chain"
        if not rows and not (chain and (lifetime or memory)):
            continue
        model = os.path.join(work, "%s_%d.nl" % (family.replace("-", "_"), n))
        if not os.path.exists(model):
            run([args.python, GENERATOR, family, str(n), model])
        if chain and lifetime:
            run_lifetime(build, library, model, n, args)
        if chain and memory:
            run_memory(build, library, model, n, args)
        if not rows:
            continue
        n_var = n
        timed = [r for r in rows
                 if r.get("dense") is None or r["dense"](n_var, n_con) <= args.dense_limit]
        with tempfile.NamedTemporaryFile("w", suffix=".sce", dir=work, delete=False) as f:
            f.write(scilab_script(build, library, model, timed, args, scilab_costs=chain))
        costs = ["scilab_clock"]
        if chain:
            costs += ["scilab_call", "scilab_call_ref"] + ["sparse_" + kind for kind in SPARSE_KINDS]
        wanted = {r["label"] for r in timed} | set(costs)
        try:
            scilab = subprocess.Popen([args.scilab, "-nwni", "-nb", "-quit", "-f", f.name],
                                      stdin=subprocess.DEVNULL, stdout=subprocess.PIPE,
                                      stderr=subprocess.STDOUT, universal_newlines=True)
            other, lines = [], {}
            for line in scilab.stdout:
                label = result_label(line)
                if label in wanted:
                    lines[label] = line
                else:
                    other.append(line)
            status = scilab.wait()
        finally:
            os.unlink(f.name)
        for name in [r["label"] for r in rows] + costs:
            if name in lines:
                report(lines[name])
            elif name not in wanted:
                print("%s %d - - -" % (name, n))
        if status != 0:
            sys.stderr.write("".join(other))
            raise SystemExit("scilab-cli failed with status %d at n = %d" % (status, n))
        sys.stdout.flush()
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
