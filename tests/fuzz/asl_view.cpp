// What the harness reads from a model's ASL record, kept apart: ASL's headers
// define short macros (real, n_var, ...) that would meet the harness's names.
#include "asl_pfgh.h"
#include "model_handle.hpp"

namespace nlgate_fuzz {

// ASL must not be left aiming its error jump at a call that has ended.
bool error_targets_clear(const void* handle) {
    ASL_pfgh* asl = static_cast<const nlgate::ModelHandle*>(handle)->asl;
    return err_jmp1 == nullptr && err_jmp == nullptr;
}

}  // namespace nlgate_fuzz
