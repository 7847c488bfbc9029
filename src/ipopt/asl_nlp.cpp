// ASL's field names (n_var, X0, objval, ...) are macros over a local variable
// called `asl`; every function that reads the record starts with one. Ipopt's
// headers come first, ASL's last (ASL defines `real` and other short macros).
#include "asl_nlp.hpp"

#include "host_api.h"
#include "solver_interface.h"

#include "asl_pfgh.h"

namespace nlgate {
namespace {

// One evaluation as the guarded body sees it: plain data, nothing to destroy
// when ASL jumps out of it.
struct Evaluation {
    ASL_pfgh* asl;
    int kind;  // AslNlp::Kind, as int
    real* x;
    real* out;
    real* scalar;
    real* weights;
    real* multipliers;
    int nnz;  // sphsetup's result, for the structure
};

enum : int { op_f, op_g, op_c, op_J, op_W, op_hessian_setup };

// Runs inside nlgate_solver_guarded. The indicator -1 makes ASL jump to the
// guard on an error instead of catching it.
void run_evaluation(void* data) {
    Evaluation* e = static_cast<Evaluation*>(data);
    ASL_pfgh* asl = e->asl;
    fint ne = -1;
    switch (e->kind) {
    case op_f: *e->scalar = objval(0, e->x, &ne); break;
    case op_g: objgrd(0, e->x, e->out, &ne); break;
    case op_c: conval(e->x, e->out, &ne); break;
    case op_J: jacval(e->x, e->out, &ne); break;
    case op_W: sphes(e->out, -1, e->weights, e->multipliers); break;
    case op_hessian_setup:
        e->nnz = static_cast<int>(sphsetup(-1, e->weights != nullptr, e->multipliers != nullptr, 1));
        break;
    }
}

}  // namespace

AslNlp::AslNlp(ASL_pfgh* asl_record) : asl_(asl_record) {
    ASL_pfgh* asl = asl_;
    n_ = n_var;
    m_ = n_con;
    has_objective_ = n_obj > 0;
    sense_ = has_objective_ && objtype[0] != 0 ? -1 : 1;
    c_scratch_.resize(static_cast<std::size_t>(m_));
    weights_.assign(static_cast<std::size_t>(n_obj), 0.0);
    multipliers_.assign(static_cast<std::size_t>(m_), 0.0);
}

void AslNlp::forget_point(bool new_x) {
    if (new_x) f_known_ = c_known_ = false;
}

bool AslNlp::evaluate(Kind kind, const double* x, double* out, double* scalar) {
    static_assert(sizeof(real) == sizeof(double), "ASL's real is double");
    Evaluation e = {asl_, 0, const_cast<real*>(x), out, scalar, nullptr, nullptr, 0};
    switch (kind) {
    case Kind::f: e.kind = op_f; break;
    case Kind::g: e.kind = op_g; break;
    case Kind::c: e.kind = op_c; break;
    case Kind::J: e.kind = op_J; break;
    case Kind::W:
        e.kind = op_W;
        e.weights = has_objective_ ? weights_.data() : nullptr;
        e.multipliers = m_ > 0 ? multipliers_.data() : nullptr;
        break;
    }
    const int end = nlgate_solver_guarded(asl_, run_evaluation, &e);
    if (end == 1) return true;
    if (end < 0) result_.model_broken = true;
    ++result_.evaluation_errors;
    f_known_ = c_known_ = false;
    return false;
}

bool AslNlp::get_nlp_info(Ipopt::Index& n, Ipopt::Index& m, Ipopt::Index& nnz_jac_g,
                          Ipopt::Index& nnz_h_lag, IndexStyleEnum& index_style) {
    ASL_pfgh* asl = asl_;
    n = n_;
    m = m_;
    nnz_jac_g = nzc;
    // The Hessian's structure: objective weights exactly when there is an
    // objective, multipliers exactly when there are constraints (sphes must
    // be given what sphsetup was promised), the upper triangle.
    Evaluation e = {asl_, op_hessian_setup, nullptr, nullptr, nullptr,
                    has_objective_ ? weights_.data() : nullptr,
                    m_ > 0 ? multipliers_.data() : nullptr, 0};
    const int end = nlgate_solver_guarded(asl_, run_evaluation, &e);
    if (end != 1) {
        result_.model_broken = end < 0;
        return false;
    }
    nnz_h_lag = e.nnz;
    index_style = C_STYLE;
    return true;
}

bool AslNlp::get_bounds_info(Ipopt::Index, Ipopt::Number* x_l, Ipopt::Number* x_u, Ipopt::Index,
                             Ipopt::Number* g_l, Ipopt::Number* g_u) {
    ASL_pfgh* asl = asl_;
    // ASL's infinite bounds are IEEE infinities, beyond any of Ipopt's
    // nlp_lower_bound_inf / nlp_upper_bound_inf settings.
    for (int j = 0; j < n_; ++j) {
        x_l[j] = LUv[j];
        x_u[j] = Uvx[j];
    }
    for (int i = 0; i < m_; ++i) {
        g_l[i] = LUrhs[i];
        g_u[i] = Urhsx[i];
    }
    return true;
}

bool AslNlp::get_starting_point(Ipopt::Index, bool init_x, Ipopt::Number* x, bool init_z,
                                Ipopt::Number* z_L, Ipopt::Number* z_U, Ipopt::Index,
                                bool init_lambda, Ipopt::Number* lambda) {
    ASL_pfgh* asl = asl_;
    if (init_x)
        for (int j = 0; j < n_; ++j) x[j] = X0[j];
    if (init_z)
        for (int j = 0; j < n_; ++j) z_L[j] = z_U[j] = 0;
    // AMPL's dual start, in Ipopt's convention (the inverse of finalize's).
    if (init_lambda)
        for (int i = 0; i < m_; ++i) lambda[i] = -sense_ * pi0[i];
    return true;
}

bool AslNlp::eval_f(Ipopt::Index, const Ipopt::Number* x, bool new_x, Ipopt::Number& obj_value) {
    forget_point(new_x);
    if (!has_objective_) {
        obj_value = 0;
        return true;
    }
    double f = 0;
    if (!evaluate(Kind::f, x, nullptr, &f)) return false;
    f_known_ = true;
    obj_value = sense_ * f;
    return true;
}

bool AslNlp::eval_grad_f(Ipopt::Index, const Ipopt::Number* x, bool new_x,
                         Ipopt::Number* grad_f) {
    forget_point(new_x);
    if (!has_objective_) {
        for (int j = 0; j < n_; ++j) grad_f[j] = 0;
        return true;
    }
    if (!evaluate(Kind::g, x, grad_f)) return false;
    f_known_ = true;  // objgrd evaluates the objective first when it must
    if (sense_ < 0)
        for (int j = 0; j < n_; ++j) grad_f[j] = -grad_f[j];
    return true;
}

bool AslNlp::eval_g(Ipopt::Index, const Ipopt::Number* x, bool new_x, Ipopt::Index,
                    Ipopt::Number* g) {
    forget_point(new_x);
    if (m_ == 0) return true;
    if (!evaluate(Kind::c, x, g)) return false;
    c_known_ = true;
    return true;
}

bool AslNlp::eval_jac_g(Ipopt::Index, const Ipopt::Number* x, bool new_x, Ipopt::Index,
                        Ipopt::Index, Ipopt::Index* iRow, Ipopt::Index* jCol,
                        Ipopt::Number* values) {
    ASL_pfgh* asl = asl_;
    if (values == nullptr) {
        // Each constraint's list gives its entries' slots in jacval's output.
        for (int i = 0; i < m_; ++i)
            for (cgrad* cg = Cgrad[i]; cg != nullptr; cg = cg->next) {
                iRow[cg->goff] = i;
                jCol[cg->goff] = cg->varno;
            }
        return true;
    }
    forget_point(new_x);
    if (m_ == 0) return true;
    if (!evaluate(Kind::J, x, values)) return false;
    c_known_ = true;  // jacval evaluates the constraints first when it must
    return true;
}

bool AslNlp::eval_h(Ipopt::Index, const Ipopt::Number* x, bool new_x, Ipopt::Number obj_factor,
                    Ipopt::Index, const Ipopt::Number* lambda, bool, Ipopt::Index,
                    Ipopt::Index* iRow, Ipopt::Index* jCol, Ipopt::Number* values) {
    ASL_pfgh* asl = asl_;
    if (values == nullptr) {
        // sphsetup gave the upper triangle column by column; Ipopt takes the
        // lower one, the same entries transposed.
        for (int j = 0; j < n_; ++j)
            for (fint k = sputinfo->hcolstarts[j]; k < sputinfo->hcolstarts[j + 1]; ++k) {
                iRow[k] = j;
                jCol[k] = sputinfo->hrownos[k];
            }
        return true;
    }
    forget_point(new_x);
    // sphes works at the point of the latest objval and conval.
    if (has_objective_ && !f_known_) {
        if (!evaluate(Kind::f, x, nullptr, &f_scratch_)) return false;
        f_known_ = true;
    }
    if (m_ > 0 && !c_known_) {
        if (!evaluate(Kind::c, x, c_scratch_.data())) return false;
        c_known_ = true;
    }
    if (has_objective_) weights_[0] = sense_ * obj_factor;
    for (int i = 0; i < m_; ++i) multipliers_[i] = lambda[i];
    return evaluate(Kind::W, x, values);
}

bool AslNlp::intermediate_callback(Ipopt::AlgorithmMode, Ipopt::Index, Ipopt::Number, Ipopt::Number,
                                   Ipopt::Number, Ipopt::Number, Ipopt::Number, Ipopt::Number,
                                   Ipopt::Number, Ipopt::Number, Ipopt::Index, const Ipopt::IpoptData*,
                                   Ipopt::IpoptCalculatedQuantities*) {
    if (nlhost_interrupt_requested()) result_.interrupted = true;
    return !result_.model_broken && !result_.interrupted;
}

void AslNlp::finalize_solution(Ipopt::SolverReturn, Ipopt::Index n, const Ipopt::Number* x,
                               const Ipopt::Number*, const Ipopt::Number*, Ipopt::Index m,
                               const Ipopt::Number*, const Ipopt::Number* lambda,
                               Ipopt::Number obj_value, const Ipopt::IpoptData*,
                               Ipopt::IpoptCalculatedQuantities*) {
    result_.finalized = true;
    result_.x.assign(x, x + n);
    result_.y.resize(static_cast<std::size_t>(m));
    for (int i = 0; i < m; ++i) result_.y[i] = -sense_ * lambda[i];
    result_.objective = has_objective_ ? sense_ * obj_value : 0;
}

}  // namespace nlgate
