/*
 * Puts one problem file through a whole life on the test host and gathers in a Run whatever the
 * calls printed and whatever invariant they broke. Control goes from run_problem_bytes, which
 * writes the file, to run_problem_file, which loads it, hands the outputs of ampl_init to
 * evaluate_everything and frees the model. A Checker made before ampl_init holds the process state
 * and the allocator's ledger as they were then, and the later checks compare against those. A
 * broken invariant does not stop the run, so one input can report several.
 */
#include "harness.hpp"

#include <dirent.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>

#include "test_host.h"

namespace nlgate_fuzz {

bool error_targets_clear(const void* handle);  // asl_view.cpp

namespace {

using nlgate_test::CallResult;
using nlgate_test::Value;
using nlgate_test::host;

// Dense results are taken only up to this many elements: a fuzzed header can
// ask for millions of variables, and a dense n_var^2 matrix of those is a
// test of the machine, not of the gateway (the gateway's own limit is 2^31).
constexpr long long dense_elements_max = 1000000;

// Files whose header declares more variables, constraints or objectives than
// this are not run: ASL sets up its arrays for every declared variable
// before it finds out that the body is short, which for a count of 10^8
// means gigabytes and seconds per input. The gateway's refusal of counts
// beyond the memory available has tests of its own (tests/unit).
constexpr long long declared_max = 200000;

// The first counts of the header's second line: n_var, n_con, n_obj.
bool declares_too_much(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::string line;
    // A file with no second line is not held back: it goes on to ampl_init, whose answer is then
    // tested. The same holds for a line with fewer than three numbers.
    if (!std::getline(in, line) || !std::getline(in, line)) return false;
    const char* p = line.c_str();
    for (int k = 0; k < 3; ++k) {
        char* end = nullptr;
        // strtoll skips leading blanks and clamps on overflow, so a count of thirty digits becomes
        // LLONG_MAX and is still too much. The lower bound is needed because -3000000000, cut to
        // 32 bits, would be 1294967296.
        const long long count = std::strtoll(p, &end, 10);
        if (end == p) return false;
        // ASL keeps the low 32 bits: a count below INT_MIN comes out positive.
        if (count > declared_max || count < INT_MIN) return true;
        p = end;
    }
    return false;
}

// A zero or negative n gives an empty vector; cast directly, a negative one would become a huge
// size.
std::vector<double> filled(long long n, double value) {
    return std::vector<double>(static_cast<std::size_t>(n > 0 ? n : 0), value);
}

// Both snapshots are taken at construction, so build it after the API context exists and before
// ampl_init. The Run it points to must outlive it.
class Checker {
public:
    explicit Checker(Run* run) : run_(run) {}

    // What every call must leave as it found it.
    void after(const char* what, const CallResult& r, void* handle, bool silent_success = false) {
        if (!r.console.empty()) run_->said.push_back(std::string(what) + ": " + r.text());
        // The comparison is with the state at construction, not before this call: a descriptor
        // left open by one call is reported again after each later one.
        const std::string changed = state_difference(state_, process_state());
        if (!changed.empty()) broken(what, changed);
        if (handle != nullptr && !error_targets_clear(handle))
            broken(what, "left the model's err_jmp1 or err_jmp set");
        if (!silent_success && !r.named_outputs() && r.console.empty())
            broken(what, "returned nothing and said nothing");
    }
    // Compares the addresses of the blocks only. Both maps are sorted by address, so they can be
    // walked in step, and the size test first keeps b from running past its end. Meaningful only
    // when no model is loaded.
    void ledger_back(const char* what) {
        const auto& now = host().outstanding();
        bool same = now.size() == ledger_.size();
        for (auto a = now.begin(), b = ledger_.begin(); same && a != now.end(); ++a, ++b)
            same = a->first == b->first;
        if (!same) broken(what, "left blocks of the host allocator outstanding");
    }
    void broken(const char* what, const std::string& why) {
        run_->broken.push_back(std::string(what) + ": " + why);
    }
    // Checks the output at zero-based index; the message counts from 1.
    void shape(const char* what, const CallResult& r, std::size_t index, int rows, int cols) {
        if (!r.named_outputs()) return;  // a reported failure
        if (r.outputs.size() <= index) {
            broken(what, "named too few outputs");
            return;
        }
        const Value& out = r.outputs[index];
        // Any shape without elements will do when none are expected: 0x0 passes for 5x0. The
        // product is taken in long long because two int counts could overflow.
        const bool empty = static_cast<long long>(rows) * cols == 0;
        if (empty ? out.rows * out.cols != 0 : out.rows != rows || out.cols != cols)
            broken(what, "output " + std::to_string(index + 1) + " is " + std::to_string(out.rows) +
                             "x" + std::to_string(out.cols) + ", expected " + std::to_string(rows) +
                             "x" + std::to_string(cols));
    }

private:
    Run* run_;
    const ProcessState state_ = process_state();
    const std::map<void*, nlgate_test::Block> ledger_ = host().outstanding();
};

void evaluate_everything(void* handle, const std::vector<Value>& start, Checker& check) {
    const Value asl = Value::pointer(handle);
    const CallResult size = host().call("ampl_get_size", {asl});
    check.after("ampl_get_size", size, handle);
    // Without the counts no shape can be checked, so the evaluations are skipped; the caller still
    // frees the model and checks the ledger.
    if (size.outputs.size() != 1 || size.outputs[0].items.size() != 22) {
        check.broken("ampl_get_size", "gave no count list for a loaded model");
        return;
    }
    auto count = [&](int item) { return static_cast<long long>(size.outputs[0].items[item].real.at(0)); };
    // Kept in long long for the products below: 200000 times 200000 is 4 * 10^10, beyond int.
    const long long n_var = count(18);
    const long long n_con = count(19);
    const long long n_obj = count(20);
    const int nv = static_cast<int>(n_var);
    const int nc = static_cast<int>(n_con);

    // The second output of ampl_init is the point that every call taking x receives.
    const Value& x = start[1];
    const Value v = Value::column(filled(n_con, 1.0));
    struct Step {
        const char* name;
        bool unlisted;
        std::vector<Value> inputs;
        int lhs;
        bool run;
    };
    // Steps run in table order. The calls given v but no x stand after those that pass x. With
    // 1000 variables ampl_evalw still runs (1000000 elements); with 1001 it is skipped.
    const Step steps[] = {
        {"ampl_get_type", false, {asl}, 1, true},
        {"ampl_get_compl", false, {asl}, 1, true},
        {"ampl_evalf", false, {asl, x}, 2, true},
        {"ampl_evalg", false, {asl, x}, 2, n_con * n_var <= dense_elements_max},
        {"ampl_eval_sp_g", false, {asl, x}, 2, true},
        {"ampl_eval_spst_g_rc", false, {asl, x}, 2, true},
        {"ampl_eval_spst_g_val", false, {asl, x}, 1, true},
        {"ampl_evalw", false, {asl, v}, 1, n_var * n_var <= dense_elements_max},
        {"ampl_eval_sp_w", false, {asl, v}, 1, true},
        {"ampl_eval_spst_w_rc", true, {asl, v}, 2, true},
        {"ampl_eval_spst_w_val", true, {asl, v}, 1, true},
        {"ampl_eval_hvcomp", true,
         {asl, Value::column(filled(n_var, 1.0)), Value::column(filled(n_obj, 1.0)), v}, 1, true},
    };
    for (const Step& s : steps) {
        if (!s.run) continue;
        const CallResult r = s.unlisted ? host().call_unlisted(s.name, s.inputs, s.lhs)
                                        : host().call(s.name, s.inputs, s.lhs);
        check.after(s.name, r, handle);
        // A std::string makes the comparisons below compare text, not pointers. Steps without a
        // line here are held only to check.after.
        const std::string name = s.name;
        if (name == "ampl_get_type") check.shape(s.name, r, 0, 1, 1);
        if (name == "ampl_evalf") check.shape(s.name, r, 1, nc, 1);
        if (name == "ampl_evalg") check.shape(s.name, r, 1, nc, nv);
        // Transposed against ampl_evalg: with 3 variables and 2 constraints, that one must give
        // 2x3 and this one 3x2.
        if (name == "ampl_eval_sp_g") check.shape(s.name, r, 1, nv, nc);
        if (name == "ampl_evalw") check.shape(s.name, r, 0, nv, nv);
        if (name == "ampl_eval_sp_w") check.shape(s.name, r, 0, nv, nv);
        if (name == "ampl_eval_hvcomp") check.shape(s.name, r, 0, nv, 1);
    }
    // Success prints nothing and returns nothing.
    const CallResult sol = host().call("ampl_write_sol", {asl, Value::string("fuzz"), x, v}, 1);
    check.after("ampl_write_sol", sol, handle, true);
    if (sol.named_outputs()) check.broken("ampl_write_sol", "named outputs");
}

}  // namespace

ProcessState process_state() {
    ProcessState state;
    if (DIR* dir = opendir("/proc/self/fd")) {
        while (const dirent* entry = readdir(dir))
            if (entry->d_name[0] != '.') ++state.descriptors;
        closedir(dir);
        // Reading the directory opens a descriptor that lists itself: with 0, 1 and 2 open the
        // loop counts 4, and 3 is kept.
        --state.descriptors;  // the directory's own
    }
#if defined(__x86_64__) || defined(__i386__)
    std::uint16_t x87 = 0;
    std::uint32_t mxcsr = 0;
    __asm__ volatile("fnstcw %0" : "=m"(x87));
    __asm__ volatile("stmxcsr %0" : "=m"(mxcsr));
    state.x87 = x87;
    // The low six bits are the sticky exception flags: 0x1FA0 is kept as 0x1F80, so an inexact
    // result does not count as a change.
    state.mxcsr = mxcsr & ~0x3Fu;
#endif
    return state;
}

std::string state_difference(const ProcessState& before, const ProcessState& after) {
    std::string changed;
    char text[160];
    if (after.descriptors != before.descriptors) {
        std::snprintf(text, sizeof text, "%d file descriptor(s) open, %d before; ", after.descriptors,
                      before.descriptors);
        changed += text;
    }
    // On other processors these fields stay 0 and never differ.
    if (after.x87 != before.x87 || after.mxcsr != before.mxcsr) {
        std::snprintf(text, sizeof text, "floating-point control x87 %#x mxcsr %#x, was %#x %#x; ",
                      after.x87, after.mxcsr, before.x87, before.mxcsr);
        changed += text;
    }
    return changed;
}

const char* outcome_name(Outcome outcome) {
    switch (outcome) {
    case Outcome::skipped: return "skipped";
    case Outcome::refused: return "refused";
    case Outcome::loaded: return "loaded";
    }
    return "?";
}

Run run_problem_file(const std::string& stub) {
    Run run;
    if (declares_too_much(stub + ".nl")) return run;
    // Warm-up: the first call makes the API context, a block kept for good.
    if (nlhost_pvApiCtx == nullptr) host().call("ampl_free", {Value::pointer(nullptr)});
    // Made after the warm-up, so that the context's lasting block is already in the ledger and is
    // not taken for a leak.
    Checker check(&run);

    const CallResult init = host().call("ampl_init", {Value::string(stub)}, 7);
    if (!init.named_outputs()) {
        run.outcome = Outcome::refused;
        run.init_report = init.text();
        check.after("ampl_init", init, nullptr);
        // Running out of memory is the one refusal accepted without a raised error.
        if (!init.raised && init.text().find("out of memory") == std::string::npos)
            check.broken("ampl_init", "refused without raising an error: " + init.text());
        check.ledger_back("a refused ampl_init");
        return run;
    }
    run.outcome = Outcome::loaded;
    void* handle = init.outputs.at(0).ptr;
    check.after("ampl_init", init, handle);
    evaluate_everything(handle, init.outputs, check);
    // The handle is dead after this call, so it must not go to check.after, which looks inside the
    // model.
    const CallResult freed = host().call("ampl_free", {Value::pointer(handle)});
    if (!freed.console.empty()) check.broken("ampl_free", "reported: " + freed.text());
    check.ledger_back("ampl_free");
    return run;
}

Run run_problem_bytes(const std::uint8_t* data, std::size_t size, const std::string& folder) {
    const std::string stub = folder + "/input";
    {
        // Each run overwrites the same input.nl, so processes running at once need separate
        // folders. Going on after a failed open could test the previous input under this one's
        // name.
        std::FILE* out = std::fopen((stub + ".nl").c_str(), "wb");
        if (out == nullptr) {
            std::perror("harness: cannot write the input file");
            std::abort();
        }
        if (size > 0) std::fwrite(data, 1, size, out);
        // Closing flushes the data; it must come before ampl_init opens the file.
        std::fclose(out);
    }
    Run run = run_problem_file(stub);
    // A refused or skipped file has written no solution, and the failed removal is then ignored.
    std::remove((stub + ".sol").c_str());
    return run;
}

}  // namespace nlgate_fuzz
