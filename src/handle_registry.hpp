// The handles that ampl_init gave out and ampl_free has not yet released: the
// gateway's only state. A pointer from Scilab is used only if it is in here,
// so a stale or foreign pointer is refused without being dereferenced.
#ifndef NLGATE_HANDLE_REGISTRY_HPP
#define NLGATE_HANDLE_REGISTRY_HPP

namespace nlgate {

struct ModelHandle;

// Records a handle about to be given to Scilab. false: no memory to record
// it (the handle must then not be given out).
bool register_handle(const ModelHandle* model) noexcept;

// Forgets a handle that ampl_free releases.
void forget_handle(const ModelHandle* model) noexcept;

// true when `model` is a handle given out and not yet released.
bool is_live_handle(const ModelHandle* model) noexcept;

}  // namespace nlgate

#endif
