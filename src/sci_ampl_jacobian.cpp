// The constraint Jacobian by its structural nonzeros: as a Scilab sparse
// matrix (ampl_eval_sp_g, n_var x n_con, the transpose of ampl_evalg's Jac) and
// as coordinate lists (ampl_eval_spst_g_rc for the positions, ampl_eval_spst_g_val
// for the values, both of the n_con x n_var matrix).
//
// ASL numbers the slots column by column of the n_con x n_var Jacobian, which
// is row by row of its transpose: the values jacval writes already are the
// sparse matrix's entries in order, and only the counts and positions are
// worked out (jacobian.hpp). Every slot is handed over, a 0 included: Scilab's
// sparse type drops stored zeros, the coordinate lists keep them.
//
// Host headers come before ASL's: ASL defines `real` and other short macros.
#include "gateway.h"
#include "gateway_inputs.hpp"
#include "host_api.h"
#include "jacobian.hpp"

#include "asl_pfgh.h"
#include "model_handle.hpp"
#include "point_call.hpp"
#include "sci_ampl_guard.hpp"

using namespace nlgate;

namespace {

// The Jacobian's slot values at x, as the coordinate forms take them: jacval
// alone, under the guard with the label "J". false: reported, no outputs.
bool evaluate_jacobian(const char* fname, ASL_pfgh* asl, real* x, real* values) {
    EvalLabel label;
    fint ne = -1;  // -1: ASL jumps to err_jmp1 instead of catching the error
    auto body = [&] {
        label.name = "J";
        jacval(x, values, &ne);
        if (ne != -1) sciprint("%s: Jacobian value - error %d\n", fname, int(ne));
    };
    if (!run_guarded(asl, body)) {
        report_trouble(fname, label);
        return false;
    }
    return true;
}

void report_bad_structure(const char* fname) {
    sciprint("%s: the model's Jacobian structure is inconsistent\n", fname);
}

}  // namespace

/* [g,spJac] = ampl_eval_sp_g(asl,x)
 * The gradient of objective 0 (zero for a model without objective) and the
 * Jacobian at x as an n_var x n_con sparse matrix: row j holds the derivatives
 * of the constraints with respect to variable j. Both are written straight
 * into the outputs' storage: ASL's slot values are the sparse matrix's values
 * in order. */
extern "C" int sci_ampl_eval_sp_g(char* fname, unsigned long) {
    PointCall p;
    if (!start_point_call(fname, "%s usage: [g,spJac] = %s(asl,x)\n", &p)) return 0;
    ASL_pfgh* asl = p.model->asl;
    const int nv = p.nv;
    const int nc = p.nc;
    // Without constraints there are no slots: every row is empty.
    const int nz = nc == 0 ? 0 : p.nz;
    real* const x = p.x;

    double* g = nullptr;
    int* counts = nullptr;
    int* positions = nullptr;
    double* values = nullptr;
    SciErr err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, nv, 1, &g);
    if (!err.iErr)
        err = allocSparseMatrix(pvApiCtx, Rhs + 2, nv, nc, nz, &counts, &positions, &values);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    const bool has_objective = n_obj > 0;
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
    const bool laid_out = nc == 0 ? row_counts(nv, 0, nullptr, counts)
                                  : row_counts(nv, nz, A_colstarts, counts) &&
                                        slot_constraints(nc, nv, nz, A_colstarts, Cgrad, positions);
    if (!laid_out) {
        report_bad_structure(fname);
        return 0;
    }
    err = completeSparseMatrix(pvApiCtx, Rhs + 2);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    LhsVar(2) = Rhs + 2;
    return 0;
}

/* [irow,jcol] = ampl_eval_spst_g_rc(asl,x)
 * The positions of the Jacobian's structural nonzeros in slot order: irow the
 * constraints, jcol the variables, both from 1. They depend on the model only;
 * the evaluation at x is made all the same (into the model's own buffer), so
 * that x becomes the current point as with every other Jacobian call. */
extern "C" int sci_ampl_eval_spst_g_rc(char* fname, unsigned long) {
    PointCall p;
    if (!start_point_call(fname, "%s usage: [irow,jcol] = %s(asl,x)\n", &p)) return 0;
    ASL_pfgh* asl = p.model->asl;
    const int nv = p.nv;
    const int nc = p.nc;
    const int nz = nc == 0 ? 0 : p.nz;  // without constraints, no slots
    real* const x = p.x;

    double* irow = nullptr;
    double* jcol = nullptr;
    SciErr err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, nz, 1, &irow);
    if (!err.iErr) err = allocMatrixOfDouble(pvApiCtx, Rhs + 2, nz, 1, &jcol);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    if (nc != 0) {
        if (!evaluate_jacobian(fname, asl, x, p.model->jac)) return 0;
        if (!slot_variables(nv, nz, A_colstarts, jcol) ||
            !slot_constraints(nc, nv, nz, A_colstarts, Cgrad, irow)) {
            report_bad_structure(fname);
            return 0;
        }
    }
    LhsVar(1) = Rhs + 1;
    LhsVar(2) = Rhs + 2;
    return 0;
}

/* val = ampl_eval_spst_g_val(asl,x)
 * The values of the Jacobian's structural nonzeros at x, in the order of
 * ampl_eval_spst_g_rc's positions; a derivative that is 0 at x stays listed.
 * ASL writes them straight into the output. */
extern "C" int sci_ampl_eval_spst_g_val(char* fname, unsigned long) {
    PointCall p;
    if (!start_point_call(fname, "%s usage: val = %s(asl,x)\n", &p)) return 0;
    ASL_pfgh* asl = p.model->asl;
    const int nc = p.nc;
    const int nz = nc == 0 ? 0 : p.nz;  // without constraints, no slots
    real* const x = p.x;

    double* values = nullptr;
    SciErr err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, nz, 1, &values);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    if (nc != 0 && !evaluate_jacobian(fname, asl, x, values)) return 0;
    LhsVar(1) = Rhs + 1;
    return 0;
}
