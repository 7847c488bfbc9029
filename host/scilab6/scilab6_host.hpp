// What the Scilab 6 host's files share: the error records of failed host
// calls, the fence around every call into Scilab's API, and the outputs made
// during the current call. Defined in scilab6_host.cpp; the sparse outputs,
// which need Scilab's Eigen-based type, are scilab6_sparse.cpp's.
#ifndef NLGATE_SCILAB6_HOST_HPP
#define NLGATE_SCILAB6_HOST_HPP

#include <api_scilab.h>

#define NLHOST_EXPORT __attribute__((visibility("default")))

namespace nlhost_scilab6 {

// Positions created during a call are tracked from Rhs + 1, this many.
constexpr int tracked_outputs = 64;

// A failed host call's record, with its message.
SciErr refused(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));

// The record for the exception being handled (call inside a catch).
SciErr caught_exception(const char* operation) noexcept;

// Scilab's API is C++ inside and throws (std::bad_alloc under a memory
// limit, its own errors). No exception may reach nlgate or unwind through it
// back into the interpreter: every call into Scilab goes through fenced(),
// which turns one into a host error record like any other failed call.
template <class Call>
SciErr fenced(const char* operation, Call call) noexcept {
    try {
        return call();
    } catch (...) {
        return caught_exception(operation);
    }
}

// Scilab 6's context behind ctx; null outside a call (then nothing may reach
// Scilab's API, which would dereference it).
void* scilab_of(void* ctx);
SciErr no_call(const char* operation);

// false, with *err set, for a position that is not an output's.
bool output_position(int position, const char* operation, SciErr* err);
void note_created(int position);
bool was_created(int position);

// Sparse outputs handed out and not completed are released when a call ends.
void drop_pending_sparse();

}  // namespace nlhost_scilab6

#endif
