/* The library's entry points: the dispatch entry and the gateway functions.
 * Every gateway function takes the called Scilab name (used in messages only),
 * ignores its second argument, and returns 0 whatever happened. */
#ifndef NLGATE_GATEWAY_H
#define NLGATE_GATEWAY_H

#include "export.h"

#ifdef __cplusplus
extern "C" {
#endif

/* Dispatch: runs the gateway table row numbered Fin. */
NLGATE_EXPORT int nlgate_(void);

#define NLGATE_ROW(name) NLGATE_EXPORT int sci_##name(char* fname, unsigned long fname_len);
#define NLGATE_ROW_NOT_BUILT(name)
#define NLGATE_UNLISTED(name) NLGATE_ROW(name)
#include "gateway_table.def"

#ifdef __cplusplus
}
#endif

#endif
