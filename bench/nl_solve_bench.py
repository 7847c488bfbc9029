#!/usr/bin/env python3
"""Times nl_solve inside Scilab against the reference driver (Ipopt over the
same ASL model from a plain C++ program), on the chained Rosenbrock model, in
one run: the overhead of solving from Scilab.

    nl_solve_bench.py --build BUILD_DIR --reference DRIVER
                      [--sizes 10000,100000] [--max-iter 10] [--repeats 5]

For each size n it writes the model with n variables and n-1 nonlinear
constraints (tests/fixtures/gen/nlgen.py rosenbrock-chain), then takes turns:
the driver solves it (its own timing of the solve: Ipopt's application made,
options set, initialised, optimised), then one scilab-cli that loads nlgate
and the model times nl_solve with tic/toc around the call, the same options
(max_iter, print_level 0). Each side runs --repeats times; it prints

    nl_solve n nl_solve_seconds driver_seconds ratio pair_ratio iterations

with the best time of each side, their ratio, and the median of the ratios
of the runs taken in turn (one driver run, then one nl_solve run), out of
which drifts of a shared machine's speed cancel. Both must report the same
status and iteration count, or the line says so.
"""

import argparse
import os
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
GENERATOR = os.path.join(HERE, "..", "tests", "fixtures", "gen", "nlgen.py")

SCILAB = """
exec("{loader}", -1);
[asl, x0, bl, bu, v0, cl, cu] = ampl_init("{stub}");
tic();
[x, f, status, v, info] = nl_solve(asl, "print_level", 0, "max_iter", {max_iter});
t = toc();
mprintf("status %s\\niterations %d\\nseconds %.6f\\n", status, info.iterations, t);
ampl_free(asl);
"""


def key_values(text):
    out = {}
    for line in text.splitlines():
        words = line.split()
        if len(words) == 2:
            out[words[0]] = words[1]
    return out


def driver_run(reference, stub, max_iter):
    done = subprocess.run([reference, stub, "print_level", "0", "max_iter", str(max_iter)],
                          check=True, capture_output=True, text=True)
    return key_values(done.stdout)


def scilab_run(scilab, loader, stub, max_iter, folder):
    script = os.path.join(folder, "nl_solve_bench.sce")
    with open(script, "w") as f:
        f.write(SCILAB.format(loader=loader, stub=stub, max_iter=max_iter))
    done = subprocess.run([scilab, "-nwni", "-nb", "-quit", "-f", script],
                          check=True, capture_output=True, text=True, stdin=subprocess.DEVNULL)
    return key_values(done.stdout)


def main(argv):
    parser = argparse.ArgumentParser()
    parser.add_argument("--build", required=True)
    parser.add_argument("--reference", required=True)
    parser.add_argument("--scilab", default="scilab-cli")
    parser.add_argument("--python", default=sys.executable)
    parser.add_argument("--sizes", default="10000,100000")
    parser.add_argument("--max-iter", type=int, default=10)
    parser.add_argument("--repeats", type=int, default=5)
    args = parser.parse_args(argv)
    loader = os.path.join(os.path.abspath(args.build), "loader.sce")
    models = os.path.join(os.path.abspath(args.build), "bench")
    os.makedirs(models, exist_ok=True)
    print("function n nl_solve_seconds driver_seconds ratio pair_ratio iterations")
    with tempfile.TemporaryDirectory() as folder:
        for n in (int(s) for s in args.sizes.split(",")):
            stub = os.path.join(models, "rosenbrock_chain_%d" % n)
            if not os.path.exists(stub + ".nl"):
                subprocess.run([args.python, GENERATOR, "rosenbrock-chain", str(n), stub + ".nl"],
                               check=True)
            ours, theirs = [], []
            for _ in range(args.repeats):
                theirs.append(driver_run(args.reference, stub, args.max_iter))
                ours.append(scilab_run(args.scilab, loader, stub, args.max_iter, folder))
            same = all(o.get("status") == t.get("status") and o.get("iterations") == t.get("iterations")
                       for o, t in zip(ours, theirs))
            best_ours = min(float(o["seconds"]) for o in ours)
            best_theirs = min(float(t["seconds"]) for t in theirs)
            pairs = sorted(float(o["seconds"]) / float(t["seconds"]) for o, t in zip(ours, theirs))
            pair_ratio = pairs[len(pairs) // 2] if len(pairs) % 2 else \
                (pairs[len(pairs) // 2 - 1] + pairs[len(pairs) // 2]) / 2
            line = "nl_solve %d %.4f %.4f %.3f %.3f %s" % (n, best_ours, best_theirs, best_ours / best_theirs,
                                                          pair_ratio, ours[0].get("iterations"))
            if not same:
                line += " (status or iterations differ: %s against %s)" % (ours, theirs)
            print(line, flush=True)
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
