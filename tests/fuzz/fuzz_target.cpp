// libFuzzer target: every input is a problem file, run through the harness.
// A crash, an exit, a sanitizer report, a violation of the test host or a
// broken invariant (reported here with abort) is a finding.
//
// NLGATE_FUZZ_FAMILY picks how inputs are mutated (mutators.hpp), so that
// each family of damaged files is searched on its own.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <string>
#include <vector>

#include "harness.hpp"
#include "mutators.hpp"

#include "test_host.h"

extern "C" void __sanitizer_set_report_fd(void* fd);

namespace {

nlgate_fuzz::Family family = nlgate_fuzz::Family::any;
std::string folder;
int asl_stream = -1;  // where ASL's messages (its stderr) go during a run
int report_fd = -1;   // the real stderr, for findings

// ASL is not instrumented, so its behaviour reaches libFuzzer as features of
// its own: every distinct message of ASL or of the gateway, and the outcome,
// lights a counter. Inputs that make ASL say something new are kept.
__attribute__((used, section("__libfuzzer_extra_counters"))) std::uint8_t said_counters[1 << 14];

void feature(std::string text) {
    for (size_t at; (at = text.find(folder)) != std::string::npos;) text.erase(at, folder.size());
    said_counters[std::hash<std::string>{}(text) % sizeof said_counters] = 1;
}

// Runs the input with stderr going to a file, then turns each line of it
// into a feature.
nlgate_fuzz::Run run_capturing_asl(const std::uint8_t* data, size_t size) {
    std::fflush(stderr);
    const int saved = dup(STDERR_FILENO);
    ftruncate(asl_stream, 0);
    lseek(asl_stream, 0, SEEK_SET);
    dup2(asl_stream, STDERR_FILENO);
    nlgate_fuzz::Run run = nlgate_fuzz::run_problem_bytes(data, size, folder);
    std::fflush(stderr);
    dup2(saved, STDERR_FILENO);
    close(saved);
    std::string text(static_cast<size_t>(lseek(asl_stream, 0, SEEK_END)), '\0');
    if (!text.empty()) pread(asl_stream, &text[0], text.size(), 0);
    for (size_t begin = 0; begin < text.size();) {
        size_t end = text.find('\n', begin);
        if (end == std::string::npos) end = text.size();
        feature("asl: " + text.substr(begin, end - begin));
        begin = end + 1;
    }
    return run;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    family = nlgate_fuzz::family_from_environment();
    // stderr carries ASL's messages during a run (they become features);
    // findings go to the stream stderr was at the start.
    report_fd = dup(STDERR_FILENO);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(report_fd)));
    nlgate_test::host().on_violation([](const std::string& what) {
        dprintf(report_fd, "test host: violation: %s\n", what.c_str());
        std::abort();
    });
    // NLGATE_FUZZ_FOLDER: where each input is written (input.nl), so that a
    // crash libFuzzer cannot record still leaves its input behind.
    if (const char* given = std::getenv("NLGATE_FUZZ_FOLDER")) {
        folder = given;
        mkdir(given, 0700);
    } else {
        char pattern[] = "/tmp/nlgate-fuzz-XXXXXX";
        if (mkdtemp(pattern) == nullptr) {
            std::perror("nl_fuzz: mkdtemp");
            std::abort();
        }
        folder = pattern;
    }
    asl_stream = open((folder + "/asl-messages").c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
    if (asl_stream < 0) {
        std::perror("nl_fuzz: asl-messages");
        std::abort();
    }
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* data, size_t size, size_t max_size,
                                          unsigned int seed) {
    return nlgate_fuzz::mutate(family, data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const nlgate_fuzz::Run run = run_capturing_asl(data, size);
    feature(nlgate_fuzz::outcome_name(run.outcome));
    for (const std::string& s : run.said) feature(s);
    if (!run.broken.empty()) {
        for (const std::string& b : run.broken) dprintf(report_fd, "nl_fuzz: %s\n", b.c_str());
        std::abort();
    }
    return 0;
}
