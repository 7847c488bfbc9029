// The interface of solver_interface.h, over the handle lookup and the guard
// that the gateway functions use themselves.
#include "host_api.h"
#include "solver_interface.h"

#include "asl_pfgh.h"
#include "model_handle.hpp"
#include "sci_ampl_guard.hpp"

using namespace nlgate;

extern "C" int nlgate_solver_model(const char* fname, void* handle, ASL_pfgh** asl) {
    ModelHandle* model = nullptr;
    if (!resolve_pointer(fname, handle, &model) || !model_loaded(fname, model)) return 0;
    *asl = model->asl;
    return 1;
}

extern "C" int nlgate_solver_guarded(ASL_pfgh* asl, void (*body)(void* data), void* data) {
    auto call = [&] { body(data); };
    if (run_guarded(asl, call)) return 1;
    const GuardEnd end = last_guard_end();
    return end == GuardEnd::out_of_memory || end == GuardEnd::broken_model ? -1 : 0;
}
