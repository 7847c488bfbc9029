/*
 * Supports the gateway tests in three ways: it turns model keys into paths and scratch files,
 * loads reference JSON into plain vectors, and drives the test host while watching its record of
 * outstanding blocks. That record is the shared thread: GatewayTest snapshots it around a test and
 * run_fault_loop around each attempt, and both pass the two snapshots to ledger_difference, where
 * an empty string means nothing changed. Problems are mostly raised as non-fatal gtest failures,
 * so callers check results such as LoadedModel::ok() before going on. File and JSON helpers throw
 * instead.
 */
#include "support.h"

#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "json_reader.h"

namespace nlgate_test {

std::string public_model(const std::string& stem) {
    return std::string(NLGATE_MODELS) + "/" + stem;
}

std::string fixture(const std::string& stem) { return std::string(NLGATE_FIXTURES) + "/" + stem; }

// A key shorter than the prefix is fine, since compare clamps the length: "hs6" goes to
// public_model. "fixtures/compl" matches and loses its first 9 characters, leaving "compl" for
// fixture.
std::string model_path(const std::string& key) {
    const std::string prefix = "fixtures/";
    return key.compare(0, prefix.size(), prefix) == 0 ? fixture(key.substr(prefix.size()))
                                                      : public_model(key);
}

std::string key_name(const ::testing::TestParamInfo<std::string>& info) {
    std::string name = info.param;
    // gtest accepts only letters, digits and underscores in parameterized test names, and they
    // must be unique within a suite, so two keys must not differ only in '/' against '_'.
    for (char& c : name)
        if (c == '/') c = '_';
    return name;
}

std::vector<std::string> reference_models() {
    // Each key needs a model file and, beside it, the ".gjh.json" file that the parameterized
    // evaluator test opens by appending that suffix to model_path(key).
    return {"defvar_02",
            "diet",
            "hs035",
            "hs071",
            "hs100",
            "hs118",
            "hs13",
            "hs6",
            "mpec_unknown",
            "nvs01",
            "openbox",
            "rosenbr",
            "steel",
            "fixtures/bounds_starts",
            "fixtures/compl",
            "fixtures/evalfail",
            "fixtures/jac3x2",
            "fixtures/linear",
            "fixtures/manyvars",
            "fixtures/nlorder",
            "fixtures/noconstraints",
            "fixtures/olderheader",
            "fixtures/productzero",
            "fixtures/varkinds"};
}

std::string scratch_dir() {
    // The initializer runs once, on the first call; later calls reuse the path. The process id
    // keeps test processes running at the same time out of each other's folders.
    static const std::string dir = [] {
        namespace fs = std::filesystem;
        const fs::path d = fs::temp_directory_path() /
                           ("nlgate-unit-" + std::to_string(static_cast<long>(getpid())));
        fs::create_directories(d);
        return d.string();
    }();
    // Removed when the test process ends.
    static const struct Cleanup {
        // cleanup is constructed after dir, and statics are destroyed in reverse order, so dir is
        // still a valid string here.
        ~Cleanup() {
            std::error_code ignored;
            // The error_code overload reports failure without throwing; an exception leaving this
            // destructor would terminate the process.
            std::filesystem::remove_all(dir, ignored);
        }
    } cleanup;
    return dir;
}

std::string write_scratch_file(const std::string& file_name, const std::string& text) {
    const std::string path = scratch_dir() + "/" + file_name;
    std::ofstream out(path, std::ios::binary);
    out << text;
    if (!out) throw std::runtime_error("cannot write " + path);
    return path;
}

std::string read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file inserts no characters, which sets failbit on `all`, yet str() still returns
    // the empty string, so the state is not checked.
    all << in.rdbuf();
    return all.str();
}

const std::vector<std::string>& count_labels() {
    // Label i describes items[i + 1] of ampl_get_size's list: n_var is label 17 here, and
    // expect_usable reads it at items[18].
    static const std::vector<std::string> labels = {
        "nbv",  "niv",  "nlc",   "n_eqn", "n_cc",  "nlcc", "nlnc",  "nlo",   "nlvb",  "nlvc", "nlvo",
        "nlvbi", "nlvci", "nlvoi", "nwv",  "nzc",   "nzo",  "n_var", "n_con", "n_obj", "n_lcon"};
    return labels;
}

Reference load_reference(const std::string& json_path) {
    // gjh_asl_json's wording of each count.
    static const std::map<std::string, std::string> key_of = {
        {"nbv", "no. of linear binary variables"},
        {"niv", "no. of linear non-binary integer variables"},
        {"nlc", "total no. of nonlinear constraints"},
        {"n_eqn", "number of equality constraints or -1 if unknown (ampl prior to 19970627)"},
        {"n_cc", "total complementarity conditions"},
        {"nlcc", "nonlinear complementarity conditions"},
        {"nlnc", "no. of nonlinear network constraints"},
        {"nlo", "no. of nonlinear objectives"},
        {"nlvb", "no. of nonlinear variables in both constraints and objectives"},
        {"nlvc", "no. of nonlinear variables in constraints"},
        {"nlvo", "no. of nonlinear variables in objectives"},
        {"nlvbi", "integer nonlinear variables in both constraints and objectives"},
        {"nlvci", "integer nonlinear vars just in constraints"},
        {"nlvoi", "integer nonlinear vars just in objectives"},
        {"nwv", "no. of (linear) network variables (arcs)"},
        {"nzc", "no. of nonzeros in constraints' Jacobian"},
        {"nzo", "no. of nonzeros in all objective gradients"},
        {"n_var", "total no. of variables"},
        {"n_con", "total no. of constraints"},
        {"n_obj", "total no. of objectives"},
        {"n_lcon", "no. of logical constraints"},
    };
    const Json doc = read_json_file(json_path);
    Reference ref;
    const Json& stats = doc["problem statistics"];
    // at() throws when a label has no entry in key_of, so a label added to count_labels() needs
    // its wording there too. The counts come first because n_var and n_con size every vector
    // below.
    for (const std::string& label : count_labels())
        ref.counts[label] = stats[key_of.at(label)].as_number();
    const int n_var = static_cast<int>(ref.counts["n_var"]);
    const int n_con = static_cast<int>(ref.counts["n_con"]);

    // JSON keys are 0-based indices written as text. With n = 3 and the single member "2": 0.25
    // the result is {0, 0, 0.25}; an index of n or more throws from at().
    auto starts = [&](const Json& supplied, int n) {
        std::vector<double> out(static_cast<std::size_t>(n), 0.0);
        for (const auto& [key, value] : supplied.members) out.at(std::stoul(key)) = value.as_number();
        return out;
    };
    ref.x = starts(doc["supplied starting points"]["primal"], n_var);
    ref.v = starts(doc["supplied starting points"]["dual"], n_con);

    auto bounds = [&](const Json& table, int n, std::vector<double>& lower,
                      std::vector<double>& upper) {
        // NAN marks a bound the table does not list. No comparison with NaN holds, so close_to
        // fails on such an element instead of accepting a made-up default.
        lower.assign(static_cast<std::size_t>(n), NAN);
        upper.assign(static_cast<std::size_t>(n), NAN);
        for (const auto& [key, pair] : table.members) {
            lower.at(std::stoul(key)) = pair.elements.at(0).as_number();
            upper.at(std::stoul(key)) = pair.elements.at(1).as_number();
        }
    };
    bounds(doc["variable bounds"], n_var, ref.bl, ref.bu);
    bounds(doc["constraint bounds"], n_con, ref.cl, ref.cu);
    return ref;
}

::testing::AssertionResult close_to(const std::vector<double>& actual,
                                    const std::vector<double>& expected, double tolerance) {
    if (actual.size() != expected.size())
        return ::testing::AssertionFailure()
               << actual.size() << " values where " << expected.size() << " were expected";
    for (std::size_t i = 0; i < actual.size(); ++i) {
        const double a = actual[i];
        const double e = expected[i];
        // Infinity minus infinity is NaN, so infinite expectations are compared with ==, which
        // also checks the sign. Otherwise the tolerance is relative above magnitude 1 and absolute
        // below: at 1e-12, an expected 1000 allows 1e-9 and an expected 0.001 allows 1e-12.
        const bool same = std::isinf(e) ? a == e
                                        : std::fabs(a - e) <= tolerance * std::fmax(1.0, std::fabs(e));
        if (!same)
            return ::testing::AssertionFailure()
                   << "element " << i + 1 << " is " << a << ", expected " << e;
    }
    return ::testing::AssertionSuccess();
}

std::string ledger_difference(const std::map<void*, Block>& before,
                              const std::map<void*, Block>& now) {
    // Blocks are matched by address alone; size and source position serve only for the message.
    std::ostringstream out;
    for (const auto& [block, info] : now)
        if (before.count(block) == 0)
            out << "still held: " << info.size << " bytes from " << info.source << ":" << info.line
                << "\n";
    for (const auto& [block, info] : before)
        if (now.count(block) == 0)
            out << "released: " << info.size << " bytes from " << info.source << ":" << info.line
                << "\n";
    return out.str();
}

void GatewayTest::SetUp() {
    // The earlier handler is kept so that TearDown can put it back.
    previous_ = host().on_violation(
        [](const std::string& what) { ADD_FAILURE() << "test host: " << what; });
    if (nlhost_pvApiCtx == nullptr) {
        // ampl_free of a null pointer does nothing; nlgate_ makes the context.
        const CallResult r = host().call("ampl_free", {Value::pointer(nullptr)});
        ASSERT_NE(nlhost_pvApiCtx, nullptr);
        ASSERT_TRUE(r.console.empty()) << r.text();
    }
    // Taken after the context exists, so that blocks the context holds belong to the baseline and
    // do not count against the test.
    baseline_ = host().outstanding();
}

void GatewayTest::TearDown() {
    // Locals of the test body, LoadedModel objects included, are already destroyed at this point,
    // so their ampl_free calls have taken effect.
    EXPECT_EQ(ledger_difference(baseline_, host().outstanding()), "")
        << "the test did not give back what it took";
    host().on_violation(std::move(previous_));
}

// A constructor cannot use gtest's fatal assertions, so a failed load is recorded and handle_
// stays null. The size test comes first because a failed call may name no outputs to index.
LoadedModel::LoadedModel(const std::string& name) {
    init_ = host().call("ampl_init", {Value::string(name)}, 7);
    if (init_.outputs.size() == 7 && init_.outputs[0].type == kPointer &&
        init_.outputs[0].ptr != nullptr)
        handle_ = init_.outputs[0].ptr;
    else
        ADD_FAILURE() << "ampl_init(\"" << name << "\") gave no model: " << init_.text();
}

LoadedModel::~LoadedModel() { release(); }

// Clearing handle_ makes a second call do nothing, so a test may release early and still let the
// destructor run. forget() relies on the same null check.
void LoadedModel::release() {
    if (handle_ == nullptr) return;
    const CallResult r = host().call("ampl_free", {Value::pointer(handle_)});
    EXPECT_TRUE(r.console.empty()) << r.text();
    handle_ = nullptr;
}

void expect_usable(void* handle, int n_var) {
    const CallResult r = host().call("ampl_get_size", {Value::pointer(handle)});
    ASSERT_EQ(r.outputs.size(), 1u) << r.text();
    // One leading item plus the 21 labelled counts.
    ASSERT_EQ(r.outputs[0].items.size(), 22u);
    EXPECT_EQ(r.outputs[0].items[18], Value::scalar(n_var));  // item 19: n_var
}

// For a call that makes 3 host calls, k = 1, 2 and 3 each fail and k = 4 runs through, so k - 1
// must equal the 3 calls counted. attempt must return the result of the call the fault is meant
// for, because fault_fired is read from it, and must be repeatable.
CallResult run_fault_loop(Fault fault, const std::function<CallResult()>& attempt,
                          const std::function<void(int, const CallResult&)>& after_failure) {
    const char* what = fault == Fault::host_call ? "host call" : "allocation";
    // The cap stops a call whose fault fires every time from looping forever.
    for (int k = 1; k <= 1000; ++k) {
        SCOPED_TRACE(::testing::Message() << "failing " << what << " #" << k);
        const std::map<void*, Block> before = host().outstanding();
        if (fault == Fault::host_call)
            host().fail_host_call(k);
        else
            host().fail_allocation(k);
        CallResult r = attempt();
        if (!r.fault_fired) {
            EXPECT_EQ(k - 1, fault == Fault::host_call ? r.host_calls : r.allocations)
                << "the call made a different number of " << what << "s without the fault";
            // No ledger check here: whatever the completed run holds, such as a new model, is the
            // caller's to release.
            return r;
        }
        EXPECT_FALSE(r.named_outputs()) << "outputs named after a failure";
        EXPECT_EQ(ledger_difference(before, host().outstanding()), "");
        const std::string fname = r.gateway_calls.empty() ? "?" : r.gateway_calls[0].fname;
        bool reported = false;
        for (const ConsoleEntry& e : r.console) {
            // A refused allocation must give exactly this message under the gateway's own name. A
            // failed host call may surface in two ways: as the host's injected error printed, or
            // as the "A vector expected" error when the vector check was the call that failed.
            if (fault == Fault::allocation)
                reported |= e == ConsoleEntry{Report::sciprint, 0, fname + ": out of memory\n"};
            else
                reported |= (e.kind == Report::print_error &&
                             e.text.find("failure injected by the test host") != std::string::npos) ||
                            (e.kind == Report::scierror &&
                             e.text.find("A vector expected") != std::string::npos);
        }
        EXPECT_TRUE(reported) << "the failure was not reported; console: " << r.text();
        // The default argument is an empty std::function, which tests false and must not be
        // called.
        if (after_failure) after_failure(k, r);
    }
    ADD_FAILURE() << "the call never got past the injected faults";
    return {};
}

}  // namespace nlgate_test
