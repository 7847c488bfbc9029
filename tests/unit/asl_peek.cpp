// The one field of a model's ASL record that the tests read directly. Kept in
// a file of its own: ASL's headers define short macros (real, n_var, ...).
#include "asl_pfgh.h"

namespace nlgate_test {
namespace {

// The record behind a handle: the model's ASL record comes first.
struct HandleView {
    ASL_pfgh* asl;
    real* jac;
};

}  // namespace

bool guard_target_clear(const void* handle) {
    return static_cast<const HandleView*>(handle)->asl->i.err_jmp1_ == nullptr;
}

}  // namespace nlgate_test
