// Ipopt's view of a loaded model: a TNLP whose every evaluation goes straight
// to ASL (objval, objgrd, conval, jacval, sphsetup, sphes) through the model's
// record, under libnlgate's guard. A point where ASL cannot evaluate is an
// evaluation failure for Ipopt (which then shortens its step), never an exit.
//
// Ipopt minimises; a maximised objective is handed over negated, and the
// results are turned back: the objective in the model's sense, the
// constraint multipliers in AMPL's sign convention (y with grad f = J'y at a
// solution without active bounds, whatever the sense).
#ifndef NLGATE_IPOPT_ASL_NLP_HPP
#define NLGATE_IPOPT_ASL_NLP_HPP

#include <vector>

#include "IpTNLP.hpp"

struct ASL_pfgh;

namespace nlgate {

// What the solve leaves behind, read after OptimizeTNLP.
struct NlpResult {
    bool finalized = false;      // Ipopt called finalize_solution
    std::vector<double> x;       // the final point
    std::vector<double> y;       // constraint multipliers, AMPL's convention
    double objective = 0;        // in the model's sense
    int evaluation_errors = 0;   // evaluations ASL could not do
    bool model_broken = false;   // ASL's memory ran out: the solve was stopped
    bool interrupted = false;    // the user interrupted the solve
};

class AslNlp : public Ipopt::TNLP {
public:
    explicit AslNlp(ASL_pfgh* asl);

    const NlpResult& result() const { return result_; }

    bool get_nlp_info(Ipopt::Index& n, Ipopt::Index& m, Ipopt::Index& nnz_jac_g,
                      Ipopt::Index& nnz_h_lag, IndexStyleEnum& index_style) override;
    bool get_bounds_info(Ipopt::Index n, Ipopt::Number* x_l, Ipopt::Number* x_u, Ipopt::Index m,
                         Ipopt::Number* g_l, Ipopt::Number* g_u) override;
    bool get_starting_point(Ipopt::Index n, bool init_x, Ipopt::Number* x, bool init_z,
                            Ipopt::Number* z_L, Ipopt::Number* z_U, Ipopt::Index m,
                            bool init_lambda, Ipopt::Number* lambda) override;
    bool eval_f(Ipopt::Index n, const Ipopt::Number* x, bool new_x,
                Ipopt::Number& obj_value) override;
    bool eval_grad_f(Ipopt::Index n, const Ipopt::Number* x, bool new_x,
                     Ipopt::Number* grad_f) override;
    bool eval_g(Ipopt::Index n, const Ipopt::Number* x, bool new_x, Ipopt::Index m,
                Ipopt::Number* g) override;
    bool eval_jac_g(Ipopt::Index n, const Ipopt::Number* x, bool new_x, Ipopt::Index m,
                    Ipopt::Index nele_jac, Ipopt::Index* iRow, Ipopt::Index* jCol,
                    Ipopt::Number* values) override;
    bool eval_h(Ipopt::Index n, const Ipopt::Number* x, bool new_x, Ipopt::Number obj_factor,
                Ipopt::Index m, const Ipopt::Number* lambda, bool new_lambda,
                Ipopt::Index nele_hess, Ipopt::Index* iRow, Ipopt::Index* jCol,
                Ipopt::Number* values) override;
    // Stops the solve once the model can no longer be evaluated, or at the
    // user's interrupt (Ctrl-C).
    bool intermediate_callback(Ipopt::AlgorithmMode mode, Ipopt::Index iter, Ipopt::Number obj_value,
                               Ipopt::Number inf_pr, Ipopt::Number inf_du, Ipopt::Number mu,
                               Ipopt::Number d_norm, Ipopt::Number regularization_size,
                               Ipopt::Number alpha_du, Ipopt::Number alpha_pr, Ipopt::Index ls_trials,
                               const Ipopt::IpoptData* ip_data,
                               Ipopt::IpoptCalculatedQuantities* ip_cq) override;
    void finalize_solution(Ipopt::SolverReturn status, Ipopt::Index n, const Ipopt::Number* x,
                           const Ipopt::Number* z_L, const Ipopt::Number* z_U, Ipopt::Index m,
                           const Ipopt::Number* g, const Ipopt::Number* lambda,
                           Ipopt::Number obj_value, const Ipopt::IpoptData* ip_data,
                           Ipopt::IpoptCalculatedQuantities* ip_cq) override;

private:
    enum class Kind { f, g, c, J, W };
    // One ASL evaluation under the guard; false: ASL could not evaluate.
    bool evaluate(Kind kind, const double* x, double* out, double* scalar = nullptr);
    void forget_point(bool new_x);

    ASL_pfgh* asl_;
    int n_ = 0;
    int m_ = 0;
    double sense_ = 1;       // -1: the model maximises
    bool has_objective_ = false;
    // Values of objective 0 and of the constraints known at Ipopt's current
    // x, which sphes needs before it can give the Hessian there.
    bool f_known_ = false;
    bool c_known_ = false;
    double f_scratch_ = 0;
    std::vector<double> c_scratch_;
    std::vector<double> weights_;      // sphes' objective weights
    std::vector<double> multipliers_;  // sphes' constraint weights (Ipopt's lambda)
    NlpResult result_;
};

}  // namespace nlgate

#endif
