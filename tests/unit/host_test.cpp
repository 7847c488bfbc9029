// The test host itself: the checks the gateway tests lean on must hold, above
// all the ones that stand in for a real Scilab crashing.
#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "test_host.h"

namespace nlgate_test {
namespace {

// Collects violations in a vector so that a test can provoke one on purpose and count it. Tests
// with several cases clear the vector between them.
class TestHostTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The handler holds a pointer to this fixture, so it may not outlive it; the one it
        // replaces is kept for TearDown to put back.
        previous_ = host().on_violation([this](const std::string& what) { violations_.push_back(what); });
        host().install_host_context();
    }
    void TearDown() override {
        // Resetting comes before the handler is handed back, so a violation raised by the reset
        // would still be recorded here.
        host().reset_context();
        host().on_violation(std::move(previous_));
    }
    // A call whose body is the lambda, as if the gateway ran it.
    CallResult run(std::vector<Value> inputs, const std::function<void()>& body, int lhs = 1) {
        return host().run(std::move(inputs), lhs, body);
    }

    std::vector<std::string> violations_;
    TestHost::ViolationHandler previous_;
};

TEST_F(TestHostTest, SparseLayoutIsKeptAsGiven) {
    // Entries are stored row by row: the counts give 1, 1 and 2 entries, and the columns are
    // numbered from 1. So row 1 holds 10 in column 1, row 2 holds 20 in column 2, and row 3 holds
    // 30 and 40.
    const int counts[] = {1, 1, 2};
    const int columns[] = {1, 2, 1, 2};
    const double values[] = {10, 20, 30, 40};
    const CallResult r = run({}, [&] {
        SciErr err = nlhost_createSparseMatrix(nlhost_pvApiCtx, 1, 3, 2, 4, counts, columns, values);
        EXPECT_EQ(err.iErr, 0);
        // The call has no inputs, so the matrix could be made at position 1, and this names it as
        // the first output.
        nlhost_intersci.lhsvar[0] = 1;
    });
    ASSERT_EQ(r.outputs.size(), 1u);
    EXPECT_EQ(r.outputs[0], Value::sparse(3, 2, {1, 1, 2}, {1, 2, 1, 2}, {10, 20, 30, 40}));
    // The dense form runs down the columns: 10, 0, 30 for the first, then 0, 20, 40 for the
    // second.
    EXPECT_EQ(r.outputs[0].dense(), (std::vector<double>{10, 0, 30, 0, 20, 40}));
    EXPECT_TRUE(violations_.empty());
}

TEST_F(TestHostTest, SparseLayoutsThatWouldCrashScilabAreViolations) {
    struct Case {
        const char* what;
        int rows, cols, nonzeros;
        std::vector<int> counts, columns;
    };
    // Each row breaks a single rule: the counts must add up to the nonzeros, no count may be
    // negative, columns must lie between 1 and cols, and a matrix with rows needs counts. In the
    // first row the counts give 2 where 3 entries are announced.
    const Case cases[] = {
        {"counts add up to less", 2, 2, 3, {1, 1}, {1, 2, 1}},
        {"counts add up to more", 2, 2, 2, {2, 1}, {1, 2}},
        {"column 0", 2, 2, 2, {1, 1}, {0, 1}},
        {"column beyond the last", 2, 2, 2, {1, 1}, {1, 3}},
        {"negative count", 2, 2, 0, {1, -1}, {}},
        {"no counts", 2, 2, 0, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        violations_.clear();
        // As long as the columns array, so the values are not what is wrong with the layout.
        const std::vector<double> values(c.columns.size(), 1.0);
        const CallResult r = run({}, [&] {
            // An empty vector may return a non-null data pointer, so the case without counts
            // passes null explicitly.
            SciErr err = nlhost_createSparseMatrix(nlhost_pvApiCtx, 1, c.rows, c.cols, c.nonzeros,
                                                   c.counts.empty() ? nullptr : c.counts.data(),
                                                   c.columns.data(), values.data());
            EXPECT_NE(err.iErr, 0);
            // The failed record has to be printed, because an unprinted one is itself a violation
            // and would raise the count below to 2.
            nlhost_printError(&err, 0);
        });
        EXPECT_EQ(violations_.size(), 1u);
    }
    // An empty matrix needs no arrays at all.
    violations_.clear();
    // The counterpart of the case without counts: null arrays are refused for 2 rows but accepted
    // for 0 rows, even though there are 4 columns.
    run({}, [] {
        SciErr err = nlhost_createSparseMatrix(nlhost_pvApiCtx, 1, 0, 4, 0, nullptr, nullptr, nullptr);
        EXPECT_EQ(err.iErr, 0);
    });
    EXPECT_TRUE(violations_.empty());
}

// A sparse matrix filled in place is the value createSparseMatrix makes of
// the same arrays, and only once completed: storage left unfilled, or an
// output named before completion, is a violation; one never completed is
// simply dropped with the call.
TEST_F(TestHostTest, SparseMatrixFilledInPlaceCountsOnlyOnceCompleted) {
    // Writes the same arrays as the layout test, so the completed matrix can be compared with the
    // same value.
    const auto fill = [](int* counts, int* columns, double* values) {
        const int c[] = {1, 1, 2}, p[] = {1, 2, 1, 2};
        const double v[] = {10, 20, 30, 40};
        std::copy(c, c + 3, counts);
        std::copy(p, p + 4, columns);
        std::copy(v, v + 4, values);
    };
    // The three flags switch the steps of the body on or off; violations is how many the host must
    // report over the whole call.
    struct Case {
        const char* what;
        bool filled, completed, named;
        std::size_t violations;
    };
    const Case cases[] = {
        {"filled, completed, named", true, true, true, 0},
        {"filled, never completed, not named", true, false, false, 0},
        {"named before completion", true, false, true, 1},
        {"completed unfilled", false, true, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        violations_.clear();
        const CallResult r = run({}, [&] {
            int* counts = nullptr;
            int* columns = nullptr;
            double* values = nullptr;
            SciErr err = nlhost_allocSparseMatrix(nlhost_pvApiCtx, 1, 3, 2, 4, &counts, &columns,
                                                  &values);
            // This leaves only the lambda, not the test, when it fails. That is still enough to
            // keep fill from writing through null pointers.
            ASSERT_EQ(err.iErr, 0);
            if (c.filled) fill(counts, columns, values);
            if (c.completed) {
                err = nlhost_completeSparseMatrix(nlhost_pvApiCtx, 1);
                // Completion must fail exactly when the storage was left unfilled.
                EXPECT_EQ(err.iErr != 0, !c.filled);
                if (err.iErr) nlhost_printError(&err, 0);
            }
            if (c.named) nlhost_intersci.lhsvar[0] = 1;
        });
        EXPECT_EQ(violations_.size(), c.violations);
        // Only the first case both completes and names its matrix, so only there is an output to
        // compare. The body's flags are reused here to say so.
        if (c.named && c.completed) {
            ASSERT_EQ(r.outputs.size(), 1u);
            EXPECT_EQ(r.outputs[0], Value::sparse(3, 2, {1, 1, 2}, {1, 2, 1, 2}, {10, 20, 30, 40}));
        }
    }
}

// A number is passed where a pointer is read, which makes getPointer fail with a known message.
// The second print of the same record shows that the first one consumed it.
TEST_F(TestHostTest, PrintErrorPrintsEveryMessageOnceAndReleasesThem) {
    const CallResult r = run({Value::scalar(1)}, [] {
        int* address = nullptr;
        void* pointer = nullptr;
        SciErr err = nlhost_getVarAddressFromPosition(nlhost_pvApiCtx, 1, &address);
        EXPECT_EQ(err.iErr, 0);
        err = nlhost_getPointer(nlhost_pvApiCtx, address, &pointer);
        EXPECT_NE(err.iErr, 0);
        nlhost_printError(&err, 0);
        nlhost_printError(&err, 0);  // the messages are gone: the header alone
    });
    EXPECT_EQ(r.console, (std::vector<ConsoleEntry>{
                             {Report::print_error, 0,
                              "API Error:\n\tin getPointer: Invalid argument type, pointer expected\n"},
                             {Report::print_error, 0, "API Error:\n"}}));
    EXPECT_TRUE(violations_.empty());

    // A failed record nobody printed is a gateway fault.
    run({}, [] {
        int* address = nullptr;
        SciErr err = nlhost_getVarAddressFromPosition(nlhost_pvApiCtx, 1, &address);
        EXPECT_EQ(err.iErr, 7);
    });
    // The vector was empty before this call, so the one entry comes from the dropped record. The
    // assertion also guards the index below.
    ASSERT_EQ(violations_.size(), 1u);
    EXPECT_NE(violations_[0].find("never given to printError"), std::string::npos);
}

TEST_F(TestHostTest, CheckVectorFailsOnlyWhenNeitherDimensionIsOne) {
    struct Case {
        int rows, cols;
        bool passes;
    };
    // One dimension equal to 1 is enough, whatever the other is: 0x1 passes though it holds
    // nothing, while 0x0 fails.
    const Case cases[] = {{1, 5, true}, {5, 1, true}, {1, 1, true}, {0, 1, true}, {2, 3, false}, {0, 0, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rows << "x" << c.cols);
        int result = -1;
        // The position serves only to name the argument in the message, so it can be 2 in a call
        // without inputs.
        const CallResult r = run({}, [&] { result = nlhost_check_vector(2, c.rows, c.cols); });
        EXPECT_EQ(result != 0, c.passes);
        if (c.passes) {
            EXPECT_TRUE(r.console.empty());
        } else {
            EXPECT_EQ(r.console, (std::vector<ConsoleEntry>{
                                     {Report::scierror, 999,
                                      "host_test: Wrong size for input argument #2: A vector expected.\n"}}));
            EXPECT_TRUE(r.raised);
        }
    }
}

// Both faults are armed for the same call to show that host calls and allocations are counted
// separately: the third host call and the second allocation fail, each by its own count.
TEST_F(TestHostTest, FaultsHitTheKthHostCallAndTheKthAllocationOfOneCall) {
    host().fail_host_call(3);
    host().fail_allocation(2);
    std::vector<int> errors;
    std::vector<bool> blocks;
    const CallResult r = run({Value::string("a")}, [&] {
        int* address = nullptr;
        int type = 0;
        errors.push_back(nlhost_getVarAddressFromPosition(nlhost_pvApiCtx, 1, &address).iErr);
        errors.push_back(nlhost_getVarType(nlhost_pvApiCtx, address, &type).iErr);
        SciErr err = nlhost_getVarType(nlhost_pvApiCtx, address, &type);
        errors.push_back(err.iErr);
        // Printing is not counted: the total below stays at 4, made up of one address lookup, two
        // type queries and the vector check.
        if (err.iErr) nlhost_printError(&err, 0);
        // The check answers nonzero for success, so it is turned round to read like the error
        // codes before it.
        errors.push_back(nlhost_check_vector(1, 1, 1) ? 0 : 1);
        for (int k = 0; k < 3; ++k) {
            void* block = nlhost_MyHeapAlloc(8, "host_test", __LINE__);
            blocks.push_back(block != nullptr);
            // On the second pass block is null, because that allocation was refused. Freeing it
            // must pass without a violation.
            nlhost_MyHeapFree(block, "host_test", __LINE__);
        }
    });
    EXPECT_EQ(errors, (std::vector<int>{0, 0, 999, 0}));
    EXPECT_EQ(blocks, (std::vector<bool>{true, false, true}));
    EXPECT_TRUE(r.fault_fired);
    EXPECT_EQ(r.host_calls, 4);
    EXPECT_EQ(r.allocations, 3);
    // Faults last one call only.
    const CallResult next = run({}, [&] { EXPECT_NE(nlhost_MyHeapAlloc(8, "host_test", 1), nullptr); });
    EXPECT_FALSE(next.fault_fired);
    for (auto it = host().outstanding().begin(); it != host().outstanding().end();) {
        // The iterator moves on before the free, because freeing removes the entry from the ledger
        // and would leave the iterator pointing at nothing.
        void* block = (it++)->first;
        nlhost_MyHeapFree(block, "host_test", __LINE__);
    }
    EXPECT_TRUE(violations_.empty());
}

TEST_F(TestHostTest, AllocatorLedgerNamesEveryBlockAndRefusesForeignFrees) {
    void* block = nullptr;
    // Freed only after the call has ended, to show that the ledger carries a block beyond the call
    // that took it.
    run({}, [&] { block = nlhost_MyHeapAlloc(24, "host_test", 42); });
    ASSERT_EQ(host().outstanding().count(block), 1u);
    // A reference into the ledger, to be read before the free below removes the entry.
    const Block& info = host().outstanding().at(block);
    EXPECT_EQ(info.size, 24u);
    EXPECT_EQ(info.source, "host_test");
    EXPECT_EQ(info.line, 42);
    // Fresh blocks are not zeroed: code that reads before writing shows up.
    EXPECT_EQ(static_cast<unsigned char*>(block)[0], 0xA5);
    nlhost_MyHeapFree(block, "host_test", 43);
    EXPECT_EQ(host().outstanding().count(block), 0u);
    EXPECT_TRUE(violations_.empty());
    nlhost_MyHeapFree(block, "host_test", 44);  // twice
    int local = 0;
    nlhost_MyHeapFree(&local, "host_test", 45);  // never allocated
    // One violation for each wrong free, and the test goes on after both.
    EXPECT_EQ(violations_.size(), 2u);
}

// The two inputs hold positions 1 and 2, so new values start at 3. Three outputs come back
// although run asks for 1 by default: what counts is the slots filled in lhsvar.
TEST_F(TestHostTest, OutputsAreWhatLhsVarNames) {
    const CallResult r = run({Value::scalar(1), Value::scalar(2)}, [] {
        const double x[] = {1, 2, 3};
        const char* s[] = {"a", "b"};
        int* list = nullptr;
        EXPECT_EQ(nlhost_createMatrixOfDouble(nlhost_pvApiCtx, 3, 3, 1, x).iErr, 0);
        EXPECT_EQ(nlhost_createMatrixOfString(nlhost_pvApiCtx, 4, 1, 2, s).iErr, 0);
        // The list is made with room for 2 items, which are then filled through its address by
        // item numbers starting at 1.
        EXPECT_EQ(nlhost_createMList(nlhost_pvApiCtx, 5, 2, &list).iErr, 0);
        EXPECT_EQ(nlhost_createMatrixOfStringInList(nlhost_pvApiCtx, 5, list, 1, 1, 2, s).iErr, 0);
        EXPECT_EQ(nlhost_createMatrixOfDoubleInList(nlhost_pvApiCtx, 5, list, 2, 1, 1, x).iErr, 0);
        // Named in another order than they were made, so the outputs must follow lhsvar: the list
        // from 5 first, then 3, then 4.
        nlhost_intersci.lhsvar[0] = 5;
        nlhost_intersci.lhsvar[1] = 3;
        nlhost_intersci.lhsvar[2] = 4;
    });
    ASSERT_EQ(r.outputs.size(), 3u);
    EXPECT_EQ(r.outputs[0], Value::mlist({Value::string_matrix(1, 2, {"a", "b"}), Value::scalar(1)}));
    EXPECT_EQ(r.outputs[1], Value::column({1, 2, 3}));
    EXPECT_EQ(r.outputs[2], Value::string_matrix(1, 2, {"a", "b"}));
    EXPECT_TRUE(violations_.empty());

    // Naming a position where nothing was made, or writing over an input.
    run({Value::scalar(1)}, [] {
        const double x = 1;
        // Position 1 holds the input, which gives the first violation; naming the empty position 2
        // gives the second. Printing the error, if there is one, keeps a third from being added.
        SciErr err = nlhost_createMatrixOfDouble(nlhost_pvApiCtx, 1, 1, 1, &x);
        if (err.iErr) nlhost_printError(&err, 0);
        nlhost_intersci.lhsvar[0] = 2;
    });
    EXPECT_EQ(violations_.size(), 2u);
}

}  // namespace
}  // namespace nlgate_test
