#!/usr/bin/env python3
"""Writes the models of the nl_solve tests with the project's generator
(tests/fixtures/gen/nlgen.py):

  published problems, into tests/models (their sources are in
  tests/models/README.md):
    hs071, hs035, hs118   Hock, Schittkowski, Test Examples for Nonlinear
                          Programming Codes, Springer, 1981: problems 71,
                          35, 118 with their start points
    steel                 Fourer, Gay, Kernighan, AMPL (2nd ed.), 2003,
                          section 1.1: the steel mill's profit, maximised
    openbox               Stewart, Calculus, section 14.8, example 1: the
                          open box of largest volume from 12 m^2, maximised

  constructed models, into tests/ipopt/models:
    logpath       min x - 2 log(x) + (y - 1)^2, -100 <= x - y <= 100, from
                  x = 50: Ipopt's full steps take x below 0, where log
                  cannot be evaluated, five times
    infeasible    x + y >= 3 inside the unit disc

Usage: make_models.py [--check]   (--check: compare, write nothing)
"""

import os
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(os.path.dirname(HERE))
sys.path.insert(0, os.path.join(ROOT, "tests", "fixtures", "gen"))

from nlgen import Model, log, sum_  # noqa: E402


def hs071():
    m = Model("hs071")
    x = [m.var(lb=1, ub=5, start=s) for s in (1, 5, 5, 1)]
    m.objective(x[0] * x[3] * (x[0] + x[1] + x[2]) + x[2])
    m.constraint(x[0] * x[1] * x[2] * x[3], lb=25)
    m.constraint(sum_([xi**2 for xi in x]), lb=40, ub=40)
    return m


def hs035():
    m = Model("hs035")
    x1, x2, x3 = (m.var(lb=0, start=0.5) for _ in range(3))
    m.objective(2 * x1**2 + 2 * x2**2 + x3**2 + 2 * x1 * x2 + 2 * x1 * x3,
                linear={x1: -8, x2: -6, x3: -4})
    # the constant 9 of the objective: a constant term of the expression
    m.objs[0]["expr"] = m.objs[0]["expr"] + 9
    m.constraint(linear={x1: 1, x2: 1, x3: 2}, ub=3)
    return m


def hs118():
    m = Model("hs118")
    lower = [8, 43, 3] + [0, 0, 0] * 4
    upper = [21, 57, 16] + [90, 120, 60] * 4
    start = [20, 55, 15] + [20, 60, 20] * 4
    x = [m.var(lb=lo, ub=up, start=s) for lo, up, s in zip(lower, upper, start)]
    terms = []
    linear = {}
    for k in range(5):
        a, b, c = x[3 * k], x[3 * k + 1], x[3 * k + 2]
        terms += [0.0001 * a**2, 0.0001 * b**2, 0.00015 * c**2]
        linear.update({a: 2.3, b: 1.7, c: 2.2})
    m.objective(sum_(terms), linear=linear)
    for k in range(1, 5):
        for i, up in zip(range(3), (13, 14, 13)):
            # 0 <= x[3k+i] - x[3k-3+i] + 7 <= up
            m.constraint(linear={x[3 * k + i]: 1, x[3 * k - 3 + i]: -1}, lb=-7, ub=up - 7)
    for k, lo in zip(range(5), (60, 50, 70, 85, 100)):
        m.constraint(linear={x[3 * k]: 1, x[3 * k + 1]: 1, x[3 * k + 2]: 1}, lb=lo)
    return m


def steel():
    m = Model("steel")
    bands = m.var("bands", lb=0, ub=6000)
    coils = m.var("coils", lb=0, ub=4000)
    m.objective(linear={bands: 25, coils: 30}, sense="max")
    m.constraint(linear={bands: 1 / 200, coils: 1 / 140}, ub=40)
    return m


def openbox():
    m = Model("openbox")
    x, y, z = (m.var(lb=0, start=1) for _ in range(3))
    m.objective(x * y * z, sense="max")
    m.constraint(2 * x * z + 2 * y * z + x * y, lb=12, ub=12)
    return m


def logpath():
    m = Model("logpath")
    x = m.var("x", start=50)
    y = m.var("y", start=0)
    m.objective(-2 * log(x) + (y - 1)**2, linear={x: 1})
    m.constraint(linear={x: 1, y: -1}, lb=-100, ub=100)
    return m


def infeasible():
    m = Model("infeasible")
    x = m.var("x", start=0)
    y = m.var("y", start=0)
    m.objective(x**2 + y**2)
    m.constraint(x**2 + y**2, ub=1)
    m.constraint(linear={x: 1, y: 1}, lb=3)
    return m


FILES = {
    os.path.join(ROOT, "tests", "models"): [hs071, hs035, hs118, steel, openbox],
    os.path.join(HERE, "models"): [logpath, infeasible],
}


def main(argv):
    check = argv == ["--check"]
    if argv and not check:
        sys.stderr.write(__doc__[__doc__.index("Usage"):])
        return 64
    stale = []
    for folder, builders in FILES.items():
        for build in builders:
            path = os.path.join(folder, build.__name__ + ".nl")
            text = build().nl_text()
            if check:
                with open(path, newline="\n") as f:
                    if f.read() != text:
                        stale.append(path)
            else:
                with open(path, "w", newline="\n") as f:
                    f.write(text)
    for path in stale:
        print("differs from its generator: " + os.path.relpath(path, ROOT))
    return 1 if stale else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
