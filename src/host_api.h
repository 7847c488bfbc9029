/* The Scilab 5 gateway interface under its own names, for the gateway sources.
 * Every name maps onto the nlhost_ symbol that the loaded host defines
 * (host_ops.h says why they are prefixed). */
#ifndef NLGATE_HOST_API_H
#define NLGATE_HOST_API_H

#include "host_ops.h"

#define Rhs (nlhost_com.rhs)
#define Lhs (nlhost_com.lhs)
#define Fin (nlhost_com.fin)
#define LhsVar(k) (nlhost_intersci.lhsvar[(k) - 1])
#define pvApiCtx nlhost_pvApiCtx

#define sci_gateway nlhost_sci_gateway
#define getVarAddressFromPosition nlhost_getVarAddressFromPosition
#define getVarType nlhost_getVarType
#define getMatrixOfString nlhost_getMatrixOfString
#define getMatrixOfDouble nlhost_getMatrixOfDouble
#define getPointer nlhost_getPointer
#define getListItemNumber nlhost_getListItemNumber
#define getListItemAddress nlhost_getListItemAddress
#define createPointer nlhost_createPointer
#define createMatrixOfDouble nlhost_createMatrixOfDouble
#define allocMatrixOfDouble nlhost_allocMatrixOfDouble
#define createMatrixOfString nlhost_createMatrixOfString
#define createSparseMatrix nlhost_createSparseMatrix
#define allocSparseMatrix nlhost_allocSparseMatrix
#define completeSparseMatrix nlhost_completeSparseMatrix
#define createMList nlhost_createMList
#define createMatrixOfStringInList nlhost_createMatrixOfStringInList
#define createMatrixOfDoubleInList nlhost_createMatrixOfDoubleInList
#define sciprint nlhost_sciprint
#define Scierror nlhost_Scierror
#define printError nlhost_printError
#define check_vector nlhost_check_vector
#define MyHeapAlloc nlhost_MyHeapAlloc
#define MyHeapFree nlhost_MyHeapFree

/* Type codes, as getVarType reports them. */
#define sci_strings 10
#define sci_tlist 16
#define sci_mlist 17

#endif
