#include "memory_budget.hpp"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include "nl_scan.hpp"

namespace nlgate {
namespace {

// Bytes ASL's read takes per item, from the growth of the peak address space
// of bench/asl_read_memory on models where one kind of item dominates (10^6
// of each): a variable with its bound and gradient entry 173; a linear
// constraint with its bound and Jacobian entry 2343; a Jacobian entry 32; in
// expressions, a variable operand 16, a constant 32, a unary operator about
// 113, a binary one 200 to 234 with its operands. The figures below round
// these up and average the nodes; the margin covers expressions made of
// operators only. On the chained Rosenbrock model (25 nodes, 1 constraint
// and 3 nonzeros per variable) the estimate is 1.8 times the 3.75 GB that
// ASL takes at 10^6 variables: a read refused for memory is better than one
// that cannot finish.
constexpr long long per_variable = 180;     // the bounds, start, and ASL's per-variable tables
constexpr long long per_constraint = 2400;  // ASL's per-constraint structures, linear or not
constexpr long long per_node = 100;         // an operator, operand or constant of an expression
constexpr long long per_linear_term = 40;   // a Jacobian, gradient or defined-variable coefficient
constexpr long long per_common = 400;       // a defined variable, beyond its expression
constexpr long long per_suffix_entry = 16;
constexpr long long fixed_cost = 16LL << 20;  // ASL's first blocks and the record
constexpr long long margin_percent = 125;

// Reads a small /proc file into `text`.
bool read_proc(const char* path, char* text, std::size_t size) {
    const int fd = open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    std::size_t used = 0;
    for (ssize_t n; used + 1 < size && (n = read(fd, text + used, size - 1 - used)) > 0;)
        used += static_cast<std::size_t>(n);
    close(fd);
    text[used] = '\0';
    return used > 0;
}

// The number after `key` in a /proc text of "key: value kB" lines, in bytes;
// -1 if absent.
long long kb_field(const char* text, const char* key) {
    const char* at = std::strstr(text, key);
    return at == nullptr ? -1 : std::strtoll(at + std::strlen(key), nullptr, 10) * 1024;
}

constexpr long long unknown = -1;

// What the system can still give: MemAvailable and free swap.
long long system_headroom() {
    char text[8192];
    if (!read_proc("/proc/meminfo", text, sizeof text)) return unknown;
    const long long available = kb_field(text, "MemAvailable:");
    if (available < 0) return unknown;
    long long headroom = available + std::max(kb_field(text, "SwapFree:"), 0LL);
    // Under strict overcommit a request beyond the commit limit fails however
    // much memory is free.
    char mode[16];
    if (read_proc("/proc/sys/vm/overcommit_memory", mode, sizeof mode) && mode[0] == '2') {
        const long long limit = kb_field(text, "CommitLimit:");
        const long long committed = kb_field(text, "Committed_AS:");
        if (limit >= 0 && committed >= 0) headroom = std::min(headroom, limit - committed);
    }
    return headroom;
}

// What the address-space limit still allows this process.
long long address_space_headroom() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return unknown;
    char text[4096];
    if (!read_proc("/proc/self/status", text, sizeof text)) return unknown;
    const long long used = kb_field(text, "VmSize:");
    if (used < 0) return unknown;
    return static_cast<long long>(limit.rlim_cur) - used;
}

}  // namespace

long long asl_read_bytes(const NlSize& s) {
    const long long bytes = per_variable * s.n_var + per_constraint * (s.n_con + s.n_lcon) +
                            per_node * s.expression_nodes + per_linear_term * (s.linear_terms + s.nzc + s.nzo) +
                            per_common * s.common_expressions + per_suffix_entry * s.suffix_entries;
    return fixed_cost + bytes / 100 * margin_percent;
}

bool fits_in_memory(long long bytes) {
    for (long long headroom : {system_headroom(), address_space_headroom()})
        if (headroom != unknown && bytes > headroom) return false;
    return true;
}

}  // namespace nlgate
