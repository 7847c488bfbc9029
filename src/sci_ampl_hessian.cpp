// The Hessian of the Lagrangian, W = (objective 0, weight 1 or the optional
// ow) + sum of v(i+1) times the Hessian of constraint i, at ASL's current point of the model: the
// point of the latest evaluation, or the start point on a fresh model. Dense
// (ampl_evalw), as a product with a direction (ampl_eval_hvcomp) and from ASL's
// sparse description (ampl_eval_sp_w, ampl_eval_spst_w_rc, ampl_eval_spst_w_val).
//
// Host headers come before ASL's: ASL defines `real` and other short macros.
#include <algorithm>
#include <type_traits>

#include "gateway.h"
#include "gateway_inputs.hpp"
#include "hessian.hpp"
#include "host_api.h"
#include "host_memory.hpp"
#include "memory_room.hpp"

#include "asl_pfgh.h"
#include "model_handle.hpp"
#include "sci_ampl_guard.hpp"

using namespace nlgate;

static_assert(std::is_same<fint, int>::value, "the conversions take ASL's indices as int arrays");

namespace {

constexpr long long int32_max = 2147483647;

// The prologue the three sparse forms share, in their order: the handle, the
// host's vector check against the model's n_con, the loaded test, then v.
// false: the call ends without outputs (reported, or left to the host's check).
bool sparse_prologue(const char* fname, ModelHandle** model, double** v) {
    if (!resolve_handle(fname, model)) return false;
    ASL_pfgh* asl = (*model)->asl;
    if (!check_vector(2, n_con, 1)) return false;
    if (!model_loaded(fname, *model)) return false;
    return fetch_reals_at_least(fname, 2, "v", n_con, v);
}

// The optional objective weight, input 3 when Rhs is 3: like ampl_eval_hvcomp's
// OW, n_obj elements of which the first weighs objective 0. Null when absent
// (ASL's weight 1) and for a model without objective. false: reported.
bool fetch_objective_weight(const char* fname, ASL_pfgh* asl, double** ow) {
    *ow = nullptr;
    if (Rhs < 3) return true;
    double* data = nullptr;
    long long count = 0;
    if (!fetch_reals(3, &data, &count)) return false;
    if (count != n_obj) {
        Scierror(999, "%s: the OW parameter must be of the size of the objective vector\n", fname);
        return false;
    }
    if (n_obj > 0) *ow = data;
    return true;
}

// Sets up ASL's description of W (objective 0, both triangles, multipliers
// exactly when the model has constraints), lets take(nnz) make the call's
// outputs and scratch and set where the values go (false: refused, and take
// has reported why), and fills that with sphes. sphes must be given what
// sphsetup was promised, or ASL ends the process; hence one flag for both. With an objective weight other
// than 1, W is put together here: sphes given a weight for objective 0 applies
// it to part of that objective only (its groups). false: reported, no outputs.
// What ASL's first setup of the sparse Hessian takes at least, in bytes:
// per nonlinear variable a work array and the column starts, and the row
// numbers of the largest group's outer product (a group g(a'x) couples every
// pair of its variables), for the upper triangle it builds first and for
// both triangles it keeps. (ASL takes some 22 bytes per entry; 6 are
// certain.) 0 once set up.
long long sparse_setup_bytes(ASL_pfgh* asl) {
    if (sputinfo != nullptr) return 0;
    const long long n = std::max(nlvo, nlvc);
    long long largest = 0;
    const auto scan = [&](const ps_func* f, int count) {
        if (f == nullptr) return;
        for (int i = 0; i < count; ++i) {
            for (int k = 0; k < f[i].ng; ++k) {
                long long length = 0;
                for (const ograd* og = f[i].g[k].og; og != nullptr; og = og->next) ++length;
                largest = std::max(largest, length);
            }
        }
    };
    if (n_obj > 0 && asl->P.nobjgroups > 0) scan(asl->P.ops, 1);
    if (n_con > 0 && asl->P.ncongroups > 0) scan(asl->P.cps, asl->i.nlc0);
    return 8 * n + 12 * (n + 1) + 4 * (largest * (largest + 1) / 2) + 4 * largest * largest;
}

// ASL's setup fails by running out of memory part way, which leaves the
// model broken; where the memory is plainly not there, the call is refused
// first and the model stays as it was. false: reported.
bool room_for_sparse_setup(const char* fname, ASL_pfgh* asl) {
    if (record_broken(reinterpret_cast<ASL*>(asl))) return true;  // the guard refuses it
    const long long needed = sparse_setup_bytes(asl);
    if (needed == 0) return true;
    const long long room = memory_room();
    if (room < 0 || needed <= room) return true;
    sciprint("%s: not enough memory for the Hessian's sparse structure: it needs at least %lld "
             "bytes, %lld are left\n",
             fname, needed, room);
    return false;
}

template <class Take>
bool evaluate_sparse(const char* fname, ASL_pfgh* asl, real* v, real* ow, Take& take, int* nnz) {
    if (!room_for_sparse_setup(fname, asl)) return false;
    PointToSettle point;
    if (!point.take(asl, __LINE__)) {
        report_out_of_memory(fname);
        return false;
    }
    EvalLabel label;
    bool refused = false;
    const bool weighted = ow != nullptr && ow[0] != 1;
    const real weight = weighted ? ow[0] : 1;
    HostBlock<real> objective_part;
    auto body = [&] {
        const int with_multipliers = n_con > 0 ? 1 : 0;
        *nnz = sphsetup(0, 0, with_multipliers, 0);
        real* values = nullptr;
        if (!take(*nnz, &values)) {
            refused = true;
            return;
        }
        if (weighted && weight != 0 && !objective_part.take(*nnz, __LINE__)) {
            report_out_of_memory(fname);
            refused = true;
            return;
        }
        // A host may give no storage for no entries; sphes gets a place all the same.
        real none = 0;
        if (*nnz == 0) values = &none;
        label.name = "W";
        point.settle(asl);
        real* y = with_multipliers ? v : nullptr;
        if (!weighted) {
            sphes(values, 0, nullptr, y);
            return;
        }
        sphes(values, -1, nullptr, y);  // the constraints alone
        if (weight != 0) {
            real* objective = objective_part.data();
            sphes(objective, 0, nullptr, nullptr);  // objective 0 alone, weight 1
            for (int k = 0; k < *nnz; ++k) values[k] += weight * objective[k];
        }
    };
    if (!run_guarded(asl, body)) {
        report_trouble(fname, label);
        return false;
    }
    return !refused;
}

}  // namespace

/* W = ampl_evalw(asl, v [, ow])
 * The Hessian of the Lagrangian as a full n_var x n_var matrix, both
 * triangles, for the multipliers v and the objective weight ow(1) (1 without
 * ow). */
extern "C" int sci_ampl_evalw(char* fname, unsigned long) {
    if (Lhs != 1 || Rhs < 2 || Rhs > 3) {
        sciprint("%s usage: W = %s(asl, v)\n", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    if (!resolve_handle(fname, &model)) return 0;
    ASL_pfgh* asl = model->asl;
    if (!check_vector(2, n_con, 1)) return 0;
    if (!model_loaded(fname, model)) return 0;
    double* v = nullptr;
    if (!fetch_reals_at_least(fname, 2, "v", n_con, &v)) return 0;
    double* ow = nullptr;
    if (!fetch_objective_weight(fname, asl, &ow)) return 0;

    const long long elements = static_cast<long long>(n_var) * n_var;
    if (elements > int32_max) {
        sciprint("%s: the dense %s would have %lld elements, more than 2147483647\n", fname,
                 "Hessian", elements);
        return 0;
    }
    // fullhes writes straight into the output.
    double* w_data = nullptr;
    SciErr err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, n_var, n_var, &w_data);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    PointToSettle point;
    if (!point.take(asl, __LINE__)) {
        report_out_of_memory(fname);
        return 0;
    }
    // fullhes writes the block of the nonlinear variables only: the rows and
    // columns of linear variables are zeroed here, once, and nothing else.
    zero_outside_leading_block(w_data, n_var, c_vars >= o_vars ? c_vars : o_vars);
    EvalLabel label;
    auto body = [&] {
        label.name = "W";
        point.settle(asl);
        fullhes(w_data, n_var, 0, ow, v);
    };
    if (!run_guarded(asl, body)) {
        report_trouble(fname, label);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    return 0;
}

/* hv = ampl_eval_hvcomp(asl, p [, OW [, Y]])
 * The Hessian of the Lagrangian times p: objective 0 weighted by OW(1) (1
 * without OW), constraint i by Y(i+1) (no constraint terms without Y). ASL
 * writes the product straight into the output; no scratch, no matrix. */
extern "C" int sci_ampl_eval_hvcomp(char* fname, unsigned long) {
    if (Rhs < 2 || Rhs > 4) {
        sciprint("%s usage: [hv] = %s(asl,p[,OW[,Y]])", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    if (!find_model(fname, &model)) return 0;
    ASL_pfgh* asl = model->asl;
    if (!check_vector(2, n_var, 1)) return 0;
    double* p = nullptr;
    if (!fetch_reals_at_least(fname, 2, "p", n_var, &p)) return 0;
    double* ow = nullptr;  // absent: ASL weighs objective 0 by 1
    double* y = nullptr;   // absent: no constraint terms
    long long count = 0;
    if (Rhs >= 3) {
        if (!fetch_reals(3, &ow, &count)) return 0;
        if (count != n_obj) {
            Scierror(999, "%s: the OW parameter must be of the size of the objective vector\n",
                     fname);
            return 0;
        }
    }
    if (Rhs == 4) {
        if (!fetch_reals(4, &y, &count)) return 0;
        if (count != n_con) {
            Scierror(999, "%s: the Y parameter must be of the size of the constraint vector\n",
                     fname);
            return 0;
        }
    }

    PointToSettle point;
    if (!point.take(asl, __LINE__)) {
        report_out_of_memory(fname);
        return 0;
    }
    EvalLabel label;  // stays "i": hvcomp is the only evaluation
    SciErr err = {};
    double* hv = nullptr;
    auto body = [&] {
        err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, n_var, 1, &hv);
        if (err.iErr) return;
        // ASL may set only the entries of the nonlinear variables.
        std::fill(hv, hv + n_var, 0.0);
        point.settle(asl);
        hvcomp(hv, p, 0, ow, y);
    };
    if (!run_guarded(asl, body)) {
        // The reserved output stays with the host, unnamed.
        report_trouble(fname, label);
        return 0;
    }
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    return 0;
}

/* spW = ampl_eval_sp_w(asl, v [, ow])
 * The Hessian of the Lagrangian as a sparse n_var x n_var matrix holding every
 * structural entry of ASL's description, both triangles; ow as ampl_evalw's. */
extern "C" int sci_ampl_eval_sp_w(char* fname, unsigned long) {
    if (Lhs != 1 || Rhs < 2 || Rhs > 3) {
        sciprint("%s usage: spW = %s(asl, v)\n", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    double* v = nullptr;
    if (!sparse_prologue(fname, &model, &v)) return 0;
    ASL_pfgh* asl = model->asl;
    double* ow = nullptr;
    if (!fetch_objective_weight(fname, asl, &ow)) return 0;

    // sphes writes the values straight into the output's storage, and the
    // counts and positions go in beside them.
    int* counts = nullptr;
    int* positions = nullptr;
    auto take = [&](int nnz, real** values) {
        SciErr err = allocSparseMatrix(pvApiCtx, Rhs + 1, n_var, n_var, nnz, &counts, &positions,
                                       values);
        if (err.iErr) printError(&err, 0);
        return !err.iErr;
    };
    int nnz = 0;
    if (!evaluate_sparse(fname, asl, v, ow, take, &nnz)) return 0;

    hessian_row_counts(n_var, sputinfo->hcolstarts, counts);
    hessian_column_positions(nnz, sputinfo->hrownos, positions);
    SciErr err = completeSparseMatrix(pvApiCtx, Rhs + 1);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    return 0;
}

/* [irow, jcol] = ampl_eval_spst_w_rc(asl, v)
 * The 1-based row and column of every structural entry of W, column by
 * column and by ascending row within a column; both outputs are always made. */
extern "C" int sci_ampl_eval_spst_w_rc(char* fname, unsigned long) {
    if (Lhs < 1 || Lhs > 2 || Rhs != 2) {
        sciprint("%s usage: [irow,jcol] = %s(asl, v)\n", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    double* v = nullptr;
    if (!sparse_prologue(fname, &model, &v)) return 0;
    ASL_pfgh* asl = model->asl;

    // The values are computed with the structure but not returned: they take
    // the call's one scratch block. The coordinates go straight to the outputs.
    HostBlock<real> values;
    double* rows = nullptr;
    double* cols = nullptr;
    auto take = [&](int nnz, real** into) {
        if (!values.take(nnz, __LINE__)) {
            report_out_of_memory(fname);
            return false;
        }
        SciErr err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, nnz, 1, &rows);
        if (!err.iErr) err = allocMatrixOfDouble(pvApiCtx, Rhs + 2, nnz, 1, &cols);
        if (err.iErr) {
            printError(&err, 0);
            return false;
        }
        *into = values.data();
        return true;
    };
    int nnz = 0;
    if (!evaluate_sparse(fname, asl, v, nullptr, take, &nnz)) return 0;

    hessian_coordinates(n_var, sputinfo->hcolstarts, sputinfo->hrownos, rows, cols);
    LhsVar(1) = Rhs + 1;
    LhsVar(2) = Rhs + 2;
    return 0;
}

/* val = ampl_eval_spst_w_val(asl, v [, ow])
 * The values of W's structural entries, in the order of ampl_eval_spst_w_rc;
 * ow as ampl_evalw's. */
extern "C" int sci_ampl_eval_spst_w_val(char* fname, unsigned long) {
    if (Lhs != 1 || Rhs < 2 || Rhs > 3) {
        sciprint("%s usage: val = %s(asl, v)\n", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    double* v = nullptr;
    if (!sparse_prologue(fname, &model, &v)) return 0;
    ASL_pfgh* asl = model->asl;
    double* ow = nullptr;
    if (!fetch_objective_weight(fname, asl, &ow)) return 0;

    // sphes writes straight into the output.
    auto take = [&](int nnz, real** values) {
        SciErr err = allocMatrixOfDouble(pvApiCtx, Rhs + 1, nnz, 1, values);
        if (err.iErr) printError(&err, 0);
        return !err.iErr;
    };
    int nnz = 0;
    if (!evaluate_sparse(fname, asl, v, ow, take, &nnz)) return 0;
    LhsVar(1) = Rhs + 1;
    return 0;
}
