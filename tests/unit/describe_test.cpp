// ampl_get_sense and ampl_get_names: their argument checks (counts before the
// handle, as ampl_get_type), what they report for real models, and clean
// failures at every host call and allocation.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace nlgate_test {
namespace {

using DescribeTest = GatewayTest;

// The console is compared as a whole, so these texts must match the functions' own to the last
// character, newline included.
const char* const sense_usage = "ampl_get_sense usage: sense = ampl_get_sense(asl)\n";
const char* const names_usage =
    "ampl_get_names usage: [vnames, cnames, onames] = ampl_get_names(asl)\n";

// Plain numbers stand where a handle belongs. Getting the usage text for them, and not the
// complaint about the handle, shows that the counts are looked at first. The second loop passes a
// right count with a null pointer and must get that complaint.
TEST_F(DescribeTest, CountsAreCheckedBeforeTheHandle) {
    struct Case {
        const char* function;
        int inputs;  // 0: none, 1: a number, 2: two numbers
        int lhs;
        const char* usage;
    };
    // Each function is tried with no input, with one too many, and with one output more than it
    // has: 2 for ampl_get_sense, 4 for ampl_get_names.
    const Case cases[] = {
        {"ampl_get_sense", 0, 1, sense_usage}, {"ampl_get_sense", 2, 1, sense_usage},
        {"ampl_get_sense", 1, 2, sense_usage}, {"ampl_get_names", 0, 1, names_usage},
        {"ampl_get_names", 2, 1, names_usage}, {"ampl_get_names", 1, 4, names_usage},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.function << " inputs " << c.inputs << " lhs " << c.lhs);
        std::vector<Value> in;
        for (int k = 0; k < c.inputs; ++k) in.push_back(Value::scalar(k));
        const CallResult r = host().call_unlisted(c.function, in, c.lhs);
        EXPECT_EQ(r.console, (std::vector<ConsoleEntry>{{Report::sciprint, 0, c.usage}}));
        EXPECT_FALSE(r.named_outputs());
        // The refusal must come before the function asks the host for anything.
        EXPECT_EQ(r.host_calls, 0);
    }
    for (const char* function : {"ampl_get_sense", "ampl_get_names"}) {
        SCOPED_TRACE(function);
        const CallResult r = host().call_unlisted(function, {Value::pointer(nullptr)});
        EXPECT_EQ(r.text(), std::string(function) +
                                ": the handle is not a live model: freed, or not made by ampl_init\n");
        EXPECT_FALSE(r.named_outputs());
    }
}

// A maximized objective reads -1 and a minimized one 1. A model without an objective gives an
// empty matrix, so a caller can tell it from both.
TEST_F(DescribeTest, SenseFollowsTheObjectiveTypes) {
    struct Case {
        const char* model;
        Value sense;
    };
    const std::vector<Case> cases = {
        {"fixtures/linear", Value::scalar(-1)},  // "maximize"
        {"hs100", Value::scalar(1)},
        {"diet", Value::scalar(1)},
        {"noobj", Value::matrix(0, 0, {})},  // no objective: []
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.model);
        LoadedModel model(model_path(c.model));
        ASSERT_TRUE(model.ok());
        const CallResult r = host().call_unlisted("ampl_get_sense", {model.pointer()});
        // Stops the test here if the call failed, since the next line indexes the outputs; the
        // console text then says why.
        ASSERT_EQ(r.outputs.size(), 1u) << r.text();
        EXPECT_EQ(r.outputs[0], c.sense);
    }
}

// The lines of a names file.
std::vector<std::string> lines_of(const std::string& path) {
    // A line counts once its newline is found: "a\nb\n" gives a and b, while "a\nb" gives a alone.
    std::vector<std::string> lines;
    std::string text = read_file(path);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
        lines.push_back(text.substr(start, end - start));
    return lines;
}

// The expected names are read from the same files as ASL reads, so the test checks how they are
// shared out among the three outputs and in what shape.
TEST_F(DescribeTest, NamesComeFromTheColAndRowFiles) {
    const std::string diet = public_model("diet");
    LoadedModel model(diet);
    ASSERT_TRUE(model.ok());
    const CallResult r = host().call_unlisted("ampl_get_names", {model.pointer()}, 3);
    ASSERT_EQ(r.outputs.size(), 3u) << r.text();
    const std::vector<std::string> col = lines_of(diet + ".col");
    const std::vector<std::string> row = lines_of(diet + ".row");
    // The fixed sizes guard the slices below: begin() + 4 and row[4] need all five lines.
    ASSERT_EQ(col.size(), 8u);
    ASSERT_EQ(row.size(), 5u);  // four constraints, then the objective
    EXPECT_EQ(r.outputs[0], Value::string_matrix(8, 1, col));
    EXPECT_EQ(r.outputs[1], Value::string_matrix(4, 1, {row.begin(), row.begin() + 4}));
    EXPECT_EQ(r.outputs[2], Value::string_matrix(1, 1, {row[4]}));
    // Asked again (ASL has kept them), and with one output only.
    const CallResult again = host().call_unlisted("ampl_get_names", {model.pointer()}, 1);
    ASSERT_GE(again.outputs.size(), 1u);
    EXPECT_EQ(again.outputs[0], r.outputs[0]);
}

TEST_F(DescribeTest, NamesAreEmptyWithoutTheirFilesAndTheModelKeepsItsFileName) {
    // Only the .col file beside a copy of diet: no constraint or objective names.
    write_scratch_file("colonly.nl", read_file(public_model("diet") + ".nl"));
    write_scratch_file("colonly.col", read_file(public_model("diet") + ".col"));
    const std::string stub = scratch_dir() + "/colonly";
    LoadedModel model(stub);
    ASSERT_TRUE(model.ok());
    const CallResult r = host().call_unlisted("ampl_get_names", {model.pointer()}, 3);
    ASSERT_EQ(r.outputs.size(), 3u) << r.text();
    // The .col file was copied, so the eight variable names must still arrive although the other
    // two kinds are missing.
    EXPECT_EQ(r.outputs[0].rows, 8);
    EXPECT_EQ(r.outputs[1], Value::string_matrix(0, 0, {}));
    EXPECT_EQ(r.outputs[2], Value::string_matrix(0, 0, {}));
    // ASL read the names through the model's file name: the solution file
    // still goes beside the problem file.
    const std::vector<Value> start = model.loaded().outputs;
    // Writing a solution shows which file name the model holds after its names were read; the
    // vectors are outputs of the load.
    const CallResult sol = host().call(
        "ampl_write_sol", {model.pointer(), Value::string("names"), start[1], start[4]});
    EXPECT_TRUE(std::filesystem::exists(stub + ".sol")) << sol.text();
    // This file would appear if the suffix used to find the names had stayed on the model's file
    // name.
    EXPECT_FALSE(std::filesystem::exists(stub + ".col.sol"));

    // hs100 has neither file, so all three outputs are empty, yet the call still succeeds.
    LoadedModel bare(public_model("hs100"));
    ASSERT_TRUE(bare.ok());
    const CallResult none = host().call_unlisted("ampl_get_names", {bare.pointer()}, 3);
    ASSERT_EQ(none.outputs.size(), 3u) << none.text();
    for (const Value& names : none.outputs) EXPECT_EQ(names, Value::string_matrix(0, 0, {}));
}

// Each function is called once undisturbed to get the expected outputs, then again and again under
// run_fault_loop, for host calls and for allocations. The same model serves throughout, so damage
// left by one fault can show up in a later call.
TEST_F(DescribeTest, FailCleanlyAtEveryHostCallAndAllocation) {
    struct Case {
        const char* function;
        int lhs;
    };
    for (const Case& c : {Case{"ampl_get_sense", 1}, Case{"ampl_get_names", 3}}) {
        SCOPED_TRACE(c.function);
        LoadedModel model(public_model("diet"));
        ASSERT_TRUE(model.ok());
        // Captures by reference, so it must not outlive this round's model.
        auto attempt = [&] { return host().call_unlisted(c.function, {model.pointer()}, c.lhs); };
        const CallResult expected = attempt();
        ASSERT_EQ(static_cast<int>(expected.outputs.size()), c.lhs) << expected.text();
        for (Fault fault : {Fault::host_call, Fault::allocation}) {
            const CallResult last = run_fault_loop(fault, attempt, [&](int, const CallResult&) {
                // ASL must not keep a jump target after a failed call: the stack frame it points
                // into is gone, and a later evaluation error would jump there.
                EXPECT_TRUE(guard_target_clear(model.handle()));
                expect_usable(model.handle(), 8);
            });
            // After all the faults the function must still give what it gave before them.
            EXPECT_EQ(last.outputs, expected.outputs);
        }
    }
}

}  // namespace
}  // namespace nlgate_test
