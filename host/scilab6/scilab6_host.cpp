// The host operations of src/host_ops.h on top of Scilab 6's legacy gateway
// API, with Scilab 5's meaning where Scilab 6 differs, and the registration
// entry that addinter calls once per name (build/loader.sce).
//
// Scilab 6 hands every gateway function its own per-call context; nlgate
// expects Scilab 5's globals (Fin, Rhs, Lhs, LhsVar, pvApiCtx). Each call
// therefore goes through call_gateway(): it fills those globals, keeps the
// Scilab 6 context in our API-context record, runs the gateway, then hands
// Scilab the outputs that LhsVar names.
//
// Scilab's headers must come before any ASL header (ASL defines `real`); this
// file needs no ASL at all. Sparse outputs, with Scilab's Eigen-based type,
// are scilab6_sparse.cpp's.
#include <api_scilab.h>
extern "C" {
#include <configvariable_interface.h>  // no extern "C" of its own
}
#include <int.hxx>
#include <string.hxx>
#include <struct.hxx>
#include <Scierror.h>
#include <sciprint.h>
#include <function.hxx>
#include <gatewaystruct.hxx>
#include <scilabexception.hxx>
extern "C" {
#include <c_gateway_prototype.h>
#include <addfunction.h>
#include <configvariable_interface.h>
}

#define NLGATE_HOST_DECLARES_SCIERR
#include "gateway.h"
#include "host_ops.h"
#include "scilab6_host.hpp"
#include "sparse_layout.hpp"
#include "text_cut.hpp"

#include <algorithm>
#include <array>
#include <cstdarg>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <exception>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

using namespace nlhost_scilab6;

// nlgate reads and writes SciErr through host_ops.h's layout; Scilab's own
// declaration is the one in force here, so the two must agree.
namespace layout {
struct HostOpsSciErr {
    int iErr;
    int iMsgCount;
    char* pstMsg[5];
};
static_assert(MESSAGE_STACK_SIZE == 5, "host_ops.h keeps five messages");
static_assert(sizeof(SciErr) == sizeof(HostOpsSciErr), "SciErr layout");
static_assert(offsetof(SciErr, iErr) == offsetof(HostOpsSciErr, iErr), "SciErr layout");
static_assert(offsetof(SciErr, iMsgCount) == offsetof(HostOpsSciErr, iMsgCount), "SciErr layout");
static_assert(offsetof(SciErr, pstMsg) == offsetof(HostOpsSciErr, pstMsg), "SciErr layout");
}  // namespace layout

namespace {

// The record nlhost_pvApiCtx points to. nlgate sees only its first field, the
// called name; `scilab` is Scilab 6's context of the call in progress (null
// between calls), which every getter and creator passes on.
struct Scilab6Context {
    char* pstName;
    void* scilab;
};
static_assert(offsetof(Scilab6Context, pstName) == offsetof(NlhostApiContext, pstName),
              "nlgate reads the called name from the first field");

Scilab6Context context = {nullptr, nullptr};

// Positions created during the current call, counted from Rhs + 1. Scilab 6
// crashes on an output named at a position where nothing was created, so the
// epilogue hands over only these.
static_assert(tracked_outputs == MAX_OUTPUT_VARIABLE, "Scilab 6 keeps this many outputs");
std::uint64_t created_outputs = 0;

// Scilab's console writer formats into a 4096-byte buffer and aborts the
// process beyond it; text goes out in pieces well below that.
constexpr std::size_t print_piece = 2048;

void print_text(const char* text, std::size_t length) {
    while (length > 0) {
        std::size_t n = nlhost::utf8_prefix(text, length, print_piece);
        if (n == 0) n = std::min(length, print_piece);  // not UTF-8: as it comes
        try {
            sciprint("%.*s", static_cast<int>(n), text);
        } catch (...) {  // Scilab's console writer is C++ inside
            return;
        }
        text += n;
        length -= n;
    }
}

// printf-style text of any length: a small buffer first, the heap if needed.
class FormattedText {
public:
    FormattedText(const char* format, va_list args) {
        va_list again;
        va_copy(again, args);
        const int needed = std::vsnprintf(small_, sizeof small_, format, args);
        if (needed < 0) {
            small_[0] = '\0';
        } else if (static_cast<std::size_t>(needed) < sizeof small_) {
            length_ = static_cast<std::size_t>(needed);
        } else if ((large_ = static_cast<char*>(std::malloc(static_cast<std::size_t>(needed) + 1)))) {
            std::vsnprintf(large_, static_cast<std::size_t>(needed) + 1, format, again);
            length_ = static_cast<std::size_t>(needed);
        } else {
            length_ = sizeof small_ - 1;  // no memory: the truncated text
        }
        va_end(again);
    }
    ~FormattedText() { std::free(large_); }
    FormattedText(const FormattedText&) = delete;
    FormattedText& operator=(const FormattedText&) = delete;

    const char* text() const { return large_ ? large_ : small_; }
    std::size_t length() const { return length_; }

private:
    char small_[512];
    char* large_ = nullptr;
    std::size_t length_ = 0;
};

const char* called_name() { return context.pstName ? context.pstName : "nlgate"; }

}  // namespace

namespace nlhost_scilab6 {

SciErr refused(int code, const char* format, ...) __attribute__((format(printf, 2, 3)));
SciErr refused(int code, const char* format, ...) {
    SciErr err = sciErrInit();
    va_list args;
    va_start(args, format);
    FormattedText message(format, args);
    va_end(args);
    addErrorMessage(&err, code, "%s", message.text());
    return err;
}

SciErr caught_exception(const char* operation) noexcept {
    try {
        throw;
    } catch (const std::bad_alloc&) {
        return refused(API_ERROR_NO_MORE_MEMORY, "%s: Can not allocate memory", operation);
    } catch (const ast::ScilabException& e) {
        // Scilab's own errors keep their text apart from what().
        const std::wstring text = e.GetErrorMessage();
        return refused(API_ERROR_INVALID_TYPE, "%s: %ls", operation,
                       text.empty() ? L"Scilab raised an error" : text.c_str());
    } catch (const std::exception& e) {
        return refused(API_ERROR_INVALID_TYPE, "%s: %s", operation, e.what());
    } catch (...) {
        return refused(API_ERROR_INVALID_TYPE, "%s: Scilab raised an exception", operation);
    }
}

void* scilab_of(void* ctx) { return ctx ? static_cast<Scilab6Context*>(ctx)->scilab : nullptr; }

SciErr no_call(const char* operation) {
    return refused(API_ERROR_INVALID_POINTER, "%s: no Scilab call in progress", operation);
}

// Outputs go after the inputs: Scilab 6 takes a position at or before Rhs for
// the input itself and silently loses one below 1.
bool output_position(int position, const char* operation, SciErr* err) {
    if (position > nlhost_com.rhs) return true;
    *err = refused(API_ERROR_INVALID_POSITION,
                   "%s: position %d is not an output position (there are %d inputs)", operation,
                   position, nlhost_com.rhs);
    return false;
}

void note_created(int position) {
    const int slot = position - nlhost_com.rhs;
    if (slot >= 1 && slot <= tracked_outputs) created_outputs |= std::uint64_t{1} << (slot - 1);
}

bool was_created(int position) {
    const int slot = position - nlhost_com.rhs;
    return slot >= 1 && slot <= tracked_outputs && (created_outputs >> (slot - 1) & 1);
}

}  // namespace nlhost_scilab6

namespace {

// A struct as Scilab 5 kept it (host_ops.h): Scilab 6 has a type of its own,
// so the labels and the dimensions, items 1 and 2, are made for the call and
// released when it ends; the field values are the struct's own.
std::vector<types::InternalType*> made_items;

void release_made_items() noexcept {
    for (types::InternalType* item : made_items) {
        try {
            item->DecreaseRef();
            item->killMe();
        } catch (...) {  // nothing may leave the call's epilogue
        }
    }
    made_items.clear();
}

types::SingleStruct* single_struct(int* address) {
    if (address == nullptr) return nullptr;
    types::InternalType* value = reinterpret_cast<types::InternalType*>(address);
    if (!value->isStruct()) return nullptr;
    types::Struct* st = value->getAs<types::Struct>();
    return st->getSize() == 1 ? st->get(0) : nullptr;
}

bool is_struct(int* address) {
    return address != nullptr && reinterpret_cast<types::InternalType*>(address)->isStruct();
}

// The fields' names in the struct's own order.
std::vector<std::wstring> field_names(types::SingleStruct* single) {
    std::vector<std::wstring> names(single->getFields().size());
    for (const auto& field : single->getFields()) names[static_cast<std::size_t>(field.second)] = field.first;
    return names;
}

int* struct_item(types::SingleStruct* single, int item) {
    types::InternalType* made = nullptr;
    if (item == 1) {
        const std::vector<std::wstring> names = field_names(single);
        types::String* labels = new types::String(1, static_cast<int>(names.size()) + 2);
        labels->set(0, L"st");
        labels->set(1, L"dims");
        for (std::size_t k = 0; k < names.size(); ++k) labels->set(static_cast<int>(k) + 2, names[k].c_str());
        made = labels;
    } else if (item == 2) {
        types::Int32* dims = new types::Int32(1, 2);
        dims->set(0, 1);
        dims->set(1, 1);
        made = dims;
    } else {
        return reinterpret_cast<int*>(single->getData()[static_cast<std::size_t>(item - 3)]);
    }
    made->IncreaseRef();
    made_items.push_back(made);
    return reinterpret_cast<int*>(made);
}

bool strings_present(int count, const char* const* strings) {
    if (count > 0 && strings == nullptr) return false;
    for (int k = 0; k < count; ++k)
        if (strings[k] == nullptr) return false;
    return true;
}

long long element_count(int rows, int cols) {
    return rows > 0 && cols > 0 ? static_cast<long long>(rows) * cols : 0;
}

// Scilab copies an error text into a buffer of bsiz bytes; a longer one is
// cut at a character boundary below that.
constexpr std::size_t error_text_max = bsiz - 2;

void raise_error(int number, const char* text, std::size_t length) {
    const std::size_t n = nlhost::utf8_prefix(text, length, error_text_max);
    try {
        Scierror(number, "%.*s", static_cast<int>(n), text);
    } catch (...) {  // the error is lost, the session is not
    }
}

// What the gateway reports on the console during a call whose outputs the
// caller takes (`[f,c] = ampl_evalf(...)`). A Scilab 5 gateway ends a failed
// call by printing its reason and naming no output; Scilab 6 would then
// raise only "Wrong number of output argument(s)". So the console text of
// such a call is held back: when the call names an output it is printed as
// it came, and when it names none the text becomes the Scilab error (one
// that lasterror() and catch see). A bare statement prints as it goes.
class CallConsole {
public:
    void begin(bool hold) {
        holding_ = hold;
        raised_ = false;
        held_.clear();
    }
    // false: not held, print it now.
    bool hold(const char* text, std::size_t length) {
        if (!holding_) return false;
        try {
            held_.append(text, length);
            return true;
        } catch (...) {  // no memory to hold it: out with it now
            flush();
            holding_ = false;
            return false;
        }
    }
    void note_error_raised() { raised_ = true; }
    // Ends the call: the held text as an error when nothing else reports
    // the failure, else on the console.
    void end(bool outputs_named) {
        const bool as_error = holding_ && !outputs_named && !raised_ && !held_.empty();
        holding_ = false;
        if (as_error) {
            raise_error(999, held_.c_str(), held_.size());
        } else {
            flush();
        }
        held_.clear();
    }

private:
    void flush() {
        const bool was = holding_;
        holding_ = false;
        print_text(held_.data(), held_.size());
        held_.clear();
        holding_ = was;
    }

    bool holding_ = false;
    bool raised_ = false;
    std::string held_;
};

CallConsole call_console;

// One Scilab call of a registered name: Scilab 5's globals in, nlgate's
// LhsVar out. fin selects a gateway table row; `direct` is a gateway function
// without a row, called the same way but not through nlgate_.
int call_gateway(char* fname, void* scilab, int fin, NlhostGatewayFunction direct) {
    context.scilab = scilab;
    nlhost_pvApiCtx = &context;
    nlhost_com.fin = fin;
    nlhost_com.rhs = *getNbInputArgument(scilab);
    // Scilab 6 counts 0 outputs for a bare statement `f(x)`; Scilab 5 counted 1.
    const int taken = *getNbOutputArgument(scilab);
    nlhost_com.lhs = std::max(1, taken);
    std::fill(std::begin(nlhost_intersci.lhsvar), std::end(nlhost_intersci.lhsvar), 0);
    created_outputs = 0;
    call_console.begin(taken > 0);

    try {
        if (direct != nullptr) {
            if (nlhost_com.rhs < 0) nlhost_com.rhs = 0;
            nlhost_sci_gateway(fname, direct);
        } else {
            nlgate_();
        }
    } catch (...) {  // nlgate lets none out; should one come all the same
        std::fill(std::begin(nlhost_intersci.lhsvar), std::end(nlhost_intersci.lhsvar), 0);
        SciErr err = caught_exception(fname);
        nlhost_printError(&err, 0);
    }

    bool named = false;
    try {
        const int outputs = std::min(nlhost_com.lhs, NLHOST_MAX_LHS);
        for (int k = 1; k <= outputs; ++k) {
            const int position = nlhost_intersci.lhsvar[k - 1];
            if (position == 0) break;
            if (!was_created(position)) {
                nlhost_Scierror(999, "%s: output %d names position %d, where nothing was created\n",
                                fname, k, position);
                break;
            }
            AssignOutputVariable(scilab, k) = position;
            named = true;
        }
        call_console.end(named);
        returnArguments(scilab);
    } catch (...) {
        call_console.end(named);
        SciErr err = caught_exception("returnArguments");
        nlhost_printError(&err, 0);
    }
    drop_pending_sparse();
    release_made_items();
    context.scilab = nullptr;
    return 0;
}

// One Scilab 6 gateway per name, so that no call has to look its name up.
template <int Fin>
int row_gateway(char* fname, void* scilab) {
    return call_gateway(fname, scilab, Fin, nullptr);
}

constexpr const char* row_names[] = {
#define NLGATE_ROW(name) #name,
#include "gateway_table.def"
};
constexpr int row_count = sizeof(row_names) / sizeof(row_names[0]);

// The exported gateway functions without a row; the trailing null keeps the
// arrays non-empty.
constexpr const char* unlisted_names[] = {
#define NLGATE_ROW(name)
#define NLGATE_UNLISTED(name) #name,
#include "gateway_table.def"
    nullptr,
};
constexpr NlhostGatewayFunction unlisted_functions[] = {
#define NLGATE_ROW(name)
#define NLGATE_UNLISTED(name) sci_##name,
#include "gateway_table.def"
    nullptr,
};
constexpr int unlisted_count = sizeof(unlisted_names) / sizeof(unlisted_names[0]) - 1;

// Called by name rather than through nlgate_; the record gets the name that
// nlgate_ would have given it, one that outlives the call.
template <int Index>
int unlisted_gateway(char*, void* scilab) {
    context.pstName = const_cast<char*>(unlisted_names[Index]);
    return call_gateway(context.pstName, scilab, 0, unlisted_functions[Index]);
}

template <std::size_t... Index>
constexpr std::array<OLDGW_FUNC, sizeof...(Index)> make_row_gateways(std::index_sequence<Index...>) {
    return {{&row_gateway<static_cast<int>(Index) + 1>...}};
}
template <std::size_t... Index>
constexpr std::array<OLDGW_FUNC, sizeof...(Index)> make_unlisted_gateways(
    std::index_sequence<Index...>) {
    return {{&unlisted_gateway<static_cast<int>(Index)>...}};
}
constexpr auto row_gateways = make_row_gateways(std::make_index_sequence<row_count>());
constexpr auto unlisted_gateways =
    make_unlisted_gateways(std::make_index_sequence<unlisted_count>());

bool same_name(const wchar_t* wide, const char* name) {
    for (; *wide != L'\0' && *name != '\0'; ++wide, ++name)
        if (*wide != static_cast<unsigned char>(*name)) return false;
    return *wide == L'\0' && *name == '\0';
}

OLDGW_FUNC gateway_named(const wchar_t* name) {
    for (int k = 0; k < row_count; ++k)
        if (same_name(name, row_names[k])) return row_gateways[k];
    for (int k = 0; k < unlisted_count; ++k)
        if (same_name(name, unlisted_names[k])) return unlisted_gateways[k];
    return nullptr;
}

}  // namespace

extern "C" {

// addinter(library, "nlgate_scilab6", names) calls this once per name.
NLHOST_EXPORT int nlgate_scilab6(wchar_t* name) {
    if (name == nullptr) return 1;
    const OLDGW_FUNC gateway = gateway_named(name);
    if (gateway == nullptr) {
        nlhost_sciprint("nlgate_scilab6: no gateway function is named %ls\n", name);
        return 1;
    }
    try {
        // Inputs by reference, not copied on every call: the gateway only reads them.
        if (!checkReferenceModule(L"nlgate")) addReferenceModule(L"nlgate");
        addCStackFunction(name, gateway, L"nlgate");
    } catch (...) {
        SciErr err = caught_exception("addCStackFunction");
        nlhost_printError(&err, 0);
        return 1;
    }
    return 0;
}

// A companion library's gateway function (nl_solve) as the call of `name`,
// a name that outlives the call (scilab6_companion.h).
NLHOST_EXPORT int nlhost_scilab6_call(char* name, void* scilab, NlhostGatewayFunction function) {
    context.pstName = name;
    return call_gateway(name, scilab, 0, function);
}

NLHOST_EXPORT NlhostCom nlhost_com;
NLHOST_EXPORT NlhostIntersci nlhost_intersci;
NLHOST_EXPORT void* nlhost_pvApiCtx = &context;

// Scilab 6's own sci_gateway drops the context; this one needs none, since
// the getters take it from the record.
NLHOST_EXPORT int nlhost_sci_gateway(char* fname, NlhostGatewayFunction function) {
    function(fname, std::strlen(fname));
    return 0;
}

NLHOST_EXPORT SciErr nlhost_getVarAddressFromPosition(void* ctx, int position, int** address) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("getVarAddressFromPosition");
    return fenced("getVarAddressFromPosition", [&] { return getVarAddressFromPosition(scilab, position, address); });
}

NLHOST_EXPORT SciErr nlhost_getVarType(void* ctx, int* address, int* type) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("getVarType");
    if (is_struct(address) && type != nullptr) {
        *type = sci_mlist;  // Scilab 5's struct
        return sciErrInit();
    }
    return fenced("getVarType", [&] { return getVarType(scilab, address, type); });
}

NLHOST_EXPORT SciErr nlhost_getMatrixOfString(void* ctx, int* address, int* rows, int* cols,
                                              int* lengths, char** strings) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("getMatrixOfString");
    return fenced("getMatrixOfString", [&] { return getMatrixOfString(scilab, address, rows, cols, lengths, strings); });
}

NLHOST_EXPORT SciErr nlhost_getMatrixOfDouble(void* ctx, int* address, int* rows, int* cols,
                                              double** data) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("getMatrixOfDouble");
    return fenced("getMatrixOfDouble", [&] { return getMatrixOfDouble(scilab, address, rows, cols, data); });
}

NLHOST_EXPORT SciErr nlhost_getPointer(void* ctx, int* address, void** pointer) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("getPointer");
    return fenced("getPointer", [&] { return getPointer(scilab, address, pointer); });
}

// Scilab's Ctrl-C handler sets the execution break; left set, it also stops
// the statement once the gateway returns.
NLHOST_EXPORT int nlhost_interrupt_requested(void) { return isExecutionBreak() ? 1 : 0; }

NLHOST_EXPORT SciErr nlhost_getListItemNumber(void* ctx, int* address, int* items) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("getListItemNumber");
    if (is_struct(address)) {
        types::SingleStruct* single = single_struct(address);
        if (single == nullptr)
            return refused(API_ERROR_INVALID_TYPE, "getListItemNumber: a struct array, a struct expected");
        if (items == nullptr) return refused(API_ERROR_INVALID_POINTER, "getListItemNumber: no place for the count");
        *items = static_cast<int>(single->getData().size()) + 2;
        return sciErrInit();
    }
    return fenced("getListItemNumber", [&] { return getListItemNumber(scilab, address, items); });
}

NLHOST_EXPORT SciErr nlhost_getListItemAddress(void* ctx, int* address, int item, int** item_address) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("getListItemAddress");
    if (is_struct(address)) {
        types::SingleStruct* single = single_struct(address);
        if (single == nullptr)
            return refused(API_ERROR_INVALID_TYPE, "getListItemAddress: a struct array, a struct expected");
        const int items = static_cast<int>(single->getData().size()) + 2;
        if (item < 1 || item > items || item_address == nullptr)
            return refused(API_ERROR_INVALID_POINTER, "getListItemAddress: no item %d of a struct of %d", item,
                           items);
        return fenced("getListItemAddress", [&] {
            *item_address = struct_item(single, item);
            return sciErrInit();
        });
    }
    return fenced("getListItemAddress",
                  [&] { return getListItemAddress(scilab, address, item, item_address); });
}

NLHOST_EXPORT SciErr nlhost_createPointer(void* ctx, int position, void* pointer) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("createPointer");
    SciErr err = sciErrInit();
    if (!output_position(position, "createPointer", &err)) return err;
    err = fenced("createPointer", [&] { return createPointer(scilab, position, pointer); });
    if (!err.iErr) note_created(position);
    return err;
}

NLHOST_EXPORT SciErr nlhost_createMatrixOfDouble(void* ctx, int position, int rows, int cols,
                                                 const double* data) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("createMatrixOfDouble");
    SciErr err = sciErrInit();
    if (!output_position(position, "createMatrixOfDouble", &err)) return err;
    if (data == nullptr && element_count(rows, cols) > 0)
        return refused(API_ERROR_CREATE_DOUBLE, "createMatrixOfDouble: no data for %d x %d", rows,
                       cols);
    err = fenced("createMatrixOfDouble", [&] { return createMatrixOfDouble(scilab, position, rows, cols, data); });
    if (!err.iErr) note_created(position);
    return err;
}

NLHOST_EXPORT SciErr nlhost_allocMatrixOfDouble(void* ctx, int position, int rows, int cols,
                                                double** data) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("allocMatrixOfDouble");
    SciErr err = sciErrInit();
    if (!output_position(position, "allocMatrixOfDouble", &err)) return err;
    err = fenced("allocMatrixOfDouble", [&] { return allocMatrixOfDouble(scilab, position, rows, cols, data); });
    if (!err.iErr) note_created(position);
    return err;
}

NLHOST_EXPORT SciErr nlhost_createMatrixOfString(void* ctx, int position, int rows, int cols,
                                                 const char* const* strings) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("createMatrixOfString");
    SciErr err = sciErrInit();
    if (!output_position(position, "createMatrixOfString", &err)) return err;
    if (!strings_present(static_cast<int>(element_count(rows, cols)), strings))
        return refused(API_ERROR_CREATE_STRING, "createMatrixOfString: a missing string");
    err = fenced("createMatrixOfString", [&] { return createMatrixOfString(scilab, position, rows, cols, strings); });
    if (!err.iErr) note_created(position);
    return err;
}

NLHOST_EXPORT SciErr nlhost_createSparseMatrix(void* ctx, int position, int rows, int cols,
                                               int nonzeros, const int* row_counts,
                                               const int* col_positions, const double* values) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("createSparseMatrix");
    SciErr err = sciErrInit();
    if (!output_position(position, "createSparseMatrix", &err)) return err;
    if (const char* problem =
            nlhost::sparse_layout_problem(rows, cols, nonzeros, row_counts, col_positions, values))
        return refused(API_ERROR_CREATE_SPARSE, "createSparseMatrix: bad layout of %d x %d with %d entries: %s",
                       rows, cols, nonzeros, problem);
    err = fenced("createSparseMatrix", [&] {
        return createSparseMatrix(scilab, position, rows, cols, nonzeros, row_counts,
                                  col_positions, values);
    });
    if (!err.iErr) note_created(position);
    return err;
}

NLHOST_EXPORT SciErr nlhost_createMList(void* ctx, int position, int items, int** list) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("createMList");
    SciErr err = sciErrInit();
    if (!output_position(position, "createMList", &err)) return err;
    err = fenced("createMList", [&] { return createMList(scilab, position, items, list); });
    if (!err.iErr) note_created(position);
    return err;
}

NLHOST_EXPORT SciErr nlhost_createMatrixOfStringInList(void* ctx, int position, int* list,
                                                       int item, int rows, int cols,
                                                       const char* const* strings) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("createMatrixOfStringInList");
    if (!strings_present(static_cast<int>(element_count(rows, cols)), strings))
        return refused(API_ERROR_CREATE_STRING_IN_LIST, "createMatrixOfStringInList: a missing string");
    return fenced("createMatrixOfStringInList", [&] { return createMatrixOfStringInList(scilab, position, list, item, rows, cols, strings); });
}

NLHOST_EXPORT SciErr nlhost_createMatrixOfDoubleInList(void* ctx, int position, int* list,
                                                       int item, int rows, int cols,
                                                       const double* data) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("createMatrixOfDoubleInList");
    if (data == nullptr && element_count(rows, cols) > 0)
        return refused(API_ERROR_CREATE_DOUBLE_IN_LIST,
                       "createMatrixOfDoubleInList: no data for %d x %d", rows, cols);
    return fenced("createMatrixOfDoubleInList", [&] { return createMatrixOfDoubleInList(scilab, position, list, item, rows, cols, data); });
}

NLHOST_EXPORT void nlhost_sciprint(const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);
    if (!call_console.hold(text.text(), text.length())) print_text(text.text(), text.length());
}

NLHOST_EXPORT int nlhost_Scierror(int number, const char* format, ...) {
    va_list args;
    va_start(args, format);
    FormattedText text(format, args);
    va_end(args);
    call_console.note_error_raised();
    raise_error(number, text.text(), text.length());
    return 0;
}

// Scilab 6's printError stays silent inside functions, try/catch and execstr;
// this one always reaches the console. Same lines, same order (newest message
// first, or message 0 alone for last_error), and the messages are released.
NLHOST_EXPORT int nlhost_printError(SciErr* error, int last_error) {
    if (error == nullptr || error->iErr == 0) return 0;
    nlhost_sciprint("API Error:\n");
    if (last_error) {
        if (error->iMsgCount > 0) nlhost_sciprint("\tin %s\n", error->pstMsg[0]);
    } else {
        for (int k = std::min(error->iMsgCount, MESSAGE_STACK_SIZE) - 1; k >= 0; --k)
            nlhost_sciprint("\tin %s\n", error->pstMsg[k]);
    }
    sciErrClean(error);
    return 0;
}

// Scilab 5's check: a matrix with neither one row nor one column fails.
NLHOST_EXPORT int nlhost_check_vector(int position, int rows, int cols) {
    if (rows == 1 || cols == 1) return 1;
    nlhost_Scierror(999, "%s: Wrong size for input argument #%d: A vector expected.\n",
                    called_name(), position);
    return 0;
}

// Scilab's heap is the C heap. Zero bytes still give a block, so that null
// always means a refusal.
NLHOST_EXPORT void* nlhost_MyHeapAlloc(size_t size, const char*, int) {
    return std::malloc(size == 0 ? 1 : size);
}

NLHOST_EXPORT void nlhost_MyHeapFree(void* block, const char*, int) { std::free(block); }

}  // extern "C"
