#include <algorithm>
#include <cerrno>
#include <climits>
#include <csignal>
#include <initializer_list>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include "asl_pfgh.h"
#include "trial_read.hpp"

namespace nlgate {
namespace {

// Reads a small /proc file into `text` with system calls only: the trial
// read's child must not touch the heap before its read (see trial_read.hpp).
bool read_proc(const char* path, char* text, std::size_t size) {
    const int fd = open(path, O_RDONLY);
    if (fd < 0) return false;
    std::size_t used = 0;
    for (ssize_t n; used + 1 < size && (n = read(fd, text + used, size - 1 - used)) > 0;)
        used += static_cast<std::size_t>(n);
    close(fd);
    text[used] = '\0';
    return used > 0;
}

// The number after `key` in /proc/meminfo's text, in bytes; -1 if absent.
long long meminfo_bytes(const char* text, const char* key) {
    const char* at = std::strstr(text, key);
    return at == nullptr ? -1 : std::strtoll(at + std::strlen(key), nullptr, 10) * 1024;
}

// Memory the system can still give, in bytes (MemAvailable and SwapFree);
// -1 when it cannot be told.
long long memory_available() {
    char text[8192];
    if (!read_proc("/proc/meminfo", text, sizeof text)) return -1;
    const long long available = meminfo_bytes(text, "MemAvailable:");
    const long long swap = meminfo_bytes(text, "SwapFree:");
    return available < 0 ? -1 : available + std::max(swap, 0LL);
}

// The process's address space in bytes (first field of /proc/self/statm);
// -1 when it cannot be told.
long long address_space() {
    char text[256];
    if (!read_proc("/proc/self/statm", text, sizeof text)) return -1;
    return std::strtoll(text, nullptr, 10) * sysconf(_SC_PAGESIZE);
}

bool within(long long value, long long low, long long high) { return low <= value && value <= high; }

// The child: made harmless, then the read. Ends the child; never returns.
[[noreturn]] void run_child(TrialReader read, const char* stub) {
    // Crash signals must kill the child, not run the host's handlers.
    for (int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT})
        std::signal(signal_number, SIG_DFL);
    // Should the read exhaust the memory, the kernel is to end this process
    // rather than the host.
    const int oom = open("/proc/self/oom_score_adj", O_WRONLY);
    if (oom >= 0) {
        const ssize_t written = write(oom, "1000", 4);
        (void)written;
        close(oom);
    }
    // ASL sets up memory for every variable a header declares: the child may
    // take what the system can still give, no more, so that a header asking
    // for more makes ASL's allocation fail here instead of exhausting memory.
    const long long space = address_space();
    const long long available = memory_available();
    rlimit limit{};
    if (space >= 0 && available >= 0 && getrlimit(RLIMIT_AS, &limit) == 0) {
        const rlim_t cap = static_cast<rlim_t>(space + available);
        if (limit.rlim_cur == RLIM_INFINITY || limit.rlim_cur > cap) {  // never raised
            limit.rlim_cur = limit.rlim_max = cap;
            setrlimit(RLIMIT_AS, &limit);
        }
    }
    const int devnull = open("/dev/null", O_WRONLY);
    if (devnull >= 0) {
        dup2(devnull, STDOUT_FILENO);
        dup2(devnull, STDERR_FILENO);
    }
    _exit(read(stub));
}

}  // namespace

TrialRead trial_read(TrialReader read, const char* stub) {
    const pid_t child = fork();
    if (child < 0) return TrialRead::reproducible;
    if (child == 0) run_child(read, stub);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return TrialRead::reproducible;
    }
    if (WIFSIGNALED(status)) return TrialRead::crashes;
    if (WIFEXITED(status) && WEXITSTATUS(status) == trial_lists_out_of_range)
        return TrialRead::writes_out_of_bounds;
    if (WIFEXITED(status) && WEXITSTATUS(status) == trial_out_of_memory)
        return TrialRead::runs_out_of_memory;
    return TrialRead::reproducible;
}

const char* header_problem(ASL_pfgh* asl, std::FILE* nl) {
    const long long vars = n_var;
    const long long cons = n_con;
    const long long objs = n_obj;
    const bool fit =
        vars >= 0 && cons >= 0 && objs >= 0 && n_lcon >= 0 && nzc >= 0 && nzo >= 0 &&
        within(nlc, 0, cons) && within(nlo, 0, objs) && within(nlnc, 0, cons) &&
        within(lnc, 0, cons) && within(n_cc, 0, cons) && within(nlcc, 0, n_cc) &&
        within(n_eqn, -1, cons) && within(nlvc, 0, vars) && within(nlvo, 0, vars) &&
        within(nlvb, 0, std::min(nlvc, nlvo)) && within(nlvbi, 0, vars) &&
        within(nlvci, 0, vars) && within(nlvoi, 0, vars) && within(nwv, 0, vars) &&
        within(nbv, 0, vars) && within(niv, 0, vars) && within(ampl_options[0], 0, 9) &&
        nfunc >= 0 && maxrownamelen >= 0 && maxcolnamelen >= 0 && comb >= 0 && comc >= 0 &&
        como >= 0 && comc1 >= 0 && como1 >= 0;
    if (!fit) return "damaged file (its header's counts contradict each other)";
    // Each constraint, objective, Jacobian or gradient nonzero and common
    // expression takes at least a byte of the body; variables may take none.
    struct stat file;
    const long long commons = static_cast<long long>(comb) + comc + como + comc1 + como1;
    if (fstat(fileno(nl), &file) == 0) {
        const long long bytes = file.st_size;
        if (cons + objs + n_lcon > bytes || nzc > bytes || nzo > bytes || commons > bytes)
            return "damaged file (its header's counts are larger than the file)";
    }
    if (vars + commons > INT_MAX) return "damaged file (its header's counts are larger than the file)";
    // ampl_init keeps three reals per variable and per constraint, and ASL
    // one per Jacobian nonzero: a model that cannot have those cannot load.
    const long long needed = 8 * (3 * vars + 3 * cons + nzc);
    const long long available = memory_available();
    if (available >= 0 && needed > available)
        return out_of_memory_reason;
    return nullptr;
}

bool model_lists_consistent(ASL_pfgh* asl) {
    if (n_var < 0 || n_con < 0 || nzc < 0 || n_obj < 0) return false;
    if (n_con == 0 && nzc != 0) return false;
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
