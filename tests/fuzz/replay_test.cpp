// The checked-in fuzz corpus (tests/fuzz/corpus), replayed through the
// fuzz harness on the test host: every file that once crashed the process,
// ended it, read or wrote out of bounds, or was misread must now be refused
// by ampl_init with its own reason, the one corpus/reasons.tsv gives for it,
// with every invariant held. A crash ends this test's process (CTest runs
// one per file, so the failing file is named).
#include <algorithm>
#include <cctype>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "support.h"

namespace nlgate_test {
namespace {

namespace fs = std::filesystem;

fs::path corpus_dir() { return fs::path(fixture("")) / ".." / "fuzz" / "corpus"; }

std::vector<std::string> corpus_files() {
    std::vector<std::string> files;
    for (const auto& entry : fs::recursive_directory_iterator(corpus_dir()))
        if (entry.is_regular_file() && entry.path().extension() == ".nl")
            files.push_back(fs::relative(entry.path(), corpus_dir()).string());
    std::sort(files.begin(), files.end());
    return files;
}

// corpus/reasons.tsv: "FILE<TAB>REASON" per line, REASON as ampl_init gives
// it after "can't read NAME: "; '#' starts a comment line.
std::map<std::string, std::string> reasons() {
    std::map<std::string, std::string> table;
    std::ifstream in(corpus_dir() / "reasons.tsv");
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const auto tab = line.find('\t');
        if (tab != std::string::npos) table[line.substr(0, tab)] = line.substr(tab + 1);
    }
    return table;
}

TEST(CorpusReasons, EveryFileHasOneAndEveryReasonAFile) {
    const auto table = reasons();
    const auto files = corpus_files();
    for (const std::string& f : files) EXPECT_EQ(table.count(f), 1u) << f << " has no row in reasons.tsv";
    for (const auto& [f, reason] : table)
        EXPECT_TRUE(std::binary_search(files.begin(), files.end(), f)) << "reasons.tsv names " << f << ", not in the corpus";
}

class CorpusReplay : public GatewayTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(CorpusReplay, IsRefusedForItsOwnReason) {
    const std::string data = read_file((corpus_dir() / GetParam()).string());
    const nlgate_fuzz::Run run = nlgate_fuzz::run_problem_bytes(
        reinterpret_cast<const std::uint8_t*>(data.data()), data.size(), scratch_dir());
    for (const std::string& broken : run.broken) ADD_FAILURE() << broken;
    const auto table = reasons();
    const auto row = table.find(GetParam());
    ASSERT_NE(row, table.end()) << "no reason in reasons.tsv";
    ASSERT_EQ(run.outcome, nlgate_fuzz::Outcome::refused) << nlgate_fuzz::outcome_name(run.outcome);
    // "ampl_init: can't read <stub>: <reason>\n"
    const std::string& report = run.init_report;
    const std::string expected = ": " + row->second + "\n";
    EXPECT_NE(report.find("ampl_init: can't read "), std::string::npos) << report;
    EXPECT_TRUE(report.size() >= expected.size() &&
                report.compare(report.size() - expected.size(), expected.size(), expected) == 0)
        << "reason: " << report << "expected: " << row->second;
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
