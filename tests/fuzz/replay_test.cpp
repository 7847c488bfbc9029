// The checked-in fuzz corpus (tests/fuzz/corpus), replayed through the
// fuzz harness on the test host: every file that once crashed the process,
// ended it, or read or wrote out of bounds must now be refused or loaded
// with every invariant held. A crash ends this test's process (CTest runs
// one per file, so the failing file is named).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "support.h"

namespace nlgate_test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> corpus_files() {
    std::vector<std::string> files;
    const fs::path corpus = fs::path(fixture("")) / ".." / "fuzz" / "corpus";
    for (const auto& entry : fs::recursive_directory_iterator(corpus))
        if (entry.is_regular_file() && entry.path().extension() == ".nl")
            files.push_back(fs::relative(entry.path(), corpus).string());
    std::sort(files.begin(), files.end());
    return files;
}

class CorpusReplay : public GatewayTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusReplay, IsRefusedOrLoadedWithEveryInvariantHeld) {
    const fs::path file = fs::path(fixture("")) / ".." / "fuzz" / "corpus" / GetParam();
    const std::string data = read_file(file.string());
    const nlgate_fuzz::Run run = nlgate_fuzz::run_problem_bytes(
        reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), scratch_dir());
    EXPECT_NE(run.outcome, nlgate_fuzz::Outcome::skipped) << "the harness did not run it";
    for (const std::string& broken : run.broken) ADD_FAILURE() << broken;
    if (run.outcome == nlgate_fuzz::Outcome::refused) {
        EXPECT_NE(run.init_report.find("ampl_init: can't read "), std::string::npos) << run.init_report;
    }
}

INSTANTIATE_TEST_SUITE_P(Findings, CorpusReplay, ::testing::ValuesIn(corpus_files()),
                         [](const ::testing::TestParamInfo<std::string>& info) {
                             std::string name = info.param;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

}  // namespace
}  // namespace nlgate_test
