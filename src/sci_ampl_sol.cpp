// ampl_write_sol: hands a Scilab result back to AMPL as the model's ".sol"
// file, written by ASL beside the problem file.
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

#include "gateway.h"
#include "gateway_inputs.hpp"
#include "host_api.h"
#include "host_memory.hpp"

#include "asl_pfgh.h"
#include "model_handle.hpp"
#include "sci_ampl_guard.hpp"

using namespace nlgate;

namespace {

// ASL ends the process when it cannot create the solution file, so the
// gateway makes sure first: it opens the very file ASL will write (the
// problem file's name with ".sol" for ".nl") without truncating it. false:
// reported; nothing was written.
bool solution_file_can_be_written(const char* fname, ASL_pfgh* asl) {
    if (filename == nullptr || stub_end == nullptr || stub_end < filename) return true;
    const std::string path = std::string(filename, stub_end) + ".sol";
    std::FILE* file = std::fopen(path.c_str(), "a");
    if (file == nullptr) {
        sciprint("%s: can't write the solution file %s: %s\n", fname, path.c_str(),
                 std::strerror(errno));
        return false;
    }
    std::fclose(file);
    return true;
}

// The optional fifth input: AMPL's solve_result_num, one whole number from 0
// to 599 (0-99 solved, 100-199 solved?, 200-299 infeasible, 300-399
// unbounded, 400-499 limit, 500-599 failure). -1 when absent: ASL then writes
// no status, as without the input. false: reported.
bool fetch_solve_result(const char* fname, int* code) {
    *code = -1;
    if (Rhs < 5) return true;
    double* data = nullptr;
    long long count = 0;
    if (!fetch_reals(5, &data, &count)) return false;
    if (count != 1 || !(data[0] >= 0 && data[0] <= 599) || data[0] != static_cast<int>(data[0])) {
        Scierror(999, "%s: the solve_result_num parameter must be one whole number from 0 to 599\n",
                 fname);
        return false;
    }
    *code = static_cast<int>(data[0]);
    return true;
}

}  // namespace

/* ampl_write_sol(asl, 'solution message', x, v [, solve_result_num])
 * Writes the solution file of the model: the message (first element of a
 * string matrix), the primal values x, the dual values v and, if given,
 * AMPL's solve status. */
extern "C" int sci_ampl_write_sol(char* fname, unsigned long) {
    ModelHandle* model = nullptr;
    if (!resolve_handle(fname, &model)) return 0;
    ASL_pfgh* asl = model->asl;
    if (!check_vector(3, n_var, 1) || !check_vector(4, n_con, 1)) return 0;
    if (!model_loaded(fname, model)) return 0;

    int* address = nullptr;
    int type = 0;
    SciErr err = getVarAddressFromPosition(pvApiCtx, 2, &address);
    if (!err.iErr) err = getVarType(pvApiCtx, address, &type);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    if (type != sci_strings || (Rhs != 4 && Rhs != 5)) {
        sciprint("%s usage: %s(asl, 'solution message', x, v)\n", fname, fname);
        return 0;
    }
    HostStrings message;
    if (!message.fetch(fname, address)) return 0;
    double* x = nullptr;
    double* v = nullptr;
    if (!fetch_reals_at_least(fname, 3, "x", n_var, &x)) return 0;
    if (!fetch_reals_at_least(fname, 4, "v", n_con, &v)) return 0;
    int solve_result = -1;
    if (!fetch_solve_result(fname, &solve_result)) return 0;
    if (!solution_file_can_be_written(fname, asl)) return 0;

    // Guarded all the same: should the file vanish in between, ASL's exit
    // comes back here.
    // write_sol puts the status on its "objno" line only when the model's
    // flags ask for output suffixes (flag 1 of the header): both are set for
    // this write and are the model's again afterwards.
    const char* text = message.count() > 0 ? message.first() : "";
    const int saved_code = solve_result_num;
    const int saved_flags = asl->i.flags;
    if (solve_result >= 0) {
        solve_result_num = solve_result;
        asl->i.flags |= 1;
    }
    auto write = [&] { write_sol(text, x, v, nullptr); };
    const bool written = run_guarded(asl, write);
    solve_result_num = saved_code;
    asl->i.flags = saved_flags;
    if (!written) sciprint("%s: can't write the solution file\n", fname);
    return 0;
}
