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

}  // namespace

/* ampl_write_sol(asl, 'solution message', x, v)
 * Writes the solution file of the model: the message (first element of a
 * string matrix), the primal values x and the dual values v. */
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
    if (type != sci_strings || Rhs != 4) {
        sciprint("%s usage: %s(asl, 'solution message', x, v)\n", fname, fname);
        return 0;
    }
    HostStrings message;
    if (!message.fetch(fname, address)) return 0;
    double* x = nullptr;
    double* v = nullptr;
    if (!fetch_reals_at_least(fname, 3, "x", n_var, &x)) return 0;
    if (!fetch_reals_at_least(fname, 4, "v", n_con, &v)) return 0;
    if (!solution_file_can_be_written(fname, asl)) return 0;

    // Guarded all the same: should the file vanish in between, ASL's exit
    // comes back here.
    const char* text = message.count() > 0 ? message.first() : "";
    auto write = [&] { write_sol(text, x, v, nullptr); };
    if (!run_guarded(asl, write)) sciprint("%s: can't write the solution file\n", fname);
    return 0;
}
