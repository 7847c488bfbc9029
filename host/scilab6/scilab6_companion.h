/* What the Scilab 6 adapter offers the registration entries of the toolbox's
 * companion libraries (companion_entry.cpp): a call of Scilab 6 run through
 * the same globals, outputs and reports as the adapter's own names. */
#ifndef NLGATE_SCILAB6_COMPANION_H
#define NLGATE_SCILAB6_COMPANION_H

#include "host_ops.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Runs `function` as the gateway of the Scilab call in progress (`scilab`
 * is its Scilab 6 context); `name` must outlive the call. Returns 0. */
int nlhost_scilab6_call(char* name, void* scilab, NlhostGatewayFunction function);

#ifdef __cplusplus
}
#endif

#endif
