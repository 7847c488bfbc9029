// A model's lifetime: ampl_init loads a problem file (model_load.hpp) and
// hands Scilab a handle; ampl_free releases it. Also the handle lookup that
// every other gateway function starts with.
//
// Host headers come before ASL's: ASL defines `real` and other short macros.
#include "gateway.h"
#include "handle_registry.hpp"
#include "host_api.h"
#include "host_memory.hpp"
#include "model_load.hpp"

#include "asl_pfgh.h"
#include "model_handle.hpp"

namespace nlgate {
namespace {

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

// The loaded model, owned until Scilab has its outputs.
class LoadedModel {
public:
    explicit LoadedModel(ModelHandle* model) : model_(model) {}
    ~LoadedModel() {
        if (model_ != nullptr) release_model(model_);
    }
    LoadedModel(const LoadedModel&) = delete;
    LoadedModel& operator=(const LoadedModel&) = delete;
    void hand_over() { model_ = nullptr; }

private:
    ModelHandle* model_;
};

}  // namespace

bool resolve_handle(const char* fname, ModelHandle** model) {
    void* pointer = nullptr;
    if (!fetch_pointer(&pointer)) return false;
    return resolve_pointer(fname, pointer, model);
}

bool resolve_pointer(const char* fname, void* pointer, ModelHandle** model) {
    if (!is_live_handle(static_cast<const ModelHandle*>(pointer))) {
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

    const LoadResult r = load_model(stub);
    if (r.header_read && r.objectives < 1) sciprint("%s: warning: objective == 0\n", fname);
    if (r.end != LoadEnd::loaded) {
        report_load_failure(fname, stub, r);
        return 0;
    }
    ModelHandle* model = r.model;
    LoadedModel owner(model);
    ASL_pfgh* asl = model->asl;

    err = createPointer(pvApiCtx, Rhs + 1, model);
    real* const columns[] = {X0, LUv, Uvx, pi0, LUrhs, Urhsx};
    for (int k = 0; k < 6 && !err.iErr; ++k)
        err = createMatrixOfDouble(pvApiCtx, Rhs + 2 + k, k < 3 ? n_var : n_con, 1, columns[k]);
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    if (!register_handle(model)) {
        report_out_of_memory(fname);
        return 0;
    }
    owner.hand_over();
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
    if (!is_live_handle(model)) {
        report_not_live(fname);
        return 0;
    }
    forget_handle(model);
    release_model(model);
    return 0;
}
