// The evaluation guard: how an ASL error comes back to the gateway instead of
// ending the process. With err_jmp1 set and the error indicator at -1, ASL
// reports an evaluation error on its own stream and longjmps to err_jmp1; its
// other exits (mainexit_ASL, a refused malloc among them) jump to the same
// place (asl_exit.hpp).
//
// setjmp stands in run_guarded only, whose frame owns nothing but the guard
// frame; the frames a jump discards are the body's and ASL's, and the body
// creates nothing that needs destroying. Scratch owned by the gateway frame is
// released normally.
#ifndef NLGATE_SCI_AMPL_GUARD_HPP
#define NLGATE_SCI_AMPL_GUARD_HPP

#include <csetjmp>
#include <cstring>

#include "asl_exit.hpp"
#include "host_api.h"
#include "host_memory.hpp"
#include "asl_pfgh.h"

namespace nlgate {

// The name of the quantity being evaluated, read after a jump.
struct EvalLabel {
    const char* volatile name = "i";
};

// Runs body() with the record's err_jmp1 and ASL's exits aimed at a frame of
// its own; `asl` may be null (ASL_alloc). true: body() returned; false: ASL
// left it by longjmp (and has said why), or the record ran out of memory in
// an earlier call and is not run at all. last_guard_end() tells which. The
// previous targets are back on every way out, an exception included.
template <class Body>
[[nodiscard]] bool run_guarded(ASL_pfgh* asl, Body& body) {
    ASL* record = reinterpret_cast<ASL*>(asl);
    if (record_broken(record)) {
        set_last_guard_end(GuardEnd::broken_model);
        return false;
    }
    GuardFrame frame(record);
    frame.enter();
    if (setjmp(frame.target().jb) != 0) {
        set_last_guard_end(frame.recover());
        return false;
    }
    body();
    frame.leave();
    set_last_guard_end(GuardEnd::finished);
    return true;
}

// Reports a guarded call that did not finish: what was being evaluated, and
// for memory the state the model is left in.
inline void report_trouble(const char* fname, const EvalLabel& label) {
    switch (last_guard_end()) {
    case GuardEnd::broken_model:
        sciprint("%s: the model ran out of memory in an earlier call and can no longer be "
                 "evaluated: release it with ampl_free\n",
                 fname);
        return;
    case GuardEnd::out_of_memory:
        sciprint("%s: trouble evaluating %s\n", fname, label.name);
        sciprint("%s: ASL ran out of memory: the model can no longer be evaluated; release it "
                 "with ampl_free\n",
                 fname);
        return;
    default: sciprint("%s: trouble evaluating %s\n", fname, label.name); return;
    }
}

// The Hessian functions take no point: they evaluate at ASL's current point,
// and ASL reuses what it computed there. After a failed evaluation the guard
// has made ASL forget it (asl_exit.cpp); before the next Hessian the point is
// set again, so that ASL recomputes what it keeps for it, as on a fresh model
// evaluated there. take() copies the point in the gateway frame (nothing when
// it is settled); settle() runs inside the guarded body.
class PointToSettle {
public:
    // false: the copy was refused (report_out_of_memory).
    bool take(ASL_pfgh* asl, int line) {
        const bool unsettled = asl->i.x0kind_ == ASL_first_x && asl->i.nxval > 0 &&
                               asl->i.Lastx_ != nullptr && n_var > 0;
        if (!unsettled) return true;
        if (!copy_.take(static_cast<std::size_t>(n_var), line)) return false;
        std::memcpy(copy_.data(), asl->i.Lastx_, static_cast<std::size_t>(n_var) * sizeof(real));
        return true;
    }
    void settle(ASL_pfgh* asl) const {
        if (!copy_) return;
        xknown(copy_.data());
        xunknown();     // the next evaluation compares its own x again
        cv_index = 0;   // xknown names a defined variable in ASL's messages
    }

private:
    HostBlock<real> copy_;
};

// ASL_alloc for the reader with Hessians, under a guard of its own: ASL
// ends the process when its malloc is refused. Null: refused.
inline ASL_pfgh* allocate_pfgh_record() {
    ASL_pfgh* record = nullptr;
    auto allocate = [&] { record = reinterpret_cast<ASL_pfgh*>(ASL_alloc(ASL_read_pfgh)); };
    if (!run_guarded(nullptr, allocate)) return nullptr;
    return record;
}

// ASL_free under a guard, like every ASL call; the record is null after it.
inline void free_record(ASL_pfgh** asl) {
    ASL* record = reinterpret_cast<ASL*>(*asl);
    auto release = [&] { ASL_free(&record); };
    (void)run_guarded(nullptr, release);
    *asl = nullptr;
}

}  // namespace nlgate

#endif
