// What a load may take: the memory ASL's read of a scanned file will need,
// against what this process may still take. ASL leaves some of its
// allocations unchecked (a refused one is then written through), so a read
// starts only when the memory to finish it is there.
#ifndef NLGATE_MEMORY_BUDGET_HPP
#define NLGATE_MEMORY_BUDGET_HPP

namespace nlgate {

struct NlSize;

// An upper bound of the bytes ASL's read of a file of these sizes takes at
// its peak, the six start-and-bound arrays included (measured:
// bench/README.md gives the figures).
long long asl_read_bytes(const NlSize& size);

// true when `bytes` more fit in the memory the process may still take
// (memory_room.hpp); unknown limits are no limits.
bool fits_in_memory(long long bytes);

}  // namespace nlgate

#endif
