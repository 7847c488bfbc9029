// nl_solve: Ipopt on a loaded model, inside the Scilab session. Ipopt's
// adapter (asl_nlp.hpp) evaluates through ASL directly, with no round trip
// through the interpreter; Ipopt's log goes to the console (console_journal).
//
// Ipopt's headers come first: the host's and ASL's macros (Max, real, ...)
// break them.
#include <chrono>
#include <cmath>
#include <exception>
#include <new>
#include <string>
#include <vector>

#include "IpIpoptApplication.hpp"
#include "IpSolveStatistics.hpp"

#include "asl_nlp.hpp"
#include "console_journal.hpp"
#include "solve_options.hpp"
#include "solve_status.hpp"

#include "export.h"
#include "host_api.h"
#include "host_memory.hpp"
#include "solver_interface.h"

#include "asl_pfgh.h"

using namespace nlgate;

extern "C" NLGATE_EXPORT int sci_nl_solve(char* fname, unsigned long fname_len);

namespace {

constexpr const char* usage =
    "%s usage: [x, f, status, v, info] = %s(asl [, options]), options a struct or name, value, ...\n";

// The info output's fields, in item order.
const char* const info_fields[] = {
    "nl_solve_info", "solve_result_num", "iterations", "n_eval_f", "n_eval_grad_f",
    "n_eval_g", "n_eval_jac_g", "n_eval_h", "eval_errors", "constr_viol", "dual_inf",
    "complementarity", "time", "message",
};
constexpr int info_items = sizeof(info_fields) / sizeof(info_fields[0]);
constexpr int info_numbers = info_items - 2;  // all but the labels and the message

// The numbers of info, in the order of info_fields after its labels.
enum InfoNumber {
    info_solve_result_num, info_iterations, info_n_eval_f, info_n_eval_grad_f, info_n_eval_g,
    info_n_eval_jac_g, info_n_eval_h, info_eval_errors, info_constr_viol, info_dual_inf,
    info_complementarity, info_solve_time, info_number_count
};
static_assert(info_number_count == info_numbers, "one number per field of info_fields");

// What the solve hands to the outputs.
struct Outcome {
    const SolveStatus* status = nullptr;
    double objective = std::nan("");
    double numbers[info_numbers] = {};
};

// Ipopt on the model, with the options; x and v receive the final point and
// multipliers when Ipopt reached one.
Outcome run_ipopt(const char* fname, ASL_pfgh* asl, const std::vector<SolveOption>& options,
                  double* x, double* v) {
    Outcome out;
    const int nv = n_var;
    const int nc = n_con;
    for (int j = 0; j < nv; ++j) x[j] = X0[j];
    for (int i = 0; i < nc; ++i) v[i] = pi0[i];

    const SolveOption* level = find_option(options, "print_level");
    const bool quiet = level != nullptr && !level->is_text && level->number == 0;
    if (n_cc > 0) {
        sciprint("%s: Ipopt does not handle complementarity conditions; the model has %d\n", fname,
                 int(n_cc));
        out.status = &solve_status(Ipopt::Invalid_Problem_Definition);
        return out;
    }
    const int integers = nbv + niv + nlvbi + nlvci + nlvoi;
    if (integers > 0 && !quiet)
        sciprint("%s: the model's %d integer variables are taken as continuous\n", fname, integers);

    // No standard-output journal: the console journal is Ipopt's only output.
    Ipopt::SmartPtr<Ipopt::IpoptApplication> app = new Ipopt::IpoptApplication(false);
    app->Jnlst()->AddJournal(new ConsoleJournal(Ipopt::J_ITERSUMMARY));
    // print_level 0 silences Ipopt's banner too.
    if (quiet && find_option(options, "sb") == nullptr) app->Options()->SetStringValue("sb", "yes");
    if (!apply_options(*app, options)) {
        out.status = &solve_status(Ipopt::Invalid_Option);
        return out;
    }
    // An ipopt.opt in the working folder is read only when asked for.
    const Ipopt::ApplicationReturnStatus init =
        find_option(options, "option_file_name") != nullptr ? app->Initialize() : app->Initialize("");
    if (init != Ipopt::Solve_Succeeded) {
        out.status = &solve_status(init);
        return out;
    }

    Ipopt::SmartPtr<AslNlp> nlp = new AslNlp(asl);
    const auto start = std::chrono::steady_clock::now();
    const Ipopt::ApplicationReturnStatus status = app->OptimizeTNLP(GetRawPtr(nlp));
    const std::chrono::duration<double> seconds = std::chrono::steady_clock::now() - start;
    out.status = &solve_status(status);

    const NlpResult& result = nlp->result();
    if (result.interrupted) sciprint("%s: interrupted\n", fname);
    if (result.model_broken)
        sciprint("%s: ASL ran out of memory: the model can no longer be evaluated; release it "
                 "with ampl_free\n",
                 fname);
    if (result.finalized && static_cast<int>(result.x.size()) == nv &&
        static_cast<int>(result.y.size()) == nc) {
        for (int j = 0; j < nv; ++j) x[j] = result.x[j];
        for (int i = 0; i < nc; ++i) v[i] = result.y[i];
        out.objective = result.objective;
    }
    double* n = out.numbers;
    n[info_eval_errors] = result.evaluation_errors;
    n[info_solve_time] = seconds.count();
    Ipopt::SmartPtr<Ipopt::SolveStatistics> stats = app->Statistics();
    if (Ipopt::IsValid(stats)) {
        Ipopt::Index f = 0, g = 0, c = 0, jac = 0, h = 0;
        stats->NumberOfEvaluations(f, c, g, jac, h);
        n[info_iterations] = stats->IterationCount();
        n[info_n_eval_f] = f;
        n[info_n_eval_grad_f] = g;
        n[info_n_eval_g] = c;
        n[info_n_eval_jac_g] = jac;
        n[info_n_eval_h] = h;
        Ipopt::Number dual = 0, violation = 0, compl_ = 0, kkt = 0;
        stats->Infeasibilities(dual, violation, compl_, kkt);
        n[info_constr_viol] = violation;
        n[info_dual_inf] = dual;
        n[info_complementarity] = compl_;
    }
    return out;
}

// The five outputs; false: a failed host call, reported.
bool create_outputs(ASL_pfgh* asl, const Outcome& out, const double* x, const double* v) {
    const char* status_name = out.status->name;
    const char* message = out.status->message;
    int* info = nullptr;
    SciErr err = createMatrixOfDouble(pvApiCtx, Rhs + 1, n_var, 1, x);
    if (!err.iErr) err = createMatrixOfDouble(pvApiCtx, Rhs + 2, 1, 1, &out.objective);
    if (!err.iErr) err = createMatrixOfString(pvApiCtx, Rhs + 3, 1, 1, &status_name);
    if (!err.iErr) err = createMatrixOfDouble(pvApiCtx, Rhs + 4, n_con, 1, v);
    if (!err.iErr) err = createMList(pvApiCtx, Rhs + 5, info_items, &info);
    if (!err.iErr)
        err = createMatrixOfStringInList(pvApiCtx, Rhs + 5, info, 1, 1, info_items, info_fields);
    for (int k = 0; k < info_numbers && !err.iErr; ++k)
        err = createMatrixOfDoubleInList(pvApiCtx, Rhs + 5, info, k + 2, 1, 1, &out.numbers[k]);
    if (!err.iErr)
        err = createMatrixOfStringInList(pvApiCtx, Rhs + 5, info, info_items, 1, 1, &message);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    return true;
}

// The handle that input 1 is or holds: a model handle, or a model object of
// nl_load (a tlist of type "nlmodel" with the handle in its field "asl").
// false: reported.
bool fetch_handle(const char* fname, void** handle) {
    int* address = nullptr;
    int type = 0;
    SciErr err = getVarAddressFromPosition(pvApiCtx, 1, &address);
    if (!err.iErr) err = getVarType(pvApiCtx, address, &type);
    if (!err.iErr && type == sci_tlist) {
        int items = 0;
        HostStrings labels;
        if (!fetch_list_labels(fname, address, &items, &labels)) return false;
        int field = 0;  // the item of "asl"
        for (int k = 1; k < labels.count() && k < items; ++k)
            if (std::string(labels.element(k)) == "asl") field = k + 1;
        const char* kind = labels.first();
        if (kind == nullptr || std::string(kind) != "nlmodel" || field == 0) {
            sciprint("%s: input 1 must be a model handle or a model made by nl_load\n", fname);
            return false;
        }
        err = getListItemAddress(pvApiCtx, address, field, &address);
    }
    if (!err.iErr) err = getPointer(pvApiCtx, address, handle);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    return true;
}

void solve(char* fname) {
    void* handle = nullptr;
    ASL_pfgh* asl = nullptr;
    if (!fetch_handle(fname, &handle) || !nlgate_solver_model(fname, handle, &asl)) return;
    std::vector<SolveOption> options;
    if (!read_options(fname, &options)) return;
    HostBlock<double> x(n_var, __LINE__);
    HostBlock<double> v(n_con, __LINE__);
    if (!x || !v) {
        report_out_of_memory(fname);
        return;
    }
    Outcome out = run_ipopt(fname, asl, options, x.data(), v.data());
    out.numbers[info_solve_result_num] = out.status->ampl_code;
    if (!create_outputs(asl, out, x.data(), v.data())) return;
    for (int k = 1; k <= 5; ++k) LhsVar(k) = Rhs + k;
}

}  // namespace

/* [x, f, status, v, info] = nl_solve(asl [, options])
 * asl: a model handle or a model object of nl_load; options: a struct, or
 * name/value pairs, of Ipopt's options.
 * Solves the model with Ipopt from its start point: the final point, the
 * objective there in the model's sense, Ipopt's status name, the constraint
 * multipliers in AMPL's convention, and the solve's figures. */
extern "C" int sci_nl_solve(char* fname, unsigned long) {
    if (Rhs < 1 || Lhs > 5) {
        sciprint(usage, fname, fname);
        return 0;
    }
    // No exception of Ipopt's or of the library's leaves the gateway.
    try {
        solve(fname);
    } catch (const std::bad_alloc&) {
        report_out_of_memory(fname);
    } catch (const std::exception& e) {
        sciprint("%s: the solve failed: %s\n", fname, e.what());
    } catch (...) {
        sciprint("%s: the solve failed\n", fname);
    }
    return 0;
}
