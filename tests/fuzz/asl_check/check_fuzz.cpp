// libFuzzer target: every input goes through the scanner and, when accepted,
// through the instrumented ASL (asl_check.hpp). A sanitizer report, an exit
// or a failed check of an accepted file is a finding. At the end it prints
// how many inputs met each outcome.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "asl_check.hpp"
#include "mutators.hpp"

extern "C" void __sanitizer_set_report_fd(void* fd);

namespace {

nlgate_fuzz::Family family = nlgate_fuzz::Family::any;
std::string folder;
// Counts per outcome, in a file shared by the rounds of a job
// ("<folder>/outcomes"): a round ended by a finding keeps its counts.
long long* outcomes = nullptr;
long long own_outcomes[5];
int report_fd = 2;  // stderr as it was at the start: libFuzzer may close stderr (ASL's chatter)

void print_outcomes() {
    dprintf(report_fd, "asl_check outcomes:");
    for (int k = 0; k < 5; ++k)
        dprintf(report_fd, " %s=%lld", nlgate_check::outcome_name(static_cast<nlgate_check::Outcome>(k)),
                outcomes[k]);
    dprintf(report_fd, "\n");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    family = nlgate_fuzz::family_from_environment();
    report_fd = dup(STDERR_FILENO);
    __sanitizer_set_report_fd(reinterpret_cast<void*>(static_cast<std::intptr_t>(report_fd)));
    if (const char* given = std::getenv("NLGATE_FUZZ_FOLDER")) {
        folder = given;
    } else {
        std::string pattern = std::filesystem::temp_directory_path() / "asl-check-XXXXXX";
        if (mkdtemp(&pattern[0]) == nullptr) {
            std::perror("asl_check_fuzz: mkdtemp");
            std::abort();
        }
        folder = pattern;
    }
    mkdir(folder.c_str(), 0700);
    outcomes = own_outcomes;
    const int fd = open((folder + "/outcomes").c_str(), O_RDWR | O_CREAT, 0600);
    if (fd >= 0 && ftruncate(fd, sizeof own_outcomes) == 0) {
        void* shared = mmap(nullptr, sizeof own_outcomes, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        if (shared != MAP_FAILED) outcomes = static_cast<long long*>(shared);
    }
    if (fd >= 0) close(fd);
    std::atexit(print_outcomes);
    return 0;
}

extern "C" size_t LLVMFuzzerCustomMutator(std::uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    return nlgate_fuzz::mutate(family, data, size, max_size, seed);
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size) {
    const nlgate_check::Check c = nlgate_check::check_bytes(reinterpret_cast<const char*>(data), size, folder);
    ++outcomes[static_cast<int>(c.outcome)];
    if (!c.broken.empty()) {
        for (const std::string& b : c.broken) dprintf(report_fd, "asl_check: accepted file: %s\n", b.c_str());
        std::abort();
    }
    return 0;
}
