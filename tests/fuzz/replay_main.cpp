// nl_replay FILE...: runs each problem file through the harness (no fuzzer)
// and prints what became of it: loaded, refused with ampl_init's message, or
// the invariants it broke. Exit status 1 if any broke one. A crash ends it.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <map>
#include <string>

#include "harness.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("nl_replay-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::map<std::string, int> outcomes;
    int broken = 0;
    for (int k = 1; k < argc; ++k) {
        std::FILE* in = std::fopen(argv[k], "rb");
        if (in == nullptr) {
            std::perror(argv[k]);
            continue;
        }
        std::string data;
        char buffer[65536];
        for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, in)) > 0;) data.append(buffer, n);
        std::fclose(in);
        const nlgate_fuzz::Run run = nlgate_fuzz::run_problem_bytes(
            reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), folder.string());
        ++outcomes[nlgate_fuzz::outcome_name(run.outcome)];
        std::string report = run.init_report;
        while (!report.empty() && report.back() == '\n') report.pop_back();
        std::printf("%s\t%s\t%s\n", argv[k], nlgate_fuzz::outcome_name(run.outcome), report.c_str());
        for (const std::string& b : run.broken) std::printf("%s\tBROKEN\t%s\n", argv[k], b.c_str());
        broken += !run.broken.empty();
    }
    fs::remove_all(folder);
    for (const auto& [outcome, count] : outcomes) std::fprintf(stderr, "%s: %d\n", outcome.c_str(), count);
    return broken ? 1 : 0;
}
