// ampl_init and ampl_free: what a loaded model returns, how a name is taken,
// every refusal with its exact report, and handles that stay independent.
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace nlgate_test {
namespace {

const std::string init_usage = "ampl_init: [asl,x,bl,bu,v,cl,cu] = ampl_init(filename)\n";
const std::string free_usage = "ampl_free usage: ampl_free(asl)\n";
const std::string not_live =
    "ampl_free: the handle is not a live model: freed, or not made by ampl_init\n";
const std::string pointer_expected =
    "API Error:\n\tin getPointer: Invalid argument type, pointer expected\n";

// The whole console of a call that reports once: comparing with it also fails on a second report.
// A printed text has error number 0, a raised one 999.
std::vector<ConsoleEntry> printed(const std::string& text) { return {{Report::sciprint, 0, text}}; }
std::vector<ConsoleEntry> raised(const std::string& text) { return {{Report::scierror, 999, text}}; }

// ---------------------------------------------------------------- ampl_init

// Models with a gjh_asl_json reference.
class InitReferenceTest : public GatewayTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(InitReferenceTest, ReturnsTheFilesStartPointBoundsAndDualStart) {
    const std::string name = model_path(GetParam());
    const Reference ref = load_reference(name + ".gjh.json");
    // Taken before the load, so that whatever is in the ledger afterwards and not in here belongs
    // to the model.
    const auto before = host().outstanding();
    LoadedModel model(name);
    ASSERT_TRUE(model.ok());
    const CallResult& r = model.loaded();
    EXPECT_TRUE(r.console.empty()) << r.text();
    // The input holds position 1, so the seven outputs are assigned from positions 2 to 8.
    EXPECT_EQ(r.lhsvar, (std::vector<int>{2, 3, 4, 5, 6, 7, 8}));

    const int n = static_cast<int>(ref.counts.at("n_var"));
    const int m = static_cast<int>(ref.counts.at("n_con"));
    const std::vector<double>* expected[] = {&ref.x, &ref.bl, &ref.bu, &ref.v, &ref.cl, &ref.cu};
    const char* labels[] = {"x", "bl", "bu", "v", "cl", "cu"};
    for (int k = 0; k < 6; ++k) {
        SCOPED_TRACE(labels[k]);
        // Output 0 is the handle, so the array with label k is output k + 1.
        const Value& out = r.outputs[static_cast<std::size_t>(k) + 1];
        EXPECT_EQ(out.type, kDouble);
        EXPECT_EQ(out.rows, k < 3 ? n : m);
        EXPECT_EQ(out.cols, 1);
        // Bounds are printed with 6 digits in the reference, starts with 15.
        const bool bound = k != 0 && k != 3;
        EXPECT_TRUE(close_to(out.real, *expected[k], bound ? 1e-5 : 1e-12));
    }

    // The model holds its handle and six arrays, all from the host allocator.
    const std::string held = ledger_difference(before, host().outstanding());
    int blocks = 0;
    // Blocks are told apart by address: those absent from the earlier snapshot are the model's,
    // and sci_ampl must be the source of each.
    for (const auto& [block, info] : host().outstanding())
        if (before.count(block) == 0) {
            ++blocks;
            EXPECT_EQ(info.source, "sci_ampl");
        }
    EXPECT_EQ(blocks, 7) << held;
    // Released here, ahead of the end of the scope, so that the next line can see whether
    // everything went back.
    model.release();
    EXPECT_EQ(ledger_difference(before, host().outstanding()), "");
}

INSTANTIATE_TEST_SUITE_P(Models, InitReferenceTest, ::testing::ValuesIn(reference_models()),
                         key_name);

using InitTest = GatewayTest;

// The numbers are compared exactly. A missing start stays 0 even where the bounds exclude it: x4
// is fixed at 2 by its bounds, yet its expected start is 0. An equality such as c3 = 3 shows up as
// the same number in cl and cu.
TEST_F(InitTest, MissingStartsAreZeroAndMissingBoundsInfinite) {
    LoadedModel model(fixture("bounds_starts"));
    ASSERT_TRUE(model.ok());
    const double inf = std::numeric_limits<double>::infinity();
    // x0 free, x1 >= -1, x2 <= 3, 0 <= x3 <= 1, x4 = 2; starts for x0, x1, x3.
    // c0 <= 10, c1 >= -5, -1 <= c2 <= 1, c3 = 3, c4 free; duals for c0, c3.
    const std::vector<Value> expected = {
        Value::column({0.5, -0.5, 0, 0.25, 0}), Value::column({-inf, -1, -inf, 0, 2}),
        Value::column({inf, inf, 3, 1, 2}),     Value::column({1.5, 0, 0, -0.5, 0}),
        Value::column({-inf, -5, -1, 3, -inf}), Value::column({10, inf, 1, 3, inf})};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(model.loaded().outputs[k + 1], expected[k]) << "output " << k + 2;
}

TEST_F(InitTest, NameLoadsWithOrWithoutNlAndWithTrailingBlanks) {
    const std::string stem = public_model("hs100");
    LoadedModel plain(stem);
    ASSERT_TRUE(plain.ok());
    for (const std::string& name : {stem + ".nl", stem + "   ", stem + ".nl  "}) {
        SCOPED_TRACE("\"" + name + "\"");
        LoadedModel same(name);
        ASSERT_TRUE(same.ok());
        EXPECT_TRUE(same.loaded().console.empty());
        // Starts at 1, as output 0 is the handle, which differs for each live model.
        for (std::size_t k = 1; k < 7; ++k)
            EXPECT_EQ(same.loaded().outputs[k], plain.loaded().outputs[k]) << "output " << k + 1;
    }
}

// The report repeats the argument unchanged, with its .nl or trailing blanks, although blanks are
// dropped when a file is opened. The bare hs6 is refused too: the name is not looked up in the
// directory of the public models. An empty name gets the same report as any absent file.
TEST_F(InitTest, MissingFileRaisesErrorWithTheNameAsPassed) {
    const std::string absent = public_model("absent");
    for (const std::string& name : {absent, absent + ".nl", absent + "  ", std::string("hs6"),
                                    std::string()}) {
        SCOPED_TRACE("\"" + name + "\"");
        const CallResult r = host().call("ampl_init", {Value::string(name)}, 7);
        EXPECT_EQ(r.console, raised("ampl_init: can't open " + name + "\n"));
        EXPECT_FALSE(r.named_outputs());
        EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
    }
}

TEST_F(InitTest, OnlyTheFirstElementOfAStringMatrixNamesTheFile) {
    const std::string absent = public_model("absent");
    // Column by column: element (1,1) first, then (2,1).
    const CallResult r = host().call(
        "ampl_init", {Value::string_matrix(2, 2, {public_model("hs6"), absent, absent, absent})}, 7);
    ASSERT_EQ(r.outputs.size(), 7u) << r.text();
    EXPECT_EQ(r.outputs[1], Value::column({-1.2, 1}));
    // No LoadedModel owns this handle, so the test frees it itself.
    host().call("ampl_free", {r.outputs[0]});
}

// A wrong call is answered with the usage, printed and not raised as an error. The count of 2 host
// calls holds even where only the number of outputs is wrong, so input one is fetched before
// anything is tested; moving the count test first would break these rows.
TEST_F(InitTest, WrongArgumentsPrintTheUsageAfterFetchingInputOne) {
    struct Case {
        const char* what;
        std::vector<Value> inputs;
        int lhs;
    };
    const Value file = Value::string(public_model("hs6"));
    const std::vector<Case> cases = {
        {"one output", {file}, 1},
        {"six outputs", {file}, 6},
        {"eight outputs", {file}, 8},
        {"numeric input", {Value::scalar(1)}, 7},
        {"pointer input", {Value::pointer(nullptr)}, 7},
        {"boolean input", {Value::boolean(true)}, 7},
        {"integer input", {Value::integer(3)}, 7},
        {"list input", {Value::list({file})}, 7},
        {"two inputs", {file, file}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult r = host().call("ampl_init", c.inputs, c.lhs);
        EXPECT_EQ(r.console, printed(init_usage));
        EXPECT_FALSE(r.named_outputs());
        EXPECT_EQ(r.host_calls, 2) << "the address and type of input 1, nothing more";
        EXPECT_EQ(r.allocations, 0);
    }
}

TEST_F(InitTest, FailedFetchOfInputOneComesBeforeTheUsageTest) {
    // Wrong in every count, yet a failed fetch is what gets reported.
    for (int k : {1, 2}) {
        SCOPED_TRACE(::testing::Message() << "host call " << k << " fails");
        // Call 1 fetches the address of input one and call 2 its type. Each failure must end the
        // gateway there, which the check of host_calls against k shows, and must win over the
        // usage text that the wrong counts would otherwise earn.
        host().fail_host_call(k);
        const CallResult r = host().call("ampl_init", {Value::scalar(1), Value::scalar(2)}, 1);
        ASSERT_EQ(r.console.size(), 1u);
        EXPECT_EQ(r.console[0].kind, Report::print_error);
        EXPECT_EQ(r.host_calls, k);
    }
    // Without inputs there is no position 1 to fetch, so this too is a failed fetch and not a
    // usage message. The text is matched exactly, odd spelling included.
    const CallResult none = host().call("ampl_init", {}, 7);
    EXPECT_EQ(none.console,
              (std::vector<ConsoleEntry>{
                  {Report::print_error, 0,
                   "API Error:\n\tin ampl_init: bad call to getVarAddressFromPosition! (1rst "
                   "argument).\n"}}));
}

TEST_F(InitTest, ModelWithoutConstraintsGivesEmptyColumns) {
    LoadedModel model(fixture("noconstraints"));
    ASSERT_TRUE(model.ok());
    // Outputs 4 to 6 are v, cl and cu; with no constraints each is 0 by 1, not 0 by 0.
    for (std::size_t k = 4; k < 7; ++k) EXPECT_EQ(model.loaded().outputs[k], Value::matrix(0, 1, {}));
    EXPECT_EQ(model.loaded().outputs[1], Value::column({-1.2, 1, 0.5}));
}

// The warning is printed, not raised, and the load goes on: the outputs are complete and the
// handle works afterwards.
TEST_F(InitTest, ModelWithoutObjectiveLoadsAfterTheWarning) {
    for (const std::string& name : {public_model("noobj"), fixture("noobjective")}) {
        SCOPED_TRACE(name);
        LoadedModel model(name);
        ASSERT_TRUE(model.ok());
        EXPECT_EQ(model.loaded().console, printed("ampl_init: warning: objective == 0\n"));
    }
    // c0 = x0^2 + x1^2 <= 4, c1 = x0 + x1 = 1, start (1, 0.5), no dual start.
    LoadedModel model(fixture("noobjective"));
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<Value> expected = {Value::column({1, 0.5}),    Value::column({-inf, -inf}),
                                         Value::column({inf, inf}),  Value::column({0, 0}),
                                         Value::column({-inf, 1}),   Value::column({4, 1})};
    for (std::size_t k = 0; k < 6; ++k)
        EXPECT_EQ(model.loaded().outputs[k + 1], expected[k]) << "output " << k + 2;
    expect_usable(model.handle(), 2);
}

// Files that jac0dim opens and pfgh_read refuses (the fixtures of exits/ end
// the process inside ASL and stay out of the test process).
TEST_F(InitTest, UnreadableModelRaisesErrorAndKeepsNothing) {
    struct Case {
        const char* stem;
        const char* reason;
    };
    // Each reason is matched to the letter. The five damaged_ ones are the scanner's place and
    // reason, which nl_scan_test.cpp expects for the same file names, so a reworded reason has to
    // be changed in both tests. The sixth has no place.
    const Case cases[] = {
        {"damaged_badopcode", "line 16: operator 999 is not in ASL's table"},
        {"damaged_boundkind", "line 38: '7' as the kind of constraint 0's bounds, ASL knows 0 to 5"},
        {"damaged_garbled", "line 17: 'q' starts no expression node"},
        {"damaged_truncated", "line 52: the file ends inside this line"},
        {"damaged_varindex", "line 17: an expression names variable 7, the model has 3 variables and 0 common expressions"},
        {"logical", "logical constraints are not supported"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.stem);
        const std::string name = fixture(c.stem);
        const CallResult r = host().call("ampl_init", {Value::string(name)}, 7);
        EXPECT_EQ(r.console, raised("ampl_init: can't read " + name + ": " + c.reason + "\n"));
        EXPECT_FALSE(r.named_outputs());
        EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
    }
}

// Files on which ASL's reader ends the process (exit) or crashes inside
// pfgh_read. Each is loaded in a child process; the session must go on with
// the error raised, no model and nothing held.
class InitSurvivalTest : public GatewayTest, public ::testing::WithParamInterface<std::string> {};

// The load runs in a death-test child, whose failed EXPECTs would not reach the parent. So the
// conditions are folded into ok and the exit code carries it: 0 for good, 3 for bad. A crash ends
// the child by a signal, which ExitedWithCode(0) rejects as well. The text on stderr is there for
// the failure message, as the empty pattern matches anything.
TEST_P(InitSurvivalTest, SessionGoesOnWithAnErrorAndNoModel) {
    const std::string name = fixture("exits/" + GetParam());
    EXPECT_EXIT(
        {
            const CallResult r = host().call("ampl_init", {Value::string(name)}, 7);
            const std::string prefix = "ampl_init: can't read " + name + ": ";
            const bool ok = !r.named_outputs() && r.raised && r.error_number == 999 &&
                            r.error_message.compare(0, prefix.size(), prefix) == 0 &&
                            ledger_difference(baseline_, host().outstanding()).empty();
            std::fprintf(stderr, "console: %s\n", r.text().c_str());
            std::_Exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

INSTANTIATE_TEST_SUITE_P(ReaderExits, InitSurvivalTest,
                         ::testing::Values("empty", "not_nl", "short_header", "negative_count"));
INSTANTIATE_TEST_SUITE_P(ReaderCrashes, InitSurvivalTest,
                         ::testing::Values("header_only", "no_objective_segment"));

TEST_F(InitTest, TwoHandlesOfOneFileAreIndependent) {
    LoadedModel first(public_model("hs6"));
    LoadedModel second(public_model("hs6"));
    ASSERT_TRUE(first.ok() && second.ok());
    EXPECT_NE(first.handle(), second.handle());
    // Read before release(), to have the old address for the stale call below.
    const void* freed = first.handle();
    first.release();
    // Using the second model only after the first is gone shows that freeing one takes nothing
    // from the other.
    expect_usable(second.handle(), 2);
    const CallResult stale = host().call("ampl_get_type", {Value::pointer(const_cast<void*>(freed))});
    EXPECT_FALSE(stale.named_outputs());
    const CallResult type = host().call("ampl_get_type", {second.pointer()});
    ASSERT_EQ(type.outputs.size(), 1u);
    EXPECT_EQ(type.outputs[0], Value::string("no"));
}

// ---------------------------------------------------------------- ampl_free

using FreeTest = GatewayTest;

// Unlike ampl_init, ampl_free tests the count before it fetches anything, hence 0 host calls. The
// second row passes a live handle with one argument too many.
TEST_F(FreeTest, WrongInputCountPrintsTheUsageBeforeTouchingAnInput) {
    LoadedModel model(public_model("hs6"));
    ASSERT_TRUE(model.ok());
    const std::vector<std::vector<Value>> inputs = {{}, {model.pointer(), Value::scalar(1)}};
    for (const auto& in : inputs) {
        SCOPED_TRACE(::testing::Message() << in.size() << " inputs");
        const CallResult r = host().call("ampl_free", in);
        EXPECT_EQ(r.console, printed(free_usage));
        EXPECT_EQ(r.host_calls, 0);
    }
    // The live handle in the refused call must not have been freed.
    expect_usable(model.handle(), 2);
}

// The report is getPointer's own, with kind print_error; the name of a model that exists is no
// substitute for its handle.
TEST_F(FreeTest, InputThatIsNotAPointerGetsTheHostsReport) {
    for (const Value& in : {Value::scalar(1), Value::string(public_model("hs6")), Value::boolean(false)}) {
        SCOPED_TRACE(::testing::Message() << in);
        const CallResult r = host().call("ampl_free", {in});
        EXPECT_EQ(r.console, (std::vector<ConsoleEntry>{{Report::print_error, 0, pointer_expected}}));
        EXPECT_FALSE(r.named_outputs());
    }
}

// A null pointer counts as nothing to free, as with C's free(), and gets neither the usage nor the
// report for a handle that is not live.
TEST_F(FreeTest, NullPointerIsSilentlyAccepted) {
    const CallResult r = host().call("ampl_free", {Value::pointer(nullptr)});
    EXPECT_TRUE(r.console.empty());
    EXPECT_FALSE(r.named_outputs());
    EXPECT_EQ(r.allocations, 0);
}

TEST_F(FreeTest, ReleasesEverythingTheModelHeldWhateverLhs) {
    LoadedModel model(public_model("hs100"));
    ASSERT_TRUE(model.ok());
    const CallResult r = host().call("ampl_free", {model.pointer()}, 3);
    // The raw call above has freed the handle already, and freeing it twice would only bring the
    // report for a handle that is not live.
    model.forget();
    EXPECT_TRUE(r.console.empty());
    EXPECT_FALSE(r.named_outputs());
    EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
}

// Tries a handle that was live once, the address of a local variable and the bare number 16. All
// three get the same printed report, so the decision must not rest on reading through the pointer.
TEST_F(FreeTest, FreedOrForeignPointerIsRefusedWithoutBeingUsed) {
    LoadedModel model(public_model("hs6"));
    ASSERT_TRUE(model.ok());
    void* const stale = model.handle();
    model.release();
    int local = 0;
    // Dereferencing any of these would crash or read garbage.
    for (void* p : {stale, static_cast<void*>(&local), reinterpret_cast<void*>(16)}) {
        SCOPED_TRACE(::testing::Message() << p);
        const CallResult r = host().call("ampl_free", {Value::pointer(p)});
        EXPECT_EQ(r.console, printed(not_live));
        EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
    }
}

}  // namespace
}  // namespace nlgate_test
