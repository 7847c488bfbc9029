// The model behind a Scilab handle, and the lookup that turns input 1 into it.
// Private to the gateway sources; include after host_api.h and the ASL headers.
//
// ASL's field names (n_var, X0, filename, ...) are macros over a local variable
// called `asl`; every function that reads the record starts with
// `ASL_pfgh* asl = model->asl;`.
#ifndef NLGATE_MODEL_HANDLE_HPP
#define NLGATE_MODEL_HANDLE_HPP

#include "asl_pfgh.h"

namespace nlgate {

// Owns the ASL record (with everything ASL took for it by M1alloc, jac
// included) from ampl_init to ampl_free, and the six start-and-bound arrays
// installed in the record (X0, LUv, Uvx, pi0, LUrhs, Urhsx).
struct ModelHandle {
    ASL_pfgh* asl;
    real* jac;  // nzc constraint Jacobian values, in the model's ASL memory
};

// Handle lookup, first half: input 1 as a pointer that names a live model.
// A pointer the gateway did not hand out, or one already freed, is refused
// without being dereferenced. false: reported, end the call without outputs.
bool resolve_handle(const char* fname, ModelHandle** model);

// The same check for a pointer value read elsewhere (the handle inside a
// model object): refused without being dereferenced unless it is live.
bool resolve_pointer(const char* fname, void* pointer, ModelHandle** model);

// Handle lookup, second half: the model was loaded (ASL knows its file).
bool model_loaded(const char* fname, const ModelHandle* model);

// Both halves, for the functions that run them back to back.
inline bool find_model(const char* fname, ModelHandle** model) {
    return resolve_handle(fname, model) && model_loaded(fname, *model);
}

}  // namespace nlgate

#endif
