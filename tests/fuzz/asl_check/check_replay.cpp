// asl_check [--without-scanner] FILE...: each problem file through the
// scanner and the instrumented ASL, without a fuzzer; prints one line per
// file (outcome, and the scanner's reason when refused). With
// --without-scanner ASL reads every file, refused or not. Exit status 1 when
// a check of an accepted file failed; a sanitizer report ends the process.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <string>

#include "asl_check.hpp"

int main(int argc, char** argv) {
    namespace fs = std::filesystem;
    const fs::path folder = fs::temp_directory_path() / ("asl_check-" + std::to_string(getpid()));
    fs::create_directories(folder);
    std::map<std::string, int> counts;
    int broken = 0;
    int first = 1;
    const bool scan_first = !(argc > 1 && std::string(argv[1]) == "--without-scanner");
    if (!scan_first) ++first;
    for (int k = first; k < argc; ++k) {
        std::ifstream in(argv[k], std::ios::binary);
        if (!in) {
            std::perror(argv[k]);
            continue;
        }
        const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        std::fprintf(stderr, "%s:\n", argv[k]);  // a sanitizer report follows the name it is about
        const nlgate_check::Check c = nlgate_check::check_bytes(data.data(), data.size(), folder.string(), scan_first);
        ++counts[nlgate_check::outcome_name(c.outcome)];
        std::fflush(stdout);  // ASL's own output first
        std::printf("%s\t%s\t%s\n", argv[k], nlgate_check::outcome_name(c.outcome), c.reason.c_str());
        for (const std::string& b : c.broken) std::printf("%s\tBROKEN\t%s\n", argv[k], b.c_str());
        broken += !c.broken.empty();
    }
    fs::remove_all(folder);
    for (const auto& [outcome, n] : counts) std::fprintf(stderr, "%s: %d\n", outcome.c_str(), n);
    return broken ? 1 : 0;
}
