// Where ampl_init's bytes come from: the name is opened once, and only a
// regular file is read; the read does not depend on the process being able
// to make children or collect them; a file changing on disk while models are
// loaded from it never reaches ASL half-written; a file too large for the
// memory left is refused for memory, before ASL starts.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace nlgate_test {
namespace {

namespace fs = std::filesystem;

using LoadSourceTest = GatewayTest;

CallResult init(const std::string& name) { return host().call("ampl_init", {Value::string(name)}, 7); }

// ampl_init refuses `name` at once with this reason, keeping nothing.
void expect_refused(const std::string& name, const std::string& reason) {
    const CallResult r = init(name);
    EXPECT_FALSE(r.named_outputs());
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error_message, "ampl_init: can't read " + name + ": " + reason + "\n");
}

struct SpecialFile {
    const char* what;
    const char* reason;
    void (*make)(const std::string& path);  // makes `path` (the name with ".nl")
};

// Each would hold the read forever (a FIFO without writer, /dev/zero) or is no
// file at all; none is read.
const SpecialFile special_files[] = {
    {"a FIFO without writer", "not a regular file (a FIFO)",
     [](const std::string& path) { ASSERT_EQ(mkfifo(path.c_str(), 0600), 0); }},
    {"a name that resolves to /dev/zero", "not a regular file (a character device)",
     [](const std::string& path) { fs::create_symlink("/dev/zero", path); }},
    {"a directory", "not a regular file (a directory)",
     [](const std::string& path) { fs::create_directory(path); }},
};

TEST_F(LoadSourceTest, OnlyARegularFileIsRead) {
    for (const SpecialFile& special : special_files) {
        SCOPED_TRACE(special.what);
        const std::string name = scratch_dir() + "/special";
        fs::remove_all(name + ".nl");
        special.make(name + ".nl");
        expect_refused(name, special.reason);
        fs::remove_all(name + ".nl");
    }
}

// The file is opened as ASL opens it, "stub.nl" before "stub", and read once:
// if "stub.nl" is not there, a file called "stub" ending in ".nl" is the one.
TEST_F(LoadSourceTest, TheNameIsResolvedAsAslResolvesIt) {
    const std::string text = read_file(fixture("jac3x2") + ".nl");
    const std::string name = write_scratch_file("plain.nl", text);
    LoadedModel by_stub(name.substr(0, name.size() - 3));
    EXPECT_TRUE(by_stub.ok());
    LoadedModel by_file(name);
    EXPECT_TRUE(by_file.ok());
    LoadedModel with_blanks(name + "   ");
    EXPECT_TRUE(with_blanks.ok());
}

// Two valid models swapped on disk, byte by byte in place, while the file is
// loaded again and again: each load sees one whole file, or a mixture the
// scanner refuses; nothing half-written reaches ASL.
TEST_F(LoadSourceTest, AFileRewrittenDuringLoadsNeverTakesTheProcessDown) {
    const std::string a = read_file(fixture("jac3x2") + ".nl");
    const std::string b = read_file(fixture("bounds_starts") + ".nl");
    const std::string path = write_scratch_file("swapped.nl", a);
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        for (int round = 0; !stop; ++round) {
            const std::string& text = round % 2 ? a : b;
            std::FILE* f = std::fopen(path.c_str(), "r+");
            if (f == nullptr) continue;
            std::fwrite(text.data(), 1, text.size(), f);  // in place: readers may see a mixture
            std::fclose(f);
            if (truncate(path.c_str(), static_cast<off_t>(text.size())) != 0) continue;
        }
    });
    int loaded = 0;
    for (int i = 0; i < 300; ++i) {
        const CallResult r = init(path.substr(0, path.size() - 3));
        if (!r.named_outputs()) {
            EXPECT_TRUE(r.raised) << r.text();
            continue;
        }
        ++loaded;
        const int n = r.outputs[1].rows;
        EXPECT_TRUE(n == 3 || n == 5) << n;
        host().call("ampl_free", {r.outputs[0]});
    }
    stop = true;
    writer.join();
    EXPECT_GT(loaded, 0);
}

// Nothing in a load makes or waits for a child process: a process at its
// limit of processes, or one that ignores SIGCHLD, loads as any other, and a
// damaged file is refused as anywhere.
TEST_F(LoadSourceTest, LoadsNeedNoChildProcess) {
    const std::string good = fixture("jac3x2");
    const std::string damaged = fixture("damaged_varindex");
    EXPECT_EXIT(
        {
            rlimit none{};
            setrlimit(RLIMIT_NPROC, &none);
            std::signal(SIGCHLD, SIG_IGN);
            const CallResult g = init(good);
            const CallResult d = init(damaged);
            const bool ok = g.named_outputs() && !d.named_outputs() && d.raised;
            if (g.named_outputs()) host().call("ampl_free", {g.outputs[0]});
            std::_Exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// A valid file whose read needs more than the address-space limit leaves is
// refused for memory, not called damaged, and ASL never starts on it.
TEST_F(LoadSourceTest, AFileTooLargeForTheAddressSpaceIsRefusedForMemory) {
    // 20000 variables in a nonlinear objective: 0.4 MB of file, some 10 MB for ASL.
    std::string text = "g3 1 1 0\n 20000 0 1 0 0\n 0 1\n 0 0\n 0 20000 0\n 0 0 0 1\n 0 0 0 0 0\n 0 20000\n 0 0\n 0 0 0 0 0\n";
    text += "O0 0\no54\n20000\n";
    for (int j = 0; j < 20000; ++j) text += "o5\nv" + std::to_string(j) + "\nn2\n";
    text += "b\n";
    for (int j = 0; j < 20000; ++j) text += "3\n";
    text += "G0 20000\n";
    for (int j = 0; j < 20000; ++j) text += std::to_string(j) + " 0\n";
    const std::string path = write_scratch_file("large.nl", text);
    const std::string name = path.substr(0, path.size() - 3);
    {
        LoadedModel unlimited(name);
        ASSERT_TRUE(unlimited.ok()) << unlimited.loaded().text();
    }
    EXPECT_EXIT(
        {
            long long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            // What the process has, plus room for the file's bytes only.
            const rlim_t cap = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE)) + (rlim_t{8} << 20);
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = cap;
            setrlimit(RLIMIT_AS, &limit);
            const CallResult r = init(name);
            const bool ok = !r.named_outputs() &&
                            r.error_message == "ampl_init: can't read " + name +
                                                   ": reading it needs more memory than is available\n";
            std::fprintf(stderr, "%s", r.text().c_str());
            std::_Exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace nlgate_test
