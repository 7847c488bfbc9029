// The evaluation guard: how an ASL error comes back to the gateway instead of
// ending the process. With err_jmp1 set and the error indicator at -1, ASL
// reports an evaluation error on its own stream and longjmps to err_jmp1; its
// other exits (mainexit_ASL) jump to the same place (asl_exit.hpp).
//
// setjmp stands in run_guarded only, a frame that owns nothing; the frames a
// jump discards are the body's and ASL's, and the body creates nothing that
// needs destroying. Scratch owned by the gateway frame is released normally.
#ifndef NLGATE_SCI_AMPL_GUARD_HPP
#define NLGATE_SCI_AMPL_GUARD_HPP

#include <csetjmp>

#include "asl_exit.hpp"
#include "host_api.h"
#include "asl_pfgh.h"

namespace nlgate {

// The name of the quantity being evaluated, read after a jump.
struct EvalLabel {
    const char* volatile name = "i";
};

// Runs body() with the model's err_jmp1 and ASL's exits aimed at this frame.
// true: body() returned; false: ASL left it by longjmp (and has said why).
// err_jmp1 and the exit target are null again on both ways out.
template <class Body>
[[nodiscard]] bool run_guarded(ASL_pfgh* asl, Body& body) {
    Jmp_buf target;  // ASL's own type, hence the layout ASL's longjmp expects
    err_jmp1 = &target;
    asl_exit_target = &target;
    if (setjmp(target.jb) != 0) {
        err_jmp1 = nullptr;
        asl_exit_target = nullptr;
        // ASL may still hold the failed point as known (objgrd marks x known
        // around its own objval, and the jump skips the reset), which would
        // make every later call evaluate there again: forget it.
        xunknown();
        return false;
    }
    body();
    err_jmp1 = nullptr;
    asl_exit_target = nullptr;
    return true;
}

// Reports a jump out of ASL: what was being evaluated when it failed.
inline void report_trouble(const char* fname, const EvalLabel& label) {
    sciprint("%s: trouble evaluating %s\n", fname, label.name);
}

}  // namespace nlgate

#endif
