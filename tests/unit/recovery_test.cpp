// After a failed evaluation the next call is right. For every evaluator and
// every way an evaluation fails (at the start point, at a moved point, again
// at the same point, after the point moved away and back), the next call
// gives what a freshly loaded model driven to the same point gives, to the
// last bit, or fails as that model does. And an allocation refused inside
// ASL leaves the model marked broken: later calls refuse it, ampl_free
// releases it.
#include <cmath>
#include <cstddef>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

// The library's seam (asl_exit.cpp): refuses the k-th allocation that ASL
// makes inside a guarded call, counted from arm_refusal.
namespace {
long refusal_countdown = 0;  // 0: refuse nothing
long allocations_seen = 0;
void arm_refusal(long k) {
    refusal_countdown = k;
    allocations_seen = 0;
}
}  // namespace

extern "C" int nlgate_test_refuse_asl_allocation(std::size_t) {
    if (refusal_countdown == 0) return 0;
    ++allocations_seen;
    if (--refusal_countdown != 0) return 0;
    return 1;
}

namespace nlgate_test {
namespace {

using Point = std::vector<double>;

// evalfail: f = log(x0) + (x1 - 2)^2, c = sqrt(x1) + x0^2. At (1, 1) all is
// well; at (1, 0) f and c evaluate but sqrt' does not (J, g of c, W, i); at
// (-1, 1) f fails; at (1, -1) c fails.
const Point good = {1, 1};

// One call of an evaluator: the ten of them with what they take.
struct Evaluator {
    const char* name;
    int lhs;
    bool takes_point;  // else it evaluates at the current point
    double weight;     // the objective weight input; 0: none
};
const Evaluator evaluators[] = {
    {"ampl_evalf", 2, true, 0},           {"ampl_evalg", 2, true, 0},
    {"ampl_eval_sp_g", 2, true, 0},       {"ampl_eval_spst_g_rc", 2, true, 0},
    {"ampl_eval_spst_g_val", 1, true, 0}, {"ampl_evalw", 1, false, 0},
    {"ampl_eval_sp_w", 1, false, 0},      {"ampl_eval_spst_w_rc", 2, false, 0},
    {"ampl_eval_spst_w_val", 1, false, 0}, {"ampl_eval_hvcomp", 1, false, 0},
    // The weighted forms put W together from two evaluations.
    {"ampl_evalw", 1, false, 2.5},        {"ampl_eval_sp_w", 1, false, 2.5},
    {"ampl_eval_spst_w_val", 1, false, 2.5},
};

CallResult call(const std::string& name, std::vector<Value> inputs, int lhs) {
    if (name == "ampl_eval_hvcomp" || name == "ampl_eval_spst_w_rc" ||
        name == "ampl_eval_spst_w_val")
        return host().call_unlisted(name, std::move(inputs), lhs);
    return host().call(name, std::move(inputs), lhs);
}

// The evaluator at x (ignored by the Hessian functions), multiplier 1, the
// direction (0.5, 2) with weight 1.
CallResult evaluate(const LoadedModel& m, const Evaluator& e, const Point& x) {
    std::vector<Value> inputs{m.pointer()};
    const std::string name = e.name;
    if (e.takes_point)
        inputs.push_back(Value::column(x));
    else if (name == "ampl_eval_hvcomp")
        inputs.insert(inputs.end(), {Value::column({0.5, 2}), Value::scalar(1), Value::scalar(1)});
    else
        inputs.push_back(Value::scalar(1));
    if (e.weight != 0) inputs.push_back(Value::scalar(e.weight));
    return call(name, std::move(inputs), e.lhs);
}

const Evaluator& named(const std::string& name) {
    for (const Evaluator& e : evaluators)
        if (name == e.name) return e;
    throw std::invalid_argument(name);
}

// Makes x the current point: ampl_evalf, whether it succeeds there or not.
void drive_to(const LoadedModel& m, const Point& x) { evaluate(m, named("ampl_evalf"), x); }

// What a failing step does: `function` at `x` (the Hessians at the current
// point, which `x` then names).
struct Step {
    const char* function;
    Point x;
};

// A history that holds a failed evaluation, and the point it leaves current.
struct History {
    const char* name;
    const char* failing;  // the function that fails
    bool start_fails;     // loaded from the copy whose start point is (1, 0)
    std::vector<Step> steps;
    Point current;
};

// The ways an evaluation fails, each by every kind of failing function.
std::vector<History> histories() {
    std::vector<History> h;
    const Point bad_derivative = {1, 0};
    // At the start point (1, 0): nothing else has run.
    for (const char* f : {"ampl_evalg", "ampl_eval_sp_g", "ampl_eval_spst_g_val", "ampl_evalw",
                          "ampl_eval_sp_w", "ampl_eval_spst_w_val", "ampl_eval_hvcomp"})
        h.push_back({"at the start point", f, true, {{f, bad_derivative}}, bad_derivative});
    struct Failure {
        const char* function;
        Point x;
    };
    const Failure failures[] = {
        {"ampl_evalf", {-1, 1}},         {"ampl_evalf", {1, -1}},
        {"ampl_evalg", {1, 0}},          {"ampl_eval_sp_g", {-1, 1}},
        {"ampl_eval_spst_g_rc", {1, 0}}, {"ampl_evalw", {1, 0}},
        {"ampl_eval_sp_w", {1, 0}},      {"ampl_eval_spst_w_rc", {1, 0}},
        {"ampl_eval_hvcomp", {1, 0}},
    };
    for (const Failure& f : failures) {
        const bool hessian = !named(f.function).takes_point;
        // A Hessian fails at the point an evaluation made current first.
        std::vector<Step> once;
        if (hessian) once.push_back({"ampl_evalf", f.x});
        once.push_back({f.function, f.x});
        std::vector<Step> moved{{"ampl_evalg", good}};
        moved.insert(moved.end(), once.begin(), once.end());
        std::vector<Step> repeated = moved;
        repeated.push_back({f.function, f.x});
        std::vector<Step> back = moved;
        back.push_back({"ampl_evalg", good});
        back.insert(back.end(), once.begin(), once.end());
        std::vector<Step> evaluated_there = once;
        evaluated_there.push_back({"ampl_evalf", f.x});
        h.push_back({"moved", f.function, false, moved, f.x});
        h.push_back({"repeated", f.function, false, repeated, f.x});
        h.push_back({"moved back", f.function, false, back, f.x});
        h.push_back({"then evaluated there", f.function, false, evaluated_there, f.x});
    }
    return h;
}

std::string start_fails_model() {
    const std::string text = read_file(fixture("evalfail") + ".nl");
    const std::string start = "x2\n0 1\n1 1\n";
    const std::size_t at = text.find(start);
    if (at == std::string::npos) throw std::runtime_error("evalfail's start segment moved");
    std::string copy = text;
    copy.replace(at, start.size(), "x2\n0 1\n1 0\n");
    const std::string path = write_scratch_file("evalfail_start.nl", copy);
    return path.substr(0, path.size() - 3);
}

class RecoveryTest : public GatewayTest {};

::testing::AssertionResult same_call(const CallResult& after, const CallResult& fresh) {
    if (after.named_outputs() != fresh.named_outputs())
        return ::testing::AssertionFailure()
               << (after.named_outputs() ? "returned, a fresh model fails: "
                                         : "failed, a fresh model returns: ")
               << after.text() << fresh.text();
    if (after.console != fresh.console)
        return ::testing::AssertionFailure() << "console " << after.text() << " vs " << fresh.text();
    if (after.outputs.size() != fresh.outputs.size())
        return ::testing::AssertionFailure() << "output counts differ";
    for (std::size_t k = 0; k < after.outputs.size(); ++k) {
        const std::vector<double>& a = after.outputs[k].real;
        const std::vector<double>& b = fresh.outputs[k].real;
        if (a.size() != b.size() || after.outputs[k] != fresh.outputs[k])
            return ::testing::AssertionFailure() << "output " << k + 1 << ": " << after.outputs[k]
                                                 << " vs fresh " << fresh.outputs[k];
        for (std::size_t i = 0; i < a.size(); ++i)  // -0 against 0 too
            if (std::signbit(a[i]) != std::signbit(b[i]))
                return ::testing::AssertionFailure() << "output " << k + 1 << " sign at " << i;
    }
    return ::testing::AssertionSuccess();
}

TEST_F(RecoveryTest, NextCallEqualsAFreshModelAtTheSamePoint) {
    const std::string start_fails = start_fails_model();
    for (const History& h : histories()) {
        for (const Evaluator& e : evaluators) {
            // The point-taking evaluators both at the failed point and elsewhere.
            std::vector<Point> nexts{h.current};
            if (e.takes_point) nexts.push_back(good);
            for (const Point& next : nexts) {
                SCOPED_TRACE(::testing::Message()
                             << h.name << " " << h.failing << " at ("
                             << h.current[0] << ", " << h.current[1] << "), then " << e.name
                             << (e.weight != 0 ? " weighted" : "")
                             << " at (" << next[0] << ", " << next[1] << ")");
                const std::string file = h.start_fails ? start_fails : fixture("evalfail");
                LoadedModel m(file);
                ASSERT_TRUE(m.ok());
                bool failed = false;
                for (const Step& step : h.steps)
                    failed |= !evaluate(m, named(step.function), step.x).named_outputs();
                ASSERT_TRUE(failed) << "the history must hold a failure";
                const CallResult after = evaluate(m, e, next);

                LoadedModel fresh(file);
                ASSERT_TRUE(fresh.ok());
                if (!e.takes_point && !h.start_fails) drive_to(fresh, next);
                EXPECT_TRUE(same_call(after, evaluate(fresh, e, next)));
            }
        }
    }
}

// After a failure the Hessian functions copy the point to set it again: with
// the host's allocations and calls refused one by one, that copy is released
// and reported like every other block. At (1, 0) the Jacobian fails but the
// objective's Hessian (multipliers 0) is fine.
TEST_F(RecoveryTest, SettlingThePointSurvivesRefusedAllocationsAndHostCalls) {
    const Point bad_jacobian = {1, 0};
    for (const Fault fault : {Fault::allocation, Fault::host_call}) {
        for (const char* name : {"ampl_evalw", "ampl_eval_sp_w", "ampl_eval_spst_w_rc",
                                 "ampl_eval_spst_w_val", "ampl_eval_hvcomp"}) {
            SCOPED_TRACE(name);
            LoadedModel m(fixture("evalfail"));
            ASSERT_TRUE(m.ok());
            const auto unsettle = [&] {
                const CallResult failed = evaluate(m, named("ampl_evalg"), bad_jacobian);
                ASSERT_FALSE(failed.named_outputs());
            };
            const std::string f = name;
            const auto attempt = [&] {
                std::vector<Value> inputs{m.pointer()};
                if (f == "ampl_eval_hvcomp")
                    inputs.insert(inputs.end(), {Value::column({1, 1}), Value::scalar(1), Value::scalar(0)});
                else
                    inputs.push_back(Value::scalar(0));
                return call(f, std::move(inputs), f == "ampl_eval_spst_w_rc" ? 2 : 1);
            };
            unsettle();
            const CallResult last = run_fault_loop(fault, attempt, [&](int, const CallResult&) { unsettle(); });
            EXPECT_TRUE(last.named_outputs()) << last.text();
            const CallResult settled = attempt();  // the point is set now: no copy
            EXPECT_EQ(last.allocations, settled.allocations + 1);
            EXPECT_EQ(last.outputs, settled.outputs);
        }
    }
}

// Dense Hessian and product on a model with linear variables: ASL sets only
// the block of the nonlinear ones, and the rest must be 0 whatever the
// scratch held before.
TEST_F(RecoveryTest, HessianEntriesOfLinearVariablesAreZero) {
    LoadedModel m(fixture("varkinds"));
    ASSERT_TRUE(m.ok());
    const Value& v = m.loaded().outputs[4];
    const CallResult w = host().call("ampl_evalw", {m.pointer(), v}, 1);
    ASSERT_EQ(w.outputs.size(), 1u) << w.text();
    const CallResult hv = host().call_unlisted(
        "ampl_eval_hvcomp", {m.pointer(), Value::column(std::vector<double>(8, 1.0)),
                             Value::scalar(1), v},
        1);
    ASSERT_EQ(hv.outputs.size(), 1u) << hv.text();
    const int n = 8;
    const int nonlinear = 3;  // K = max(nlvc, nlvo)
    for (int j = 0; j < n; ++j) {
        for (int i = 0; i < n; ++i) {
            if (i >= nonlinear || j >= nonlinear) {
                EXPECT_EQ(w.outputs[0].real[i + j * n], 0.0) << i << ", " << j;
            }
        }
        if (j >= nonlinear) {
            EXPECT_EQ(hv.outputs[0].real[j], 0.0) << j;
        }
    }
}

// An allocation refused inside ASL, at each allocation in turn of a first
// sparse Hessian (its setup takes ASL's memory): the call reports the trouble
// and that the model is done for; every later evaluation refuses it at once;
// ampl_free releases it (the sanitizer stage checks ASL's frees as well).
TEST_F(RecoveryTest, AllocationRefusedInsideAslLeavesTheModelBrokenAndFreeable) {
    const std::string broken =
        ": the model ran out of memory in an earlier call and can no longer be evaluated: "
        "release it with ampl_free\n";
    long k = 1;
    for (;; ++k) {
        SCOPED_TRACE(::testing::Message() << "ASL's allocation " << k << " refused");
        LoadedModel m(fixture("manyvars"));
        ASSERT_TRUE(m.ok());
        const Value& v = m.loaded().outputs[4];
        arm_refusal(k);
        const CallResult r = host().call("ampl_eval_sp_w", {m.pointer(), v}, 1);
        const bool reached = allocations_seen >= k;
        arm_refusal(0);
        if (!reached) {
            EXPECT_TRUE(r.named_outputs()) << r.text();
            break;
        }
        EXPECT_FALSE(r.named_outputs());
        ASSERT_EQ(r.console.size(), 2u) << r.text();
        EXPECT_EQ(r.console[1].text,
                  "ampl_eval_sp_w: ASL ran out of memory: the model can no longer be evaluated; "
                  "release it with ampl_free\n");
        EXPECT_TRUE(guard_target_clear(m.handle()));
        const Value& x = m.loaded().outputs[1];
        const std::pair<const char*, Value> later[] = {
            {"ampl_evalf", x}, {"ampl_eval_sp_w", v}, {"ampl_eval_hvcomp", x}};
        for (const auto& [f, input] : later) {
            const CallResult again = call(f, {m.pointer(), input}, 1);
            EXPECT_FALSE(again.named_outputs());
            const ConsoleEntry refused{Report::sciprint, 0, std::string(f) + broken};
            EXPECT_EQ(again.console, std::vector<ConsoleEntry>{refused});
        }
    }
    EXPECT_GT(k, 1) << "the setup took no memory from ASL";
}

}  // namespace
}  // namespace nlgate_test
