// The test host's state and its definitions of the nlhost_ operations.
#include "test_host.h"

#include <dlfcn.h>

#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <ostream>
#include <set>
#include <stdexcept>

extern "C" int nlgate_(void);  // the loaded gateway's one entry

namespace nlgate_test {
namespace {

// One variable of the stack. An address handed to the gateway points at the
// header, which identifies the slot.
struct Slot {
    // Both words are written when the slot is made: push stores the type and the position, and a
    // list item gets the type only. The getters read value and not these words, so what identifies
    // a slot is the address of the array.
    int header[2] = {0, 0};
    Value value;
    bool pending_sparse = false;  // allocSparseMatrix's storage, not yet completed
};

// There is one of these for the whole process. TestHost::run clears the per-call part before and
// after each call, except that the armed faults and the interrupt are cleared only afterwards,
// because a test sets them before the call starts.
struct State {
    // The current call.
    bool in_call = false;
    std::string fname;  // the name the host called, for its own messages
    int inputs = 0;     // inputs pushed at 1..inputs
    // Slots are held by pointer so that each stays at one heap address while the map grows. The
    // gateway keeps header addresses across several host calls, and addresses below holds raw
    // pointers to the same slots.
    std::map<int, std::unique_ptr<Slot>> stack;
    // Borrowed pointers into stack and item_slots. It must be cleared together with them, or a
    // lookup could return a slot that is gone.
    std::map<const int*, Slot*> addresses;
    // Slots of list items handed out by getListItemAddress, by list and item.
    std::map<std::pair<const Slot*, int>, std::unique_ptr<Slot>> item_slots;
    std::vector<ConsoleEntry> console;
    std::vector<GatewayEntry> gateway_calls;
    std::set<char*> pending_messages;  // held by error records not yet printed
    bool raised = false;
    int error_number = 0;
    std::string error_message;
    // Counted from 1 within a call. fail_host_call names the call to fail by this number, and
    // since the count is raised before the comparison, 0 matches nothing.
    int host_calls = 0;
    int allocations = 0;
    bool fault_fired = false;
    int fail_host_call = 0;
    int fail_allocation = 0;
    bool interrupt = false;

    // Across calls.
    std::map<void*, Block> ledger;
    // Totals over the life of the process. Each block adds one to taken and each accepted release
    // adds one to released, so their difference is the number of blocks in the ledger.
    std::size_t taken = 0;
    std::size_t released = 0;
    TestHost::ViolationHandler violation;
    NlhostApiContext host_context{nullptr};
};

// A function-local static is built on first use, so both the TestHost methods and the C entry
// points below can rely on it whatever the order of static initialisation.
State& state() {
    static State s;
    return s;
}

// Reports a broken rule of the host interface. With a handler installed this returns, so a caller
// can't treat it as the end of the matter: it must still refuse the operation or carry on with
// something harmless. With no handler the process aborts.
void violation(const std::string& what) {
    State& s = state();
    if (s.violation) {
        s.violation(what);
        return;
    }
    std::fprintf(stderr, "test host: violation: %s\n", what.c_str());
    std::abort();
}

// Formats in two passes: the first only measures, the second writes. The measuring pass uses a
// copy because a va_list can't be read twice. For "%d items" with 12, n is 8, the buffer gets 9
// bytes for the terminator, and the final resize leaves the 8 characters.
std::string vformat(const char* format, va_list args) {
    va_list copy;
    va_copy(copy, args);
    const int n = std::vsnprintf(nullptr, 0, format, copy);
    va_end(copy);
    // vsnprintf returns a negative number when it can't convert. The format itself then stands in
    // for the text, so the report is still recorded.
    if (n < 0) return std::string("<bad format: ") + format + ">";
    std::string text(static_cast<std::size_t>(n) + 1, '\0');
    std::vsnprintf(&text[0], text.size(), format, args);
    text.resize(static_cast<std::size_t>(n));
    return text;
}

// All bytes zero means iErr 0, no messages and null message pointers. failure builds on this, so
// the message slots it doesn't use are null too.
SciErr success() {
    SciErr e;
    std::memset(&e, 0, sizeof e);
    return e;
}

// A failed record; its message is heap memory that printError releases.
SciErr failure(int code, const std::string& message) {
    // Callers return this record to the gateway, which then owes it a printError. That holds for
    // ordinary refusals, such as a wrong argument type, as much as for injected ones.
    SciErr e = success();
    e.iErr = code;
    e.iMsgCount = 1;
    e.pstMsg[0] = strdup(message.c_str());
    // The pointer is registered so that printError can tell the host's own messages from others,
    // and so that run can find the ones nobody printed.
    state().pending_messages.insert(e.pstMsg[0]);
    return e;
}

// Common entry of every getter and creator: the call frame and context are
// checked, the call counted, and an injected fault delivered.
bool enter(const char* op, void* ctx, SciErr* injected) {
    // Broken frame or context rules are reported but don't stop the operation. Only an injected
    // fault makes this return false, and the caller then returns the record at once, before it
    // looks at its other arguments or changes the stack.
    State& s = state();
    if (!s.in_call) violation(std::string(op) + " called outside a gateway call");
    if (ctx == nullptr || ctx != nlhost_pvApiCtx)
        violation(std::string(op) + " was not given the value of pvApiCtx");
    // Counted even when a rule above was broken, so the numbering depends only on the sequence of
    // calls. With fail_host_call at 3, the third counted operation of the call fails and the
    // others run normally.
    ++s.host_calls;
    if (s.fail_host_call == s.host_calls) {
        s.fault_fired = true;
        *injected = failure(999, std::string(op) + ": failure injected by the test host");
        return false;
    }
    return true;
}

// Turns an address given by the gateway back into its slot, or fills err and returns null. The
// address is only compared with the known ones and never read through, so a wild pointer does no
// damage here.
Slot* slot_of(const char* op, const int* address, SciErr* err) {
    // A null address is an ordinary API failure, with no violation raised. An unknown address,
    // below, counts as both.
    if (address == nullptr) {
        *err = failure(1, std::string(op) + ": Invalid argument address");
        return nullptr;
    }
    auto it = state().addresses.find(address);
    if (it == state().addresses.end()) {
        violation(std::string(op) + " given an address the host never handed out in this call");
        *err = failure(1, std::string(op) + ": Invalid argument address");
        return nullptr;
    }
    return it->second;
}

// Puts a value at a position and registers its address. The position must be free, since replacing
// a slot would leave its old address in the table: run starts from an empty stack, and create
// tests the position first.
Slot* push(int position, Value value) {
    State& s = state();
    auto slot = std::make_unique<Slot>();
    slot->header[0] = value.type;
    slot->header[1] = position;
    slot->value = std::move(value);
    // Taken before the move below. Moving the unique_ptr doesn't move the Slot, so this pointer
    // and the header address stay good.
    Slot* raw = slot.get();
    s.addresses[raw->header] = raw;
    s.stack[position] = std::move(slot);
    return raw;
}

// A new output at `position`. Null: refused (a violation has been raised).
Slot* create(const char* op, int position, SciErr* err) {
    // Creators call this after they have checked their other arguments, so a refused call leaves
    // no half-made value on the stack.
    State& s = state();
    // Compared with the real number of inputs, not with nlhost_com.rhs, which call_fin can set to
    // something else. With 2 inputs the first position open to an output is 3.
    if (position <= s.inputs) {
        violation(std::string(op) + " at position " + std::to_string(position) +
                  ", which is not after the inputs");
        *err = failure(999, std::string(op) + ": bad position");
        return nullptr;
    }
    if (s.stack.count(position) != 0) {
        violation(std::string(op) + " at position " + std::to_string(position) +
                  ", where this call already created a value");
        *err = failure(999, std::string(op) + ": position already used");
        return nullptr;
    }
    // The slot starts undefined and the creator fills it in afterwards. The type in its header
    // therefore stays kUndefined unless the creator sets it, as createMList does.
    Value placeholder;
    placeholder.type = kUndefined;
    return push(position, placeholder);
}

// Shared check of the creators. For string matrices, data is the array of string pointers; the
// strings themselves are checked in strings_value.
bool valid_dimensions(const char* op, int rows, int cols, const void* data, SciErr* err) {
    if (rows < 0 || cols < 0) {
        violation(std::string(op) + " with negative dimensions " + std::to_string(rows) + "x" +
                  std::to_string(cols));
        *err = failure(999, std::string(op) + ": bad dimensions");
        return false;
    }
    // An empty matrix may come without data, so 0x5 with a null pointer passes. The product is
    // widened first because 65536x65536 is 4294967296, more than a 32-bit int holds.
    if (static_cast<long long>(rows) * cols > 0 && data == nullptr) {
        violation(std::string(op) + " given no data for a " + std::to_string(rows) + "x" +
                  std::to_string(cols) + " matrix");
        *err = failure(999, std::string(op) + ": no data");
        return false;
    }
    return true;
}

// Copies the strings, so the caller may free its own as soon as the creator returns. The
// dimensions must already have passed valid_dimensions, since the loop reads rows*cols pointers.
Value strings_value(int rows, int cols, const char* const* strings, const char* op) {
    std::vector<std::string> data;
    const long long n = static_cast<long long>(rows) * cols;
    for (long long i = 0; i < n; ++i) {
        if (strings[i] == nullptr) {
            violation(std::string(op) + ": element " + std::to_string(i + 1) + " is a null string");
            // An empty string takes the place of the null one, so the matrix still has rows*cols
            // elements if the handler returns.
            data.emplace_back();
        } else {
            data.emplace_back(strings[i]);
        }
    }
    return Value::string_matrix(rows, cols, std::move(data));
}

// The mlist item that a *InList creator fills. Null: refused.
Value* list_item(const char* op, int position, const int* list, int item, SciErr* err) {
    State& s = state();
    auto it = s.stack.find(position);
    // The position and the address must agree: the slot found at the position has to be an mlist,
    // and the address has to be that slot's own header.
    if (it == s.stack.end() || it->second->value.type != kMList || it->second->header != list) {
        violation(std::string(op) + ": no list made by createMList at position " +
                  std::to_string(position) + " with that address");
        *err = failure(999, std::string(op) + ": bad list");
        return nullptr;
    }
    std::vector<Value>& items = it->second->value.items;
    // Items are numbered from 1, so a list of 3 accepts 1 to 3, and item 1 is element 0 of the
    // vector.
    if (item < 1 || item > static_cast<int>(items.size())) {
        violation(std::string(op) + ": item " + std::to_string(item) + " of a list of " +
                  std::to_string(items.size()));
        *err = failure(999, std::string(op) + ": bad item");
        return nullptr;
    }
    // Reported but not refused: if the handler returns, the new value replaces the old one.
    if (items[item - 1].defined())
        violation(std::string(op) + ": item " + std::to_string(item) + " filled twice");
    return &items[item - 1];
}

// What is wrong with a sparse layout (createSparseMatrix's arguments), or "".
std::string sparse_layout_fault(int rows, int cols, int nonzeros, const int* row_counts,
                                const int* col_positions, const double* values) {
    // The first fault found is the one reported. The pointer checks come before the loops that
    // read the arrays, so the order of the branches matters.
    std::string bad;
    if (rows < 0 || cols < 0 || nonzeros < 0) {
        bad = "negative dimensions or count";
    } else if (rows > 0 && row_counts == nullptr) {
        bad = "no row counts";
    } else if (nonzeros > 0 && (col_positions == nullptr || values == nullptr)) {
        bad = "no column positions or values";
    } else {
        // A wide sum, so that many large counts can't overflow while they are being added up.
        long long sum = 0;
        for (int r = 0; r < rows && bad.empty(); ++r) {
            if (row_counts[r] < 0) bad = "row " + std::to_string(r + 1) + " has a negative count";
            sum += row_counts[r];
        }
        // Counts {2, 0, 1} need nonzeros to be 3. With 4 the text becomes "row counts add up to 3,
        // not 4".
        if (bad.empty() && sum != nonzeros)
            bad = "row counts add up to " + std::to_string(sum) + ", not " +
                  std::to_string(nonzeros);
        // Columns are numbered from 1, so for 3 columns the values 1, 2 and 3 pass and 0 or 4 is a
        // fault.
        for (int k = 0; k < nonzeros && bad.empty(); ++k)
            if (col_positions[k] < 1 || col_positions[k] > cols)
                bad = "entry " + std::to_string(k + 1) + " has column " +
                      std::to_string(col_positions[k]) + " outside 1.." + std::to_string(cols);
    }
    return bad;
}

}  // namespace

// ---------------------------------------------------------------- Value

Value Value::matrix(int rows, int cols, std::vector<double> data) {
    // data must hold rows*cols elements in column order: they are stored as given, without a check
    // against the dimensions.
    Value v;
    v.type = kDouble;
    v.rows = rows;
    v.cols = cols;
    v.real = std::move(data);
    return v;
}
Value Value::column(std::vector<double> data) {
    // The size is read before the move. Inside the call below, the order in which the arguments
    // are evaluated would not be fixed.
    const int n = static_cast<int>(data.size());
    return matrix(n, 1, std::move(data));
}
Value Value::scalar(double x) { return matrix(1, 1, {x}); }
Value Value::complex_matrix(int rows, int cols, std::vector<double> re, std::vector<double> im) {
    Value v = matrix(rows, cols, std::move(re));
    v.imag = std::move(im);
    // The flag is separate from the data and takes part in ==, so a complex matrix whose imaginary
    // parts are all zero still differs from the real one.
    v.complex = true;
    return v;
}
Value Value::string(const std::string& s) { return string_matrix(1, 1, {s}); }
Value Value::string_matrix(int rows, int cols, std::vector<std::string> data) {
    Value v;
    v.type = kString;
    v.rows = rows;
    v.cols = cols;
    v.strings = std::move(data);
    return v;
}
Value Value::pointer(void* p) {
    Value v;
    v.type = kPointer;
    v.rows = 1;
    v.cols = 1;
    v.ptr = p;
    return v;
}
// Held as 1.0 or 0.0 in real, like a double matrix, with only the type changed. Comparison and
// printing therefore need no case of their own for it.
Value Value::boolean(bool b) {
    Value v = scalar(b ? 1 : 0);
    v.type = kBoolean;
    return v;
}
Value Value::integer(double x) {
    Value v = scalar(x);
    v.type = kInteger;
    return v;
}
// Shared base of tlist and mlist, which change only the type afterwards. The item count goes into
// rows before the items are moved away.
Value Value::list(std::vector<Value> items) {
    Value v;
    v.type = kList;
    v.rows = static_cast<int>(items.size());
    v.cols = 1;
    v.items = std::move(items);
    return v;
}
Value Value::tlist(std::vector<Value> items) {
    Value v = list(std::move(items));
    v.type = kTList;
    return v;
}
Value Value::mlist(std::vector<Value> items) {
    Value v = list(std::move(items));
    v.type = kMList;
    return v;
}
// Builds the mlist form of a struct. Item 1 is the row of labels, item 2 the dimensions, and the
// fields follow from item 3, in step with their labels. Fields a and b give the labels "st",
// "dims", "a", "b" and a list of 4 items.
Value Value::structure(std::vector<std::pair<std::string, Value>> fields) {
    std::vector<std::string> labels = {"st", "dims"};
    // The first item is a placeholder: the label row can only be made once all the field names are
    // known. The second is a 1x2 matrix, retyped as integer on the next line.
    std::vector<Value> items = {Value(), Value::matrix(1, 2, {1, 1})};
    items[1].type = kInteger;
    for (auto& field : fields) {
        labels.push_back(field.first);
        items.push_back(std::move(field.second));
    }
    // Taken before labels is moved from in the call below.
    const int count = static_cast<int>(labels.size());
    items[0] = Value::string_matrix(1, count, std::move(labels));
    return mlist(std::move(items));
}
// row_counts has one count per row, while col_positions (from 1) and values run through the
// entries row by row. The values live in real, the member that full matrices use too.
Value Value::sparse(int rows, int cols, std::vector<int> row_counts,
                    std::vector<int> col_positions, std::vector<double> values) {
    Value v;
    v.type = kSparse;
    v.rows = rows;
    v.cols = cols;
    v.row_counts = std::move(row_counts);
    v.col_positions = std::move(col_positions);
    v.real = std::move(values);
    return v;
}

// Expands a sparse value to a full matrix in column order. For 2x3 with counts {1, 2}, columns {3,
// 1, 2} and values {5, 6, 7}, the 5 goes to index 2*2+0 = 4, the 6 to index 1 and the 7 to index
// 3, which gives {0, 6, 0, 7, 5, 0}.
std::vector<double> Value::dense() const {
    std::vector<double> full(static_cast<std::size_t>(rows) * cols, 0.0);
    // Runs on across the rows: where a row's entries begin follows only from the counts of the
    // rows before it.
    std::size_t entry = 0;
    for (int r = 0; r < rows && r < static_cast<int>(row_counts.size()); ++r)
        for (int k = 0; k < row_counts[r]; ++k, ++entry) {
            // at() makes a layout whose arrays are too short throw std::out_of_range instead of
            // reading past the end.
            const int c = col_positions.at(entry) - 1;
            // Entries that name the same cell add up.
            full.at(static_cast<std::size_t>(c) * rows + r) += real.at(entry);
        }
    return full;
}

// Numbers are compared exactly, and NaN is unequal to itself. A value holding NaN, such as storage
// from allocMatrixOfDouble that was never filled, doesn't even equal its own copy. Lists compare
// item by item through this same operator.
bool operator==(const Value& a, const Value& b) {
    return a.type == b.type && a.rows == b.rows && a.cols == b.cols && a.complex == b.complex &&
           a.real == b.real && a.imag == b.imag && a.strings == b.strings && a.ptr == b.ptr &&
           a.row_counts == b.row_counts && a.col_positions == b.col_positions &&
           a.items == b.items;
}

namespace {
template <class T>
void put_all(std::ostream& out, const std::vector<T>& v) {
    out << "[";
    for (std::size_t i = 0; i < v.size(); ++i) out << (i ? " " : "") << v[i];
    out << "]";
}
}  // namespace

// Gives GoogleTest something readable to print when a comparison fails. Lists print their items
// through this operator again, so nesting works to any depth.
std::ostream& operator<<(std::ostream& out, const Value& v) {
    switch (v.type) {
    case kUndefined: return out << "<undefined>";
    case kPointer: return out << "pointer(" << v.ptr << ")";
    case kString: {
        out << "string " << v.rows << "x" << v.cols << " [";
        for (std::size_t i = 0; i < v.strings.size(); ++i)
            out << (i ? " " : "") << '"' << v.strings[i] << '"';
        return out << "]";
    }
    case kSparse:
        out << "sparse " << v.rows << "x" << v.cols << " counts ";
        put_all(out, v.row_counts);
        out << " columns ";
        put_all(out, v.col_positions);
        out << " values ";
        put_all(out, v.real);
        return out;
    case kList:
    case kTList:
    case kMList: {
        out << (v.type == kList ? "list(" : v.type == kTList ? "tlist(" : "mlist(");
        for (std::size_t i = 0; i < v.items.size(); ++i) out << (i ? ", " : "") << v.items[i];
        return out << ")";
    }
    // Covers the types whose elements all sit in real: double, boolean and integer. The type is
    // printed as its number.
    default:
        out << "type " << v.type << " " << v.rows << "x" << v.cols << " ";
        put_all(out, v.real);
        if (v.complex) {
            out << " + i";
            put_all(out, v.imag);
        }
        return out;
    }
}

bool operator==(const ConsoleEntry& a, const ConsoleEntry& b) {
    return a.kind == b.kind && a.number == b.number && a.text == b.text;
}

std::ostream& operator<<(std::ostream& out, const ConsoleEntry& e) {
    switch (e.kind) {
    case Report::sciprint: out << "sciprint"; break;
    case Report::scierror: out << "Scierror(" << e.number << ")"; break;
    case Report::print_error: out << "printError"; break;
    }
    std::string text;
    // Line ends and tabs are written as escapes, so each entry stays on one line and a missing
    // final newline can be seen.
    for (char c : e.text) {
        if (c == '\n')
            text += "\\n";
        else if (c == '\t')
            text += "\\t";
        else
            text += c;
    }
    return out << " \"" << text << "\"";
}

std::string CallResult::text() const {
    // Joins all kinds of report in the order they were made, with nothing put between them.
    std::string all;
    for (const ConsoleEntry& e : console) all += e.text;
    return all;
}

// ---------------------------------------------------------------- TestHost

TestHost& TestHost::instance() {
    static TestHost host;
    return host;
}

const std::array<const char*, 13>& TestHost::names() {
    // The order is the numbering: fin is the index plus 1, so ampl_free is 1, ampl_init is 2 and
    // ampl_get_size is 13. Moving an entry changes which number a test sends to nlgate_.
    static const std::array<const char*, 13> table = {
        "ampl_free",           "ampl_init",      "ampl_evalf",           "ampl_evalg",
        "ampl_eval_sp_g",      "ampl_eval_spst_g_rc", "ampl_eval_spst_g_val", "ampl_evalw",
        "ampl_eval_sp_w",      "ampl_write_sol", "ampl_get_compl",       "ampl_get_type",
        "ampl_get_size"};
    return table;
}

int TestHost::fin_of(const std::string& name) {
    for (std::size_t i = 0; i < names().size(); ++i)
        if (name == names()[i]) return static_cast<int>(i) + 1;
    // A misspelt name in a test stops here and doesn't reach the gateway under a wrong number.
    throw std::invalid_argument("not a registered name: " + name);
}

CallResult TestHost::call(const std::string& name, std::vector<Value> inputs, int lhs) {
    return call_fin(fin_of(name), std::move(inputs), lhs);
}

CallResult TestHost::call_fin(int fin, std::vector<Value> inputs, int lhs, std::optional<int> rhs) {
    // A number outside the table is allowed, so that a test can see what nlgate_ does with it.
    // Only the name used in the host's own messages falls back to "unregistered".
    const std::string fname = fin >= 1 && fin <= static_cast<int>(names().size())
                                  ? names()[static_cast<std::size_t>(fin) - 1]
                                  : "unregistered";
    return run(std::move(inputs), lhs,
               [&] {
                   // Set inside the body because run resets fin and rhs just before it calls this.
                   nlhost_com.fin = fin;
                   // Changes only the count that the gateway sees. The stack still holds the real
                   // inputs, and create still measures output positions against them.
                   if (rhs) nlhost_com.rhs = *rhs;
                   nlgate_();
               },
               fname);
}

CallResult TestHost::call_unlisted(const std::string& name, std::vector<Value> inputs, int lhs) {
    // Reaches a gateway function by its symbol, without going through nlgate_, so fin stays 0. The
    // lookup covers the symbols visible to the whole process, and the function must be exported
    // for it to succeed.
    const std::string symbol = "sci_" + name;
    auto function = reinterpret_cast<NlhostGatewayFunction>(dlsym(RTLD_DEFAULT, symbol.c_str()));
    if (function == nullptr) throw std::invalid_argument("not exported: " + symbol);
    // The context keeps pointing at the name after the call, as nlgate_'s rows do.
    static std::set<std::string> kept_names;
    // A std::set never moves its elements and nothing is erased from this one, so the pointer
    // stays good for the rest of the process however many names are added.
    char* const fname = const_cast<char*>(kept_names.insert(name).first->c_str());
    return run(std::move(inputs), lhs,
               [&] {
                   // A context is needed because the name is written into it and enter refuses a
                   // null one without complaint-free passage. One that is already there is kept.
                   if (nlhost_pvApiCtx == nullptr) install_host_context();
                   static_cast<NlhostApiContext*>(nlhost_pvApiCtx)->pstName = fname;
                   nlhost_sci_gateway(fname, function);
               },
               name);
}

CallResult TestHost::run(std::vector<Value> inputs, int lhs, const std::function<void()>& body,
                         const std::string& fname) {
    // Every call goes through here: reset the per-call state, push the inputs, run the body, check
    // what it left behind, and hand the results over by value. The returned CallResult holds
    // nothing that points into the host's stack.
    State& s = state();
    if (s.in_call) violation("a call entered the host while another was running");
    s.stack.clear();
    s.addresses.clear();
    s.item_slots.clear();
    s.console.clear();
    s.gateway_calls.clear();
    s.raised = false;
    s.error_number = 0;
    s.error_message.clear();
    s.host_calls = 0;
    s.allocations = 0;
    s.fault_fired = false;
    s.fname = fname;
    s.inputs = static_cast<int>(inputs.size());
    for (int k = 0; k < s.inputs; ++k) push(k + 1, std::move(inputs[static_cast<std::size_t>(k)]));
    // Zero marks an unset LhsVar, so the array must be cleared or the outputs of the previous call
    // would show up again.
    std::memset(&nlhost_intersci, 0, sizeof nlhost_intersci);
    nlhost_com.fin = 0;
    nlhost_com.rhs = s.inputs;
    nlhost_com.lhs = lhs;

    // Raised only around the body. Pushing the inputs and collecting the outputs are the host's
    // own work and don't pass through enter.
    s.in_call = true;
    body();
    s.in_call = false;

    CallResult result;
    int k = 0;
    // The outputs are the entries before the first zero. With LhsVar set to 3, 0, 4, position 3 is
    // returned, and the 4 is reported by the next loop as LhsVar(3).
    for (; k < NLHOST_MAX_LHS && nlhost_intersci.lhsvar[k] != 0; ++k)
        result.lhsvar.push_back(nlhost_intersci.lhsvar[k]);
    for (; k < NLHOST_MAX_LHS; ++k)
        if (nlhost_intersci.lhsvar[k] != 0)
            violation("LhsVar(" + std::to_string(k + 1) + ") set after an unset LhsVar");
    for (std::size_t i = 0; i < result.lhsvar.size(); ++i) {
        // Inputs are on the stack too, so naming an input's position is accepted and returns that
        // input.
        auto it = s.stack.find(result.lhsvar[i]);
        if (it == s.stack.end()) {
            violation("LhsVar(" + std::to_string(i + 1) + ") names position " +
                      std::to_string(result.lhsvar[i]) + ", where nothing was created");
            // A position with nothing in it adds no output, so outputs can be shorter than lhsvar
            // when the handler returns.
            continue;
        }
        if (it->second->pending_sparse || !it->second->value.defined())
            violation("LhsVar(" + std::to_string(i + 1) + ") names position " +
                      std::to_string(result.lhsvar[i]) +
                      ", whose sparse matrix was never completed");
        result.outputs.push_back(it->second->value);
    }
    // Each failed record has to end in printError, which takes its message out of this set. What
    // is left over is reported once and freed here, so it can't be blamed on the next call.
    if (!s.pending_messages.empty()) {
        violation(fname + ": a failed host call's record was never given to printError");
        for (char* m : s.pending_messages) std::free(m);
        s.pending_messages.clear();
    }
    result.console = std::move(s.console);
    result.raised = s.raised;
    result.error_number = s.error_number;
    result.error_message = s.error_message;
    result.gateway_calls = std::move(s.gateway_calls);
    result.rhs_after = nlhost_com.rhs;
    result.host_calls = s.host_calls;
    result.allocations = s.allocations;
    result.fault_fired = s.fault_fired;

    // A vector that has been moved from is valid but its contents are unspecified, so these are
    // cleared explicitly.
    s.console.clear();
    s.gateway_calls.clear();
    s.stack.clear();
    s.addresses.clear();
    s.item_slots.clear();
    s.inputs = 0;
    // Faults and interrupts last for one call. A test has to arm them again before the next one.
    s.fail_host_call = 0;
    s.fail_allocation = 0;
    s.interrupt = false;
    return result;
}

// k counts from 1 within the next call, and 0 arms nothing. If that call makes fewer than k host
// calls, fault_fired stays false in its result, which tells a test that loops over k where to
// stop.
void TestHost::fail_host_call(int k) { state().fail_host_call = k; }
void TestHost::request_interrupt() { state().interrupt = true; }
void TestHost::fail_allocation(int k) { state().fail_allocation = k; }
// A reference to the live ledger, so its contents change as blocks are taken and released. Copy it
// to compare two moments.
const std::map<void*, Block>& TestHost::outstanding() const { return state().ledger; }
std::size_t TestHost::blocks_taken() const { return state().taken; }
std::size_t TestHost::blocks_released() const { return state().released; }

void TestHost::reset_context() {
    State& s = state();
    // The context may be a block that the gateway took from the host's allocator. Only a pointer
    // found in the ledger is released; the host's own context is a member of State and must not be
    // freed.
    if (nlhost_pvApiCtx != nullptr && nlhost_pvApiCtx != &s.host_context &&
        s.ledger.count(nlhost_pvApiCtx) != 0)
        nlhost_MyHeapFree(nlhost_pvApiCtx, "test host", __LINE__);
    nlhost_pvApiCtx = nullptr;
}

void TestHost::install_host_context() {
    reset_context();
    // With no name set, nlhost_sci_gateway records an empty context name.
    state().host_context.pstName = nullptr;
    nlhost_pvApiCtx = &state().host_context;
}

bool TestHost::context_is_hosts() const { return nlhost_pvApiCtx == &state().host_context; }

TestHost::ViolationHandler TestHost::on_violation(ViolationHandler handler) {
    // Hands back the handler it replaces, so a test can put it back afterwards. Passing an empty
    // one returns to aborting on a violation.
    ViolationHandler previous = std::move(state().violation);
    state().violation = std::move(handler);
    return previous;
}

}  // namespace nlgate_test

// ---------------------------------------------------------------- nlhost_

using namespace nlgate_test;

extern "C" {

// The C side of the interface. run fills these in before the body, and reads lhsvar and rhs back
// after it.
NlhostCom nlhost_com;
NlhostIntersci nlhost_intersci;
void* nlhost_pvApiCtx = nullptr;

int nlhost_sci_gateway(char* fname, NlhostGatewayFunction function) {
    State& s = state();
    // The entry is recorded before the function runs, with the counts and the context name as they
    // stand at that moment. What the function changes later doesn't alter it.
    GatewayEntry entry;
    entry.fname = fname != nullptr ? fname : "";
    entry.function = function;
    const NlhostApiContext* ctx = static_cast<const NlhostApiContext*>(nlhost_pvApiCtx);
    entry.context_name = ctx != nullptr && ctx->pstName != nullptr ? ctx->pstName : "";
    entry.rhs = nlhost_com.rhs;
    entry.lhs = nlhost_com.lhs;
    s.gateway_calls.push_back(entry);
    if (fname == nullptr || function == nullptr) {
        violation("sci_gateway given a null name or function");
        return 0;
    }
    // The length leaves out the terminating zero.
    function(fname, std::strlen(fname));
    return 0;
}

SciErr nlhost_getVarAddressFromPosition(void* ctx, int position, int** address) {
    SciErr err = success();
    if (!enter("getVarAddressFromPosition", ctx, &err)) return err;
    if (address == nullptr) {
        violation("getVarAddressFromPosition given no place for the address");
        return failure(1, "getVarAddressFromPosition: Invalid argument address");
    }
    State& s = state();
    // Finds outputs as well as inputs. With 2 inputs, position 3 fails with code 7 until the call
    // has created something there.
    auto it = s.stack.find(position);
    if (position < 1 || it == s.stack.end())
        return failure(7, s.fname + ": bad call to getVarAddressFromPosition! (1rst argument).");
    *address = it->second->header;
    return err;
}

SciErr nlhost_getVarType(void* ctx, int* address, int* type) {
    SciErr err = success();
    if (!enter("getVarType", ctx, &err)) return err;
    Slot* slot = slot_of("getVarType", address, &err);
    if (slot == nullptr) return err;
    if (type == nullptr) violation("getVarType given no place for the type");
    else *type = slot->value.type;
    // The type comes from the value and not from the header, so it is right for outputs too, whose
    // header may still say undefined.
    return err;
}

SciErr nlhost_getMatrixOfString(void* ctx, int* address, int* rows, int* cols, int* lengths,
                                char** strings) {
    SciErr err = success();
    if (!enter("getMatrixOfString", ctx, &err)) return err;
    Slot* slot = slot_of("getMatrixOfString", address, &err);
    if (slot == nullptr) return err;
    // Serves the usual three rounds through one function: dimensions only, then the lengths too,
    // then the text. Which pointers are null decides how far it goes.
    const Value& v = slot->value;
    if (v.type != kString)
        return failure(2, "getMatrixOfString: Invalid argument type, string matrix expected");
    if (rows == nullptr || cols == nullptr) {
        violation("getMatrixOfString given no place for the dimensions");
        return failure(1, "getMatrixOfString: Invalid argument address");
    }
    *rows = v.rows;
    *cols = v.cols;
    if (lengths == nullptr) {
        // Without lengths the caller can't have sized its buffers, so nothing is copied into them.
        if (strings != nullptr) violation("getMatrixOfString given buffers without lengths");
        return err;
    }
    for (std::size_t i = 0; i < v.strings.size(); ++i)
        lengths[i] = static_cast<int>(v.strings[i].size());
    if (strings == nullptr) return err;
    for (std::size_t i = 0; i < v.strings.size(); ++i) {
        if (strings[i] == nullptr) {
            violation("getMatrixOfString given a null buffer for element " + std::to_string(i + 1));
            continue;
        }
        // Copies the terminator as well, so each buffer needs one byte more than the length
        // reported. "abc" reports 3 and writes 4 bytes.
        std::memcpy(strings[i], v.strings[i].c_str(), v.strings[i].size() + 1);
    }
    return err;
}

SciErr nlhost_getMatrixOfDouble(void* ctx, int* address, int* rows, int* cols, double** data) {
    SciErr err = success();
    if (!enter("getMatrixOfDouble", ctx, &err)) return err;
    Slot* slot = slot_of("getMatrixOfDouble", address, &err);
    if (slot == nullptr) return err;
    // Not const, because the caller gets the address of the slot's own storage and no copy.
    // Writing through it changes the value, and the address is good only until run clears the
    // stack.
    Value& v = slot->value;
    if (v.type != kDouble)
        return failure(2, "getMatrixOfDouble: Invalid argument type, double matrix expected");
    if (rows == nullptr || cols == nullptr || data == nullptr) {
        violation("getMatrixOfDouble given no place for a result");
        return failure(1, "getMatrixOfDouble: Invalid argument address");
    }
    *rows = v.rows;
    *cols = v.cols;
    *data = v.real.data();  // of a complex input, the real part
    return err;
}

SciErr nlhost_getPointer(void* ctx, int* address, void** pointer) {
    SciErr err = success();
    if (!enter("getPointer", ctx, &err)) return err;
    Slot* slot = slot_of("getPointer", address, &err);
    if (slot == nullptr) return err;
    // Only a pointer value passes. A number is refused with code 2, whatever it holds.
    if (slot->value.type != kPointer)
        return failure(2, "getPointer: Invalid argument type, pointer expected");
    if (pointer == nullptr) {
        violation("getPointer given no place for the pointer");
        return failure(1, "getPointer: Invalid argument address");
    }
    *pointer = slot->value.ptr;
    return err;
}

// Doesn't go through enter, so polling isn't counted and can't be failed by injection; the number
// of polls doesn't shift the numbering that fail_host_call uses. Once requested, the answer stays
// 1 for the whole call.
int nlhost_interrupt_requested(void) { return state().interrupt ? 1 : 0; }

SciErr nlhost_getListItemNumber(void* ctx, int* address, int* items) {
    SciErr err = success();
    if (!enter("getListItemNumber", ctx, &err)) return err;
    Slot* slot = slot_of("getListItemNumber", address, &err);
    if (slot == nullptr) return err;
    const int type = slot->value.type;
    // Counts every item, the label row included: a struct made by Value::structure with 2 fields
    // has 4.
    if (type != kList && type != kTList && type != kMList)
        return failure(999, "getListItemNumber: Invalid argument type, list expected");
    if (items == nullptr) {
        violation("getListItemNumber given no place for the count");
        return failure(1, "getListItemNumber: Invalid argument address");
    }
    *items = static_cast<int>(slot->value.items.size());
    return err;
}

SciErr nlhost_getListItemAddress(void* ctx, int* address, int item, int** item_address) {
    SciErr err = success();
    if (!enter("getListItemAddress", ctx, &err)) return err;
    Slot* slot = slot_of("getListItemAddress", address, &err);
    if (slot == nullptr) return err;
    const int type = slot->value.type;
    if (type != kList && type != kTList && type != kMList)
        return failure(999, "getListItemAddress: Invalid argument type, list expected");
    if (item_address == nullptr) {
        violation("getListItemAddress given no place for the address");
        return failure(1, "getListItemAddress: Invalid argument address");
    }
    // Items are numbered from 1. A number out of range is an ordinary failure, with no violation
    // raised.
    if (item < 1 || item > static_cast<int>(slot->value.items.size()))
        return failure(15, "getListItemAddress: bad item number " + std::to_string(item));
    State& s = state();
    // The key is the parent slot and the item, and the entry is made empty on first use. Asking
    // again for the same item gives the same address.
    std::unique_ptr<Slot>& child = s.item_slots[{slot, item}];
    if (!child) {
        child = std::make_unique<Slot>();
        // The item is copied, so a write through its address doesn't reach the parent list.
        // Registering the copy's address lets every getter accept it, this one included, which is
        // how nested lists are walked.
        child->value = slot->value.items[static_cast<std::size_t>(item - 1)];
        child->header[0] = child->value.type;
        s.addresses[child->header] = child.get();
    }
    *item_address = child->header;
    return err;
}

SciErr nlhost_createPointer(void* ctx, int position, void* pointer) {
    SciErr err = success();
    if (!enter("createPointer", ctx, &err)) return err;
    Slot* slot = create("createPointer", position, &err);
    if (slot != nullptr) slot->value = Value::pointer(pointer);
    return err;
}

SciErr nlhost_createMatrixOfDouble(void* ctx, int position, int rows, int cols,
                                   const double* data) {
    SciErr err = success();
    if (!enter("createMatrixOfDouble", ctx, &err)) return err;
    // Checked before create, so that a refused matrix doesn't use up the position.
    if (!valid_dimensions("createMatrixOfDouble", rows, cols, data, &err)) return err;
    Slot* slot = create("createMatrixOfDouble", position, &err);
    if (slot == nullptr) return err;
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    // The data is copied, so the caller keeps its own array. An empty matrix may come with a null
    // pointer, hence the separate case for n == 0.
    slot->value = Value::matrix(rows, cols, n ? std::vector<double>(data, data + n)
                                              : std::vector<double>());
    return err;
}

SciErr nlhost_allocMatrixOfDouble(void* ctx, int position, int rows, int cols, double** data) {
    SciErr err = success();
    if (!enter("allocMatrixOfDouble", ctx, &err)) return err;
    if (data == nullptr) {
        violation("allocMatrixOfDouble given no place for the storage");
        return failure(1, "allocMatrixOfDouble: Invalid argument address");
    }
    // Stands in for the data that valid_dimensions expects, since here there is none yet. Only the
    // signs of the dimensions are left to decide.
    const int dummy = 0;
    if (!valid_dimensions("allocMatrixOfDouble", rows, cols, &dummy, &err)) return err;
    Slot* slot = create("allocMatrixOfDouble", position, &err);
    if (slot == nullptr) return err;
    // Storage the gateway must fill: NaN shows an element it left alone.
    slot->value = Value::matrix(rows, cols,
                                std::vector<double>(static_cast<std::size_t>(rows) * cols,
                                                    std::numeric_limits<double>::quiet_NaN()));
    *data = slot->value.real.data();
    return err;
}

SciErr nlhost_createMatrixOfString(void* ctx, int position, int rows, int cols,
                                   const char* const* strings) {
    SciErr err = success();
    if (!enter("createMatrixOfString", ctx, &err)) return err;
    if (!valid_dimensions("createMatrixOfString", rows, cols, strings, &err)) return err;
    Slot* slot = create("createMatrixOfString", position, &err);
    // create comes first, so the strings are read only when there is a slot to hold them.
    if (slot != nullptr) slot->value = strings_value(rows, cols, strings, "createMatrixOfString");
    return err;
}

SciErr nlhost_createSparseMatrix(void* ctx, int position, int rows, int cols, int nonzeros,
                                 const int* row_counts, const int* col_positions,
                                 const double* values) {
    SciErr err = success();
    if (!enter("createSparseMatrix", ctx, &err)) return err;
    // Scilab takes the layout on trust and crashes on a bad one: check it all.
    const std::string bad = sparse_layout_fault(rows, cols, nonzeros, row_counts, col_positions,
                                                values);
    if (!bad.empty()) {
        violation("createSparseMatrix " + std::to_string(rows) + "x" + std::to_string(cols) +
                  " with " + std::to_string(nonzeros) + " entries: " + bad);
        return failure(999, "createSparseMatrix: bad layout");
    }
    Slot* slot = create("createSparseMatrix", position, &err);
    if (slot == nullptr) return err;
    const std::size_t nz = static_cast<std::size_t>(nonzeros);
    // With no rows or no entries the matching pointers may be null, so those vectors are made
    // empty without touching them.
    slot->value = Value::sparse(
        rows, cols,
        rows ? std::vector<int>(row_counts, row_counts + rows) : std::vector<int>(),
        nz ? std::vector<int>(col_positions, col_positions + nz) : std::vector<int>(),
        nz ? std::vector<double>(values, values + nz) : std::vector<double>());
    return err;
}

SciErr nlhost_allocSparseMatrix(void* ctx, int position, int rows, int cols, int nonzeros,
                                int** row_counts, int** col_positions, double** values) {
    SciErr err = success();
    if (!enter("allocSparseMatrix", ctx, &err)) return err;
    if (row_counts == nullptr || col_positions == nullptr || values == nullptr) {
        violation("allocSparseMatrix given no place for the storage");
        return failure(1, "allocSparseMatrix: Invalid argument address");
    }
    if (rows < 0 || cols < 0 || nonzeros < 0) {
        violation("allocSparseMatrix with negative dimensions or count");
        return failure(999, "allocSparseMatrix: bad dimensions");
    }
    Slot* slot = create("allocSparseMatrix", position, &err);
    if (slot == nullptr) return err;
    // Storage the gateway must fill, holding what no valid layout holds:
    // counts and columns left alone make completeSparseMatrix refuse, values
    // left alone show as NaN.
    slot->pending_sparse = true;
    // The type stays undefined until completeSparseMatrix sets it. An output that was allocated
    // but never completed is reported by run when LhsVar names it.
    Value& v = slot->value;
    v.rows = rows;
    v.cols = cols;
    // The smallest int is negative, and column 0 lies outside 1..cols, so sparse_layout_fault
    // rejects whichever of the two the gateway didn't write.
    v.row_counts.assign(static_cast<std::size_t>(rows), std::numeric_limits<int>::min());
    v.col_positions.assign(static_cast<std::size_t>(nonzeros), 0);
    v.real.assign(static_cast<std::size_t>(nonzeros), std::numeric_limits<double>::quiet_NaN());
    *row_counts = v.row_counts.data();
    *col_positions = v.col_positions.data();
    *values = v.real.data();
    return err;
}

SciErr nlhost_completeSparseMatrix(void* ctx, int position) {
    SciErr err = success();
    if (!enter("completeSparseMatrix", ctx, &err)) return err;
    State& s = state();
    auto it = s.stack.find(position);
    if (it == s.stack.end() || !it->second->pending_sparse) {
        violation("completeSparseMatrix at position " + std::to_string(position) +
                  ", where allocSparseMatrix left no matrix to complete");
        return failure(999, "completeSparseMatrix: nothing to complete");
    }
    Slot& slot = *it->second;
    // Cleared before the check, so a matrix gets one attempt: a second completion is a violation
    // even when the first was refused.
    slot.pending_sparse = false;
    Value& v = slot.value;
    // The count is the one given at allocation, kept as the length of the vector. The gateway
    // can't change it through the pointers it was handed.
    const int nonzeros = static_cast<int>(v.col_positions.size());
    const std::string bad = sparse_layout_fault(v.rows, v.cols, nonzeros, v.row_counts.data(),
                                                v.col_positions.data(), v.real.data());
    if (!bad.empty()) {
        violation("completeSparseMatrix " + std::to_string(v.rows) + "x" +
                  std::to_string(v.cols) + " with " + std::to_string(nonzeros) +
                  " entries: " + bad);
        return failure(999, "completeSparseMatrix: bad layout");
    }
    // The same value createSparseMatrix makes of the same arrays.
    v.type = kSparse;
    return err;
}

SciErr nlhost_createMList(void* ctx, int position, int items, int** list) {
    SciErr err = success();
    if (!enter("createMList", ctx, &err)) return err;
    if (list == nullptr || items < 0) {
        violation("createMList given no place for the list or a negative item count");
        return failure(999, "createMList: bad arguments");
    }
    Slot* slot = create("createMList", position, &err);
    if (slot == nullptr) return err;
    // The items start undefined and are filled one by one by the InList creators, which tell from
    // this whether an item was filled before.
    slot->value = Value::mlist(std::vector<Value>(static_cast<std::size_t>(items)));
    // push wrote the header while the value was still undefined, so the type is put right here.
    // The address handed out is the one that list_item later compares.
    slot->header[0] = kMList;
    *list = slot->header;
    return err;
}

SciErr nlhost_createMatrixOfStringInList(void* ctx, int position, int* list, int item, int rows,
                                         int cols, const char* const* strings) {
    SciErr err = success();
    if (!enter("createMatrixOfStringInList", ctx, &err)) return err;
    // The data is checked before the item is looked up, so bad dimensions leave the item unfilled.
    if (!valid_dimensions("createMatrixOfStringInList", rows, cols, strings, &err)) return err;
    Value* target = list_item("createMatrixOfStringInList", position, list, item, &err);
    if (target != nullptr)
        *target = strings_value(rows, cols, strings, "createMatrixOfStringInList");
    return err;
}

SciErr nlhost_createMatrixOfDoubleInList(void* ctx, int position, int* list, int item, int rows,
                                         int cols, const double* data) {
    SciErr err = success();
    if (!enter("createMatrixOfDoubleInList", ctx, &err)) return err;
    if (!valid_dimensions("createMatrixOfDoubleInList", rows, cols, data, &err)) return err;
    Value* target = list_item("createMatrixOfDoubleInList", position, list, item, &err);
    if (target == nullptr) return err;
    // Widened before multiplying, as in createMatrixOfDouble, and again an empty matrix must not
    // read data.
    const std::size_t n = static_cast<std::size_t>(rows) * cols;
    *target = Value::matrix(rows, cols, n ? std::vector<double>(data, data + n)
                                          : std::vector<double>());
    return err;
}

void nlhost_sciprint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    // Recorded, not printed. Printing isn't counted as a host call, so adding a message doesn't
    // shift the numbers that fail_host_call uses.
    state().console.push_back({Report::sciprint, 0, std::move(text)});
}

int nlhost_Scierror(int number, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string text = vformat(format, args);
    va_end(args);
    State& s = state();
    s.raised = true;  // with several, Scilab raises the last
    s.error_number = number;
    // Copied here, then moved into the console entry below. The two lines can't be swapped.
    s.error_message = text;
    s.console.push_back({Report::scierror, number, std::move(text)});
    return 0;
}

int nlhost_printError(SciErr* error, int) {
    // Prints and releases the messages of a failed record. It doesn't mark the call as raised;
    // only Scierror does that. The second parameter is ignored.
    State& s = state();
    if (error == nullptr) {
        violation("printError given no record");
        return 0;
    }
    if (error->iErr == 0) violation("printError given a record that holds no error");
    // Tested before the loop, because the count is used to index the fixed array of messages in
    // the record.
    if (error->iMsgCount < 0 || error->iMsgCount > NLGATE_SCIERR_MESSAGES) {
        violation("printError given a record with " + std::to_string(error->iMsgCount) +
                  " messages");
        return 0;
    }
    std::string text = "API Error:\n";
    for (int i = 0; i < error->iMsgCount; ++i) {
        char* message = error->pstMsg[i];
        // Only pointers that failure registered and nobody has printed are accepted. Anything else
        // is skipped, neither read nor freed.
        if (message == nullptr || s.pending_messages.count(message) == 0) {
            violation("printError given a message the host did not make, or already released");
            continue;
        }
        // The text is copied out before the message is freed two lines below.
        text += std::string("\tin ") + message + "\n";
        s.pending_messages.erase(message);
        std::free(message);
        error->pstMsg[i] = nullptr;
    }
    error->iMsgCount = 0;  // a second call prints the header only
    s.console.push_back({Report::print_error, 0, std::move(text)});
    return 0;
}

// Returns 1 for a vector, or 0 after it has raised the error itself, so the caller only has to
// leave.
int nlhost_check_vector(int position, int rows, int cols) {
    State& s = state();
    if (!s.in_call) violation("check_vector called outside a gateway call");
    // Takes no context and so can't use enter, but it counts as a host call and can be failed by
    // number like the others.
    ++s.host_calls;
    // One dimension equal to 1 is enough: 1x5, 5x1 and 0x1 pass, while 2x3 and 0x0 fail. An
    // injected fault gives the same message as a real one.
    bool fails = rows != 1 && cols != 1;
    if (s.fail_host_call == s.host_calls) {
        s.fault_fired = true;
        fails = true;
    }
    if (!fails) return 1;
    nlhost_Scierror(999, "%s: Wrong size for input argument #%d: A vector expected.\n",
                    s.fname.c_str(), position);
    return 0;
}

void* nlhost_MyHeapAlloc(size_t size, const char* source, int line) {
    State& s = state();
    ++s.allocations;
    // The k-th allocation of the call returns null. It isn't entered in the ledger or counted in
    // taken, so the balance of blocks stays right.
    if (s.fail_allocation != 0 && s.fail_allocation == s.allocations) {
        s.fault_fired = true;
        return nullptr;
    }
    if (source == nullptr) violation("MyHeapAlloc without a source name");
    // malloc(0) may return null, which the gateway would take for a failure, so at least one byte
    // is asked for.
    void* block = std::malloc(size ? size : 1);
    if (block == nullptr) {
        std::fprintf(stderr, "test host: out of memory for %zu bytes\n", size);
        // Real exhaustion ends the process. A null result therefore always means the injected
        // fault.
        std::abort();
    }
    std::memset(block, 0xA5, size);  // never zero: shows reads of what nobody wrote
    // The requested size is kept for the fill on release, and the source and line tell a test
    // where a block still outstanding was taken.
    s.ledger[block] = Block{size, source ? source : "", line};
    ++s.taken;
    return block;
}

void nlhost_MyHeapFree(void* block, const char* source, int line) {
    State& s = state();
    if (block == nullptr) return;  // as free(NULL)
    auto it = s.ledger.find(block);
    if (it == s.ledger.end()) {
        // An unknown or already released block is reported and left alone; passing it to free
        // would be undefined.
        violation(std::string("MyHeapFree(") + (source ? source : "?") + ":" +
                  std::to_string(line) + ") of a block the allocator does not hold");
        return;
    }
    // Needs the size from the ledger, so it has to come before the entry is erased.
    std::memset(block, 0x5A, it->second.size);
    std::free(block);
    s.ledger.erase(it);
    ++s.released;
}

}  // extern "C"
