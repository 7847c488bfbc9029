#include <cerrno>
#include <csetjmp>
#include <csignal>
#include <initializer_list>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "asl_pfgh.h"
#include "asl_exit.hpp"
#include "trial_read.hpp"

namespace nlgate {
namespace {

// The child's read: the same record kind, flags and arrays as ampl_init.
// Ends the child; never returns.
[[noreturn]] void read_in_child(const char* stub) {
    // Crash signals must kill the child, not run the host's handlers.
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal_number, SIG_DFL);
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
    }
    ASL_pfgh* asl = reinterpret_cast<ASL_pfgh*>(ASL_alloc(ASL_read_pfgh));
    return_nofile = 1;
    static Jmp_buf exit_jump;  // ASL's exits end the child quietly
    asl_exit_target = &exit_jump;
    if (setjmp(exit_jump.jb) != 0) _exit(0);
    FILE* nl = jac0dim(stub, static_cast<ftnlen>(std::strlen(stub)));
    if (nl == nullptr) _exit(0);
    const size_t vars = static_cast<size_t>(n_var) + 1;
    const size_t cons = static_cast<size_t>(n_con) + 1;
    X0 = static_cast<real*>(std::calloc(vars, sizeof(real)));
    LUv = static_cast<real*>(std::calloc(vars, sizeof(real)));
    Uvx = static_cast<real*>(std::calloc(vars, sizeof(real)));
    pi0 = static_cast<real*>(std::calloc(cons, sizeof(real)));
    LUrhs = static_cast<real*>(std::calloc(cons, sizeof(real)));
    Urhsx = static_cast<real*>(std::calloc(cons, sizeof(real)));
    if (!X0 || !LUv || !Uvx || !pi0 || !LUrhs || !Urhsx) _exit(0);
    pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class);
    _exit(0);
}

}  // namespace

bool reader_survives(const char* stub) {
    const pid_t child = fork();
    if (child < 0) return true;
    if (child == 0) read_in_child(stub);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return true;
    }
    return !WIFSIGNALED(status);
}

bool model_lists_consistent(ASL_pfgh* asl) {
    if (n_var < 0 || n_con < 0 || nzc < 0 || n_obj < 0) return false;
    if (n_con > 0) {
        if (A_colstarts == nullptr || Cgrad == nullptr) return false;
        if (A_colstarts[0] != 0 || A_colstarts[n_var] != nzc) return false;
        for (int j = 0; j < n_var; ++j)
            if (A_colstarts[j + 1] < A_colstarts[j]) return false;
        long long nodes = 0;
        for (int i = 0; i < n_con; ++i) {
            for (const cgrad* node = Cgrad[i]; node != nullptr; node = node->next) {
                if (node->varno < 0 || node->varno >= n_var) return false;
                if (node->goff < 0 || node->goff >= nzc) return false;
                if (++nodes > nzc) return false;  // also ends a list that loops
            }
        }
        if (nodes != nzc) return false;
    }
    for (int k = 0; k < n_obj; ++k) {
        long long nodes = 0;
        for (const ograd* node = Ograd[k]; node != nullptr; node = node->next) {
            if (node->varno < 0 || node->varno >= n_var) return false;
            if (++nodes > n_var) return false;
        }
    }
    return true;
}

}  // namespace nlgate
