// The reference nl_solve is measured against: Ipopt driven by a plain C++
// program over the same ASL model, read as ampl_init reads it, with the same
// options, outside Scilab. ASL catches evaluation errors itself here
// (indicator 0), as solver drivers usually let it. Prints what the tests and
// the benchmark compare, one "key value" line each.
//
//   nl_solve_reference STUB [name value]...
//
// A value that reads as a number whole is given to Ipopt as one (an integer to
// an integer option), any other as a string.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "IpIpoptApplication.hpp"
#include "IpSolveStatistics.hpp"
#include "IpTNLP.hpp"

#include "solve_status.hpp"

#include "asl_pfgh.h"

namespace {

using Ipopt::Index;
using Ipopt::Number;

// Ipopt minimizes, so sign_ turns a maximized objective around on the way in and back again in
// finalize_solution. The evaluation methods share two flags, f_at_x_ and c_at_x_, which say
// whether ASL has evaluated the objective and the constraints at the current x. A new point or a
// failed evaluation clears them, and eval_h reads them to decide what it must evaluate first.
class ReferenceNlp : public Ipopt::TNLP {
public:
    explicit ReferenceNlp(ASL_pfgh* a) : asl_(a) {
        // ASL's macros (n_var, objtype, LUv and the like) expand to members of a variable named
        // asl, so methods that use them need this local under exactly that name.
        ASL_pfgh* asl = asl_;
        // A nonzero objtype marks a maximized objective. n_obj is tested first because without
        // objectives there is no entry 0 to read.
        sign_ = n_obj > 0 && objtype[0] ? -1 : 1;
        // One weight per objective. eval_h sets entry 0 alone, so further objectives keep weight 0
        // and stay out of the Hessian.
        ow_.assign(n_obj, 0.0);
        y_.assign(n_con, 0.0);
        c_.assign(n_con, 0.0);
    }
    int errors = 0;
    // Stays NaN unless Ipopt reaches finalize_solution, so a run that ended earlier does not look
    // like one with objective 0.
    double objective = std::nan("");

    bool get_nlp_info(Index& n, Index& m, Index& nnz_jac_g, Index& nnz_h_lag,
                      IndexStyleEnum& style) override {
        ASL_pfgh* asl = asl_;
        n = n_var;
        m = n_con;
        nnz_jac_g = nzc;
        // Also builds the sputinfo structure that eval_h reads. The -1 asks for objectives
        // weighted through an array, the last 1 for the upper triangle. These arguments must agree
        // with the sphes call in eval_h, which passes weights and multipliers under the same
        // conditions.
        nnz_h_lag = sphsetup(-1, n_obj > 0, n_con > 0, 1);
        style = C_STYLE;
        return true;
    }
    bool get_bounds_info(Index n, Number* xl, Number* xu, Index m, Number* gl, Number* gu) override {
        ASL_pfgh* asl = asl_;
        for (Index j = 0; j < n; ++j) {
            // Lower and upper bounds come from separate arrays because main set Uvx and Urhsx
            // before reading the model; otherwise ASL would store them as pairs in LUv and LUrhs.
            xl[j] = LUv[j];
            xu[j] = Uvx[j];
        }
        for (Index i = 0; i < m; ++i) {
            gl[i] = LUrhs[i];
            gu[i] = Urhsx[i];
        }
        return true;
    }
    bool get_starting_point(Index n, bool init_x, Number* x, bool init_z, Number* zl, Number* zu,
                            Index m, bool init_lambda, Number* lambda) override {
        ASL_pfgh* asl = asl_;
        for (Index j = 0; init_x && j < n; ++j) x[j] = X0[j];
        for (Index j = 0; init_z && j < n; ++j) zl[j] = zu[j] = 0;
        // Ipopt adds lambda times the constraints to the objective where ASL's duals are
        // subtracted, hence the minus. A dual of 2.5 starts as -2.5 when minimizing and as 2.5
        // when maximizing, where sign_ is -1.
        for (Index i = 0; init_lambda && i < m; ++i) lambda[i] = -sign_ * pi0[i];
        return true;
    }
    bool eval_f(Index, const Number* x, bool new_x, Number& f) override {
        ASL_pfgh* asl = asl_;
        // new_x is false when an earlier callback already had this x, so the flags may then be
        // kept.
        if (new_x) f_at_x_ = c_at_x_ = false;
        if (n_obj == 0) return (f = 0), true;
        fint ne = 0;
        f = sign_ * objval(0, const_cast<real*>(x), &ne);
        if (ne) return failed();
        f_at_x_ = true;
        return true;
    }
    bool eval_grad_f(Index n, const Number* x, bool new_x, Number* g) override {
        ASL_pfgh* asl = asl_;
        if (new_x) f_at_x_ = c_at_x_ = false;
        if (n_obj == 0) {
            for (Index j = 0; j < n; ++j) g[j] = 0;
            return true;
        }
        fint ne = 0;
        objgrd(0, const_cast<real*>(x), g, &ne);
        if (ne) return failed();
        // A gradient that succeeded counts as an evaluation of the objective at x, which spares
        // eval_h a repeat.
        f_at_x_ = true;
        for (Index j = 0; sign_ < 0 && j < n; ++j) g[j] = -g[j];
        return true;
    }
    bool eval_g(Index, const Number* x, bool new_x, Index m, Number* g) override {
        ASL_pfgh* asl = asl_;
        if (new_x) f_at_x_ = c_at_x_ = false;
        if (m == 0) return true;
        fint ne = 0;
        conval(const_cast<real*>(x), g, &ne);
        if (ne) return failed();
        c_at_x_ = true;
        return true;
    }
    bool eval_jac_g(Index, const Number* x, bool new_x, Index m, Index, Index* row, Index* col,
                    Number* values) override {
        ASL_pfgh* asl = asl_;
        // Null values means Ipopt asks for the structure, with no x to evaluate. goff is the
        // entry's position in the array jacval fills, so the order in which the rows are walked
        // does not matter.
        if (!values) {
            for (Index i = 0; i < m; ++i)
                for (cgrad* cg = Cgrad[i]; cg; cg = cg->next) {
                    row[cg->goff] = i;
                    col[cg->goff] = cg->varno;
                }
            return true;
        }
        if (new_x) f_at_x_ = c_at_x_ = false;
        if (m == 0) return true;
        fint ne = 0;
        jacval(const_cast<real*>(x), values, &ne);
        if (ne) return failed();
        c_at_x_ = true;
        return true;
    }
    bool eval_h(Index n, const Number* x, bool new_x, Number obj_factor, Index m,
                const Number* lambda, bool, Index, Index* row, Index* col, Number* values) override {
        ASL_pfgh* asl = asl_;
        if (!values) {
            for (Index j = 0; j < n; ++j)
                for (fint k = sputinfo->hcolstarts[j]; k < sputinfo->hcolstarts[j + 1]; ++k) {
                    // ASL lists the upper triangle by columns. Writing the column as the row gives
                    // the mirrored entry in the lower triangle, which is the same number in a
                    // symmetric matrix.
                    row[k] = j;
                    col[k] = sputinfo->hrownos[k];
                }
            return true;
        }
        if (new_x) f_at_x_ = c_at_x_ = false;
        fint ne = 0;
        // sphes works from what ASL kept of the last evaluation, so the objective and constraints
        // must have been evaluated at this x. The values themselves are not needed here: objval's
        // result is dropped and c_ is scratch space.
        if (n_obj > 0 && !f_at_x_) {
            objval(0, const_cast<real*>(x), &ne);
            if (ne) return failed();
            f_at_x_ = true;
        }
        if (m > 0 && !c_at_x_) {
            conval(const_cast<real*>(x), c_.data(), &ne);
            if (ne) return failed();
            c_at_x_ = true;
        }
        // The weight carries the sign because Ipopt's objective is the turned one: a factor of 0.5
        // becomes -0.5 for a maximized model. The constraints were passed unturned, so their
        // multipliers go in as they are.
        if (n_obj > 0) ow_[0] = sign_ * obj_factor;
        for (Index i = 0; i < m; ++i) y_[i] = lambda[i];
        sphes(values, -1, n_obj > 0 ? ow_.data() : nullptr, m > 0 ? y_.data() : nullptr);
        return true;
    }
    void finalize_solution(Ipopt::SolverReturn, Index, const Number*, const Number*, const Number*,
                           Index, const Number*, const Number*, Number obj, const Ipopt::IpoptData*,
                           Ipopt::IpoptCalculatedQuantities*) override {
        ASL_pfgh* asl = asl_;
        // Back to the model's own sense: a maximum of 3 reaches Ipopt as -3 and is reported as 3.
        objective = n_obj > 0 ? sign_ * obj : 0;
    }

private:
    // Clears both flags because a failed evaluation may leave ASL's stored values half updated.
    // The false returned tells Ipopt that x could not be evaluated.
    bool failed() {
        ++errors;
        f_at_x_ = c_at_x_ = false;
        return false;
    }
    ASL_pfgh* asl_;
    double sign_ = 1;
    bool f_at_x_ = false;
    bool c_at_x_ = false;
    std::vector<double> ow_, y_, c_;
};

bool read_number(const char* text, double* value) {
    char* end = nullptr;
    *value = strtod(text, &end);
    // The whole text must be used up: "1e-8" is a number, "10x" is not, and an empty text fails
    // because strtod does not move end.
    return end != text && *end == '\0';
}

}  // namespace

int main(int argc, char** argv) {
    // Program name, stub and complete pairs make an even count: 2 without options, 4 with one. A
    // name without its value gives an odd one.
    if (argc < 2 || argc % 2 != 0) {
        fprintf(stderr, "usage: %s STUB [name value]...\n", argv[0]);
        return 64;
    }
    ASL_pfgh* asl = reinterpret_cast<ASL_pfgh*>(ASL_alloc(ASL_read_pfgh));
    // Makes jac0dim return null for a file it can't open instead of ending the program.
    return_nofile = 1;
    FILE* nl = jac0dim(argv[1], static_cast<ftnlen>(std::strlen(argv[1])));
    if (!nl) {
        fprintf(stderr, "can't open %s\n", argv[1]);
        return 66;
    }
    // The sizes are known once jac0dim has read the header, and the arrays must be in place before
    // pfgh_read fills them.
    std::vector<double> x0(n_var), lv(n_var), uv(n_var), p0(n_con), lr(n_con), ur(n_con);
    X0 = x0.data();
    LUv = lv.data();
    Uvx = uv.data();
    pi0 = p0.data();
    LUrhs = lr.data();
    Urhsx = ur.data();
    if (pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class) != 0) {
        fprintf(stderr, "can't read %s\n", argv[1]);
        return 65;
    }

    // The status reported for a model with complementarity conditions (n_cc not 0), which is not
    // passed to Ipopt at all.
    int code = Ipopt::Invalid_Problem_Definition;
    int iterations = 0;
    int errors = 0;
    double objective = std::nan("");
    std::chrono::duration<double> seconds{0};
    if (n_cc == 0) {
        // The time covers creating and setting up Ipopt as well as the solve, but not reading the
        // model.
        const auto start = std::chrono::steady_clock::now();
        Ipopt::SmartPtr<Ipopt::IpoptApplication> app = new Ipopt::IpoptApplication();
        bool options_ok = app->Options()->SetStringValue("sb", "yes");  // no banner
        for (int k = 2; k + 1 < argc; k += 2) {
            double number = 0;
            if (!read_number(argv[k + 1], &number)) {
                // One refused option makes options_ok false for good, though the remaining ones
                // are still tried.
                options_ok &= app->Options()->SetStringValue(argv[k], argv[k + 1]);
                continue;
            }
            Ipopt::SmartPtr<const Ipopt::RegisteredOption> option = app->RegOptions()->GetOption(argv[k]);
            // The option's registered type decides, not the look of the number: 100 goes to an
            // integer option as an integer and to a real-valued one as a double.
            if (Ipopt::IsValid(option) && option->Type() == Ipopt::OT_Integer && number == std::floor(number))
                options_ok &= app->Options()->SetIntegerValue(argv[k], static_cast<int>(number));
            else
                options_ok &= app->Options()->SetNumericValue(argv[k], number);
        }
        code = options_ok ? app->Initialize("") : Ipopt::Invalid_Option;
        if (code == Ipopt::Solve_Succeeded) {
            // The smart pointer keeps the problem alive after OptimizeTNLP, so its objective and
            // error count can still be read.
            Ipopt::SmartPtr<ReferenceNlp> nlp = new ReferenceNlp(asl);
            code = app->OptimizeTNLP(GetRawPtr(nlp));
            // There may be no statistics when the solve stopped early; the count then stays 0.
            if (Ipopt::IsValid(app->Statistics())) iterations = app->Statistics()->IterationCount();
            objective = nlp->objective;
            errors = nlp->errors;
        }
        seconds = std::chrono::steady_clock::now() - start;
    }
    printf("status %s\n", nlgate::solve_status(code).name);
    printf("iterations %d\n", iterations);
    // 17 significant digits let a reader get back exactly the same double.
    printf("objective %.17g\n", objective);
    printf("eval_errors %d\n", errors);
    printf("seconds %.6f\n", seconds.count());
    // The arrays belong to the vectors above, so the record drops its pointers to them before it
    // is freed.
    X0 = LUv = Uvx = pi0 = LUrhs = Urhsx = nullptr;
    ASL* record = reinterpret_cast<ASL*>(asl);
    ASL_free(&record);
    return 0;
}
