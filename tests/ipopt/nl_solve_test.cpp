// nl_solve on the test host: the same solves as Ipopt driven by the reference
// program (nl_solve_reference), the model's sense and AMPL's sign of the
// multipliers, Ipopt's statuses, its log, its options, and the faults every
// gateway function must survive.
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace nlgate_test {
namespace {

std::string solve_model(const std::string& stem) { return std::string(NLGATE_SOLVE_MODELS) + "/" + stem; }

// "solve/<stem>" names a model of tests/ipopt/models, any other key a public one.
std::string solve_path(const std::string& key) {
    // "solve/logpath" loses its six-character prefix and becomes solve_model("logpath"), while
    // "diet" goes to model_path whole. A key shorter than the prefix, such as "hs6", simply
    // compares unequal: compare clamps the length instead of throwing.
    const std::string prefix = "solve/";
    return key.compare(0, prefix.size(), prefix) == 0 ? solve_model(key.substr(prefix.size()))
                                                      : model_path(key);
}

// The reference program's "key value" lines.
std::map<std::string, std::string> run_reference(const std::string& stub,
                                                 const std::vector<std::string>& options) {
    // The command goes through a shell, so the stub and each option word are put in single quotes
    // to stay one argument each. They must hold no single quote themselves.
    std::string command = std::string(NLGATE_REFERENCE_DRIVER) + " '" + stub + "'";
    for (const std::string& word : options) command += " '" + word + "'";
    std::map<std::string, std::string> lines;
    FILE* pipe = popen(command.c_str(), "r");
    // A program that cannot be started yields an empty map. The caller therefore has to check for
    // a key before it uses at(), which would throw.
    if (pipe == nullptr) return lines;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) {
        std::istringstream line(buffer);
        std::string key, value;
        // Only the first two words of a line are kept. A line with fewer is skipped, and a key
        // printed twice keeps its last value.
        if (line >> key >> value) lines[key] = value;
    }
    pclose(pipe);
    return lines;
}

// A field of nl_solve's info output, read by its label.
double info_field(const Value& info, const std::string& label) {
    // Item 0 of the list holds the labels, and the value of label k is item k. labels[0] is the
    // list's type name, not a field, so the search starts at 1.
    const std::vector<std::string>& labels = info.items.at(0).strings;
    for (std::size_t k = 1; k < labels.size(); ++k)
        if (labels[k] == label) return info.items.at(k).real.at(0);
    // The failure recorded here does not stop the test. NaN goes back because it compares unequal
    // to every number, so the caller's own check fails as well instead of passing on a made-up
    // value.
    ADD_FAILURE() << "info has no field " << label;
    return std::nan("");
}

// The handle is input 1, so the first option name is input 2. The refusal messages expected below
// count positions this way.
std::vector<Value> solve_inputs(const LoadedModel& model, const std::vector<Value>& options) {
    std::vector<Value> in = {model.pointer()};
    in.insert(in.end(), options.begin(), options.end());
    return in;
}

// The default of five outputs asks for x, f, status, v and info, found at outputs[0] to
// outputs[4]. nl_solve is called by name through call_unlisted, since it is not reached through a
// registered row.
CallResult nl_solve(const LoadedModel& model, const std::vector<Value>& options, int lhs = 5) {
    return host().call_unlisted("nl_solve", solve_inputs(model, options), lhs);
}

// Put in front of a test's other options so that the console stays empty and r.text() shows only
// what nl_solve itself had to say.
const std::vector<Value> quiet = {Value::string("print_level"), Value::scalar(0)};

// The tolerance scales with b, the trusted value, but never drops below the absolute one. With
// 1e-6, b = 192000 allows a difference of 0.192 and b = 0 allows 1e-6. A NaN on either side gives
// false.
bool relatively_close(double a, double b, double tolerance) {
    return std::fabs(a - b) <= tolerance * std::max(1.0, std::fabs(b));
}

using SolveTest = GatewayTest;

// Every public model, the published problems among them, and the constructed
// ones (an evaluation error on the way, an infeasible model).
class SameAsReferenceTest : public GatewayTest, public ::testing::WithParamInterface<std::string> {};

// Both sides solve the same model with the same option, so iteration and error counts are compared
// exactly. Only the objective gets a tolerance. An equal objective with a different count would
// still fail, as it means the two runs took different paths.
TEST_P(SameAsReferenceTest, ReachesTheReferenceObjectiveStatusAndIterations) {
    LoadedModel model(solve_path(GetParam()));
    ASSERT_TRUE(model.ok());
    const CallResult r = nl_solve(model, quiet);
    ASSERT_EQ(r.outputs.size(), 5u) << r.text();
    const auto reference = run_reference(solve_path(GetParam()), {"print_level", "0"});
    // Has to come before the at() calls below: an empty or incomplete answer from the reference
    // program then reads as a plain failure instead of an exception.
    ASSERT_EQ(reference.count("status"), 1u) << "the reference program gave no status";
    EXPECT_EQ(r.outputs[2].strings.at(0), reference.at("status"));
    const Value& info = r.outputs[4];
    EXPECT_EQ(info_field(info, "iterations"), std::stod(reference.at("iterations")));
    EXPECT_EQ(info_field(info, "eval_errors"), std::stod(reference.at("eval_errors")));
    const double f = r.outputs[1].real.at(0);
    const double f_reference = std::stod(reference.at("objective"));
    if (std::isnan(f_reference))
        EXPECT_TRUE(std::isnan(f)) << f;
    else
        EXPECT_TRUE(relatively_close(f, f_reference, 1e-6)) << f << " against " << f_reference;
    EXPECT_TRUE(guard_target_clear(model.handle()));
    // Among the models listed below, mpec_unknown is refused this way; the table of statuses
    // further down pairs it with code 505.
    if (reference.at("status") != "Invalid_Problem_Definition") {  // nl_solve says why it refuses
        EXPECT_EQ(r.text(), "") << "print_level 0 prints nothing";
    }
}

// The name generator is needed for keys such as "solve/logpath": GoogleTest accepts only letters,
// digits and underscores in a parameter's name, and the names must differ within the suite.
INSTANTIATE_TEST_SUITE_P(Models, SameAsReferenceTest,
                         ::testing::Values("defvar_02", "diet", "hs035", "hs071", "hs100", "hs118",
                                           "hs13", "hs6", "mpec_unknown", "noobj", "nvs01",
                                           "openbox", "rosenbr", "steel", "solve/logpath",
                                           "solve/infeasible"),
                         key_name);

struct KnownOptimum {
    const char* model;
    double objective;  // tests/models/README.md names the source of each
};

TEST_F(SolveTest, ReachesTheKnownOptimaMaximisedModelsIncluded) {
    const KnownOptimum optima[] = {
        {"hs071", 17.0140173}, {"hs035", 1.0 / 9}, {"hs118", 664.8204500}, {"hs100", 680.6300573},
        {"hs6", 0},            {"steel", 192000},  {"openbox", 4},
    };
    for (const KnownOptimum& known : optima) {
        SCOPED_TRACE(known.model);
        LoadedModel model(public_model(known.model));
        ASSERT_TRUE(model.ok());
        const CallResult r = nl_solve(model, quiet);
        ASSERT_EQ(r.outputs.size(), 5u) << r.text();
        EXPECT_EQ(r.outputs[2], Value::string("Solve_Succeeded"));
        // The margin is relative above 1 and absolute below: 0.192 for steel's 192000, 1e-6 for
        // hs6's 0.
        EXPECT_NEAR(r.outputs[1].real.at(0), known.objective, 1e-6 * std::max(1.0, known.objective));
        EXPECT_EQ(info_field(r.outputs[4], "solve_result_num"), 0);
    }
}

// AMPL's convention: grad f = J'v at a solution where no bound is active,
// for a minimised model (hs100, hs6) as for a maximised one (openbox).
TEST_F(SolveTest, MultipliersFollowAmplsSignConventionInEitherSense) {
    for (const char* name : {"hs100", "hs6", "openbox"}) {
        SCOPED_TRACE(name);
        LoadedModel model(public_model(name));
        ASSERT_TRUE(model.ok());
        // The tight tol brings the solve close enough to the optimum for gradient and multipliers
        // to agree within the 1e-6 checked below.
        const CallResult r = nl_solve(model, {Value::string("print_level"), Value::scalar(0),
                                              Value::string("tol"), Value::scalar(1e-12)});
        ASSERT_EQ(r.outputs.size(), 5u) << r.text();
        const Value& x = r.outputs[0];
        const Value& v = r.outputs[3];
        // Gradient and Jacobian are evaluated afresh at the returned x, so the check does not lean
        // on anything nl_solve reports besides x and v.
        const CallResult d = host().call("ampl_evalg", {model.pointer(), x}, 2);
        ASSERT_EQ(d.outputs.size(), 2u) << d.text();
        const std::vector<double>& g = d.outputs[0].real;
        const Value& jac = d.outputs[1];  // n_con x n_var, column by column
        for (int j = 0; j < x.rows; ++j) {
            double jt_v = 0;
            // Entry (i, j) lies at j * rows + i: with 4 constraints, i = 1 and j = 2 give index 9.
            // The inner loop thus walks down one column, the derivatives of every constraint by
            // variable j.
            for (int i = 0; i < jac.rows; ++i) jt_v += jac.real[j * jac.rows + i] * v.real[i];
            // Multipliers of the wrong sign would give -g[j] here, a gap of twice the gradient, so
            // a flipped sense cannot pass unless the gradient is nearly zero.
            EXPECT_NEAR(g[j], jt_v, 1e-6 * std::max(1.0, std::fabs(g[j]))) << "variable " << j;
        }
    }
}

TEST_F(SolveTest, ReturnsIpoptsStatusAndAmplsCodeAndTheModelStaysUsable) {
    struct Case {
        const char* model;
        std::vector<Value> options;
        const char* status;
        int code;
    };
    // The limit of 3 bites because hs071 needs 8 iterations with default settings. The three
    // Invalid_Option rows differ in kind: an unknown name, a string for a numeric option, and a
    // word the option does not accept.
    const Case cases[] = {
        {"hs071", {Value::string("max_iter"), Value::scalar(3)}, "Maximum_Iterations_Exceeded", 400},
        {"solve/infeasible", {}, "Infeasible_Problem_Detected", 200},
        {"hs071", {Value::string("no_such_option"), Value::scalar(1)}, "Invalid_Option", 506},
        {"hs071", {Value::string("tol"), Value::string("small")}, "Invalid_Option", 506},
        {"hs071", {Value::string("mu_strategy"), Value::string("sideways")}, "Invalid_Option", 506},
        {"mpec_unknown", {}, "Invalid_Problem_Definition", 505},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.model) + " " + c.status);
        LoadedModel model(solve_path(c.model));
        ASSERT_TRUE(model.ok());
        std::vector<Value> options = quiet;
        options.insert(options.end(), c.options.begin(), c.options.end());
        const CallResult r = nl_solve(model, options);
        // A solve that fails or is refused by Ipopt still returns all five outputs, with the
        // reason in status and solve_result_num. Only a malformed call returns none, as
        // RefusesBadCallsWithoutOutputs checks.
        ASSERT_EQ(r.outputs.size(), 5u) << r.text();
        EXPECT_EQ(r.outputs[2], Value::string(c.status));
        EXPECT_EQ(info_field(r.outputs[4], "solve_result_num"), c.code);
        // x keeps one row per variable even when no iteration was made, so a caller can rely on
        // its size whatever the status.
        EXPECT_EQ(r.outputs[0].rows, model.loaded().outputs[1].rows);
        EXPECT_TRUE(guard_target_clear(model.handle()));
        expect_usable(model.handle(), model.loaded().outputs[1].rows);
        // The model solves afterwards as if nothing had happened.
        const CallResult again = nl_solve(model, quiet);
        ASSERT_EQ(again.outputs.size(), 5u) << again.text();
        // These two models cannot succeed on any run, so five outputs are all that is asked of
        // them. The hs071 rows must now solve, which shows that a limit or bad option from one
        // call does not carry over to the next.
        if (std::string(c.status) != "Invalid_Problem_Definition" &&
            std::string(c.model) != "solve/infeasible") {
            EXPECT_EQ(again.outputs[2], Value::string("Solve_Succeeded"));
        }
    }
}

TEST_F(SolveTest, TheUsersInterruptStopsTheSolve) {
    LoadedModel model(public_model("hs118"));
    ASSERT_TRUE(model.ok());
    // The request holds for the next call only, so it must stand directly before the solve it is
    // meant to stop. The plain solve at the end of the test depends on it having lapsed.
    host().request_interrupt();
    const CallResult r = nl_solve(model, quiet);
    ASSERT_EQ(r.outputs.size(), 5u) << r.text();
    EXPECT_EQ(r.outputs[2], Value::string("User_Requested_Stop"));
    EXPECT_EQ(info_field(r.outputs[4], "solve_result_num"), 402);
    // The interrupt is already pending when the solve starts, so it must take effect before a
    // first iteration is completed.
    EXPECT_EQ(info_field(r.outputs[4], "iterations"), 0);
    EXPECT_EQ(r.text(), "nl_solve: interrupted\n");
    EXPECT_EQ(nl_solve(model, quiet).outputs.at(2), Value::string("Solve_Succeeded"));
}

TEST_F(SolveTest, AnIterationLimitStopsAtTheLimit) {
    LoadedModel model(public_model("hs118"));
    ASSERT_TRUE(model.ok());
    const CallResult r = nl_solve(model, {Value::string("print_level"), Value::scalar(0),
                                          Value::string("max_iter"), Value::scalar(4)});
    ASSERT_EQ(r.outputs.size(), 5u) << r.text();
    EXPECT_EQ(info_field(r.outputs[4], "iterations"), 4);
    // Shows that the run was cut short rather than converged at iteration 4. The two measures are
    // summed because either one alone may be zero at an unfinished point.
    EXPECT_GT(info_field(r.outputs[4], "constr_viol") + info_field(r.outputs[4], "dual_inf"), 0);
}

TEST_F(SolveTest, ReadsAnOptionsFileOnlyWhenNamed) {
    // hs071 needs 8 iterations by default, so a stop after 2 can only come from this file.
    const std::string file = write_scratch_file("limits.opt", "max_iter 2\n");
    LoadedModel model(public_model("hs071"));
    ASSERT_TRUE(model.ok());
    const CallResult r = nl_solve(model, {Value::string("print_level"), Value::scalar(0),
                                          Value::string("option_file_name"), Value::string(file)});
    ASSERT_EQ(r.outputs.size(), 5u) << r.text();
    EXPECT_EQ(r.outputs[2], Value::string("Maximum_Iterations_Exceeded"));
    EXPECT_EQ(info_field(r.outputs[4], "iterations"), 2);

    // An ipopt.opt in the working folder, which Ipopt alone would read, is not.
    write_scratch_file("ipopt.opt", "max_iter 1\n");
    const std::filesystem::path before = std::filesystem::current_path();
    std::filesystem::current_path(scratch_dir());
    const CallResult unnamed = nl_solve(model, quiet);
    // The working folder belongs to the whole process. It is restored before the ASSERT below,
    // which leaves the function on failure and would otherwise strand later tests in the scratch
    // folder.
    std::filesystem::current_path(before);
    ASSERT_EQ(unnamed.outputs.size(), 5u) << unnamed.text();
    // Had the file been read, its max_iter 1 would have ended the solve with
    // Maximum_Iterations_Exceeded.
    EXPECT_EQ(unnamed.outputs[2], Value::string("Solve_Succeeded"));
}

TEST_F(SolveTest, IpoptExplainsARefusedOption) {
    LoadedModel model(public_model("hs071"));
    ASSERT_TRUE(model.ok());
    // quiet is left out on purpose: the console text is what this test examines.
    const CallResult r = nl_solve(model, {Value::string("no_such_option"), Value::scalar(1)});
    ASSERT_EQ(r.outputs.size(), 5u) << r.text();
    EXPECT_NE(r.text().find("no_such_option"), std::string::npos) << r.text();
    EXPECT_NE(r.text().find("not a valid option"), std::string::npos) << r.text();
}

TEST_F(SolveTest, PrintsIpoptsLogOnTheConsole) {
    LoadedModel model(public_model("hs071"));
    ASSERT_TRUE(model.ok());
    // No options, so Ipopt prints at its default level, and a single output is enough because only
    // the log matters here.
    const CallResult r = nl_solve(model, {}, 1);
    ASSERT_FALSE(r.outputs.empty()) << r.text();
    const std::string log = r.text();
    EXPECT_NE(log.find("iter    objective"), std::string::npos) << log;
    EXPECT_NE(log.find("Number of Iterations....: 8"), std::string::npos) << log;
    EXPECT_NE(log.find("EXIT: Optimal Solution Found."), std::string::npos) << log;
    // The log must arrive as ordinary printing: one entry from Scierror or printError would mean
    // that an error was reported during a successful solve.
    for (const ConsoleEntry& e : r.console) EXPECT_EQ(e.kind, Report::sciprint);
}

TEST_F(SolveTest, EvaluationErrorsOnThePathShortenTheStep) {
    LoadedModel model(solve_model("logpath"));
    ASSERT_TRUE(model.ok());
    const CallResult r = nl_solve(model, quiet);
    ASSERT_EQ(r.outputs.size(), 5u) << r.text();
    EXPECT_EQ(r.outputs[2], Value::string("Solve_Succeeded"));
    // Without this check the test could pass on a path that never met an evaluation error, and
    // would prove nothing about recovering from one.
    EXPECT_GT(info_field(r.outputs[4], "eval_errors"), 0);
    // The expected value is about 0.613706.
    EXPECT_NEAR(r.outputs[1].real.at(0), 2 - 2 * std::log(2.0), 1e-8);  // x = 2, y = 1
    EXPECT_TRUE(guard_target_clear(model.handle()));
}

TEST_F(SolveTest, RefusesBadCallsWithoutOutputs) {
    LoadedModel model(public_model("hs6"));
    ASSERT_TRUE(model.ok());
    const std::string usage =
        "nl_solve usage: [x, f, status, v, info] = nl_solve(asl [, options]), options a struct or "
        "name, value, ...\n";
    // Carries a live handle under the label asl, yet must be refused: the type name "other"
    // decides, not the contents.
    const Value not_a_model = Value::tlist({Value::string_matrix(1, 2, {"other", "asl"}), model.pointer()});
    // The same idea for options: the field tol and its value are fine, but the type is "plist"
    // where a struct has "st".
    const Value bad_struct = Value::mlist({Value::string_matrix(1, 2, {"plist", "tol"}), Value::scalar(1)});
    struct Case {
        const char* what;
        std::vector<Value> inputs;
        int lhs;
        std::string message;
    };
    // Each message is compared with the whole console text, final newline included, so an extra
    // line printed by a refusal fails the case too.
    const Case cases[] = {
        {"no input", {}, 1, usage},
        {"six outputs", {model.pointer()}, 6, usage},
        {"a name without value", {model.pointer(), Value::string("tol")}, 1,
         "nl_solve: options come as name/value pairs: an option has no value\n"},
        {"a name that is a number", {model.pointer(), Value::scalar(1), Value::scalar(2)}, 1,
         "nl_solve: input 2 must be an option name, a single string\n"},
        {"two names in one", {model.pointer(), Value::string_matrix(1, 2, {"a", "b"}), Value::scalar(2)}, 1,
         "nl_solve: input 2 must be an option name, a single string\n"},
        {"a vector value", {model.pointer(), Value::string("tol"), Value::column({1, 2})}, 1,
         "nl_solve: the value of option tol must be a string or a real number\n"},
        {"a boolean value", {model.pointer(), Value::string("tol"), Value::boolean(true)}, 1,
         "nl_solve: the value of option tol must be a string or a real number\n"},
        {"a freed handle", {Value::pointer(nullptr)}, 1,
         "nl_solve: the handle is not a live model: freed, or not made by ampl_init\n"},
        {"a typed list other than a model", {not_a_model}, 1,
         "nl_solve: input 1 must be a model handle or a model made by nl_load\n"},
        {"an mlist other than a struct", {model.pointer(), bad_struct}, 1,
         "nl_solve: input 2 must be a struct of options or an option name\n"},
        {"a struct field of another type", {model.pointer(), Value::structure({{"tol", Value::boolean(true)}})},
         1, "nl_solve: the value of option tol must be a string or a real number\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const CallResult r = host().call_unlisted("nl_solve", c.inputs, c.lhs);
        // No LhsVar entry may be set, since a refused call has no value to hand back.
        EXPECT_FALSE(r.named_outputs());
        EXPECT_EQ(r.text(), c.message);
    }
    // Run once after all the refusals: none of them may have damaged or released the model they
    // were given. hs6 has 2 variables.
    expect_usable(model.handle(), 2);
}

// nl_load's model object: a tlist of type "nlmodel" holding the handle.
Value model_object(const LoadedModel& model) {
    // The first string is the type name and the others label the items after it, so "stub" names
    // item 1 and "asl" item 2, the handle.
    return Value::tlist({Value::string_matrix(1, 3, {"nlmodel", "stub", "asl"}), Value::string("stub"),
                         model.pointer()});
}

TEST_F(SolveTest, TakesAModelObjectAndOptionsAsAStructAlike) {
    LoadedModel model(public_model("hs071"));
    ASSERT_TRUE(model.ok());
    const CallResult pairs = nl_solve(model, {Value::string("print_level"), Value::scalar(0),
                                              Value::string("max_iter"), Value::scalar(5),
                                              Value::string("mu_strategy"), Value::string("adaptive")});
    ASSERT_EQ(pairs.outputs.size(), 5u) << pairs.text();
    const Value options = Value::structure({{"print_level", Value::scalar(0)},
                                            {"max_iter", Value::scalar(5)},
                                            {"mu_strategy", Value::string("adaptive")}});
    const CallResult structured =
        host().call_unlisted("nl_solve", {model_object(model), options}, 5);
    ASSERT_EQ(structured.outputs.size(), 5u) << structured.text();
    EXPECT_EQ(structured.outputs[2], Value::string("Maximum_Iterations_Exceeded"));
    // x, f, status and v must match exactly, without a tolerance, because equal options must lead
    // to the same iterations. info is left out of this comparison; only its iteration count is
    // checked.
    for (int k = 0; k < 4; ++k) EXPECT_EQ(structured.outputs[k], pairs.outputs[k]) << "output " << k + 1;
    EXPECT_EQ(info_field(structured.outputs[4], "iterations"), 5);
}

TEST_F(SolveTest, FailsCleanlyAtEveryHostCallAndAllocation) {
    LoadedModel model(public_model("hs071"));
    ASSERT_TRUE(model.ok());
    const std::vector<Value> options = {Value::string("print_level"), Value::scalar(0),
                                        Value::string("mu_strategy"), Value::string("adaptive")};
    // The undisturbed run, taken before any fault is injected, is the yardstick for the runs that
    // end the loops below.
    const CallResult expected = nl_solve(model, options);
    ASSERT_EQ(expected.outputs.size(), 5u) << expected.text();
    for (Fault fault : {Fault::host_call, Fault::allocation}) {
        // The first lambda repeats one and the same solve; the second checks after a faulted call
        // that the model can still be used. The result handed back must equal the undisturbed run,
        // so earlier faults may leave no trace in a later solve.
        const CallResult last = run_fault_loop(
            fault, [&] { return nl_solve(model, options); },
            [&](int, const CallResult&) {
                EXPECT_TRUE(guard_target_clear(model.handle()));
                expect_usable(model.handle(), 4);
            });
        ASSERT_EQ(last.outputs.size(), 5u);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(last.outputs[k], expected.outputs[k]);
        // The model object and a struct of options take host calls of their own.
        const Value structure = Value::structure(
            {{"print_level", Value::scalar(0)}, {"mu_strategy", Value::string("adaptive")}});
        // Compared with the same expected values, since the struct holds the same two options as
        // the name/value pairs and only the way they are read differs.
        const CallResult last_object = run_fault_loop(
            fault, [&] { return host().call_unlisted("nl_solve", {model_object(model), structure}, 5); },
            [&](int, const CallResult&) { expect_usable(model.handle(), 4); });
        ASSERT_EQ(last_object.outputs.size(), 5u);
        for (int k = 0; k < 4; ++k) EXPECT_EQ(last_object.outputs[k], expected.outputs[k]);
    }
}

}  // namespace
}  // namespace nlgate_test
