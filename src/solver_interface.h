/* What libnlgate.so offers the toolbox's solver libraries (libnlgate_ipopt.so)
 * besides its gateway functions: the model behind a handle and the evaluation
 * guard. ASL is linked into libnlgate.so alone, and it keeps process-wide state
 * (the exit target of mainexit_ASL among it): a solver library evaluates
 * through the ASL record's own entries (objval, conval, sphes, ...), which run
 * libnlgate's copy, and under libnlgate's guard, never under a guard or a copy
 * of its own. */
#ifndef NLGATE_SOLVER_INTERFACE_H
#define NLGATE_SOLVER_INTERFACE_H

#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

struct ASL_pfgh;

/* The ASL record of the model behind `handle`, a pointer value the caller
 * read from its inputs. 0: refused with the message every gateway function
 * gives (not a live model, never loaded), the pointer not dereferenced; the
 * call then ends without outputs. */
NLGATE_EXPORT int nlgate_solver_model(const char* fname, void* handle, struct ASL_pfgh** asl);

/* Runs body(data) with the model's err_jmp1 and ASL's exits aimed at a frame
 * of libnlgate. 1: body returned; 0: ASL left it by a jump (an evaluation
 * error or an exit, ASL has said why on its error stream), and the failed
 * point is forgotten; -1: ASL's memory ran out, now or in an earlier call,
 * and the model can no longer be evaluated (it can still be freed). The
 * frames a jump discards are body's and ASL's: body must own nothing that
 * needs destroying, and must not throw. */
NLGATE_EXPORT int nlgate_solver_guarded(struct ASL_pfgh* asl, void (*body)(void* data), void* data);

#ifdef __cplusplus
}
#endif

#endif
