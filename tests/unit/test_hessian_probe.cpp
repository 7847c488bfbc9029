// What the Hessian tests read from a model's ASL record. Apart from the tests
// themselves, since ASL's headers define short macros (n_var, ...) that would
// meet the tests' own names.
#include "asl_pfgh.h"
#include "model_handle.hpp"

namespace nlgate_test {

// No error target left behind: ASL must not jump into a call that has ended.
bool error_target_is_clear(void* handle) {
    ASL_pfgh* asl = static_cast<nlgate::ModelHandle*>(handle)->asl;
    return err_jmp1 == nullptr && err_jmp == nullptr;
}

}  // namespace nlgate_test
