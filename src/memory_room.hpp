// How much memory the process may still take: what its address-space limit
// (ulimit -v) leaves of it, and what the system can still give (RAM and swap
// not in use; under strict overcommit, what the commit limit leaves). A request larger than this cannot succeed, or succeeds only
// to end the process later; the gateway refuses it beforehand.
#ifndef NLGATE_MEMORY_ROOM_HPP
#define NLGATE_MEMORY_ROOM_HPP

namespace nlgate {

// Bytes, the smaller of the two; -1 when neither can be told.
long long memory_room();

}  // namespace nlgate

#endif
