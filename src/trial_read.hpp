// Defences against problem files on which ASL's reader crashes, which no
// guard can catch in-process: a check of the header's counts before the body
// is read, a trial read in a child process before the real one, and a check
// after loading that the lists ASL built stay inside the model's counts
// (evaluations index arrays through them).
// Private to the gateway sources; include after the ASL headers.
#ifndef NLGATE_TRIAL_READ_HPP
#define NLGATE_TRIAL_READ_HPP

#include <cstdio>

#include "asl_pfgh.h"

namespace nlgate {

// What is wrong with the header that jac0dim has just read from `nl`, in
// words; null when nothing is. ASL takes the counts on trust: it reads nlvc
// and nlvo elements of x and nlc multipliers whatever n_var and n_con are,
// writes as many options as the first line claims (a negative count passes
// its own test), sizes arrays by sums that wrap, and sets up memory for
// every declared variable before it meets the body. So the counts must fit
// inside one another, items the body must list (constraints, objectives,
// nonzeros, common expressions) must not outnumber the file's bytes, and the
// arrays ampl_init keeps for the model must fit in the memory available.
const char* header_problem(ASL_pfgh* asl, std::FILE* nl);

// How the trial read of a problem file ended.
enum class TrialRead {
    // Loaded, refused or ended by ASL's exit: the real read reproduces and
    // reports it. Also the answer when no child can be made: the trial is a
    // precaution, not a condition.
    reproducible,
    // The read, or the first evaluation after it, crashed (or was killed,
    // out of memory): the real read or the host's first evaluation would
    // take the host down.
    crashes,
    // The reader took the file, but the Jacobian or gradient lists it built
    // point outside the model: ASL does not check the indices of the J, G
    // and k segments, and wrote through them while reading. The real read
    // would corrupt the host's memory, with or without a crash.
    writes_out_of_bounds,
    // ASL ran out of the memory the system can still give (the child may
    // not take more): the real read would exhaust the host's.
    runs_out_of_memory,
};

// The reason ampl_init gives for a file whose read needs more memory than
// the system has.
inline constexpr const char* out_of_memory_reason = "reading it needs more memory than is available";

// The read a trial runs in the child: ampl_init's own read of `stub`, then
// whatever checks the caller makes, returning the child's exit status: 0, or
// one of these.
using TrialReader = int (*)(const char* stub);
inline constexpr int trial_lists_out_of_range = 3;
inline constexpr int trial_out_of_memory = 4;

// Runs read(stub) in a child process that prints nothing and may take no more
// memory than the system can still give. The reader must be the very code of
// the real read, making the same allocations in the same order: the child
// starts from the parent's heap (it touches nothing before the read), so it
// meets the memory the real read will meet, and an out-of-bounds access that
// would crash the real read crashes the child. (A reader of its own, with
// blocks laid out or filled otherwise, can read past an array harmlessly
// where the real read crashes.) Releasing the model at the end makes the C
// library check the heap.
TrialRead trial_read(TrialReader read, const char* stub);

// true when every constraint and objective gradient list names variables and
// Jacobian slots inside the model's counts, and the column starts add up (a
// model without constraints has no slots).
bool model_lists_consistent(ASL_pfgh* asl);

}  // namespace nlgate

#endif
