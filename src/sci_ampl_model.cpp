// A model's lifetime: ampl_init reads a problem file through ASL and hands
// Scilab a handle; ampl_free releases it. Also the handle lookup that every
// other gateway function starts with.
//
// Host headers come before ASL's: ASL defines `real` and other short macros.
#include <cerrno>
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <unordered_set>

#include "gateway.h"
#include "host_api.h"
#include "host_memory.hpp"

#include "asl_pfgh.h"
#include "model_handle.hpp"
#include "sci_ampl_guard.hpp"
#include "trial_read.hpp"

namespace nlgate {
namespace {

// The handles that ampl_init gave out and ampl_free has not yet released: the
// gateway's only state. It lets a stale or foreign pointer be refused without
// being dereferenced.
std::unordered_set<const ModelHandle*>& live_handles() {
    static std::unordered_set<const ModelHandle*> handles;
    return handles;
}

bool is_live(const ModelHandle* model) {
    return model != nullptr && live_handles().count(model) != 0;
}

void report_not_live(const char* fname) {
    sciprint("%s: the handle is not a live model: freed, or not made by ampl_init\n", fname);
}

// Reads input 1 as a pointer value. false: reported with printError.
bool fetch_pointer(void** pointer) {
    int* address = nullptr;
    SciErr err = getVarAddressFromPosition(pvApiCtx, 1, &address);
    if (!err.iErr) err = getPointer(pvApiCtx, address, pointer);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    return true;
}

// Why pfgh_read refused a file, in words; null for a code without words.
const char* read_error_reason(int code) {
    switch (code) {
    case ASL_readerr_nofile:  // inside pfgh_read: the reader met a bad line
    case ASL_readerr_corrupt: return "corrupt file";
    case ASL_readerr_CLP: return "logical constraints are not supported";
    case ASL_readerr_argerr: return "bad arguments to an imported function";
    case ASL_readerr_unavail: return "imported function not available";
    case ASL_readerr_bug: return "reader failure";
    default: return nullptr;
    }
}

// Releases everything a model holds: the six arrays, the ASL record with its
// M1alloc memory (jac included), then the handle itself.
void release_model(ModelHandle* model) {
    if (model->asl != nullptr) {
        ASL_pfgh* asl = model->asl;
        real* arrays[] = {X0, LUv, Uvx, pi0, LUrhs, Urhsx};
        for (real* array : arrays)
            if (array != nullptr) MyHeapFree(array, scratch_source, __LINE__);
        ASL* record = reinterpret_cast<ASL*>(model->asl);
        ASL_free(&record);
        model->asl = nullptr;
    }
    MyHeapFree(model, scratch_source, __LINE__);
}

// A model while ampl_init builds it: released on every way out unless handed
// over to Scilab.
class LoadingModel {
public:
    ~LoadingModel() {
        if (model_ != nullptr) release_model(model_);
    }
    bool take(int line) {
        model_ = static_cast<ModelHandle*>(MyHeapAlloc(sizeof(ModelHandle), scratch_source, line));
        if (model_ == nullptr) return false;
        model_->asl = nullptr;
        model_->jac = nullptr;
        return true;
    }
    ModelHandle* get() const { return model_; }
    ModelHandle* hand_over() {
        ModelHandle* model = model_;
        model_ = nullptr;
        return model;
    }

private:
    ModelHandle* model_ = nullptr;
};

// The caller's floating-point environment, put back when the call ends.
class FloatingPointState {
public:
    FloatingPointState() { fegetenv(&saved_); }
    ~FloatingPointState() { fesetenv(&saved_); }
    FloatingPointState(const FloatingPointState&) = delete;
    FloatingPointState& operator=(const FloatingPointState&) = delete;

private:
    fenv_t saved_;
};

// Records the files ASL opens during the call; the ones it leaves open (a
// refused or abandoned read) are closed when the call ends.
class FileRecord {
public:
    FileRecord() { begin_file_record(); }
    ~FileRecord() { close_files_asl_left_open(); }
    FileRecord(const FileRecord&) = delete;
    FileRecord& operator=(const FileRecord&) = delete;
};

// Takes the six start-and-bound arrays and installs them in the record, so
// that pfgh_read reads the file's values straight into them. Having Uvx and
// Urhsx makes ASL keep lower and upper bounds apart.
bool install_start_and_bounds(ASL_pfgh* asl) {
    HostBlock<real> x0(n_var, __LINE__), lv(n_var, __LINE__), uv(n_var, __LINE__);
    HostBlock<real> p0(n_con, __LINE__), lr(n_con, __LINE__), ur(n_con, __LINE__);
    if (!x0 || !lv || !uv || !p0 || !lr || !ur) return false;
    X0 = x0.release();
    LUv = lv.release();
    Uvx = uv.release();
    pi0 = p0.release();
    LUrhs = lr.release();
    Urhsx = ur.release();
    return true;
}

// How ampl_init's read of a problem file ended, short of a crash.
struct ModelRead {
    enum class End { read, no_handle, no_file, asl_exit, bad_header, no_arrays };
    End end = End::read;
    bool opened = false;             // jac0dim gave the file: the counts are known
    bool out_of_memory = false;      // asl_exit, no_handle, no_arrays: malloc failed
    const char* problem = nullptr;   // bad_header: why
    int code = 0;                    // read: pfgh_read's result
};

// ampl_init's read of `stub` into `loading`: the handle, ASL's record,
// jac0dim, the header check, the six arrays, jac, pfgh_read, in that order.
// The trial read runs this very function in a child process first, so that
// the child makes the allocations the real read makes, in the same order,
// from the same heap (trial_read.hpp says why). It reports nothing: the child
// must not reach the host's console.
ModelRead read_model(const char* stub, LoadingModel& loading) {
    ModelRead r;
    errno = 0;  // a refused block with ENOMEM is the system's refusal, not an injected one
    if (!loading.take(__LINE__)) {
        r.out_of_memory = errno == ENOMEM;
        r.end = ModelRead::End::no_handle;
        return r;
    }
    ModelHandle* model = loading.get();
    model->asl = reinterpret_cast<ASL_pfgh*>(ASL_alloc(ASL_read_pfgh));
    ASL_pfgh* asl = model->asl;
    return_nofile = 1;  // jac0dim returns null instead of ending the process

    // jac0dim sets the x87 control word and ASL's exits can leave files open:
    // the caller's state comes back on every way out.
    FloatingPointState caller_fp_state;
    FileRecord asl_files;

    FILE* nl = nullptr;
    auto open_file = [&] { nl = jac0dim(stub, static_cast<ftnlen>(std::strlen(stub))); };
    if (!run_guarded(asl, open_file)) {
        r.out_of_memory = errno == ENOMEM;  // ASL ends the process when malloc fails
        r.end = ModelRead::End::asl_exit;
        return r;
    }
    if (nl == nullptr) {
        r.end = ModelRead::End::no_file;
        return r;
    }
    r.opened = true;
    if ((r.problem = header_problem(asl, nl)) != nullptr) {
        r.end = ModelRead::End::bad_header;
        return r;
    }
    errno = 0;
    if (!install_start_and_bounds(asl)) {
        r.out_of_memory = errno == ENOMEM;
        r.end = ModelRead::End::no_arrays;
        return r;
    }
    auto read = [&] {
        model->jac = static_cast<real*>(M1alloc(static_cast<size_t>(nzc) * sizeof(real)));
        r.code = pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class);
    };
    if (!run_guarded(asl, read)) {
        r.out_of_memory = errno == ENOMEM;
        r.end = ModelRead::End::asl_exit;
    }
    return r;
}

// One evaluation of each kind at the start point, each under its own guard
// (an evaluation error there is no fault). ASL accepts an expression naming
// variable n_var and then walks whatever lies past its arrays: a model like
// that loads, and its first evaluation jumps through garbage. In the trial's
// child the crash costs nothing.
void evaluate_once(const ModelHandle* model) {
    ASL_pfgh* asl = model->asl;
    HostBlock<real> c(n_con, __LINE__), g(n_var, __LINE__), hv(n_var, __LINE__);
    HostBlock<real> p(n_var, __LINE__), y(n_con, __LINE__);
    if (!c || !g || !hv || !p || !y) return;
    for (int j = 0; j < n_var; ++j) p[j] = 1;
    for (int i = 0; i < n_con; ++i) y[i] = 1;
    fint ne = -1;  // errors jump to the guard
    auto values = [&] {
        if (n_obj > 0) objval(0, X0, &ne);
        conval(X0, c.data(), &ne);
    };
    auto gradients = [&] {
        if (n_obj > 0) objgrd(0, X0, g.data(), &ne);
        if (n_con > 0) jacval(X0, model->jac, &ne);
    };
    auto product = [&] { hvcomp(hv.data(), p.data(), 0, nullptr, n_con > 0 ? y.data() : nullptr); };
    (void)run_guarded(asl, values);
    (void)run_guarded(asl, gradients);
    (void)run_guarded(asl, product);
}

// The trial read in the child process: read_model, the lists check, one
// evaluation of each kind; the model is released on the way out, which runs
// the heap's checks.
int read_in_trial(const char* stub) {
    LoadingModel loading;
    const ModelRead r = read_model(stub, loading);
    // The child may take only what the system can give; where it could not,
    // the real read, without that limit, would exhaust the host's memory.
    if (r.out_of_memory) return trial_out_of_memory;
    if (r.end != ModelRead::End::read || r.code != 0) return 0;
    if (!model_lists_consistent(loading.get()->asl)) return trial_lists_out_of_range;
    evaluate_once(loading.get());
    return 0;
}

}  // namespace

bool resolve_handle(const char* fname, ModelHandle** model) {
    void* pointer = nullptr;
    if (!fetch_pointer(&pointer)) return false;
    if (!is_live(static_cast<const ModelHandle*>(pointer))) {
        report_not_live(fname);
        return false;
    }
    *model = static_cast<ModelHandle*>(pointer);
    return true;
}

bool model_loaded(const char* fname, const ModelHandle* model) {
    ASL_pfgh* asl = model->asl;
    if (asl == nullptr || filename == nullptr) {
        sciprint("%s: ampl_init(filename) has not been called\n", fname);
        return false;
    }
    return true;
}

}  // namespace nlgate

using namespace nlgate;

/* [asl,x,bl,bu,v,cl,cu] = ampl_init(filename)
 * Loads the problem file and returns the handle, the start point, the
 * variable bounds, the dual start and the constraint bounds. */
extern "C" int sci_ampl_init(char* fname, unsigned long) {
    int* address = nullptr;
    int type = 0;
    SciErr err = getVarAddressFromPosition(pvApiCtx, 1, &address);
    if (!err.iErr) err = getVarType(pvApiCtx, address, &type);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    if (Rhs != 1 || type != sci_strings || Lhs != 7) {
        sciprint("%s: [asl,x,bl,bu,v,cl,cu] = ampl_init(filename)\n", fname);
        return 0;
    }
    HostStrings name;
    if (!name.fetch(fname, address)) return 0;
    if (name.count() == 0) {
        sciprint("%s: [asl,x,bl,bu,v,cl,cu] = ampl_init(filename)\n", fname);
        return 0;
    }
    const char* stub = name.first();

    // Some damaged files crash ASL's reader outright, or make it write out of
    // bounds; a trial read in a child process finds them before the real read
    // could take the host down.
    switch (trial_read(read_in_trial, stub)) {
    case TrialRead::crashes:
        Scierror(999, "%s: can't read %s: damaged file (ASL's reader crashes on it)\n", fname, stub);
        return 0;
    case TrialRead::writes_out_of_bounds:
        Scierror(999, "%s: can't read %s: damaged file (its Jacobian or gradient lists are out of range)\n",
                 fname, stub);
        return 0;
    case TrialRead::runs_out_of_memory:
        Scierror(999, "%s: can't read %s: %s\n", fname, stub, out_of_memory_reason);
        return 0;
    case TrialRead::reproducible: break;
    }

    LoadingModel loading;
    const ModelRead r = read_model(stub, loading);
    ModelHandle* model = loading.get();
    ASL_pfgh* asl = model != nullptr ? model->asl : nullptr;
    if (r.opened && r.end != ModelRead::End::bad_header && n_obj < 1)
        sciprint("%s: warning: objective == 0\n", fname);
    switch (r.end) {
    case ModelRead::End::no_handle:
    case ModelRead::End::no_arrays: report_out_of_memory(fname); return 0;
    case ModelRead::End::no_file: Scierror(999, "%s: can't open %s\n", fname, stub); return 0;
    case ModelRead::End::asl_exit:
        Scierror(999, "%s: can't read %s: %s\n", fname, stub,
                 r.out_of_memory ? out_of_memory_reason : "damaged file");
        return 0;
    case ModelRead::End::bad_header:
        Scierror(999, "%s: can't read %s: %s\n", fname, stub, r.problem);
        return 0;
    case ModelRead::End::read: break;
    }
    if (r.code != 0) {
        if (const char* reason = read_error_reason(r.code))
            Scierror(999, "%s: can't read %s: %s\n", fname, stub, reason);
        else
            Scierror(999, "%s: can't read %s: error %d\n", fname, stub, r.code);
        return 0;
    }
    if (!model_lists_consistent(asl)) {
        Scierror(999, "%s: can't read %s: damaged file (its Jacobian or gradient lists are out of range)\n",
                 fname, stub);
        return 0;
    }

    err = createPointer(pvApiCtx, Rhs + 1, model);
    real* const columns[] = {X0, LUv, Uvx, pi0, LUrhs, Urhsx};
    for (int k = 0; k < 6 && !err.iErr; ++k)
        err = createMatrixOfDouble(pvApiCtx, Rhs + 2 + k, k < 3 ? n_var : n_con, 1, columns[k]);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    try {
        live_handles().insert(model);
    } catch (...) {  // no exception may leave a gateway function
        report_out_of_memory(fname);
        return 0;
    }
    loading.hand_over();
    for (int k = 1; k <= 7; ++k) LhsVar(k) = Rhs + k;
    return 0;
}

/* ampl_free(asl)
 * Releases the model behind the handle. A null handle has nothing to free. */
extern "C" int sci_ampl_free(char* fname, unsigned long) {
    if (Rhs != 1) {
        sciprint("%s usage: %s(asl)\n", fname, fname);
        return 0;
    }
    void* pointer = nullptr;
    if (!fetch_pointer(&pointer)) return 0;
    if (pointer == nullptr) return 0;
    ModelHandle* model = static_cast<ModelHandle*>(pointer);
    if (!is_live(model)) {
        report_not_live(fname);
        return 0;
    }
    live_handles().erase(model);
    release_model(model);
    return 0;
}
