// Every built gateway function under injected faults: each host call it makes
// fails once, then each block it asks for is refused once. Every time the
// call must end without outputs, give back what it took, say why, and leave
// the models usable.
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace nlgate_test {
namespace {

// Each test below walks this array and runs a separate fault loop per kind. A third kind added
// here would be labelled "allocation" by fault_name and judged by the allocation count in the
// ampl_init test, since both treat anything but host_call that way.
const Fault both_faults[] = {Fault::host_call, Fault::allocation};

std::string fault_name(Fault f) { return f == Fault::host_call ? "host call" : "allocation"; }

using FaultTest = GatewayTest;

// Each failed run is followed by a check that the hs6 model, with its 2 variables, still works, so
// a failing ampl_init may not disturb a model it did not make. The three keys cover an ordinary
// problem, one without objectives and one without constraints, which can take different paths
// while loading.
TEST_F(FaultTest, AmplInitReleasesEverythingAtEachFailure) {
    // Another model stays loaded throughout: its blocks are the long-lived ones.
    LoadedModel other(public_model("hs6"));
    ASSERT_TRUE(other.ok());
    for (const char* key : {"hs100", "fixtures/noobjective", "fixtures/noconstraints"}) {
        for (Fault fault : both_faults) {
            SCOPED_TRACE(std::string(key) + ", failing each " + fault_name(fault));
            const CallResult last = run_fault_loop(
                fault,
                [&] { return host().call("ampl_init", {Value::string(model_path(key))}, 7); },
                [&](int, const CallResult&) { expect_usable(other.handle(), 2); });
            // The loop hands back its final run, the one that completed. This is an assertion that
            // stops the test because outputs[0] is read below.
            ASSERT_EQ(last.outputs.size(), 7u) << last.text();
            // A count of zero would mean the fault had no point at which to strike, and the loop
            // would have proved nothing.
            EXPECT_GT(fault == Fault::host_call ? last.host_calls : last.allocations, 0);
            // The completed run left a model loaded that no LoadedModel owns, so it is freed by
            // hand through its pointer output before the next loop starts.
            const CallResult freed = host().call("ampl_free", {last.outputs[0]});
            EXPECT_TRUE(freed.console.empty()) << freed.text();
        }
    }
}

// The model is loaded anew for each fault kind because the last run of a loop really frees it.
// Until then each failed ampl_free must leave the handle working with all 8 variables: a
// half-freed model would show up in the callback.
TEST_F(FaultTest, AmplFreeKeepsTheModelWhenItFails) {
    for (Fault fault : both_faults) {
        SCOPED_TRACE("failing each " + fault_name(fault));
        LoadedModel model(public_model("hs100"));
        ASSERT_TRUE(model.ok());
        const CallResult last = run_fault_loop(
            fault, [&] { return host().call("ampl_free", {model.pointer()}); },
            [&](int, const CallResult&) { expect_usable(model.handle(), 8); });
        EXPECT_TRUE(last.console.empty()) << last.text();
        model.forget();  // the last run freed it
    }
    // Both models are out of scope by now, so the blocks still held must equal those in baseline_.
    // An empty string means no difference.
    EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "");
}

// One query run on one model. The function returns a single output, which the test compares before
// and after the faults.
struct QueryCase {
    const char* function;
    const char* model;
    // Stated by hand and handed to expect_usable after each failure, so it has to agree with the
    // model: 8 for hs100, 4 for fixtures/compl.
    int n_var;
};

// GoogleTest finds this through the namespace of its argument, so it must stay beside QueryCase;
// otherwise failures would show the raw bytes of the struct.
void PrintTo(const QueryCase& q, std::ostream* out) { *out << q.function << " on " << q.model; }

class QueryFaultTest : public GatewayTest, public ::testing::WithParamInterface<QueryCase> {};

// An undisturbed call first records the right answer. Both fault loops then repeat the same call
// on the same model.
TEST_P(QueryFaultTest, FailsCleanlyAtEveryHostCallAndAllocation) {
    const QueryCase& q = GetParam();
    LoadedModel model(model_path(q.model));
    ASSERT_TRUE(model.ok());
    const CallResult expected = host().call(q.function, {model.pointer()});
    ASSERT_EQ(expected.outputs.size(), 1u) << expected.text();
    for (Fault fault : both_faults) {
        SCOPED_TRACE("failing each " + fault_name(fault));
        const CallResult last = run_fault_loop(
            fault, [&] { return host().call(q.function, {model.pointer()}); },
            [&](int, const CallResult&) { expect_usable(model.handle(), q.n_var); });
        // Equality with the earlier answer shows more than success: the failed runs before it
        // changed nothing in the model that the query reads.
        EXPECT_EQ(last.outputs, expected.outputs);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Queries, QueryFaultTest,
    ::testing::Values(QueryCase{"ampl_get_size", "hs100", 8}, QueryCase{"ampl_get_type", "hs100", 8},
                      QueryCase{"ampl_get_compl", "hs100", 8},
                      QueryCase{"ampl_get_compl", "fixtures/compl", 4}),
    [](const ::testing::TestParamInfo<QueryCase>& info) {
        // GoogleTest accepts only letters, digits and underscores in these names, and they must be
        // unique. The slash is therefore replaced: ampl_get_compl on fixtures/compl becomes
        // ampl_get_compl_fixtures_compl.
        std::string name = std::string(info.param.function) + "_" + info.param.model;
        for (char& c : name)
            if (c == '/') c = '_';
        return name;
    });

// The evaluators and the solution writer, each with inputs that succeed.
enum class Args { point, multipliers, weighted, solution, solution_status, product };

struct EvalCase {
    const char* function;
    bool unlisted;  // exported without a row: bound by name
    Args args;
    // Number of outputs to ask for. The same number must come back, except from the solution
    // writer, which is asked for 1 and returns none.
    int lhs;
    const char* model;
};

void PrintTo(const EvalCase& e, std::ostream* out) { *out << e.function << " on " << e.model; }

class EvaluatorFaultTest : public GatewayTest, public ::testing::WithParamInterface<EvalCase> {};

// The order matters: the model is loaded, the arguments are sized from what loading returned, one
// call without faults gives the expected result, and only then do the fault loops run.
TEST_P(EvaluatorFaultTest, FailsCleanlyAtEveryHostCallAndAllocation) {
    const EvalCase& e = GetParam();
    // ampl_write_sol writes beside the problem file: load a copy in scratch.
    std::string name = model_path(e.model);
    const bool writes = e.args == Args::solution || e.args == Args::solution_status;
    if (writes) {
        // The prefix keeps the copy apart from other scratch files: a path ending in jac3x2 gives
        // sol_jac3x2. The model is then loaded by that path without its extension, and the
        // solution is looked for beside it.
        const std::string copy = "sol_" + std::filesystem::path(name).filename().string();
        write_scratch_file(copy + ".nl", read_file(name + ".nl"));
        name = scratch_dir() + "/" + copy;
    }
    // Computed for the evaluators too, because they are checked for not leaving a solution file.
    const std::string solution = name + ".sol";

    LoadedModel model(name);
    ASSERT_TRUE(model.ok());
    // A reference into the model, valid while model lives. Output 1 serves both as the point to
    // evaluate at and, by its rows, as the variable count; the rows of output 4 give the
    // constraint count.
    const std::vector<Value>& start = model.loaded().outputs;
    const int n_var = start[1].rows;
    const int n_con = start[4].rows;
    const CallResult size = host().call("ampl_get_size", {model.pointer()});
    ASSERT_EQ(size.outputs.size(), 1u);
    // Item 0 is the header of labels, so item 20 belongs to the twentieth label. Using at() makes
    // an empty item fail the test instead of reading past its end.
    const int n_obj = static_cast<int>(size.outputs[0].items[20].real.at(0));

    const Value x = start[1];
    // One entry per constraint. For fixtures/noconstraints this is an empty column, which the
    // functions must accept.
    const Value v = Value::column(std::vector<double>(static_cast<std::size_t>(n_con), 1.0));
    std::vector<Value> in;
    switch (e.args) {
    case Args::point: in = {model.pointer(), x}; break;
    case Args::multipliers: in = {model.pointer(), v}; break;
    case Args::weighted:
        in = {model.pointer(), v, Value::column(std::vector<double>(static_cast<std::size_t>(n_obj), 2.5))};
        break;
    case Args::solution: in = {model.pointer(), Value::string("fault test"), x, v}; break;
    case Args::solution_status:
        in = {model.pointer(), Value::string("fault test"), x, v, Value::scalar(403)};
        break;
    // Three columns of different lengths: one entry per variable, one per objective, one per
    // constraint. Swapping them would give sizes that match only by chance.
    case Args::product:
        in = {model.pointer(), Value::column(std::vector<double>(static_cast<std::size_t>(n_var), 1.0)),
              Value::column(std::vector<double>(static_cast<std::size_t>(n_obj), 1.0)), v};
        break;
    }
    // Captures by reference, so each run gets the same arguments and differs from the expected one
    // only in the fault.
    auto attempt = [&] {
        return e.unlisted ? host().call_unlisted(e.function, in, e.lhs)
                          : host().call(e.function, in, e.lhs);
    };
    const CallResult expected = attempt();
    ASSERT_EQ(static_cast<int>(expected.outputs.size()), writes ? 0 : e.lhs)
        << expected.text();
    EXPECT_TRUE(guard_target_clear(model.handle()));
    EXPECT_EQ(std::filesystem::exists(solution), writes);
    // Clears the file this run wrote. Left in place, it would make the first failed call look as
    // if it had written a solution.
    std::filesystem::remove(solution);

    for (Fault fault : both_faults) {
        SCOPED_TRACE("failing each " + fault_name(fault));
        const CallResult last = run_fault_loop(fault, attempt, [&](int, const CallResult&) {
            EXPECT_TRUE(guard_target_clear(model.handle()));
            EXPECT_FALSE(std::filesystem::exists(solution)) << "a failed call wrote " << solution;
            expect_usable(model.handle(), n_var);
        });
        EXPECT_EQ(last.outputs, expected.outputs);
        EXPECT_TRUE(guard_target_clear(model.handle()));
        EXPECT_EQ(std::filesystem::exists(solution), writes);
        // The second fault kind needs the same clean start as the first.
        std::filesystem::remove(solution);
    }
}

// Crosses 15 argument patterns with 3 models, giving 45 cases. The last two models turn the
// constraint column and the objective column into empty ones.
std::vector<EvalCase> evaluator_cases() {
    const EvalCase functions[] = {
        {"ampl_evalf", false, Args::point, 2, ""},
        {"ampl_evalg", false, Args::point, 2, ""},
        {"ampl_eval_sp_g", false, Args::point, 2, ""},
        {"ampl_eval_spst_g_rc", false, Args::point, 2, ""},
        {"ampl_eval_spst_g_val", false, Args::point, 1, ""},
        {"ampl_evalw", false, Args::multipliers, 1, ""},
        {"ampl_eval_sp_w", false, Args::multipliers, 1, ""},
        {"ampl_write_sol", false, Args::solution, 1, ""},
        {"ampl_write_sol", false, Args::solution_status, 1, ""},
        {"ampl_evalw", false, Args::weighted, 1, ""},
        {"ampl_eval_sp_w", false, Args::weighted, 1, ""},
        {"ampl_eval_spst_w_val", true, Args::weighted, 1, ""},
        {"ampl_eval_hvcomp", true, Args::product, 1, ""},
        {"ampl_eval_spst_w_rc", true, Args::multipliers, 2, ""},
        {"ampl_eval_spst_w_val", true, Args::multipliers, 1, ""},
    };
    std::vector<EvalCase> cases;
    for (const char* model : {"fixtures/jac3x2", "fixtures/noconstraints", "fixtures/noobjective"})
        for (EvalCase c : functions) {
            // c is a copy, so the table keeps its empty model names and can be reused for the next
            // model.
            c.model = model;
            cases.push_back(c);
        }
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Evaluators, EvaluatorFaultTest, ::testing::ValuesIn(evaluator_cases()),
                         [](const ::testing::TestParamInfo<EvalCase>& info) {
                             std::string name = std::string(info.param.function) + "_" + info.param.model;
                             // Some functions appear twice with different arguments: ampl_evalw
                             // takes multipliers alone or with weights. Without a suffix both
                             // would get the same name, which GoogleTest rejects.
                             if (info.param.args == Args::weighted) name += "_weighted";
                             if (info.param.args == Args::solution_status) name += "_status";
                             for (char& c : name)
                                 if (c == '/') c = '_';
                             return name;
                         });

}  // namespace
}  // namespace nlgate_test
