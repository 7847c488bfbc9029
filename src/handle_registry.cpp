/*
 * Registering inserts a model's address into one shared set, forgetting erases it, and the
 * liveness check looks it up.
 */
#include "handle_registry.hpp"

#include <unordered_set>

namespace nlgate {
namespace {

std::unordered_set<const ModelHandle*>& live_handles() {
    static std::unordered_set<const ModelHandle*> handles;
    return handles;
}

}  // namespace

bool register_handle(const ModelHandle* model) noexcept {
    try {
        // An address already present stays a single entry and still gives true.
        live_handles().insert(model);
        return true;
    } catch (...) {  // std::bad_alloc: nothing was recorded
        return false;
    }
}

// Erasing an absent address changes nothing.
void forget_handle(const ModelHandle* model) noexcept { live_handles().erase(model); }

bool is_live_handle(const ModelHandle* model) noexcept {
    return model != nullptr && live_handles().count(model) != 0;
}

}  // namespace nlgate
