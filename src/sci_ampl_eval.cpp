// Function values and dense first derivatives at a point given from Scilab:
// ampl_evalf (objective 0 and the constraint bodies), ampl_evalg (the gradient
// of objective 0 and the full constraint Jacobian). Each evaluation makes x
// ASL's current point of the model, where the Hessian functions evaluate.
//
// Host headers come before ASL's: ASL defines `real` and other short macros.
#include <climits>

#include "gateway.h"
#include "gateway_inputs.hpp"
#include "host_api.h"
#include "jacobian.hpp"

#include "asl_pfgh.h"
#include "model_handle.hpp"
#include "point_call.hpp"
#include "sci_ampl_guard.hpp"

using namespace nlgate;

/* [f,c] = ampl_evalf(asl, x)
 * The value of objective 0 and of every constraint body at x. A model without
 * objective gives f = 0: ASL ends the process for an objective it lacks. */
extern "C" int sci_ampl_evalf(char* fname, unsigned long) {
    PointCall call;
    if (!start_point_call(fname, "%s usage: [f,c] = %s(asl, x)", &call)) return 0;
    ASL_pfgh* asl = call.model->asl;
    const int nc = call.nc;
    real* const x = call.x;

    // ASL writes straight into the outputs' storage.
    double* f = nullptr;
    double* c = nullptr;
    SciErr err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, 1, 1, &f);
    if (!err.iErr) err = allocMatrixOfDouble(pvApiCtx, Rhs + 2, nc, 1, &c);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    const bool has_objective = n_obj > 0;
    EvalLabel label;
    fint ne = -1;  // -1: ASL jumps to err_jmp1 instead of catching the error
    auto body = [&] {
        f[0] = 0;
        if (has_objective) {
            label.name = "f";
            f[0] = objval(0, x, &ne);
            if (ne != -1) sciprint("%s: objective function value - error %d\n", fname, int(ne));
        }
        label.name = "c";
        conval(x, c, &ne);
        if (ne != -1) sciprint("%s: constraint function value - error %d\n", fname, int(ne));
    };
    if (!run_guarded(asl, body)) {
        report_trouble(fname, label);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    LhsVar(2) = Rhs + 2;
    return 0;
}

/* [g,Jac] = ampl_evalg(asl,x)
 * The gradient of objective 0 (zero for a model without objective) and the
 * dense n_con x n_var constraint Jacobian at x, 0 where a constraint does not
 * involve a variable. */
extern "C" int sci_ampl_evalg(char* fname, unsigned long) {
    PointCall call;
    if (!start_point_call(fname, "%s usage: [g,Jac] = %s(asl,x)\n", &call)) return 0;
    ModelHandle* const model = call.model;
    ASL_pfgh* asl = model->asl;
    const int nv = call.nv;
    const int nc = call.nc;
    const int nz = call.nz;
    real* const x = call.x;
    // Scilab counts a matrix's elements in an int: refuse rather than wrap.
    const long long elements = dense_elements(nc, nv);
    if (elements > INT_MAX) {
        sciprint("%s: the dense %s would have %lld elements, more than 2147483647\n", fname,
                 "Jacobian", elements);
        return 0;
    }

    // g and Jac go straight into the outputs' storage; Jac is written once,
    // zeros and slots together.
    double* g = nullptr;
    double* jac = nullptr;
    SciErr err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, nv, 1, &g);
    if (!err.iErr) err = allocMatrixOfDouble(pvApiCtx, Rhs + 2, nc, nv, &jac);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    const bool has_objective = n_obj > 0;
    real* const values = model->jac;
    EvalLabel label;
    fint ne = -1;  // -1: ASL jumps to err_jmp1 instead of catching the error
    auto body = [&] {
        if (has_objective) {
            label.name = "g";
            objgrd(0, x, g, &ne);
            if (ne != -1) sciprint("%s: gradient value - error %d\n", fname, int(ne));
        } else {
            for (int j = 0; j < nv; ++j) g[j] = 0;
        }
        if (nc != 0) {
            label.name = "J";
            jacval(x, values, &ne);
            if (ne != -1) sciprint("%s: Jacobian value - error %d\n", fname, int(ne));
        }
    };
    if (!run_guarded(asl, body)) {
        report_trouble(fname, label);
        return 0;
    }
    if (!scatter_dense(nc, nv, nz, Cgrad, values, jac)) {
        sciprint("%s: the model's Jacobian structure is inconsistent\n", fname);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    LhsVar(2) = Rhs + 2;
    return 0;
}
