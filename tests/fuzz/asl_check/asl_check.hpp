// One problem file, held in memory, checked against an ASL that sees its own
// faults (built with AddressSanitizer by build_asan_asl.sh): the scanner
// first; then, for a file it accepts, the load exactly as ampl_init makes it
// and every evaluation the gateway asks of ASL, at the start point and at a
// moved point. An invalid read or write inside ASL ends the process with the
// sanitizer's report: that is the finding. What ASL reports cleanly (a read
// error code, an evaluation error) is an outcome, not a finding.
#ifndef NLGATE_ASL_CHECK_HPP
#define NLGATE_ASL_CHECK_HPP

#include <cstddef>
#include <string>
#include <vector>

namespace nlgate_check {

enum class Outcome {
    refused,     // the scanner refused it: ASL never saw it
    too_big,     // accepted, but declares more than the harness runs (see asl_check.cpp)
    asl_exit,    // accepted; ASL's reader ended by its exit (jac0dim or pfgh_read)
    read_error,  // accepted; pfgh_read returned an error code
    loaded,      // accepted, read, evaluated and freed
};

struct Check {
    Outcome outcome = Outcome::refused;
    std::string reason;               // refused: "where: what"; read_error: the code
    int evaluation_jumps = 0;         // evaluations that ASL left by its error jump
    std::vector<std::string> broken;  // checks that failed on an accepted file; empty: none
};

// Checks `size` bytes at `data`. `folder` is a writable scratch folder (the
// solution file goes there and is removed). Without `scan_first` ASL reads
// every file: what ASL does with the files the scanner refuses.
Check check_bytes(const char* data, std::size_t size, const std::string& folder, bool scan_first = true);

const char* outcome_name(Outcome outcome);

}  // namespace nlgate_check

#endif
