// libFuzzer target: every input is a problem file, run through the harness.
// A crash, an exit, a sanitizer report, a violation of the test host or a
// broken invariant (reported here with abort) is a finding.
//
// NLGATE_FUZZ_FAMILY picks how inputs are mutated, so that each family of
// damaged files is searched on its own:
//   truncate  cut the file (at a line end or anywhere), sometimes mutate too
//   header    byte mutations inside the ten header lines only
//   segments  byte mutations after the header only
//   counts    one integer anywhere replaced by a value near a boundary
// Unset: libFuzzer's own mutations over the whole file.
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

#include "test_host.h"

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t max_size);
extern "C" void __sanitizer_set_report_fd(void* fd);

namespace {

enum class Family { any, truncate, header, segments, counts };

Family family = Family::any;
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

Family family_from_environment() {
    const char* name = std::getenv("NLGATE_FUZZ_FAMILY");
    if (name == nullptr) return Family::any;
    const std::string f = name;
    if (f == "truncate") return Family::truncate;
    if (f == "header") return Family::header;
    if (f == "segments") return Family::segments;
    if (f == "counts") return Family::counts;
    return Family::any;
}

// End of the ten header lines (or of the data, if shorter).
size_t header_end(const std::uint8_t* data, size_t size) {
    int lines = 0;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '\n' && ++lines == 10) return i + 1;
    return size;
}

// Mutates data[begin, end) in place through libFuzzer, keeping the rest.
size_t mutate_region(std::uint8_t* data, size_t size, size_t max_size, size_t begin, size_t end) {
    if (begin >= end || max_size <= size) return LLVMFuzzerMutate(data, size, max_size);
    std::vector<std::uint8_t> region(data + begin, data + end);
    const size_t room = max_size - size;
    const size_t old_len = region.size();
    region.resize(old_len + room);
    const size_t new_len = LLVMFuzzerMutate(region.data(), old_len, region.size());
    const std::vector<std::uint8_t> tail(data + end, data + size);
    if (new_len > 0) std::memcpy(data + begin, region.data(), new_len);
    if (!tail.empty()) std::memcpy(data + begin + new_len, tail.data(), tail.size());
    return begin + new_len + tail.size();
}

size_t truncate(std::uint8_t* data, size_t size, std::mt19937& rng) {
    if (size == 0) return 0;
    if (rng() % 2 == 0) {  // at a line end
        std::vector<size_t> ends;
        for (size_t i = 0; i < size; ++i)
            if (data[i] == '\n') ends.push_back(i + 1);
        if (!ends.empty()) return ends[rng() % ends.size()];
    }
    return rng() % size;
}

size_t replace_count(std::uint8_t* data, size_t size, size_t max_size, std::mt19937& rng) {
    struct Token { size_t begin, end; };
    std::vector<Token> numbers;
    for (size_t i = 0; i < size;) {
        if (data[i] >= '0' && data[i] <= '9') {
            size_t j = i;
            while (j < size && data[j] >= '0' && data[j] <= '9') ++j;
            numbers.push_back({i, j});
            i = j;
        } else {
            ++i;
        }
    }
    if (numbers.empty()) return LLVMFuzzerMutate(data, size, max_size);
    // Header counts are the likeliest to matter: pick among them half the time.
    const size_t header = header_end(data, size);
    size_t in_header = 0;
    while (in_header < numbers.size() && numbers[in_header].begin < header) ++in_header;
    const Token t = (rng() % 2 == 0 && in_header > 0) ? numbers[rng() % in_header]
                                                      : numbers[rng() % numbers.size()];
    const long long old = std::strtoll(std::string(data + t.begin, data + t.end).c_str(), nullptr, 10);
    const long long choices[] = {0, 1, 2, -1, old - 1, old + 1, 2 * old, old / 2, 255, 256,
                                 65536, 1000000, INT_MAX, static_cast<long long>(INT_MAX) + 1,
                                 INT_MIN, 4000000000LL, static_cast<long long>(rng() % 100000)};
    const std::string text = std::to_string(choices[rng() % (sizeof choices / sizeof choices[0])]);
    const size_t new_size = size - (t.end - t.begin) + text.size();
    if (new_size > max_size) return size;
    const std::vector<std::uint8_t> tail(data + t.end, data + size);
    std::memcpy(data + t.begin, text.data(), text.size());
    if (!tail.empty()) std::memcpy(data + t.begin + text.size(), tail.data(), tail.size());
    return new_size;
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    family = family_from_environment();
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
    std::mt19937 rng(seed);
    switch (family) {
    case Family::truncate: {
        const size_t cut = truncate(data, size, rng);
        return rng() % 4 == 0 ? LLVMFuzzerMutate(data, cut, max_size) : cut;
    }
    case Family::header: return mutate_region(data, size, max_size, 0, header_end(data, size));
    case Family::segments:
        return mutate_region(data, size, max_size, header_end(data, size), size);
    case Family::counts: return replace_count(data, size, max_size, rng);
    case Family::any: break;
    }
    return LLVMFuzzerMutate(data, size, max_size);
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
