// One problem file through the gateway on the test host, as a Scilab user
// would take it: ampl_init, then (when it loads) one call of every kind at the
// start point, ampl_write_sol and ampl_free. Whatever the file holds, between
// calls the process must be as the calls found it: no block of the host
// allocator outstanding once the model is freed, no file descriptor left
// open, the floating-point control state unchanged, the model's err_jmp1
// null. A crash, an exit or a violation of the test host ends the process
// (that is what the fuzzer looks for); a broken invariant is returned.
//
// Shared by the libFuzzer target (fuzz_target.cpp) and the replay of the
// checked-in corpus (replay_test.cpp, run by CTest).
#ifndef NLGATE_FUZZ_HARNESS_HPP
#define NLGATE_FUZZ_HARNESS_HPP

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace nlgate_fuzz {

enum class Outcome {
    skipped,   // the header asks for more than the harness runs (see harness.cpp)
    refused,   // ampl_init reported why and returned nothing
    loaded,    // loaded, evaluated, written and freed
};

struct Run {
    Outcome outcome = Outcome::skipped;
    std::string init_report;          // ampl_init's console when it refused
    std::vector<std::string> broken;  // invariants that did not hold; empty: all held
    std::vector<std::string> said;    // "<function>: <console text>" of every call that printed
};

// Runs the problem file "<stub>.nl" (ampl_init is given `stub`).
Run run_problem_file(const std::string& stub);

// Writes `data` to "<folder>/input.nl" and runs it; the ".sol" written
// beside it is removed afterwards.
Run run_problem_bytes(const std::uint8_t* data, std::size_t size, const std::string& folder);

const char* outcome_name(Outcome outcome);

// What a call must leave as it found it, besides memory: the open file
// descriptors, the x87 control word and the control bits of MXCSR (its
// exception flags are left out: evaluations may raise them, harmlessly).
struct ProcessState {
    int descriptors = 0;
    unsigned x87 = 0;
    unsigned mxcsr = 0;
};
ProcessState process_state();
// "" when equal, else what changed.
std::string state_difference(const ProcessState& before, const ProcessState& after);

}  // namespace nlgate_fuzz

#endif
