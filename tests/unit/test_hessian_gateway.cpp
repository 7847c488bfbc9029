// The Hessian functions on the test host: ampl_evalw, ampl_eval_hvcomp,
// ampl_eval_sp_w, ampl_eval_spst_w_rc, ampl_eval_spst_w_val. Their check
// orders and messages, the reports of host and allocator faults, the jump of
// a failed evaluation, and their values against gjh_asl_json's Hessians.
#include <algorithm>
#include <cmath>
#include <filesystem>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "gateway.h"
#include "json_reader.h"
#include "support.h"

namespace nlgate_test {

// Declared outside the unnamed namespace: a declaration inside it would name a separate function
// with internal linkage, and the link to the definition would fail.
bool error_target_is_clear(void* handle);  // test_hessian_probe.cpp

namespace {

using Matrix = std::vector<double>;  // column by column

// The three functions without a table row, reached as a host binds them: by
// name, through sci_gateway.
const std::map<std::string, NlhostGatewayFunction>& unlisted() {
    // Built on the first call and kept until the program ends. Map nodes do not move, so the key
    // text that call() hands to the host context stays at one address.
    static const std::map<std::string, NlhostGatewayFunction> functions = {
        {"ampl_eval_hvcomp", sci_ampl_eval_hvcomp},
        {"ampl_eval_spst_w_rc", sci_ampl_eval_spst_w_rc},
        {"ampl_eval_spst_w_val", sci_ampl_eval_spst_w_val},
    };
    return functions;
}

// Single way in for the tests. A name found in unlisted() is entered through the gateway by its
// function pointer; any other name goes to the host's own lookup. Inputs are taken by value and
// moved on, so a caller that repeats a call must build them again.
CallResult call(const std::string& name, std::vector<Value> inputs, int lhs = 1) {
    const auto it = unlisted().find(name);
    if (it == unlisted().end()) return host().call(name, std::move(inputs), lhs);
    // The map's key outlives the call: the context may keep pointing at it.
    char* fname = const_cast<char*>(it->first.c_str());
    return host().run(std::move(inputs), lhs,
                      [&] {
                          // Set by hand on this path, because the function is entered directly and
                          // not through host().call. It has to come before the gateway call, so
                          // that the function runs with its own name in the context.
                          static_cast<NlhostApiContext*>(nlhost_pvApiCtx)->pstName = fname;
                          nlhost_sci_gateway(fname, it->second);
                      },
                      name);
}

// Expected console entry for plain printed text. The number is 0; among the entries expected here
// only scierror carries another one, 999.
ConsoleEntry printed(const std::string& text) { return {Report::sciprint, 0, text}; }

// A count of 0 gives an empty vector, which is what a model without constraints needs for its
// multipliers.
std::vector<double> ones(int n) { return std::vector<double>(static_cast<std::size_t>(n), 1.0); }
std::vector<double> zeros(int n) { return std::vector<double>(static_cast<std::size_t>(n), 0.0); }

// y = A x for an n x n matrix A.
std::vector<double> times(const Matrix& a, const std::vector<double>& x) {
    // The size comes from x alone, so a must hold n * n values. For a = {1, 2, 3, 4} and x = {1,
    // -1} the columns (1, 2) and (3, 4) give y = {1 - 3, 2 - 4} = {-2, -2}.
    const std::size_t n = x.size();
    std::vector<double> y(n, 0.0);
    for (std::size_t j = 0; j < n; ++j)
        for (std::size_t i = 0; i < n; ++i) y[i] += a[i + j * n] * x[j];
    return y;
}

// A model with gjh_asl_json's view of it: the point and multipliers it
// evaluates at (1 wherever the file gives no start value) and the Lagrangian
// Hessian there, both triangles, with its structural entries.
struct HessianReference {
    // Path without an extension: ".nl" and ".gjh.json" are appended to it.
    std::string model;
    int n_var = 0;
    int n_con = 0;
    // x has n_var elements and y has n_con, both in the 0-based order of the reference's keys.
    std::vector<double> x, y;
    Matrix w;
    // Kept apart from w because a structural entry may have the value 0, which w cannot tell from
    // a place with no entry.
    std::set<std::pair<int, int>> entries;  // 0-based (row, column)
};

// Sizes are read first, since they fix the lengths of x, y and w; the file's sparse lists are then
// written over the defaults. Indexing through at() makes a key outside those lengths throw rather
// than write out of bounds.
HessianReference read_hessian_reference(const std::string& model) {
    const Json doc = read_json_file(model + ".gjh.json");
    HessianReference ref;
    ref.model = model;
    ref.n_var = static_cast<int>(doc["problem statistics"]["total no. of variables"].as_number());
    ref.n_con = static_cast<int>(doc["problem statistics"]["total no. of constraints"].as_number());
    ref.x = ones(ref.n_var);
    ref.y = ones(ref.n_con);
    // The keys are 0-based indices as text. Variables the file does not list keep the 1 set above,
    // and the multipliers below work the same way.
    for (const auto& [key, value] : doc["supplied starting points"]["primal"].members)
        ref.x.at(std::stoul(key)) = value.as_number();
    for (const auto& [key, value] : doc["supplied starting points"]["dual"].members)
        ref.y.at(std::stoul(key)) = value.as_number();
    ref.w = zeros(ref.n_var * ref.n_var);
    const Json& hessian =
        doc["initial evaluations"]["objective function"]["0"]["lagrangian hessian"];
    // A key holds row and column joined by an underscore. With three variables, "1_2" gives i = 1,
    // j = 2 and the place 1 + 2 * 3 = 7 in w.
    for (const auto& [key, value] : hessian.members) {
        const std::size_t cut = key.find('_');
        const int i = std::stoi(key.substr(0, cut));
        const int j = std::stoi(key.substr(cut + 1));
        ref.w.at(static_cast<std::size_t>(i + j * ref.n_var)) = value.as_number();
        ref.entries.insert({i, j});
    }
    return ref;
}

// Every public model and every fixture that has a reference.
std::vector<std::string> models_with_reference() {
    namespace fs = std::filesystem;
    std::vector<std::string> models;
    for (const std::string& dir : {public_model(""), fixture("")}) {
        // A directory that is absent is passed over, because directory_iterator would throw on it.
        if (!fs::is_directory(dir)) continue;
        for (const auto& file : fs::directory_iterator(dir)) {
            const std::string name = file.path().filename().string();
            const std::string suffix = ".gjh.json";
            // The length test comes first so that the subtraction cannot wrap below zero. In
            // "hs100.gjh.json", 14 characters with a 9-character suffix, the comparison starts at
            // 5 and the stem left over is "hs100".
            if (name.size() <= suffix.size() ||
                name.compare(name.size() - suffix.size(), suffix.size(), suffix) != 0)
                continue;
            const std::string model = (file.path().parent_path() /
                                       name.substr(0, name.size() - suffix.size()))
                                          .string();
            // A reference without its model beside it is left out, as there would be nothing to
            // load.
            if (fs::exists(model + ".nl")) models.push_back(model);
        }
    }
    // The order of directory_iterator is unspecified; sorting makes the models run in the same
    // order each time.
    std::sort(models.begin(), models.end());
    return models;
}

// Moves ASL's current point of the model to x.
void evaluate_at(const LoadedModel& m, const std::vector<double>& x) {
    // The Hessian functions take no point of their own, so a test calls this first to choose where
    // they evaluate. The assertion below returns from this helper only: the calling test goes on
    // after a failure.
    const CallResult r = call("ampl_evalf", {m.pointer(), Value::column(x)}, 2);
    ASSERT_EQ(r.outputs.size(), 2u) << "ampl_evalf failed: " << r.text();
}

// W at the model's current point for multipliers v, column by column. As it returns a value it
// cannot use ASSERT macros, which need a void function; a failed call is recorded and gives an
// empty matrix.
Matrix dense_w(const LoadedModel& m, const std::vector<double>& v) {
    const CallResult r = call("ampl_evalw", {m.pointer(), Value::column(v)});
    EXPECT_TRUE(r.console.empty()) << r.text();
    if (r.outputs.size() != 1) {
        ADD_FAILURE() << "ampl_evalw gave no W";
        return {};
    }
    return r.outputs[0].real;
}

// Takes what follows the handle, in order: p, then optionally OW and Y. Leaving an item out
// shortens the input list, which the function treats differently from an empty matrix.
std::vector<double> product(const LoadedModel& m, std::vector<Value> more) {
    std::vector<Value> inputs{m.pointer()};
    for (Value& v : more) inputs.push_back(std::move(v));
    const CallResult r = call("ampl_eval_hvcomp", std::move(inputs));
    EXPECT_TRUE(r.console.empty()) << r.text();
    if (r.outputs.size() != 1) {
        ADD_FAILURE() << "ampl_eval_hvcomp gave no hv";
        return {};
    }
    return r.outputs[0].real;
}

class HessianGatewayTest : public GatewayTest {};

// ---------------------------------------------------------------- usage

struct UsageCase {
    const char* name;
    // The handle is included in the count: 1 means the handle alone, and 0 means no inputs at all.
    int inputs;  // handle, then real vectors
    int lhs;
    const char* usage;
};

// Each row breaks a count on one side: too few inputs, too many, or an Lhs the function does not
// take. The row giving ampl_evalw two inputs is there for its Lhs of 2, since two inputs with one
// output is an accepted call.
const UsageCase usage_cases[] = {
    {"ampl_evalw", 1, 1, "ampl_evalw usage: W = ampl_evalw(asl, v)\n"},
    {"ampl_evalw", 4, 1, "ampl_evalw usage: W = ampl_evalw(asl, v)\n"},
    {"ampl_evalw", 2, 2, "ampl_evalw usage: W = ampl_evalw(asl, v)\n"},
    // Its text ends without a newline.
    {"ampl_eval_hvcomp", 0, 1, "ampl_eval_hvcomp usage: [hv] = ampl_eval_hvcomp(asl,p[,OW[,Y]])"},
    {"ampl_eval_hvcomp", 1, 1, "ampl_eval_hvcomp usage: [hv] = ampl_eval_hvcomp(asl,p[,OW[,Y]])"},
    {"ampl_eval_hvcomp", 5, 1, "ampl_eval_hvcomp usage: [hv] = ampl_eval_hvcomp(asl,p[,OW[,Y]])"},
    {"ampl_eval_sp_w", 1, 1, "ampl_eval_sp_w usage: spW = ampl_eval_sp_w(asl, v)\n"},
    {"ampl_eval_sp_w", 2, 2, "ampl_eval_sp_w usage: spW = ampl_eval_sp_w(asl, v)\n"},
    {"ampl_eval_sp_w", 4, 1, "ampl_eval_sp_w usage: spW = ampl_eval_sp_w(asl, v)\n"},
    {"ampl_eval_spst_w_rc", 1, 2, "ampl_eval_spst_w_rc usage: [irow,jcol] = ampl_eval_spst_w_rc(asl, v)\n"},
    {"ampl_eval_spst_w_rc", 3, 1, "ampl_eval_spst_w_rc usage: [irow,jcol] = ampl_eval_spst_w_rc(asl, v)\n"},
    {"ampl_eval_spst_w_rc", 2, 3, "ampl_eval_spst_w_rc usage: [irow,jcol] = ampl_eval_spst_w_rc(asl, v)\n"},
    {"ampl_eval_spst_w_val", 0, 1, "ampl_eval_spst_w_val usage: val = ampl_eval_spst_w_val(asl, v)\n"},
    {"ampl_eval_spst_w_val", 2, 2, "ampl_eval_spst_w_val usage: val = ampl_eval_spst_w_val(asl, v)\n"},
    {"ampl_eval_spst_w_val", 4, 1, "ampl_eval_spst_w_val usage: val = ampl_eval_spst_w_val(asl, v)\n"},
};

TEST_F(HessianGatewayTest, WrongCountsPrintTheUsageBeforeReadingAnything) {
    LoadedModel m(public_model("hs100"));
    ASSERT_TRUE(m.ok());
    for (const UsageCase& c : usage_cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " with " << c.inputs << " inputs, Lhs "
                                          << c.lhs);
        std::vector<Value> inputs;
        if (c.inputs > 0) inputs.push_back(m.pointer());
        // Eight ones suffice for p and are more than v needs in this model, so a refusal cannot
        // come from a short vector.
        for (int k = 1; k < c.inputs; ++k) inputs.push_back(Value::column(ones(8)));
        const CallResult r = call(c.name, std::move(inputs), c.lhs);
        EXPECT_EQ(r.console, std::vector<ConsoleEntry>{printed(c.usage)});
        EXPECT_FALSE(r.named_outputs());
        // No host call at all means the counts are tested before even the handle is fetched.
        EXPECT_EQ(r.host_calls, 0);
        EXPECT_EQ(r.allocations, 0);
    }
}

TEST_F(HessianGatewayTest, ProductDoesNotTestTheOutputCount) {
    LoadedModel m(public_model("hs100"));
    ASSERT_TRUE(m.ok());
    const CallResult r = call("ampl_eval_hvcomp", {m.pointer(), Value::column(ones(8))}, 3);
    EXPECT_TRUE(r.console.empty()) << r.text();
    // Outputs are numbered after the inputs: with two inputs the result is variable 3, and it is
    // the only one named although three were asked for.
    EXPECT_EQ(r.lhsvar, std::vector<int>{3});
}

TEST_F(HessianGatewayTest, CoordinatesNameBothOutputsWhenOneIsAskedFor) {
    LoadedModel m(public_model("hs100"));
    ASSERT_TRUE(m.ok());
    const CallResult r = call("ampl_eval_spst_w_rc", {m.pointer(), Value::column(ones(3))}, 1);
    EXPECT_TRUE(r.console.empty()) << r.text();
    // With two inputs the outputs are variables 3 and 4. Both are named even though Lhs is 1.
    EXPECT_EQ(r.lhsvar, (std::vector<int>{3, 4}));
}

// ---------------------------------------------------------------- checks

// The host operation that failed, as its report names it.
std::string failed_operation(const CallResult& r) {
    for (const ConsoleEntry& e : r.console) {
        // The vector check reports through scierror with its own text and no operation name, so it
        // is recognised by its wording.
        if (e.kind == Report::scierror && e.text.find("A vector expected") != std::string::npos)
            return "check_vector";
        const std::size_t at = e.text.find("\tin ");
        // The search starts at the "in" part, which skips the colon of "API Error:". For "API
        // Error:\n\tin getPointer: Invalid..." the four characters of "\tin " are dropped and
        // "getPointer" remains. If that part is absent, both positions are npos and the test below
        // rejects the entry.
        const std::size_t colon = e.text.find(':', at);
        if (e.kind == Report::print_error && at != std::string::npos && colon != std::string::npos)
            return e.text.substr(at + 4, colon - at - 4);
    }
    // Matches no operation name, so an unknown report shows up as a difference in the caller's
    // comparison.
    return "?";
}

struct OrderCase {
    const char* name;
    int lhs;
    std::vector<std::vector<double>> reals;  // inputs after the handle
    // Must list the vector check as well, under the name failed_operation gives it.
    std::vector<std::string> operations;     // host calls in order
};

TEST_F(HessianGatewayTest, HostCallsComeInTheirOrderAndEachFailureEndsTheCall) {
    // What each function does before its own work: fetch the handle, check that the second input
    // is a vector, then read it. The check stands before the second address lookup, so swapping
    // those two steps would fail the test.
    const std::vector<std::string> v_prologue = {"getVarAddressFromPosition", "getPointer",
                                                 "check_vector", "getVarAddressFromPosition",
                                                 "getMatrixOfDouble"};
    auto then = [&](std::vector<std::string> tail) {
        std::vector<std::string> all = v_prologue;
        all.insert(all.end(), tail.begin(), tail.end());
        return all;
    };
    // OW and Y each add an address lookup and a read but no vector check. The coordinates allocate
    // twice, once per output, and the sparse form has a separate completing step after its
    // allocation.
    const OrderCase cases[] = {
        {"ampl_evalw", 1, {ones(3)}, then({"allocMatrixOfDouble"})},
        {"ampl_eval_hvcomp", 1, {ones(8)}, then({"allocMatrixOfDouble"})},
        {"ampl_eval_hvcomp", 1, {ones(8), {1}, ones(3)},
         then({"getVarAddressFromPosition", "getMatrixOfDouble", "getVarAddressFromPosition",
               "getMatrixOfDouble", "allocMatrixOfDouble"})},
        {"ampl_eval_sp_w", 1, {ones(3)}, then({"allocSparseMatrix", "completeSparseMatrix"})},
        {"ampl_eval_spst_w_rc", 2, {ones(3)}, then({"allocMatrixOfDouble", "allocMatrixOfDouble"})},
        {"ampl_eval_spst_w_val", 1, {ones(3)}, then({"allocMatrixOfDouble"})},
    };
    LoadedModel m(public_model("hs100"));
    ASSERT_TRUE(m.ok());
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.name << " with " << c.reals.size() + 1 << " inputs");
        std::vector<std::string> seen;
        // Every failed run adds one name to seen, so its order is the order of the host calls. The
        // returned result is that of the run in which no fault struck, and must therefore be
        // clean.
        const CallResult last = run_fault_loop(
            Fault::host_call,
            [&] {
                // Built again for each attempt, because call() consumes its inputs.
                std::vector<Value> inputs{m.pointer()};
                for (const auto& r : c.reals) inputs.push_back(Value::column(r));
                return call(c.name, std::move(inputs), c.lhs);
            },
            [&](int, const CallResult& r) {
                seen.push_back(failed_operation(r));
                // Tested after each single failure, so an early exit that leaves the target set is
                // caught at the operation that caused it.
                EXPECT_TRUE(error_target_is_clear(m.handle()));
            });
        // Comparing the whole list catches a call that was added, dropped or moved, not just one
        // that fails to report.
        EXPECT_EQ(seen, c.operations);
        EXPECT_TRUE(last.console.empty()) << last.text();
        EXPECT_EQ(last.outputs.size(), static_cast<std::size_t>(c.lhs));
    }
    // The one model has been through every forced failure above and must still work; 8 is its
    // number of variables.
    expect_usable(m.handle(), 8);
}

TEST_F(HessianGatewayTest, RefusedScratchIsReportedAndNothingStaysHeld) {
    struct Case {
        const char* name;
        std::vector<double> second;
        // Only the coordinates need a scratch block. The others should never reach the refused
        // allocation, so their calls must simply succeed.
        int blocks;  // scratch blocks of a successful call: results go to the outputs
    };
    const Case cases[] = {
        {"ampl_evalw", ones(3), 0},          {"ampl_eval_hvcomp", ones(8), 0},
        {"ampl_eval_sp_w", ones(3), 0},      {"ampl_eval_spst_w_rc", ones(3), 1},
        {"ampl_eval_spst_w_val", ones(3), 0},
    };
    LoadedModel m(public_model("hs100"));
    ASSERT_TRUE(m.ok());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const CallResult last = run_fault_loop(
            Fault::allocation,
            [&] { return call(c.name, {m.pointer(), Value::column(c.second)}); },
            [&](int, const CallResult&) { EXPECT_TRUE(error_target_is_clear(m.handle())); });
        // Pins the number of blocks, so a new temporary buffer in one of these functions has to be
        // entered in the table.
        EXPECT_EQ(last.allocations, c.blocks);
        EXPECT_TRUE(last.named_outputs()) << last.text();
    }
}

// These share one meaning of the second input: v, with one element per constraint. The product is
// kept apart because its second input is p, with one element per variable.
const char* const v_functions[] = {"ampl_evalw", "ampl_eval_sp_w", "ampl_eval_spst_w_rc",
                                   "ampl_eval_spst_w_val"};

TEST_F(HessianGatewayTest, ShortInputsAreRefusedLongOnesGiveTheirLeadingElements) {
    LoadedModel m(public_model("hs100"));  // 8 variables, 3 constraints
    ASSERT_TRUE(m.ok());
    for (const char* name : v_functions) {
        SCOPED_TRACE(name);
        // A 1 x 2 matrix passes the vector check, so the refusal comes from the length test.
        const CallResult r = call(name, {m.pointer(), Value::matrix(1, 2, {1, 1})});
        EXPECT_EQ(r.console, std::vector<ConsoleEntry>{
                                 printed(std::string(name) + ": v needs 3 elements, it has 2\n")});
        EXPECT_FALSE(r.named_outputs());
    }
    // One element short of the 8 variables, the nearest length that must be refused.
    CallResult r = call("ampl_eval_hvcomp", {m.pointer(), Value::column(ones(7))});
    EXPECT_EQ(r.console, std::vector<ConsoleEntry>{
                             printed("ampl_eval_hvcomp: p needs 8 elements, it has 7\n")});
    EXPECT_FALSE(r.named_outputs());

    // A 2 x 2 v: its first three elements, column by column.
    const std::vector<double> y = {0.5, -2, 3};
    // The 100 lies past the three multipliers. Exact equality is required, so it must not enter
    // the result at all.
    EXPECT_EQ(dense_w(m, {0.5, -2, 3, 100}), dense_w(m, y));
    const std::vector<double> p = {1, 2, 3, 4, 5, 6, 7, 8};
    // The ninth element, 9, is surplus; the eight before it are the same as p.
    EXPECT_EQ(product(m, {Value::matrix(3, 3, {1, 2, 3, 4, 5, 6, 7, 8, 9})}),
              product(m, {Value::column(p)}));
}

// OW and Y must match their sizes exactly, unlike v and p, where surplus elements are ignored.
// Four values of Y for three constraints are therefore an error.
TEST_F(HessianGatewayTest, WeightsAndMultipliersOfTheWrongSizeRaiseError999) {
    LoadedModel m(public_model("hs100"));  // 1 objective, 3 constraints
    ASSERT_TRUE(m.ok());
    const std::string ow_text =
        "ampl_eval_hvcomp: the OW parameter must be of the size of the objective vector\n";
    const std::string y_text =
        "ampl_eval_hvcomp: the Y parameter must be of the size of the constraint vector\n";
    struct Case {
        Value ow;
        // No value means a call with three inputs. That is not the same as an empty Y, which is
        // refused for this model.
        std::optional<Value> y;
        std::string error;  // "" when accepted
    };
    // The third row has a good Y beside a bad OW, so it shows that a valid Y does not hide the OW
    // error. The last two are accepted: OW alone, and Y as a row, since its shape does not matter
    // when the count is right.
    const Case cases[] = {
        {Value::matrix(0, 0, {}), {}, ow_text},
        {Value::matrix(1, 2, {1, 1}), {}, ow_text},
        {Value::matrix(2, 1, {1, 1}), Value::column(ones(3)), ow_text},
        {Value::scalar(1), Value::column(ones(4)), y_text},
        {Value::scalar(1), Value::matrix(1, 2, {1, 1}), y_text},
        {Value::scalar(1), Value::matrix(0, 0, {}), y_text},
        {Value::scalar(2), {}, ""},
        {Value::scalar(2), Value::matrix(1, 3, {1, 1, 1}), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << "OW " << c.ow << (c.y ? " with Y" : ""));
        std::vector<Value> inputs{m.pointer(), Value::column(ones(8)), c.ow};
        if (c.y) inputs.push_back(*c.y);
        const CallResult r = call("ampl_eval_hvcomp", std::move(inputs));
        if (c.error.empty()) {
            EXPECT_TRUE(r.console.empty()) << r.text();
            EXPECT_TRUE(r.named_outputs());
            continue;
        }
        EXPECT_EQ(r.console, (std::vector<ConsoleEntry>{{Report::scierror, 999, c.error}}));
        EXPECT_TRUE(r.raised);
        // An error that stops the caller is raised here, while a short v or p only prints a
        // message.
        EXPECT_EQ(r.error_number, 999);
        EXPECT_FALSE(r.named_outputs());
    }
}

TEST_F(HessianGatewayTest, HandlesThatAreNotLiveAreRefusedWithoutUse) {
    LoadedModel m(public_model("hs6"));
    ASSERT_TRUE(m.ok());
    // Only the address is kept. It is taken before release() so that the test can pass a pointer
    // that was once a live model.
    void* freed = m.handle();
    m.release();
    const char* const all[] = {"ampl_evalw", "ampl_eval_hvcomp", "ampl_eval_sp_w",
                               "ampl_eval_spst_w_rc", "ampl_eval_spst_w_val"};
    for (const char* name : all) {
        // Both must get the same message: a model that has been freed and a null pointer.
        for (void* pointer : {freed, static_cast<void*>(nullptr)}) {
            SCOPED_TRACE(::testing::Message() << name << " of " << pointer);
            const CallResult r = call(name, {Value::pointer(pointer), Value::column(ones(2))});
            EXPECT_EQ(r.console,
                      std::vector<ConsoleEntry>{printed(
                          std::string(name) +
                          ": the handle is not a live model: freed, or not made by ampl_init\n")});
            EXPECT_FALSE(r.named_outputs());
        }
        // A number in place of the handle fails earlier, when the host is asked for a pointer, so
        // the host's own report is printed and not the live-model message.
        const CallResult r = call(name, {Value::scalar(1), Value::column(ones(2))});
        EXPECT_EQ(r.console, (std::vector<ConsoleEntry>{
                                 {Report::print_error, 0,
                                  "API Error:\n\tin getPointer: Invalid argument type, pointer "
                                  "expected\n"}}));
    }
}

TEST_F(HessianGatewayTest, DenseHessianBeyond32BitCountsIsRefusedBeforeAllocating) {
    // 46341 free linear variables, no constraints: 46341^2 > 2147483647.
    std::string text =
        "g3 1 1 0\n 46341 0 1 0 0\n 0 0\n 0 0\n 0 0 0\n 0 0 0 1\n 0 0 0 0 0\n 0 0\n 0 0\n"
        " 0 0 0 0 0\nO0 0\nn0\nb\n";
    // The bounds section has one line per variable, and 3 marks it as free. The number of lines
    // has to agree with the count in the header.
    for (int j = 0; j < 46341; ++j) text += "3\n";
    LoadedModel m(write_scratch_file("wide.nl", text));
    ASSERT_TRUE(m.ok());
    // An empty v is enough, as the model has no constraints.
    const CallResult r = call("ampl_evalw", {m.pointer(), Value::matrix(0, 0, {})});
    EXPECT_EQ(r.console,
              std::vector<ConsoleEntry>{printed(
                  "ampl_evalw: the dense Hessian would have 2147488281 elements, more than "
                  "2147483647\n")});
    EXPECT_FALSE(r.named_outputs());
    // 46340 squared is 2147395600 and still fits in 32 bits; one variable more gives 2147488281.
    // The size has to be refused before any memory is requested for it.
    EXPECT_EQ(r.allocations, 0);
    // The sparse form has no such limit.
    const CallResult s = call("ampl_eval_sp_w", {m.pointer(), Value::matrix(0, 0, {})});
    ASSERT_EQ(s.outputs.size(), 1u) << s.text();
    EXPECT_EQ(s.outputs[0].rows, 46341);
    EXPECT_TRUE(s.outputs[0].col_positions.empty());
}

// ---------------------------------------------------------------- values

TEST_F(HessianGatewayTest, AllFormsEqualTheReferenceHessianAtItsPoint) {
    const std::vector<std::string> models = models_with_reference();
    // Without a lower bound the loop would pass with nothing tested if the model directories were
    // not found.
    ASSERT_GE(models.size(), 8u);
    for (const std::string& model : models) {
        SCOPED_TRACE(model);
        const HessianReference ref = read_hessian_reference(model);
        const int n = ref.n_var;
        LoadedModel m(model);
        ASSERT_TRUE(m.ok());
        // Must come before the Hessian calls: the reference values hold at this point only.
        evaluate_at(m, ref.x);

        const Matrix w = dense_w(m, ref.y);
        EXPECT_TRUE(close_to(w, ref.w, 1e-12));
        // Compared exactly, not within a tolerance, so the two triangles must hold identical
        // numbers. The diagonal is skipped.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < i; ++j) EXPECT_EQ(w[i + j * n], w[j + i * n]) << i << "," << j;

        const CallResult sp = call("ampl_eval_sp_w", {m.pointer(), Value::column(ref.y)});
        ASSERT_EQ(sp.outputs.size(), 1u) << sp.text();
        const Value& spw = sp.outputs[0];
        EXPECT_EQ(spw.rows, n);
        EXPECT_EQ(spw.cols, n);
        EXPECT_TRUE(close_to(spw.dense(), ref.w, 1e-12));
        // Every structural entry is there, zeros included, each place once.
        std::set<std::pair<int, int>> places;
        // k runs on through the whole listing while e restarts in each row, because the row counts
        // alone say where a row ends. insert() reports false for a place already seen, which
        // exposes duplicates.
        for (int row = 0, k = 0; row < n; ++row)
            for (int e = 0; e < spw.row_counts[row]; ++e, ++k)
                EXPECT_TRUE(places.insert({row, spw.col_positions[k] - 1}).second);
        EXPECT_EQ(places, ref.entries);

        // Entry k of the coordinates is entry k of spW's listing, where it
        // stands in row jcol(k) at column irow(k).
        const CallResult rc = call("ampl_eval_spst_w_rc", {m.pointer(), Value::column(ref.y)}, 2);
        const CallResult val = call("ampl_eval_spst_w_val", {m.pointer(), Value::column(ref.y)});
        ASSERT_EQ(rc.outputs.size(), 2u) << rc.text();
        ASSERT_EQ(val.outputs.size(), 1u) << val.text();
        const std::vector<double>& irow = rc.outputs[0].real;
        const std::vector<double>& jcol = rc.outputs[1].real;
        // The sizes are asserted before the loop below indexes both lists with the positions of
        // spW.
        ASSERT_EQ(irow.size(), spw.col_positions.size());
        ASSERT_EQ(jcol.size(), irow.size());
        // Exact equality holds the values to the order of spW's listing, so that entry k means the
        // same place in both results.
        EXPECT_EQ(val.outputs[0].real, spw.real);
        for (int row = 0, k = 0; row < n; ++row)
            for (int e = 0; e < spw.row_counts[row]; ++e, ++k) {
                EXPECT_EQ(jcol[k], row + 1) << "entry " << k + 1;
                EXPECT_EQ(irow[k], spw.col_positions[k]) << "entry " << k + 1;
            }

        // hv = W p; objective alone without Y; OW scales the objective.
        std::vector<double> p(static_cast<std::size_t>(n));
        // The components all differ (1, 1.25, 1.5, ...), so columns taken in the wrong order would
        // change the product.
        for (int j = 0; j < n; ++j) p[j] = 1.0 + 0.25 * j;
        // Zero multipliers remove the constraints and leave the objective's Hessian alone.
        const Matrix w0 = dense_w(m, zeros(ref.n_con));
        const std::vector<double> w0p = times(w0, p);
        const std::vector<double> wp = times(w, p);
        std::vector<double> weighted(static_cast<std::size_t>(n));
        // The weight applies to the objective part only: 3 * w0p + (wp - w0p) = wp + 2 * w0p. With
        // w0p = 4 and wp = 10 the constraints give 6, and the result is 12 + 6 = 18.
        for (int j = 0; j < n; ++j) weighted[j] = wp[j] + 2 * w0p[j];  // OW = 3
        EXPECT_TRUE(close_to(product(m, {Value::column(p), Value::scalar(1), Value::column(ref.y)}),
                             wp, 1e-12));
        // Leaving OW out must give the same as the explicit weight of 1 tested next.
        EXPECT_TRUE(close_to(product(m, {Value::column(p)}), w0p, 1e-12));
        EXPECT_TRUE(close_to(product(m, {Value::column(p), Value::scalar(1)}), w0p, 1e-12));
        EXPECT_TRUE(close_to(
            product(m, {Value::column(p), Value::scalar(3), Value::column(ref.y)}), weighted,
            1e-12));
        EXPECT_TRUE(error_target_is_clear(m.handle()));
    }
}

TEST_F(HessianGatewayTest, HessianIsTakenAtTheStartPointThenAtTheLatestPoint) {
    // Rosenbrock: W = [1200 x1^2 - 400 x2 + 2, -400 x1; -400 x1, 200].
    auto rosenbrock = [](double x1, double x2) {
        return Matrix{1200 * x1 * x1 - 400 * x2 + 2, -400 * x1, -400 * x1, 200};
    };
    LoadedModel m(public_model("rosenbr"));
    ASSERT_TRUE(m.ok());
    const std::vector<double>& x0 = m.loaded().outputs[1].real;
    ASSERT_EQ(x0.size(), 2u);
    const Value none = Value::matrix(0, 0, {});
    // No evaluation has been asked for yet, so this shows that the Hessian is available straight
    // after loading, at the start point that loading returned.
    EXPECT_TRUE(close_to(dense_w(m, {}), rosenbrock(x0[0], x0[1]), 1e-14));
    // At (2, 3) the first entry is 4800 - 1200 + 2 = 3602 and the off-diagonal ones are -800.
    evaluate_at(m, {2, 3});
    EXPECT_TRUE(close_to(dense_w(m, {}), rosenbrock(2, 3), 1e-14));
    const CallResult sp = call("ampl_eval_sp_w", {m.pointer(), none});
    ASSERT_EQ(sp.outputs.size(), 1u) << sp.text();
    EXPECT_TRUE(close_to(sp.outputs[0].dense(), rosenbrock(2, 3), 1e-14));
    // A second move shows that no form keeps the Hessian of an earlier point. Here W is {1002,
    // 400, 400, 200}, and its product with (1, -1) is (602, 200).
    evaluate_at(m, {-1, 0.5});
    EXPECT_TRUE(close_to(dense_w(m, {}), rosenbrock(-1, 0.5), 1e-14));
    EXPECT_TRUE(close_to(product(m, {Value::column({1, -1})}),
                         times(rosenbrock(-1, 0.5), {1, -1}), 1e-14));
}

TEST_F(HessianGatewayTest, PositionsStayTheSameForEveryCallAndAnyMultipliers) {
    LoadedModel m(public_model("hs100"));
    ASSERT_TRUE(m.ok());
    // The pattern is first taken with multipliers of 1 and then compared with calls that use 0. An
    // entry dropped because its value is 0 would change the sizes or the positions.
    const CallResult first = call("ampl_eval_spst_w_rc", {m.pointer(), Value::column(ones(3))}, 2);
    ASSERT_EQ(first.outputs.size(), 2u) << first.text();
    const CallResult sp = call("ampl_eval_sp_w", {m.pointer(), Value::column(zeros(3))});
    const CallResult val = call("ampl_eval_spst_w_val", {m.pointer(), Value::column(zeros(3))});
    const CallResult again = call("ampl_eval_spst_w_rc", {m.pointer(), Value::column(zeros(3))}, 2);
    ASSERT_EQ(sp.outputs.size(), 1u);
    ASSERT_EQ(val.outputs.size(), 1u);
    // Compares both outputs in full, so the order of the entries must also stay the same; values
    // from a later call can then be paired with coordinates fetched once.
    EXPECT_EQ(again.outputs, first.outputs);
    EXPECT_EQ(sp.outputs[0].col_positions.size(), first.outputs[0].real.size());
    EXPECT_EQ(val.outputs[0].real.size(), first.outputs[0].real.size());
    // With zero multipliers the entries that only constraints feed hold 0:
    // the values are the objective's Hessian.
    EXPECT_EQ(sp.outputs[0].dense(), dense_w(m, zeros(3)));
}

TEST_F(HessianGatewayTest, LinearModelGivesZerosAndNoEntries) {
    LoadedModel m(public_model("diet"));  // 8 variables, 4 linear constraints
    ASSERT_TRUE(m.ok());
    const std::vector<double> v = {1, -2, 3, 4};
    // 8 x 8 zeros: the dense form is filled in full even when the model has no second derivatives.
    EXPECT_EQ(dense_w(m, v), zeros(64));
    EXPECT_EQ(product(m, {Value::column(ones(8)), Value::scalar(1), Value::column(v)}), zeros(8));

    const CallResult sp = call("ampl_eval_sp_w", {m.pointer(), Value::column(v)});
    ASSERT_EQ(sp.outputs.size(), 1u) << sp.text();
    // The sparse result keeps its 8 x 8 size and has a count of 0 for each of the eight rows, with
    // no positions or values.
    EXPECT_EQ(sp.outputs[0], Value::sparse(8, 8, std::vector<int>(8, 0), {}, {}));
    const CallResult rc = call("ampl_eval_spst_w_rc", {m.pointer(), Value::column(v)}, 2);
    const CallResult val = call("ampl_eval_spst_w_val", {m.pointer(), Value::column(v)});
    ASSERT_EQ(rc.outputs.size(), 2u) << rc.text();
    ASSERT_EQ(val.outputs.size(), 1u) << val.text();
    // With no entries the calls still succeed and name their outputs, which are empty rather than
    // absent.
    for (const Value& out : {rc.outputs[0], rc.outputs[1], val.outputs[0]}) {
        EXPECT_EQ(out.rows, 0);
        EXPECT_TRUE(out.real.empty());
    }
}

TEST_F(HessianGatewayTest, ModelWithoutConstraintsTakesAnEmptyV) {
    LoadedModel m(public_model("rosenbr"));
    ASSERT_TRUE(m.ok());
    const Value none = Value::matrix(0, 0, {});
    const Matrix w = dense_w(m, {});
    const CallResult sp = call("ampl_eval_sp_w", {m.pointer(), none});
    const CallResult val = call("ampl_eval_spst_w_val", {m.pointer(), none});
    ASSERT_EQ(sp.outputs.size(), 1u) << sp.text();
    ASSERT_EQ(val.outputs.size(), 1u) << val.text();
    EXPECT_TRUE(close_to(sp.outputs[0].dense(), w, 1e-14));
    EXPECT_EQ(val.outputs[0].real, sp.outputs[0].real);
    // A v with elements is not read either: sphes gets no multipliers, as
    // sphsetup was told.
    const CallResult spare = call("ampl_eval_spst_w_val", {m.pointer(), Value::scalar(7)});
    EXPECT_EQ(spare.outputs, val.outputs) << spare.text();
    // Y is compared with the number of constraints, here 0, so the empty matrix is the right size
    // and is accepted.
    EXPECT_TRUE(close_to(product(m, {Value::column({1, 2}), Value::scalar(1), none}),
                         times(w, {1, 2}), 1e-14));
}

// The size rule for OW also holds at 0 objectives: the empty matrix fits, and a single weight is
// one too many.
TEST_F(HessianGatewayTest, ModelWithoutObjectiveAcceptsOnlyAnEmptyOW) {
    LoadedModel m(public_model("noobj"));  // 1 variable, 1 linear constraint
    ASSERT_TRUE(m.ok());
    // The one constraint is linear, so the multiplier 5 has nothing to scale and W is the 1 x 1
    // zero.
    EXPECT_EQ(dense_w(m, {5}), zeros(1));
    const Value none = Value::matrix(0, 0, {});
    EXPECT_EQ(product(m, {Value::column({1}), none, Value::column({5})}), zeros(1));
    const CallResult r = call("ampl_eval_hvcomp", {m.pointer(), Value::column({1}), Value::scalar(1)});
    EXPECT_EQ(r.console,
              (std::vector<ConsoleEntry>{
                  {Report::scierror, 999,
                   "ampl_eval_hvcomp: the OW parameter must be of the size of the objective "
                   "vector\n"}}));
    EXPECT_FALSE(r.named_outputs());
}

// ---------------------------------------------------------------- jumps

TEST_F(HessianGatewayTest, FailedEvaluationPrintsItsLabelAndLeavesTheModelUsable) {
    // evalfail: at (1, 0) f and c evaluate, but sqrt'(0) fails the Hessian.
    struct Case {
        const char* name;
        int lhs;
        std::vector<std::vector<double>> reals;
        const char* label;
    };
    // The label is part of the message and differs: the product prints "i" where the others print
    // "W". Its row also passes OW and Y, because the constraint's term enters only with a
    // multiplier.
    const Case cases[] = {
        {"ampl_evalw", 1, {{1}}, "W"},
        {"ampl_eval_hvcomp", 1, {{1, 1}, {1}, {1}}, "i"},
        {"ampl_eval_sp_w", 1, {{1}}, "W"},
        {"ampl_eval_spst_w_rc", 2, {{1}}, "W"},
        {"ampl_eval_spst_w_val", 1, {{1}}, "W"},
    };
    // At (1, 1) with multiplier 1: W = [-1 + 2, 0; 0, 2 - 1/4].
    const Matrix good = {1, 0, 0, 1.75};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh model for each function, so that no case depends on how an earlier failure left
        // its model.
        LoadedModel m(fixture("evalfail"));
        ASSERT_TRUE(m.ok());
        // Used twice with the same inputs; only the current point differs between the failing and
        // the succeeding call.
        auto attempt = [&] {
            std::vector<Value> inputs{m.pointer()};
            for (const auto& r : c.reals) inputs.push_back(Value::column(r));
            return call(c.name, std::move(inputs), c.lhs);
        };
        // This evaluation has to succeed, so that the failure below belongs to the Hessian and not
        // to the functions at that point.
        evaluate_at(m, {1, 0});
        // Taken after the evaluation, so whatever that left allocated is not charged to the
        // failing call.
        const std::map<void*, Block> before = host().outstanding();
        const CallResult failed = attempt();
        EXPECT_EQ(failed.console, std::vector<ConsoleEntry>{printed(
                                      std::string(c.name) + ": trouble evaluating " + c.label + "\n")});
        EXPECT_FALSE(failed.named_outputs());
        // An empty difference means the failed call left the set of outstanding blocks as it found
        // it, although it did not reach its normal end.
        EXPECT_EQ(ledger_difference(before, host().outstanding()), "");
        EXPECT_TRUE(error_target_is_clear(m.handle()));

        // The same model is moved to a point where the Hessian exists, which shows that the
        // failure left nothing behind that blocks later calls.
        evaluate_at(m, {1, 1});
        const CallResult fine = attempt();
        // Asserted, because the checks below read the first output.
        ASSERT_TRUE(fine.named_outputs()) << fine.text();
        EXPECT_TRUE(fine.console.empty()) << fine.text();
        const std::string name = c.name;
        // The coordinates and the values alone are tested only for succeeding. The dense and
        // sparse forms are both compared as full matrices.
        if (name == "ampl_evalw" || name == "ampl_eval_sp_w") {
            const Value& w = fine.outputs[0];
            EXPECT_TRUE(close_to(name == "ampl_evalw" ? w.real : w.dense(), good, 1e-14));
        } else if (name == "ampl_eval_hvcomp") {
            // With p = (1, 1) the product is the row sums of W: 1 + 0 and 0 + 1.75.
            EXPECT_TRUE(close_to(fine.outputs[0].real, {1, 1.75}, 1e-14));
        }
    }
}

}  // namespace
}  // namespace nlgate_test
