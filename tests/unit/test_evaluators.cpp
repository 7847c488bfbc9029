// Function values and first derivatives on the test host: ampl_evalf,
// ampl_evalg, ampl_eval_sp_g, ampl_eval_spst_g_rc, ampl_eval_spst_g_val.
// Their values against gjh_asl_json's, the agreement of the dense, sparse and
// coordinate forms slot by slot, the check orders and messages, the jump of a
// failed evaluation, and the models at the edges (no constraints, no
// objective, a structural entry holding 0, a dense Jacobian too large to
// count in an int).
#include <climits>
#include <cmath>
#include <set>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "json_reader.h"
#include "support.h"

namespace nlgate_test {
namespace {

const char* const point_functions[] = {"ampl_evalf", "ampl_evalg", "ampl_eval_sp_g",
                                       "ampl_eval_spst_g_rc", "ampl_eval_spst_g_val"};

int outputs_of(const std::string& function) { return function == "ampl_eval_spst_g_val" ? 1 : 2; }

std::string usage_of(const std::string& f) {
    if (f == "ampl_evalf") return "ampl_evalf usage: [f,c] = ampl_evalf(asl, x)";  // no newline
    if (f == "ampl_evalg") return "ampl_evalg usage: [g,Jac] = ampl_evalg(asl,x)\n";
    if (f == "ampl_eval_sp_g") return "ampl_eval_sp_g usage: [g,spJac] = ampl_eval_sp_g(asl,x)\n";
    if (f == "ampl_eval_spst_g_rc")
        return "ampl_eval_spst_g_rc usage: [irow,jcol] = ampl_eval_spst_g_rc(asl,x)\n";
    return "ampl_eval_spst_g_val usage: val = ampl_eval_spst_g_val(asl,x)\n";
}

ConsoleEntry printed(const std::string& text) { return {Report::sciprint, 0, text}; }

std::vector<double> transpose(const std::vector<double>& a, int rows, int cols) {
    std::vector<double> t(a.size());
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) t[j + i * cols] = a[i + j * rows];
    return t;
}

// What gjh_asl_json reports at its point: the supplied start values, 1 for
// every other variable.
struct Gjh {
    int n_var = 0;
    int n_con = 0;
    std::vector<double> x;
    double f = 0;
    std::vector<double> g, c;
    std::vector<double> jac;                 // n_con x n_var, column by column
    std::set<std::pair<int, int>> entries;   // 1-based (constraint, variable)
};

Gjh read_gjh(const std::string& model) {
    const Json doc = read_json_file(model + ".gjh.json");
    const Json& stats = doc["problem statistics"];
    Gjh r;
    r.n_var = static_cast<int>(stats["total no. of variables"].as_number());
    r.n_con = static_cast<int>(stats["total no. of constraints"].as_number());
    r.x.assign(r.n_var, 1.0);
    for (const auto& [key, value] : doc["supplied starting points"]["primal"].members)
        r.x.at(std::stoul(key)) = value.as_number();
    const Json& at = doc["initial evaluations"];
    const Json& objective = at["objective function"]["0"];
    r.f = objective["value"].as_number();
    r.g.assign(r.n_var, 0.0);
    for (const auto& [key, value] : objective["gradient"].members)
        r.g.at(std::stoul(key)) = value.as_number();
    r.c.assign(r.n_con, 0.0);
    if (r.n_con > 0) {
        for (const auto& [key, value] : at["constraints"].members)
            r.c.at(std::stoul(key)) = value.as_number();
    }
    r.jac.assign(static_cast<std::size_t>(r.n_con) * r.n_var, 0.0);
    if (r.n_con > 0) {
        for (const auto& [key, value] : at["constraints' jacobian"].members) {
            const std::size_t cut = key.find('_');
            const int i = std::stoi(key.substr(0, cut));
            const int j = std::stoi(key.substr(cut + 1));
            r.jac.at(static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * r.n_con) =
                value.as_number();
            r.entries.insert({i + 1, j + 1});
        }
    }
    return r;
}

// The five functions at one point, checked against each other.
struct Forms {
    double f = 0;
    std::vector<double> c, g, jac, irow, jcol, val;
    Value sparse;
};

Forms evaluate_all(const LoadedModel& m, const Value& x) {
    Forms s;
    const CallResult f = host().call("ampl_evalf", {m.pointer(), x}, 2);
    const CallResult g = host().call("ampl_evalg", {m.pointer(), x}, 2);
    const CallResult sp = host().call("ampl_eval_sp_g", {m.pointer(), x}, 2);
    const CallResult rc = host().call("ampl_eval_spst_g_rc", {m.pointer(), x}, 2);
    const CallResult val = host().call("ampl_eval_spst_g_val", {m.pointer(), x}, 1);
    for (const CallResult* r : {&f, &g, &sp, &rc, &val}) {
        EXPECT_TRUE(r->console.empty()) << r->text();
        if (r->outputs.size() != (r == &val ? 1u : 2u)) {
            ADD_FAILURE() << "missing outputs: " << r->text();
            return s;
        }
    }
    s.f = f.outputs[0].real.at(0);
    s.c = f.outputs[1].real;
    s.g = g.outputs[0].real;
    s.jac = g.outputs[1].real;
    EXPECT_EQ(sp.outputs[0].real, s.g) << "the gradients of ampl_evalg and ampl_eval_sp_g";
    s.sparse = sp.outputs[1];
    s.irow = rc.outputs[0].real;
    s.jcol = rc.outputs[1].real;
    s.val = val.outputs[0].real;
    return s;
}

// Entry k of the sparse matrix is slot k: at (jcol(k), irow(k)) holding
// val(k); its rows are the variables in order; the dense Jacobian holds the
// same values and exact zeros elsewhere.
void expect_forms_agree(const Forms& s, int n_var, int n_con) {
    const Value& sp = s.sparse;
    ASSERT_EQ(sp.type, kSparse);
    EXPECT_EQ(sp.rows, n_var);
    EXPECT_EQ(sp.cols, n_con);
    ASSERT_EQ(s.irow.size(), s.val.size());
    ASSERT_EQ(s.jcol.size(), s.val.size());
    EXPECT_EQ(sp.real, s.val);
    EXPECT_EQ(std::vector<double>(sp.col_positions.begin(), sp.col_positions.end()), s.irow);
    std::vector<double> row_of_entry;
    for (int j = 0; j < static_cast<int>(sp.row_counts.size()); ++j)
        row_of_entry.insert(row_of_entry.end(), sp.row_counts[j], j + 1.0);
    EXPECT_EQ(row_of_entry, s.jcol);
    std::vector<double> dense(static_cast<std::size_t>(n_con) * n_var, 0.0);
    for (std::size_t k = 0; k < s.val.size(); ++k)
        dense.at(static_cast<std::size_t>(s.irow[k] - 1 + (s.jcol[k] - 1) * n_con)) = s.val[k];
    EXPECT_EQ(s.jac, dense);
    EXPECT_EQ(transpose(sp.dense(), n_var, n_con), s.jac);
}

using EvaluatorTest = GatewayTest;

class ReferenceTest : public GatewayTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(ReferenceTest, EveryFormMatchesGjhAtItsPoint) {
    const std::string model = model_path(GetParam());
    const Gjh ref = read_gjh(model);
    LoadedModel m(model);
    ASSERT_TRUE(m.ok());
    const Forms s = evaluate_all(m, Value::column(ref.x));
    EXPECT_TRUE(close_to({s.f}, {ref.f}, 1e-12));
    EXPECT_TRUE(close_to(s.c, ref.c, 1e-12));
    EXPECT_TRUE(close_to(s.g, ref.g, 1e-12));
    EXPECT_TRUE(close_to(s.jac, ref.jac, 1e-12));
    expect_forms_agree(s, ref.n_var, ref.n_con);
    std::set<std::pair<int, int>> listed;
    for (std::size_t k = 0; k < s.irow.size(); ++k)
        listed.insert({static_cast<int>(s.irow[k]), static_cast<int>(s.jcol[k])});
    EXPECT_EQ(listed.size(), s.irow.size()) << "a position listed twice";
    EXPECT_EQ(listed, ref.entries);
    EXPECT_TRUE(guard_target_clear(m.handle()));
}

INSTANTIATE_TEST_SUITE_P(Models, ReferenceTest, ::testing::ValuesIn(reference_models()), key_name);

// jac3x2: constraint 0 over variables 0 and 2, constraint 1 over 1 and 2.
TEST_F(EvaluatorTest, ThreeByTwoExampleHasTheDocumentedLayout) {
    LoadedModel m(fixture("jac3x2"));
    ASSERT_TRUE(m.ok());
    const Forms s = evaluate_all(m, m.loaded().outputs[1]);
    EXPECT_EQ(s.sparse.row_counts, (std::vector<int>{1, 1, 2}));
    EXPECT_EQ(s.sparse.col_positions, (std::vector<int>{1, 2, 1, 2}));
    EXPECT_EQ(s.irow, (std::vector<double>{1, 2, 1, 2}));
    EXPECT_EQ(s.jcol, (std::vector<double>{1, 2, 3, 3}));
    EXPECT_EQ(s.val, (std::vector<double>{3, 8, 4, 2}));
    EXPECT_EQ(s.jac, (std::vector<double>{3, 0, 0, 8, 4, 2}));
    EXPECT_EQ(s.f, 21.25);
    EXPECT_EQ(s.c, (std::vector<double>{14.25, 16}));
}

// Positions depend on the model only; an absent pair stays exactly 0; the
// point is read from any shape, and only its leading n_var elements.
TEST_F(EvaluatorTest, PointOfAnyShapeGivesTheSameResultsAndPositionsNeverMove) {
    LoadedModel m(fixture("jac3x2"));
    ASSERT_TRUE(m.ok());
    const Forms first = evaluate_all(m, Value::column({-0.5, 7, 0.25}));
    const Value shapes[] = {Value::matrix(1, 3, {-0.5, 7, 0.25}),
                            Value::matrix(2, 2, {-0.5, 7, 0.25, 99}),
                            Value::column({-0.5, 7, 0.25, -99, 1e300})};
    for (const Value& x : shapes) {
        SCOPED_TRACE(::testing::Message() << "x " << x.rows << " x " << x.cols);
        const Forms again = evaluate_all(m, x);
        EXPECT_EQ(again.f, first.f);
        EXPECT_EQ(again.c, first.c);
        EXPECT_EQ(again.g, first.g);
        EXPECT_EQ(again.jac, first.jac);
        EXPECT_EQ(again.val, first.val);
        EXPECT_EQ(again.sparse, first.sparse);
    }
    const Forms start = evaluate_all(m, m.loaded().outputs[1]);
    EXPECT_NE(start.val, first.val);
    EXPECT_EQ(start.irow, first.irow);
    EXPECT_EQ(start.jcol, first.jcol);
    EXPECT_EQ(start.sparse.row_counts, first.sparse.row_counts);
    EXPECT_EQ(start.sparse.col_positions, first.sparse.col_positions);
    for (const Forms* s : {&first, &start}) {
        EXPECT_EQ(s->jac[1], 0.0);  // constraint 1 without variable 0
        EXPECT_EQ(s->jac[2], 0.0);  // constraint 0 without variable 1
        expect_forms_agree(*s, 3, 2);
    }
}

// A product term whose derivative is 0 at the point: still an entry, in every
// form, holding 0.
TEST_F(EvaluatorTest, StructuralEntryHoldingZeroIsKeptInEveryForm) {
    LoadedModel m(fixture("productzero"));
    ASSERT_TRUE(m.ok());
    const Forms s = evaluate_all(m, m.loaded().outputs[1]);
    EXPECT_EQ(s.val, (std::vector<double>{0, 2}));
    EXPECT_EQ(s.irow, (std::vector<double>{1, 1}));
    EXPECT_EQ(s.jcol, (std::vector<double>{1, 2}));
    EXPECT_EQ(s.sparse.row_counts, (std::vector<int>{1, 1}));
    EXPECT_EQ(s.sparse.real, (std::vector<double>{0, 2}));
    EXPECT_EQ(s.jac, (std::vector<double>{0, 2}));
}

TEST_F(EvaluatorTest, ModelWithoutConstraintsGivesEmptyJacobians) {
    LoadedModel m(fixture("noconstraints"));
    ASSERT_TRUE(m.ok());
    const Value x = m.loaded().outputs[1];
    const CallResult f = host().call("ampl_evalf", {m.pointer(), x}, 2);
    ASSERT_EQ(f.outputs.size(), 2u) << f.text();
    EXPECT_EQ(f.outputs[1].real.size(), 0u);
    const CallResult g = host().call("ampl_evalg", {m.pointer(), x}, 2);
    ASSERT_EQ(g.outputs.size(), 2u) << g.text();
    EXPECT_EQ(g.outputs[0].real.size(), 3u);
    EXPECT_EQ(g.outputs[1].rows * g.outputs[1].cols, 0);
    const CallResult sp = host().call("ampl_eval_sp_g", {m.pointer(), x}, 2);
    ASSERT_EQ(sp.outputs.size(), 2u) << sp.text();
    EXPECT_EQ(sp.outputs[1], Value::sparse(3, 0, {0, 0, 0}, {}, {}));
    EXPECT_EQ(sp.outputs[0], g.outputs[0]);
    const CallResult rc = host().call("ampl_eval_spst_g_rc", {m.pointer(), x}, 2);
    const CallResult val = host().call("ampl_eval_spst_g_val", {m.pointer(), x}, 1);
    ASSERT_EQ(rc.outputs.size(), 2u) << rc.text();
    ASSERT_EQ(val.outputs.size(), 1u) << val.text();
    for (const Value* v : {&rc.outputs[0], &rc.outputs[1], &val.outputs[0]}) {
        EXPECT_EQ(v->rows, 0);
        EXPECT_EQ(v->cols, 1);
    }
}

// ASL ends the process for an objective the model lacks: f and g are 0, and
// the constraints are evaluated all the same.
TEST_F(EvaluatorTest, ModelWithoutObjectiveGivesZeroObjectiveAndGradient) {
    for (const std::string& model : {fixture("noobjective"), public_model("noobj")}) {
        SCOPED_TRACE(model);
        LoadedModel m(model);
        ASSERT_TRUE(m.ok());
        const Value x = m.loaded().outputs[1];
        const int n_var = x.rows;
        const int n_con = m.loaded().outputs[4].rows;
        const Forms s = evaluate_all(m, x);
        EXPECT_EQ(s.f, 0.0);
        EXPECT_EQ(s.g, std::vector<double>(n_var, 0.0));
        EXPECT_EQ(s.c.size(), static_cast<std::size_t>(n_con));
        expect_forms_agree(s, n_var, n_con);
    }
    LoadedModel m(fixture("noobjective"));
    const Forms s = evaluate_all(m, Value::column({2, 3}));
    EXPECT_EQ(s.c, (std::vector<double>{13, 5}));
    EXPECT_EQ(s.jac, (std::vector<double>{4, 1, 6, 1}));
}

// One output asked for: both are still created and named; the host hands
// over the first.
TEST_F(EvaluatorTest, OneOutputRequestedStillNamesBoth) {
    LoadedModel m(fixture("jac3x2"));
    ASSERT_TRUE(m.ok());
    for (const char* function : point_functions) {
        SCOPED_TRACE(function);
        const CallResult r = host().call(function, {m.pointer(), m.loaded().outputs[1]}, 1);
        EXPECT_TRUE(r.console.empty()) << r.text();
        EXPECT_EQ(r.lhsvar.size(), static_cast<std::size_t>(outputs_of(function)));
    }
}

enum class Input { none, handle_only, three, number, freed, null, foreign, short_x, bad_handle_short_x };

struct CheckCase {
    Input input;
    const char* what;
};

// Each function counts its inputs first, then looks up the handle, then
// reads x: a call failing several checks reports the first one only.
TEST_F(EvaluatorTest, ChecksComeInOrderWithTheirMessages) {
    LoadedModel m(public_model("hs100"));
    ASSERT_TRUE(m.ok());
    void* freed = nullptr;
    {
        LoadedModel gone(public_model("hs6"));
        freed = gone.handle();
    }
    double not_a_model = 0;
    const Value x = m.loaded().outputs[1];
    const Value short_x = Value::matrix(1, 7, {1, 2, 3, 4, 5, 6, 7});
    const CheckCase cases[] = {
        {Input::none, "usage"},        {Input::handle_only, "usage"},
        {Input::three, "usage"},       {Input::number, "pointer"},
        {Input::freed, "not live"},    {Input::null, "not live"},
        {Input::foreign, "not live"},  {Input::short_x, "short"},
        {Input::bad_handle_short_x, "not live"},
    };
    for (const char* function : point_functions) {
        const std::string f = function;
        for (const CheckCase& c : cases) {
            SCOPED_TRACE(f + ", expecting the " + c.what + " report, case " +
                         std::to_string(static_cast<int>(c.input)));
            std::vector<Value> in;
            switch (c.input) {
            case Input::none: break;
            case Input::handle_only: in = {m.pointer()}; break;
            case Input::three: in = {Value::scalar(1), short_x, x}; break;
            case Input::number: in = {Value::scalar(1), x}; break;
            case Input::freed: in = {Value::pointer(freed), x}; break;
            case Input::null: in = {Value::pointer(nullptr), x}; break;
            case Input::foreign: in = {Value::pointer(&not_a_model), x}; break;
            case Input::short_x: in = {m.pointer(), short_x}; break;
            case Input::bad_handle_short_x: in = {Value::pointer(freed), short_x}; break;
            }
            const CallResult r = host().call(f, in, outputs_of(f));
            EXPECT_FALSE(r.named_outputs());
            ASSERT_EQ(r.console.size(), 1u) << r.text();
            const std::string what = c.what;
            if (what == "usage") {
                EXPECT_EQ(r.console[0], printed(usage_of(f)));
            } else if (what == "pointer") {
                EXPECT_EQ(r.console[0].kind, Report::print_error);
                EXPECT_NE(r.console[0].text.find("getPointer"), std::string::npos) << r.text();
            } else if (what == "not live") {
                EXPECT_EQ(r.console[0],
                          printed(f + ": the handle is not a live model: freed, or not made by "
                                      "ampl_init\n"));
            } else {
                EXPECT_EQ(r.console[0], printed(f + ": x needs 8 elements, it has 7\n"));
            }
        }
    }
    EXPECT_TRUE(guard_target_clear(m.handle()));
}

// The host's vector check comes after the handle lookup and before x is read.
TEST_F(EvaluatorTest, FailedVectorCheckEndsTheCallSilently) {
    LoadedModel m(public_model("hs100"));
    ASSERT_TRUE(m.ok());
    for (const char* function : point_functions) {
        SCOPED_TRACE(function);
        // Host calls: the address and the pointer of input 1, then the check.
        host().fail_host_call(3);
        const CallResult r = host().call(function, {m.pointer(), m.loaded().outputs[1]}, 2);
        EXPECT_TRUE(r.fault_fired);
        EXPECT_FALSE(r.named_outputs());
        ASSERT_EQ(r.console.size(), 1u) << r.text();
        EXPECT_EQ(r.console[0].kind, Report::scierror);
        EXPECT_NE(r.console[0].text.find("A vector expected"), std::string::npos);
        EXPECT_EQ(r.host_calls, 3);
        EXPECT_EQ(r.allocations, 0);
    }
}

struct Trouble {
    const char* function;
    std::vector<double> x;
    const char* label;
};

// evalfail: log(x0) fails the objective at x0 <= 0, sqrt(x1) the constraint
// at x1 < 0, and sqrt's derivative the Jacobian at x1 = 0. ASL jumps back:
// the label names what failed, nothing is returned, the scratch is back,
// err_jmp1 is null, and the model evaluates again. With the scratch refused
// at each block in turn, the jump path stays just as clean.
TEST_F(EvaluatorTest, FailedEvaluationJumpsBackAndLeavesTheModelUsable) {
    const Trouble cases[] = {
        {"ampl_evalf", {0, 1}, "f"},           {"ampl_evalf", {-1, 1}, "f"},
        {"ampl_evalf", {1, -1}, "c"},          {"ampl_evalg", {0, 1}, "g"},
        {"ampl_evalg", {1, 0}, "J"},           {"ampl_evalg", {1, -1}, "J"},
        {"ampl_eval_sp_g", {0, 1}, "g"},       {"ampl_eval_sp_g", {1, 0}, "J"},
        {"ampl_eval_spst_g_rc", {1, 0}, "J"},  {"ampl_eval_spst_g_val", {1, 0}, "J"},
    };
    LoadedModel m(fixture("evalfail"));
    ASSERT_TRUE(m.ok());
    const Forms good = evaluate_all(m, Value::column({1, 1}));
    for (const Trouble& t : cases) {
        const std::string f = t.function;
        SCOPED_TRACE(::testing::Message() << f << " at (" << t.x[0] << ", " << t.x[1] << ")");
        const auto attempt = [&] {
            return host().call(f, {m.pointer(), Value::column(t.x)}, outputs_of(f));
        };
        const CallResult last = run_fault_loop(Fault::allocation, attempt);
        EXPECT_EQ(last.console, std::vector<ConsoleEntry>{printed(
                                    f + ": trouble evaluating " + t.label + "\n")});
        EXPECT_FALSE(last.named_outputs());
        EXPECT_TRUE(guard_target_clear(m.handle()));
        const Forms again = evaluate_all(m, Value::column({1, 1}));
        EXPECT_EQ(again.f, good.f);
        EXPECT_EQ(again.val, good.val);
        EXPECT_EQ(again.jac, good.jac);
    }
}

// A linear model of n variables, with constraint i: x_i >= 0 for i < n - 1.
std::string linear_chain(int n) {
    std::ostringstream nl;
    nl << "g3 1 1 0\t# problem chain\n"
       << " " << n << " " << n - 1 << " 1 0 0\n 0 0\n 0 0\n 0 0 0\n 0 0 0 1\n 0 0 0 0 0\n"
       << " " << n - 1 << " 1\n 0 0\n 0 0 0 0 0\n";
    for (int i = 0; i < n - 1; ++i) nl << "C" << i << "\nn0\n";
    nl << "O0 0\nn0\nr\n";
    for (int i = 0; i < n - 1; ++i) nl << "2 0\n";
    nl << "b\n";
    for (int j = 0; j < n; ++j) nl << "3\n";
    nl << "k" << n - 1 << "\n";
    for (int j = 1; j < n; ++j) nl << j << "\n";
    for (int i = 0; i < n - 1; ++i) nl << "J" << i << " 1\n" << i << " 1\n";
    nl << "G0 1\n0 1\n";
    return nl.str();
}

// n_con * n_var past INT_MAX is refused before anything is taken; one short of
// it is not (the refused output shows the call got that far).
TEST_F(EvaluatorTest, DenseJacobianBeyondTheIntRangeIsRefused) {
    const std::string over = write_scratch_file("chain_46342.nl", linear_chain(46342));
    const std::string under = write_scratch_file("chain_46341.nl", linear_chain(46341));
    {
        LoadedModel m(over.substr(0, over.size() - 3));
        ASSERT_TRUE(m.ok());
        const CallResult r = host().call("ampl_evalg", {m.pointer(), m.loaded().outputs[1]}, 2);
        EXPECT_EQ(r.console, std::vector<ConsoleEntry>{printed(
                                 "ampl_evalg: the dense Jacobian would have 2147534622 elements, "
                                 "more than 2147483647\n")});
        EXPECT_FALSE(r.named_outputs());
        EXPECT_EQ(r.allocations, 0);
        // The sparse forms do not depend on that count.
        const CallResult sp = host().call("ampl_eval_sp_g", {m.pointer(), m.loaded().outputs[1]}, 2);
        ASSERT_EQ(sp.outputs.size(), 2u) << sp.text();
        EXPECT_EQ(sp.outputs[1].real, std::vector<double>(46341, 1.0));
        EXPECT_EQ(sp.outputs[1].row_counts.back(), 0);
    }
    LoadedModel m(under.substr(0, under.size() - 3));
    ASSERT_TRUE(m.ok());
    // Host calls: input 1's address and pointer, the vector check, input 2's
    // address and data, the output g; then the 2147441940-element Jac.
    host().fail_host_call(7);
    const CallResult r = host().call("ampl_evalg", {m.pointer(), m.loaded().outputs[1]}, 2);
    EXPECT_TRUE(r.fault_fired);
    ASSERT_EQ(r.console.size(), 1u) << r.text();
    EXPECT_EQ(r.console[0].kind, Report::print_error);
    EXPECT_NE(r.console[0].text.find("allocMatrixOfDouble"), std::string::npos) << r.text();
    EXPECT_FALSE(r.named_outputs());
}

}  // namespace
}  // namespace nlgate_test
