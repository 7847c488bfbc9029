#include "memory_room.hpp"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>

namespace nlgate {
namespace {

// The text of a /proc file, NUL-terminated; false when it cannot be read.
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

long long system_room() {
    char text[8192];
    if (!read_proc("/proc/meminfo", text, sizeof text)) return -1;
    const long long available = meminfo_bytes(text, "MemAvailable:");
    const long long swap = meminfo_bytes(text, "SwapFree:");
    if (available < 0) return -1;
    long long room = available + (swap > 0 ? swap : 0);
    // Under strict overcommit a request beyond the commit limit fails however
    // much memory is free.
    char mode[16];
    if (read_proc("/proc/sys/vm/overcommit_memory", mode, sizeof mode) && mode[0] == '2') {
        const long long limit = meminfo_bytes(text, "CommitLimit:");
        const long long committed = meminfo_bytes(text, "Committed_AS:");
        if (limit >= 0 && committed >= 0 && limit - committed < room) room = limit - committed;
    }
    return room;
}

long long address_space_room() {
    rlimit limit{};
    if (getrlimit(RLIMIT_AS, &limit) != 0 || limit.rlim_cur == RLIM_INFINITY) return -1;
    char text[256];
    if (!read_proc("/proc/self/statm", text, sizeof text)) return -1;
    const long long used = std::strtoll(text, nullptr, 10) * sysconf(_SC_PAGESIZE);
    const long long room = static_cast<long long>(limit.rlim_cur) - used;
    return room > 0 ? room : 0;
}

}  // namespace

long long memory_room() {
    const long long system = system_room();
    const long long space = address_space_room();
    if (system < 0) return space;
    if (space < 0) return system;
    return space < system ? space : system;
}

}  // namespace nlgate
