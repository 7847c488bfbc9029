// The host survives whatever it is handed: problem files on which ASL, left
// alone, ends or crashes the process; arguments of every wrong type, size
// and count for every gateway function; handles that are not live; NaN and
// Inf. Every refused call must end without outputs and with a message, give
// back every block, leave err_jmp1 null, no file descriptor open and the
// floating-point control state as it was; the models stay usable and a good
// file loads afterwards.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <csignal>
#include <cfenv>
#include <cstdio>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <stdexcept>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "harness.hpp"
#include "support.h"

namespace nlgate_test {
namespace {

namespace fs = std::filesystem;
using nlgate_fuzz::process_state;
using nlgate_fuzz::state_difference;

const double nan_ = std::numeric_limits<double>::quiet_NaN();
const double inf = std::numeric_limits<double>::infinity();

std::string replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    if (at == std::string::npos) throw std::invalid_argument("no \"" + from + "\" to replace");
    return text.replace(at, from.size(), to);
}

std::string jac3x2_text() { return read_file(fixture("jac3x2") + ".nl"); }

// ---------------------------------------------------------------- problem files

struct BadFile {
    const char* what;
    std::function<std::string()> make;  // the name given to ampl_init
    const char* reason;                 // what follows "can't read <name>: "
};

std::string in_scratch(const std::string& stem, const std::string& text) {
    write_scratch_file(stem + ".nl", text);
    return scratch_dir() + "/" + stem;
}

// Every way a file made ASL end or crash the process, as ASL was measured:
// each is refused by the scanner, with its own reason, before ASL reads.
std::vector<BadFile> bad_files() {
    auto exits = [](const char* stem) { return [stem] { return fixture(std::string("exits/") + stem); }; };
    return {
        {"an empty file", exits("empty"), "header line 1: the file is empty"},
        {"a directory", [] {
             fs::create_directories(scratch_dir() + "/folder.nl");
             return scratch_dir() + "/folder";
         }, "not a regular file (a directory)"},
        {"a file cut inside the header", exits("short_header"), "header line 5: it has 0 numbers, ASL needs 2"},
        {"a garbled first letter", exits("not_nl"), "header line 1: not a problem file: it starts with 't'"},
        {"a garbled header count", exits("garbled_header"), "header line 2: it has 2 numbers, ASL needs 3"},
        {"an option count too large", exits("too_many_options"), "header line 1: an option count of 99, outside 0 to 9"},
        {"a header line with too few numbers", exits("short_header_line"), "header line 7: it has 1 number, ASL needs 5"},
        {"an unknown binary format", exits("unknown_binary_format"), "header line 6: arithmetic kind 7, ASL knows 0, 1 and 2"},
        {"a negative count", exits("negative_count"), "header line 2: -2 constraints, a negative count"},
        {"more nonlinear constraints than constraints", [] {
             return in_scratch("nlc_over", replaced(jac3x2_text(), " 2 1\t# nonlinear", " 5 1\t# nonlinear"));
         }, "header line 3: 5 nonlinear constraints, more than the model's 2 constraints"},
        {"more nonlinear variables than variables", [] {
             return in_scratch("nlvo_over", replaced(jac3x2_text(), " 3 3 3\t", " 3 7 3\t"));
         }, "header line 5: 7 variables in nonlinear objectives, more than the model's 3 variables"},
        {"a negative option count", [] {
             return in_scratch("options_negative", replaced(jac3x2_text(), "g3 1 1 0", "g-5 1 1 0"));
         }, "header line 1: an option count of -5, outside 0 to 9"},
        {"common expressions beyond the file's size", [] {
             return in_scratch("commons", replaced(jac3x2_text(), " 0 0 0 0 0\t# common", " 0 0 2147483647 0 0\t# common"));
         }, "header line 10: 3 variables and 2147483647 common expressions, more than ASL's 32-bit numbering holds"},
        {"a file ending right after its header", exits("header_only"), "header line 2: 3 variables, more than the 0 bytes after the header can hold"},
        {"a file cut before its objective", exits("no_objective_segment"), "line 18: objective 0 has no O segment"},
        {"a Jacobian entry naming variable 7 of 3", [] {
             return in_scratch("j_index", replaced(jac3x2_text(), "J0 2\n0 0\n2 4\n", "J0 2\n0 0\n7 4\n"));
         }, "line 49: J segment names variable 7, the model has 3"},
        {"column starts past the Jacobian", [] {
             return in_scratch("k_start", replaced(jac3x2_text(), "k2\n1\n2\n", "k2\n1\n100\n"));
         }, "line 46: column 2 starts at 100, after 1 and within the 4 Jacobian nonzeros"},
        {"constraint nonzeros without constraints", [] {
             return in_scratch("nzc_alone", replaced(read_file(fixture("noconstraints") + ".nl"),
                                                     " 0 3\t# nonzeros", " 5 3\t# nonzeros"));
         }, "header line 8: 5 Jacobian nonzeros in a model without constraints"},
    };
}

void PrintTo(const BadFile& f, std::ostream* out) { *out << f.what; }

class BadFileTest : public GatewayTest, public ::testing::WithParamInterface<BadFile> {};

// In this very process: the scanner, the guard and the checks must hold.
TEST_P(BadFileTest, RaisesTheReasonAndLeavesTheProcessAsItWas) {
    const std::string name = GetParam().make();
    const nlgate_fuzz::ProcessState before = process_state();
    const CallResult r = host().call("ampl_init", {Value::string(name)}, 7);
    EXPECT_FALSE(r.named_outputs());
    EXPECT_TRUE(r.raised);
    EXPECT_EQ(r.error_number, 999);
    EXPECT_EQ(r.error_message, "ampl_init: can't read " + name + ": " + GetParam().reason + "\n");
    EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
    EXPECT_EQ(state_difference(before, process_state()), "");

    LoadedModel good(fixture("jac3x2"));
    ASSERT_TRUE(good.ok());
    const CallResult f = host().call("ampl_evalf", {good.pointer(), good.loaded().outputs[1]}, 2);
    ASSERT_EQ(f.outputs.size(), 2u) << f.text();
    EXPECT_EQ(f.outputs[0], Value::scalar(21.25));
}

INSTANTIATE_TEST_SUITE_P(Facts, BadFileTest, ::testing::ValuesIn(bad_files()),
                         [](const ::testing::TestParamInfo<BadFile>& info) {
                             std::string name = info.param.what;
                             for (char& c : name)
                                 if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
                             return name;
                         });

using LoadTest = GatewayTest;

// A header declaring 2^31 - 1 variables: ASL would set up memory for all of
// them (hundreds of gigabytes) before finding the body short. The scanner
// refuses it before anything is taken. Run in a child limited to 2 GB more
// than it has, so that a regression cannot take the machine's memory.
TEST_F(LoadTest, CountsBeyondTheMemoryAreRefusedBeforeAnythingIsTaken) {
    const std::string name =
        in_scratch("huge", replaced(jac3x2_text(), " 3 2 1 1 0\t", " 2147483647 2 1 1 0\t"));
    EXPECT_EXIT(
        {
            long long pages = 0;
            if (std::FILE* statm = std::fopen("/proc/self/statm", "r")) {
                if (std::fscanf(statm, "%lld", &pages) != 1) pages = 0;
                std::fclose(statm);
            }
            rlimit limit{};
            limit.rlim_cur = limit.rlim_max = static_cast<rlim_t>(pages * sysconf(_SC_PAGESIZE)) + (rlim_t{2} << 30);
            setrlimit(RLIMIT_AS, &limit);
            const CallResult r = host().call("ampl_init", {Value::string(name)}, 7);
            const bool ok = !r.named_outputs() &&
                            r.error_message == "ampl_init: can't read " + name +
                                                   ": header line 2: 2147483647 variables, more than the 157 "
                                                   "bytes after the header can hold\n";
            std::fprintf(stderr, "%s", r.text().c_str());
            std::_Exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

// jac0dim sets the x87 control word; ampl_init gives the caller's back, on
// success and failure alike, whatever the caller had set.
TEST_F(LoadTest, CallersFloatingPointControlComesBackFromEveryLoad) {
    std::fenv_t saved;
    std::fegetenv(&saved);
    std::uint16_t x87 = 0;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    const std::uint16_t odd_x87 = static_cast<std::uint16_t>((x87 & ~0x0F00) | 0x0C00);  // truncate, 24 bits
    __asm__ volatile("fldcw %0" : : "m"(odd_x87));
    std::fesetround(FE_DOWNWARD);  // MXCSR's rounding too
    const nlgate_fuzz::ProcessState odd = process_state();
    for (const std::string& name : {fixture("jac3x2"), fixture("exits/empty"), fixture("exits/header_only"),
                                    fixture("damaged_truncated")}) {
        SCOPED_TRACE(name);
        const CallResult r = host().call("ampl_init", {Value::string(name)}, 7);
        const std::string changed = state_difference(odd, process_state());
        if (r.named_outputs()) host().call("ampl_free", {r.outputs[0]});
        EXPECT_EQ(changed, "");
    }
    std::fesetenv(&saved);
}

// ---------------------------------------------------------------- arguments

enum class Slot { handle, reals, text };

struct Function {
    const char* name;
    bool unlisted;
    int lhs;
    std::vector<Slot> slots;
};

const std::vector<Function>& functions() {
    static const std::vector<Function> all = {
        {"ampl_free", false, 1, {Slot::handle}},
        {"ampl_init", false, 7, {Slot::text}},
        {"ampl_evalf", false, 2, {Slot::handle, Slot::reals}},
        {"ampl_evalg", false, 2, {Slot::handle, Slot::reals}},
        {"ampl_eval_sp_g", false, 2, {Slot::handle, Slot::reals}},
        {"ampl_eval_spst_g_rc", false, 2, {Slot::handle, Slot::reals}},
        {"ampl_eval_spst_g_val", false, 1, {Slot::handle, Slot::reals}},
        {"ampl_evalw", false, 1, {Slot::handle, Slot::reals, Slot::reals}},
        {"ampl_eval_sp_w", false, 1, {Slot::handle, Slot::reals, Slot::reals}},
        {"ampl_write_sol", false, 1, {Slot::handle, Slot::text, Slot::reals, Slot::reals, Slot::reals}},
        {"ampl_get_compl", false, 1, {Slot::handle}},
        {"ampl_get_type", false, 1, {Slot::handle}},
        {"ampl_get_size", false, 1, {Slot::handle}},
        {"ampl_eval_hvcomp", true, 1, {Slot::handle, Slot::reals, Slot::reals, Slot::reals}},
        {"ampl_eval_spst_w_rc", true, 2, {Slot::handle, Slot::reals}},
        {"ampl_eval_spst_w_val", true, 1, {Slot::handle, Slot::reals, Slot::reals}},
    };
    return all;
}

// The inputs a function cannot do without; those after are optional.
std::size_t required_inputs(const Function& f) {
    const std::string name = f.name;
    if (name == "ampl_write_sol") return 4;
    if (name == "ampl_eval_hvcomp" || name == "ampl_evalw" || name == "ampl_eval_sp_w" ||
        name == "ampl_eval_spst_w_val")
        return 2;
    return f.slots.size();
}

CallResult call(const Function& f, const std::vector<Value>& inputs, int lhs) {
    return f.unlisted ? host().call_unlisted(f.name, inputs, lhs) : host().call(f.name, inputs, lhs);
}

std::vector<double> filled(int n, double v) { return std::vector<double>(static_cast<std::size_t>(n), v); }

// jac3x2 (3 variables, 2 constraints, 1 objective), copied to the scratch
// folder so that ampl_write_sol writes there. For a function and its slot k,
// the input that succeeds.
class ArgumentTest : public GatewayTest {
protected:
    void SetUp() override {
        GatewayTest::SetUp();
        before_model_ = baseline_;
        stub_ = in_scratch("arguments", jac3x2_text());
        model_ = std::make_unique<LoadedModel>(stub_);
        ASSERT_TRUE(model_->ok());
        baseline_ = host().outstanding();  // the model's blocks stay held
    }
    void TearDown() override {
        model_.reset();
        baseline_ = before_model_;
        GatewayTest::TearDown();
    }
    std::vector<Value> good_inputs(const Function& f) const {
        const std::string name = f.name;
        const Value asl = model_->pointer();
        const Value x = Value::column({1.5, 2, 3});
        const Value v = Value::column({1, 2});
        if (name == "ampl_init") return {Value::string(stub_)};
        if (name == "ampl_write_sol") return {asl, Value::string("done"), x, v, Value::scalar(0)};
        if (name == "ampl_eval_hvcomp") return {asl, Value::column({1, 0, 1}), Value::column({1}), v};
        if (f.slots.size() == 1) return {asl};
        if (f.slots.size() == 3) return {asl, v, Value::column({2.5})};  // the objective weight
        const bool multipliers = name == "ampl_evalw" || name == "ampl_eval_sp_w" ||
                                 name == "ampl_eval_spst_w_rc" || name == "ampl_eval_spst_w_val";
        return {asl, multipliers ? v : x};
    }
    std::string solution() const { return stub_ + ".sol"; }

    // The call was refused cleanly: nothing named, something said, nothing
    // kept, nothing written, the model untouched and usable.
    void expect_refused(const Function& f, const std::vector<Value>& in, int lhs) {
        const nlgate_fuzz::ProcessState before = process_state();
        const CallResult r = call(f, in, lhs);
        EXPECT_FALSE(r.named_outputs()) << r.text();
        EXPECT_FALSE(r.console.empty()) << "refused without a word";
        EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
        EXPECT_EQ(state_difference(before, process_state()), "");
        EXPECT_FALSE(fs::exists(solution())) << "a refused call wrote " << solution();
        EXPECT_TRUE(guard_target_clear(model_->handle()));
        expect_usable(model_->handle(), 3);
    }

    std::string stub_;
    std::unique_ptr<LoadedModel> model_;
    std::map<void*, Block> before_model_;
};

struct WrongValue {
    const char* what;
    Value value;
};

// Wrong in type for every slot; `reals` slots also take wrong sizes.
std::vector<WrongValue> wrong_for(Slot slot, void* freed) {
    static int foreign = 0;
    std::vector<WrongValue> values = {
        {"a sparse matrix", Value::sparse(3, 1, {1, 1, 1}, {1, 1, 1}, {1, 2, 3})},
        {"a boolean", Value::boolean(true)},
        {"an integer", Value::integer(3)},
        {"a list", Value::list({Value::column({1.5, 2, 3})})},
        {"an mlist", Value::mlist({Value::string("plist")})},
    };
    switch (slot) {
    case Slot::handle:
        values.push_back({"a real", Value::scalar(1)});
        values.push_back({"a complex", Value::complex_matrix(1, 1, {1}, {1})});
        values.push_back({"a string", Value::string("asl")});
        values.push_back({"a freed handle", Value::pointer(freed)});
        values.push_back({"a foreign pointer", Value::pointer(&foreign)});
        values.push_back({"a small integer as pointer", Value::pointer(reinterpret_cast<void*>(16))});
        break;
    case Slot::reals:
        values.push_back({"a string", Value::string("1 2 3")});
        values.push_back({"a pointer", Value::pointer(&foreign)});
        values.push_back({"an empty matrix", Value::matrix(0, 0, {})});
        values.push_back({"a single element", Value::scalar(1)});
        break;
    case Slot::text:
        values.push_back({"a real", Value::scalar(1)});
        values.push_back({"a pointer", Value::pointer(nullptr)});
        values.push_back({"an empty string matrix", Value::string_matrix(0, 0, {})});
        break;
    }
    return values;
}

TEST_F(ArgumentTest, EveryWrongTypeOrSizeInEverySlotIsRefusedCleanly) {
    void* freed = nullptr;
    {
        LoadedModel gone(fixture("jac3x2"));
        freed = gone.handle();
    }
    baseline_ = host().outstanding();
    for (const Function& f : functions()) {
        const std::vector<Value> good = good_inputs(f);
        for (std::size_t k = 0; k < f.slots.size(); ++k) {
            for (const WrongValue& w : wrong_for(f.slots[k], freed)) {
                const std::string name = f.name;
                // A single element is a whole objective weight for hvcomp's OW;
                // a non-string message is refused, an empty one is not.
                if (k == 2 && std::string(w.what) == "a single element" &&
                    required_inputs(f) == 2)
                    continue;
                // One element is a whole solve status too.
                if (name == "ampl_write_sol" && k == 4 && std::string(w.what) == "a single element")
                    continue;
                if (name == "ampl_write_sol" && k == 1 && std::string(w.what) == "an empty string matrix")
                    continue;
                SCOPED_TRACE(name + ", input " + std::to_string(k + 1) + ": " + w.what);
                std::vector<Value> in = good;
                in[k] = w.value;
                expect_refused(f, in, f.lhs);
            }
        }
    }
}

TEST_F(ArgumentTest, EveryWrongInputCountIsRefusedCleanly) {
    for (const Function& f : functions()) {
        const std::vector<Value> good = good_inputs(f);
        std::vector<std::vector<Value>> counts = {{}};
        for (std::size_t n = 1; n < good.size(); ++n) {
            // Fewer inputs than the slots are fine down to the required ones.
            if (n >= required_inputs(f)) continue;
            counts.emplace_back(good.begin(), good.begin() + static_cast<long>(n));
        }
        std::vector<Value> more = good;
        more.push_back(Value::scalar(1));
        counts.push_back(more);
        for (const auto& in : counts) {
            SCOPED_TRACE(std::string(f.name) + " with " + std::to_string(in.size()) + " inputs");
            expect_refused(f, in, f.lhs);
        }
    }
}

// A null handle has nothing behind it: refused by every function but
// ampl_free, which has nothing to release. A handle freed twice is refused
// the second time.
TEST_F(ArgumentTest, NullAndTwiceFreedHandlesNeverReachAModel) {
    for (const Function& f : functions()) {
        if (f.slots[0] != Slot::handle || std::string(f.name) == "ampl_free") continue;
        SCOPED_TRACE(f.name);
        std::vector<Value> in = good_inputs(f);
        in[0] = Value::pointer(nullptr);
        expect_refused(f, in, f.lhs);
    }
    LoadedModel twice(fixture("jac3x2"));
    ASSERT_TRUE(twice.ok());
    const Value handle = twice.pointer();
    twice.release();
    const CallResult again = host().call("ampl_free", {handle});
    EXPECT_EQ(again.text(), "ampl_free: the handle is not a live model: freed, or not made by ampl_init\n");
    EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
}

// The host's getMatrixOfDouble gives the real part of a complex input, in
// Scilab 6 as in the test host, and the host seam has no way to tell complex
// from real: a complex point, multiplier or direction is taken as its real
// part. Nothing beyond the real data is read, and the results are exactly
// those of the real part.
TEST_F(ArgumentTest, ComplexRealsAreTakenAsTheirRealPart) {
    for (const Function& f : functions()) {
        const std::string name = f.name;
        if (name == "ampl_write_sol") continue;  // writes a file: below
        const std::vector<Value> good = good_inputs(f);
        for (std::size_t k = 0; k < f.slots.size(); ++k) {
            if (f.slots[k] != Slot::reals) continue;
            SCOPED_TRACE(name + ", input " + std::to_string(k + 1));
            std::vector<Value> in = good;
            in[k] = Value::complex_matrix(good[k].rows, good[k].cols, good[k].real,
                                          filled(good[k].rows * good[k].cols, 7));
            const CallResult expected = call(f, good, f.lhs);
            const CallResult r = call(f, in, f.lhs);
            ASSERT_TRUE(r.named_outputs()) << r.text();
            EXPECT_EQ(r.outputs, expected.outputs);
            EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
        }
    }
    const Function& sol = functions()[9];
    std::vector<Value> in = good_inputs(sol);
    in[2] = Value::complex_matrix(3, 1, {1.5, 2, 3}, {1, 1, 1});
    const CallResult r = call(sol, in, 1);
    EXPECT_TRUE(r.console.empty()) << r.text();
    EXPECT_TRUE(fs::exists(solution()));
    fs::remove(solution());
}

// NaN and Inf in points, multipliers and directions go to ASL and its
// results come back as they are: values, or ASL's own verdict (it fails
// pow(NaN, 4) and pow(Inf, 4), which ends the call in "trouble evaluating").
// No crash, nothing kept, the model usable.
TEST_F(ArgumentTest, NanAndInfGoThroughAndComeBackAsAslGivesThem) {
    const std::vector<std::vector<double>> points = {
        {nan_, nan_, nan_}, {inf, -inf, inf}, {1.5, nan_, 3}, {-inf, 2, 3}};
    const std::vector<std::vector<double>> multipliers = {{nan_, nan_}, {inf, -inf}, {1, nan_}};
    for (const Function& f : functions()) {
        const std::string name = f.name;
        if (name == "ampl_write_sol") continue;  // below
        const std::vector<Value> good = good_inputs(f);
        for (std::size_t k = 0; k < f.slots.size(); ++k) {
            if (f.slots[k] != Slot::reals) continue;
            const bool point = good[k].rows == 3;
            for (const auto& values : point ? points : multipliers) {
                if (good[k].rows == 1) break;  // hvcomp's OW: one weight
                SCOPED_TRACE(name + ", input " + std::to_string(k + 1) + " = " +
                             ::testing::PrintToString(values));
                std::vector<Value> in = good;
                in[k] = Value::column(values);
                const nlgate_fuzz::ProcessState before = process_state();
                const CallResult r = call(f, in, f.lhs);
                const bool trouble = r.text().rfind(name + ": trouble evaluating ", 0) == 0;
                EXPECT_TRUE(r.named_outputs() || trouble) << r.text();
                EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
                EXPECT_EQ(state_difference(before, process_state()), "");
                EXPECT_TRUE(guard_target_clear(model_->handle()));
            }
        }
    }
    // x1 enters through products only: f = x0^2 + x0 x1 + (x2 - 1)^4 and
    // c1 = x1 x2 + 5 x1 are NaN, c0 = x0^2 + 4 x2 is not.
    const CallResult f = host().call("ampl_evalf", {model_->pointer(), Value::column({1.5, nan_, 3})}, 2);
    ASSERT_EQ(f.outputs.size(), 2u) << f.text();
    EXPECT_TRUE(std::isnan(f.outputs[0].real.at(0)));
    EXPECT_EQ(f.outputs[1].real.at(0), 14.25);
    EXPECT_TRUE(std::isnan(f.outputs[1].real.at(1)));
    // And the model evaluates as before afterwards.
    const CallResult again = host().call("ampl_evalf", {model_->pointer(), Value::column({1.5, 2, 3})}, 2);
    ASSERT_EQ(again.outputs.size(), 2u);
    EXPECT_EQ(again.outputs[0], Value::scalar(21.25));

    const Function& sol = functions()[9];
    std::vector<Value> in = good_inputs(sol);
    in[2] = Value::column({nan_, inf, -inf});
    in[3] = Value::column({nan_, inf});
    const CallResult r = call(sol, in, 1);
    EXPECT_TRUE(r.console.empty()) << r.text();
    EXPECT_TRUE(fs::exists(solution()));
    fs::remove(solution());
}

// A solution file that cannot be created (a directory in its place; root
// ignores permission bits, so those prove nothing): a message, nothing
// written, nothing left open, and the next write works.
TEST_F(ArgumentTest, UncreatableSolutionFileIsReportedAndTheModelGoesOn) {
    const Function& sol = functions()[9];
    fs::create_directory(solution());
    const nlgate_fuzz::ProcessState before = process_state();
    const CallResult r = call(sol, good_inputs(sol), 1);
    EXPECT_EQ(r.text(), "ampl_write_sol: can't write the solution file " + solution() +
                            ": Is a directory\n");
    EXPECT_EQ(state_difference(before, process_state()), "");
    EXPECT_TRUE(fs::is_directory(solution()));
    EXPECT_TRUE(guard_target_clear(model_->handle()));
    fs::remove(solution());
    const CallResult again = call(sol, good_inputs(sol), 1);
    EXPECT_TRUE(again.console.empty()) << again.text();
    EXPECT_TRUE(fs::is_regular_file(solution()));
    fs::remove(solution());
}

// The files in the solution's folder, by name.
std::vector<std::string> folder_of(const std::string& path) {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(fs::path(path).parent_path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// A write that fails part way (the file-size limit refuses it here, as a
// full disk would): the system's reason is reported, the earlier solution
// file keeps its contents, and nothing is left beside it. A destination that
// is a device refusing the data (a link to /dev/full) is reported too. A
// write that succeeds replaces the earlier file and keeps its permissions.
TEST_F(ArgumentTest, FailedSolutionWriteIsReportedAndKeepsTheEarlierFile) {
    const Function& sol = functions()[9];
    const std::string earlier = "an earlier solution\n";
    {
        std::FILE* f = std::fopen(solution().c_str(), "w");
        ASSERT_NE(f, nullptr);
        std::fputs(earlier.c_str(), f);
        std::fclose(f);
    }
    fs::permissions(solution(), fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    const std::vector<std::string> files = folder_of(solution());
    const nlgate_fuzz::ProcessState before = process_state();

    rlimit saved{};
    ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &saved), 0);
    rlimit small = saved;
    small.rlim_cur = 16;  // bytes: the solution is longer
    void (*previous)(int) = std::signal(SIGXFSZ, SIG_IGN);
    ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
    const CallResult refused = call(sol, good_inputs(sol), 1);
    setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(refused.text(), "ampl_write_sol: can't write the solution file " + solution() +
                                  ": File too large\n");
    EXPECT_EQ(read_file(solution()), earlier);
    EXPECT_EQ(folder_of(solution()), files);
    EXPECT_EQ(state_difference(before, process_state()), "");
    EXPECT_TRUE(guard_target_clear(model_->handle()));

    const CallResult written = call(sol, good_inputs(sol), 1);
    EXPECT_TRUE(written.console.empty()) << written.text();
    EXPECT_NE(read_file(solution()), earlier);
    EXPECT_EQ(fs::status(solution()).permissions(),
              fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
    EXPECT_EQ(folder_of(solution()), files);

    fs::remove(solution());
    fs::create_symlink("/dev/full", solution());
    const CallResult full = call(sol, good_inputs(sol), 1);
    EXPECT_EQ(full.text(), "ampl_write_sol: can't write the solution file " + solution() +
                               ": No space left on device\n");
    EXPECT_TRUE(fs::is_symlink(solution()));
    EXPECT_EQ(state_difference(before, process_state()), "");
    fs::remove(solution());
}

// ASL ends the process when sphes is asked for other multipliers or another
// objective than its sphsetup set up. The sparse Hessian functions set up and
// evaluate with the same choice on every call, so any order of calls, on
// models with and without constraints or objective, works.
TEST_F(ArgumentTest, SparseHessianCallsInAnyOrderNeverMeetADisagreement) {
    for (const char* stem : {"jac3x2", "noconstraints", "noobjective"}) {
        SCOPED_TRACE(stem);
        LoadedModel m(fixture(stem));
        ASSERT_TRUE(m.ok());
        const int n_con = m.loaded().outputs[4].rows;
        const int n_var = m.loaded().outputs[1].rows;
        const Value v = Value::column(filled(n_con, 0.5));
        const Value p = Value::column(filled(n_var, 1));
        const CallResult size = host().call("ampl_get_size", {m.pointer()});
        const int n_obj = static_cast<int>(size.outputs.at(0).items.at(20).real.at(0));
        const Value ow = Value::column(filled(n_obj, 1));
        for (const char* name : {"ampl_eval_spst_w_rc", "ampl_eval_sp_w", "ampl_evalw", "ampl_eval_spst_w_val",
                                 "ampl_eval_hvcomp", "ampl_eval_sp_w", "ampl_eval_spst_w_rc"}) {
            SCOPED_TRACE(name);
            const std::string f = name;
            const CallResult r =
                f == "ampl_eval_hvcomp" ? host().call_unlisted(f, {m.pointer(), p, ow, v})
                : f == "ampl_eval_spst_w_rc" || f == "ampl_eval_spst_w_val"
                    ? host().call_unlisted(f, {m.pointer(), v}, f == "ampl_eval_spst_w_rc" ? 2 : 1)
                    : host().call(f, {m.pointer(), v});
            EXPECT_TRUE(r.named_outputs()) << r.text();
            EXPECT_TRUE(guard_target_clear(m.handle()));
        }
    }
}

}  // namespace
}  // namespace nlgate_test
