// What the gateway tests share: where the models are, their reference values,
// a fixture that watches the allocator, a loaded model that frees itself, and
// the fault-injection loop.
#ifndef NLGATE_TEST_SUPPORT_H
#define NLGATE_TEST_SUPPORT_H

#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_host.h"

namespace nlgate_test {

// A public model of tests/models or a fixture of tests/fixtures, without ".nl".
std::string public_model(const std::string& stem);
std::string fixture(const std::string& stem);
// "fixtures/<stem>" names a fixture, any other key a public model of tests/models.
std::string model_path(const std::string& key);
// A key as a test name ("fixtures/jac3x2" -> "fixtures_jac3x2").
std::string key_name(const ::testing::TestParamInfo<std::string>& info);
// The models with a gjh_asl_json reference, as keys.
std::vector<std::string> reference_models();
// A fresh scratch folder for this test process.
std::string scratch_dir();
// Writes `text` to a file in the scratch folder; returns its path.
std::string write_scratch_file(const std::string& file_name, const std::string& text);
std::string read_file(const std::string& path);

// The 21 count labels of ampl_get_size's list, in item order.
const std::vector<std::string>& count_labels();

// What gjh_asl_json reports for a model, as ampl_init should return it: start
// values the file does not give are 0 here.
struct Reference {
    std::map<std::string, double> counts;  // by label of count_labels()
    std::vector<double> x, bl, bu, v, cl, cu;
};
Reference load_reference(const std::string& json_path);

// Element-wise comparison with a relative tolerance; equal infinities match.
::testing::AssertionResult close_to(const std::vector<double>& actual,
                                    const std::vector<double>& expected, double tolerance);

// The blocks of `now` not in `before` and the other way round, one per line.
std::string ledger_difference(const std::map<void*, Block>& before,
                              const std::map<void*, Block>& now);

// Installs a violation handler that fails the test, makes sure the API
// context exists (so a test's first allocation is its own), and checks that
// every test gives back all the memory it took.
class GatewayTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    std::map<void*, Block> baseline_;

private:
    TestHost::ViolationHandler previous_;
};

// A model loaded by ampl_init and released by ampl_free when it goes.
class LoadedModel {
public:
    explicit LoadedModel(const std::string& name);
    ~LoadedModel();
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;

    bool ok() const { return handle_ != nullptr; }
    void* handle() const { return handle_; }
    Value pointer() const { return Value::pointer(handle_); }
    const CallResult& loaded() const { return init_; }
    void release();  // ampl_free now
    void forget() { handle_ = nullptr; }  // someone else freed it

private:
    void* handle_ = nullptr;
    CallResult init_;
};

// The evaluation guard's target (the model's err_jmp1) is null, as it must
// be whenever no call is running.
bool guard_target_clear(const void* handle);

// ampl_get_size answers for the handle with the given n_var.
void expect_usable(void* handle, int n_var);

enum class Fault { host_call, allocation };

// Repeats attempt() with the k-th host call (or allocation) of the call
// failing, k = 1, 2, ..., until a run in which the fault is not reached, and
// returns that run. Every failing run must name no output, leave the
// allocator as it found it, leave no error record unprinted, and report the
// failure (the host's record through printError, or "<fname>: out of
// memory"); after_failure(k, result) then checks what the test adds. The
// number of failing runs equals the host calls (allocations) of the last run.
CallResult run_fault_loop(Fault fault, const std::function<CallResult()>& attempt,
                          const std::function<void(int, const CallResult&)>& after_failure = {});

}  // namespace nlgate_test

#endif
