// nlgate_: every Fin reaches its row through sci_gateway with the row's name,
// the context record is made once and reused, and nothing else is called.
#include <dlfcn.h>

#include <climits>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support.h"

namespace nlgate_test {
namespace {

// The library's own table, as gateway.h sees it: which rows are built.
struct DefRow {
    // The position in the table matters as well as the name: the row at index i belongs to Fin i +
    // 1.
    const char* name;
    bool built;
};
// The table file is a list of macro calls, and these definitions turn each into an initializer.
// Rows that are not built keep their place, so the numbering of the others holds.
#define NLGATE_ROW(name) {#name, true},
#define NLGATE_ROW_NOT_BUILT(name) {#name, false},
const DefRow def_rows[] = {
#include "gateway_table.def"
};
// On this second pass over the same file the rows expand to nothing and the unlisted names alone
// remain.
#define NLGATE_ROW(name)
#define NLGATE_ROW_NOT_BUILT(name)
#define NLGATE_UNLISTED(name) #name,
// The null at the end stops the loop that walks the names, and keeps the array valid if the table
// lists none.
const char* const unlisted[] = {
#include "gateway_table.def"
    nullptr};

// Looks the symbol up by name among everything loaded in the process. The result is null if the
// function is not exported, so callers check it before comparing.
NlhostGatewayFunction exported(const std::string& name) {
    return reinterpret_cast<NlhostGatewayFunction>(dlsym(RTLD_DEFAULT, ("sci_" + name).c_str()));
}

// Needs a context record: nlhost_pvApiCtx must not be null here.
const char* context_name() {
    return static_cast<const NlhostApiContext*>(nlhost_pvApiCtx)->pstName;
}

// Whatever the test host reports as a violation during a test fails that test. The former handler
// is put back afterwards, because the host is shared between tests.
class DispatchTest : public ::testing::Test {
protected:
    void SetUp() override {
        previous_ = host().on_violation(
            [](const std::string& what) { ADD_FAILURE() << "test host: " << what; });
    }
    void TearDown() override { host().on_violation(std::move(previous_)); }
    TestHost::ViolationHandler previous_;
};

TEST_F(DispatchTest, LibraryTableHasTheHostsNamesInItsOrder) {
    // Sizes first, since the loop uses one index for both tables.
    ASSERT_EQ(std::size(def_rows), TestHost::names().size());
    for (std::size_t i = 0; i < std::size(def_rows); ++i)
        EXPECT_STREQ(def_rows[i].name, TestHost::names()[i]) << "row " << i + 1;
}

TEST_F(DispatchTest, EveryFinReachesItsRowWithTheRowsName) {
    std::vector<NlhostGatewayFunction> reached;
    // Fins count from 1 and the table from 0: Fin 13 is def_rows[12].
    for (int fin = 1; fin <= 13; ++fin) {
        const DefRow& row = def_rows[fin - 1];
        SCOPED_TRACE(::testing::Message() << "Fin " << fin << " " << row.name);
        // No inputs: every built function turns that down harmlessly.
        const CallResult r = host().call_fin(fin, {}, 1);
        if (!row.built) {
            EXPECT_TRUE(r.gateway_calls.empty());
            EXPECT_TRUE(r.console.empty());
            // Neither is expected to be negative, so a sum of 0 means that there was no host call
            // and no allocation.
            EXPECT_EQ(r.host_calls + r.allocations, 0);
            continue;
        }
        ASSERT_EQ(r.gateway_calls.size(), 1u);
        const GatewayEntry& g = r.gateway_calls[0];
        EXPECT_EQ(g.fname, row.name);
        EXPECT_EQ(g.context_name, row.name);
        // Without this check a missing export could equal a null function pointer in the next line
        // and pass.
        ASSERT_NE(exported(row.name), nullptr);
        EXPECT_EQ(g.function, exported(row.name));
        // The name was checked above as the gateway call saw it; here it is read from the record
        // left after the call.
        EXPECT_STREQ(context_name(), row.name);
        EXPECT_FALSE(r.named_outputs());
        reached.push_back(g.function);
    }
    // The functions without a row are exported, yet no Fin leads to them.
    for (const char* const* name = unlisted; *name != nullptr; ++name) {
        ASSERT_NE(exported(*name), nullptr) << *name;
        // Compares addresses, so a row that led to an unlisted function under another name would
        // be noticed too.
        for (NlhostGatewayFunction f : reached) EXPECT_NE(f, exported(*name)) << *name;
    }
}

TEST_F(DispatchTest, NegativeRhsReadsZeroInsideTheFunction) {
    // No inputs, but an Rhs of -3. The function must read 0 and answer with its usage text, as for
    // a call without arguments, and Rhs must still be 0 afterwards.
    const CallResult r = host().call_fin(TestHost::fin_of("ampl_free"), {}, 1, -3);
    ASSERT_EQ(r.gateway_calls.size(), 1u);
    EXPECT_EQ(r.gateway_calls[0].rhs, 0);
    EXPECT_EQ(r.rhs_after, 0);
    EXPECT_EQ(r.console, (std::vector<ConsoleEntry>{
                             {Report::sciprint, 0, "ampl_free usage: ampl_free(asl)\n"}}));
}

TEST_F(DispatchTest, FinWithoutABuiltRowCallsNothingAndTakesNothing) {
    // 0 and 14 lie just outside the 13 rows. INT_MIN is there because taking 1 from it to get an
    // index would overflow, so the range has to be tested first.
    std::vector<int> fins = {0, 14, -1, INT_MIN, INT_MAX};
    for (int fin = 1; fin <= 13; ++fin)
        if (!def_rows[fin - 1].built) fins.push_back(fin);
    // Starting without a context lets each round show that a Fin that leads nowhere does not
    // create one either.
    host().reset_context();
    for (int fin : fins) {
        SCOPED_TRACE(::testing::Message() << "Fin " << fin);
        const CallResult r = host().call_fin(fin, {Value::scalar(1)}, 1);
        EXPECT_TRUE(r.gateway_calls.empty());
        EXPECT_TRUE(r.console.empty());
        EXPECT_FALSE(r.named_outputs());
        EXPECT_EQ(r.allocations, 0);
        EXPECT_EQ(nlhost_pvApiCtx, nullptr);
    }
}

TEST_F(DispatchTest, FirstCallMakesTheContextAndLaterCallsReuseIt) {
    host().reset_context();
    const CallResult first = host().call("ampl_free", {});
    ASSERT_NE(nlhost_pvApiCtx, nullptr);
    // Exactly one allocation, the context record itself; the refused call for lack of inputs needs
    // no other.
    EXPECT_EQ(first.allocations, 1);
    // Asserted before at(), which would throw for an address the host does not know.
    ASSERT_EQ(host().outstanding().count(nlhost_pvApiCtx), 1u);
    const Block& record = host().outstanding().at(nlhost_pvApiCtx);
    EXPECT_EQ(record.source, "nlgate");
    EXPECT_GE(record.size, sizeof(NlhostApiContext));
    EXPECT_STREQ(context_name(), "ampl_free");

    // Kept to show that the second call changes the name inside the same record and does not make
    // a new one.
    void* const made = nlhost_pvApiCtx;
    const CallResult second = host().call("ampl_get_type", {});
    EXPECT_EQ(nlhost_pvApiCtx, made);
    EXPECT_EQ(second.allocations, 0);
    EXPECT_STREQ(context_name(), "ampl_get_type");
    ASSERT_EQ(second.gateway_calls.size(), 1u);
    EXPECT_EQ(second.gateway_calls[0].context_name, "ampl_get_type");
}

// A record that is already there must be taken over whoever made it: no allocation, the pointer
// unchanged, and the function's name written into it.
TEST_F(DispatchTest, ContextTheHostMadeIsReusedNotReplaced) {
    host().install_host_context();
    const CallResult r = host().call("ampl_get_compl", {});
    EXPECT_TRUE(host().context_is_hosts());
    EXPECT_EQ(r.allocations, 0);
    EXPECT_STREQ(context_name(), "ampl_get_compl");
    ASSERT_EQ(r.gateway_calls.size(), 1u);
    EXPECT_EQ(r.gateway_calls[0].context_name, "ampl_get_compl");
    // Drops the host's record so that it does not carry over into the next test.
    host().reset_context();
}

TEST_F(DispatchTest, RefusedContextRecordCallsNothing) {
    host().reset_context();
    // With the context gone, the first allocation of the next call is the record, so that is the
    // one refused. If a context were still in place, this call would allocate nothing and the
    // fault would not fire.
    host().fail_allocation(1);
    const CallResult refused = host().call("ampl_free", {});
    EXPECT_TRUE(refused.fault_fired);
    EXPECT_TRUE(refused.gateway_calls.empty());
    // The failed attempt must leave the pointer null, or the next call would take it for a usable
    // record.
    EXPECT_EQ(nlhost_pvApiCtx, nullptr);
    // The next call makes it.
    const CallResult next = host().call("ampl_free", {});
    EXPECT_EQ(next.gateway_calls.size(), 1u);
    EXPECT_NE(nlhost_pvApiCtx, nullptr);
}

}  // namespace
}  // namespace nlgate_test
