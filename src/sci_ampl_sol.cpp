// ampl_write_sol: hands a Scilab result back to AMPL as the model's ".sol"
// file, written by ASL beside the problem file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>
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

// Where the solution file goes: the problem file's name with ".sol" for
// ".nl", the file a link there names. A solution is written completely or
// not at all, and an earlier file of that name survives a failed write: ASL
// writes a fresh file beside the destination, which is renamed into place
// once complete. A destination that is not a regular file (a device, a
// pipe) cannot be replaced: ASL writes into it directly.
struct SolutionFile {
    std::string path;         // as the messages name it
    std::string destination;  // the file that receives the solution
    std::string temporary;    // beside it; empty when writing directly
    mode_t mode = 0;          // of the finished file
};

void report_unwritable(const char* fname, const std::string& path, int error) {
    sciprint("%s: can't write the solution file %s: %s\n", fname, path.c_str(),
             std::strerror(error));
}

// Decides where and how to write, and creates the file that ASL will write
// (ASL ends the process when it cannot open it). false: reported; nothing
// was written.
bool prepare_solution_file(const char* fname, ASL_pfgh* asl, SolutionFile* file) {
    if (filename == nullptr || stub_end == nullptr || stub_end < filename) {
        report_unwritable(fname, "", ENOENT);
        return false;
    }
    file->path = std::string(filename, stub_end) + ".sol";
    file->destination = file->path;
    if (char* resolved = realpath(file->path.c_str(), nullptr)) {
        file->destination = resolved;
        std::free(resolved);
    }
    struct stat existing;
    const bool exists = stat(file->destination.c_str(), &existing) == 0;
    if (exists && S_ISDIR(existing.st_mode)) {
        report_unwritable(fname, file->path, EISDIR);
        return false;
    }
    if (exists && !S_ISREG(existing.st_mode)) {
        // Opened without truncating and without waiting for a reader.
        const int fd = open(file->destination.c_str(), O_WRONLY | O_NONBLOCK);
        if (fd < 0) {
            report_unwritable(fname, file->path, errno);
            return false;
        }
        close(fd);
        return true;
    }
    // A read-only solution file stays as it is, as with a plain write.
    if (exists && access(file->destination.c_str(), W_OK) != 0) {
        report_unwritable(fname, file->path, errno);
        return false;
    }
    const mode_t umask_now = umask(0);
    umask(umask_now);
    file->mode = exists ? existing.st_mode & 07777 : 0666 & ~umask_now;
    file->temporary = file->destination + ".XXXXXX";
    const int fd = mkstemp(&file->temporary[0]);
    if (fd < 0) {
        report_unwritable(fname, file->path, errno);
        file->temporary.clear();
        return false;
    }
    close(fd);
    return true;
}

// After ASL's write: the finished file into place, or the unfinished one
// removed. false: reported.
bool finish_solution_file(const char* fname, const SolutionFile& file, int error) {
    if (file.temporary.empty()) {
        if (error == 0) return true;
        report_unwritable(fname, file.path, error);
        return false;
    }
    if (error == 0 && chmod(file.temporary.c_str(), file.mode) != 0) error = errno;
    if (error == 0 && rename(file.temporary.c_str(), file.destination.c_str()) != 0) error = errno;
    if (error == 0) return true;
    unlink(file.temporary.c_str());
    report_unwritable(fname, file.path, error);
    return false;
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
    SolutionFile file;
    if (!prepare_solution_file(fname, asl, &file)) return 0;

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
    const char* const target =
        file.temporary.empty() ? file.destination.c_str() : file.temporary.c_str();
    int open_error = 0;  // write_solf returns nonzero when it cannot open the file
    auto write = [&] {
        errno = 0;
        if (write_solf_ASL(reinterpret_cast<ASL*>(asl), text, x, v, nullptr, target) != 0)
            open_error = errno != 0 ? errno : EIO;
    };
    begin_checked_writes();
    const bool finished = run_guarded(asl, write);
    int error = end_checked_writes();
    solve_result_num = saved_code;
    asl->i.flags = saved_flags;
    if (error == 0) error = open_error;
    if (error == 0 && !finished)
        error = last_guard_end() == GuardEnd::asl_error ? EIO : ENOMEM;  // memory ran out, now or before
    (void)finish_solution_file(fname, file, error);
    return 0;
}
