// The test host: an in-memory Scilab-5-style interpreter that defines every
// nlhost_ operation of host_ops.h, so that the unit tests drive libnlgate.so
// exactly as Scilab 5 would: inputs at positions 1..Rhs, Fin set to the called
// name's row, nlgate_() called, the outputs taken from LhsVar.
//
// Besides the values it records what a test needs to judge a call: the
// console (sciprint, Scierror, printError), the allocator ledger, the names
// sci_gateway was asked to run, and faults injected on request (the k-th host
// call fails, the k-th MyHeapAlloc refuses).
//
// A misuse that would crash or corrupt a real Scilab (a sparse layout that
// does not add up, an LhsVar naming nothing, freeing a foreign block, a failed
// host record never given to printError, ...) is a violation: it goes to the
// violation handler, which by default prints it and aborts.
#ifndef NLGATE_TEST_HOST_H
#define NLGATE_TEST_HOST_H

#include <array>
#include <cstddef>
#include <functional>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "host_ops.h"

namespace nlgate_test {

// Scilab type codes, as getVarType reports them.
enum TypeCode : int {
    kUndefined = 0,  // an mlist item never filled
    kDouble = 1,
    kBoolean = 4,
    kSparse = 5,
    kInteger = 8,
    kString = 10,
    kList = 15,
    kTList = 16,
    kMList = 17,
    kPointer = 128,
};

// A Scilab value. Matrices are stored column by column.
struct Value {
    int type = kUndefined;
    int rows = 0;
    int cols = 0;
    std::vector<double> real;  // double, boolean, integer; sparse: the values, row after row
    std::vector<double> imag;  // complex doubles only
    bool complex = false;
    std::vector<std::string> strings;
    void* ptr = nullptr;
    std::vector<int> row_counts;     // sparse: entries of each row
    std::vector<int> col_positions;  // sparse: 1-based column of each entry
    std::vector<Value> items;        // list, tlist, mlist

    static Value matrix(int rows, int cols, std::vector<double> data);
    static Value column(std::vector<double> data);
    static Value scalar(double x);
    static Value complex_matrix(int rows, int cols, std::vector<double> re, std::vector<double> im);
    static Value string(const std::string& s);
    static Value string_matrix(int rows, int cols, std::vector<std::string> data);
    static Value pointer(void* p);
    static Value boolean(bool b);
    static Value integer(double x);
    static Value list(std::vector<Value> items);
    static Value tlist(std::vector<Value> items);
    static Value mlist(std::vector<Value> items);
    // A 1x1 struct as Scilab 5 keeps it: an mlist of type "st" (fields in order).
    static Value structure(std::vector<std::pair<std::string, Value>> fields);
    static Value sparse(int rows, int cols, std::vector<int> row_counts,
                        std::vector<int> col_positions, std::vector<double> values);

    bool defined() const { return type != kUndefined; }
    // A sparse matrix as a dense one (column by column); duplicates are summed.
    std::vector<double> dense() const;
};
bool operator==(const Value& a, const Value& b);
inline bool operator!=(const Value& a, const Value& b) { return !(a == b); }
std::ostream& operator<<(std::ostream& out, const Value& v);

enum class Report { sciprint, scierror, print_error };

struct ConsoleEntry {
    Report kind;
    int number;        // Scierror's error number, else 0
    std::string text;  // as printed; printError: "API Error:\n\tin <msg>\n"...
};
bool operator==(const ConsoleEntry& a, const ConsoleEntry& b);
std::ostream& operator<<(std::ostream& out, const ConsoleEntry& e);

// One request that reached sci_gateway.
struct GatewayEntry {
    std::string fname;
    NlhostGatewayFunction function;
    std::string context_name;  // pvApiCtx's pstName when sci_gateway was called
    int rhs;
    int lhs;
};

struct Block {
    std::size_t size;
    std::string source;
    int line;
};

struct CallResult {
    std::vector<Value> outputs;  // the values LhsVar names, output 1 first
    std::vector<int> lhsvar;     // LhsVar as the call left it, up to the first 0
    std::vector<ConsoleEntry> console;
    bool raised = false;  // Scierror was called: Scilab raises the last one
    int error_number = 0;
    std::string error_message;
    std::vector<GatewayEntry> gateway_calls;
    int rhs_after = 0;    // Rhs as the call left it
    int host_calls = 0;   // getters, creators and check_vector made
    int allocations = 0;  // MyHeapAlloc requests (refused ones included)
    bool fault_fired = false;  // the injected fault was reached

    std::string text() const;  // the console, everything concatenated
    bool named_outputs() const { return !lhsvar.empty(); }
};

class TestHost {
public:
    // The gateway's thirteen names in the order the host registers them.
    static const std::array<const char*, 13>& names();
    // Fin of a registered name; throws for an unknown one.
    static int fin_of(const std::string& name);

    // Calls the registered name through nlgate_ with the inputs at 1..Rhs.
    CallResult call(const std::string& name, std::vector<Value> inputs, int lhs = 1);
    // The same with Fin and, if given, Rhs set directly (Rhs then need not
    // match the inputs pushed: a Scilab 5 host may hand over any counter).
    CallResult call_fin(int fin, std::vector<Value> inputs, int lhs, std::optional<int> rhs = {});
    // Calls an exported gateway function that has no row, bound by name
    // ("ampl_eval_hvcomp" runs sci_ampl_eval_hvcomp) through sci_gateway, with
    // the context's name set as nlgate_ would; throws if it is not exported.
    CallResult call_unlisted(const std::string& name, std::vector<Value> inputs, int lhs = 1);
    // Runs body() as the gateway of a call (for testing the host itself).
    CallResult run(std::vector<Value> inputs, int lhs, const std::function<void()>& body,
                   const std::string& fname = "host_test");

    // The user's interrupt (Ctrl-C) as nlhost_interrupt_requested reports it,
    // for the next call only.
    void request_interrupt();

    // Faults for the next call only, counted from 1 within it; 0: none.
    void fail_host_call(int k);
    void fail_allocation(int k);

    // The allocator ledger: blocks not yet released, and the totals.
    const std::map<void*, Block>& outstanding() const;
    std::size_t blocks_taken() const;
    std::size_t blocks_released() const;

    // The API context: null again (a record nlgate made is released), or a
    // record of the host's own, as if the host or another library made it.
    void reset_context();
    void install_host_context();
    bool context_is_hosts() const;

    using ViolationHandler = std::function<void(const std::string&)>;
    // Returns the previous handler; an empty one restores the default (abort).
    ViolationHandler on_violation(ViolationHandler handler);

    static TestHost& instance();

private:
    TestHost() = default;
};

inline TestHost& host() { return TestHost::instance(); }

}  // namespace nlgate_test

#endif
