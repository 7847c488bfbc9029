/* The host operations that nlgate calls, as the hosts define them.
 *
 * nlgate is written against Scilab 5's gateway interface. Two hosts provide it:
 * the Scilab 6 adapter (host/scilab6), which maps it onto Scilab 6's legacy API,
 * and the test host (tests/host), an in-memory Scilab-5-style interpreter.
 * Each host defines every symbol below. They carry the prefix nlhost_ because
 * Scilab 6 exports functions of the Scilab 5 names (getPointer, sci_gateway, ...)
 * that expect Scilab 6's own per-call context: the gateway must never bind to
 * those. src/ uses the Scilab 5 names through host_api.h.
 *
 * Plain C declarations: the hosts are free to include their own headers too. */
#ifndef NLGATE_HOST_OPS_H
#define NLGATE_HOST_OPS_H

#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Error record of every getter and creator: iErr != 0 means failure; the
 * messages belong to the record until printError releases them. A host whose
 * own headers declare SciErr (Scilab 6: the same layout) defines
 * NLGATE_HOST_DECLARES_SCIERR before including this file. */
#ifndef NLGATE_HOST_DECLARES_SCIERR
#define NLGATE_SCIERR_MESSAGES 5
typedef struct api_Err {
    int iErr;
    int iMsgCount;
    char* pstMsg[NLGATE_SCIERR_MESSAGES];
} SciErr;
#endif

/* The interpreter's interface blocks of the current call. */
typedef struct {
    int fin; /* index of the called name in the gateway table, from 1 */
    int rhs; /* number of inputs */
    int lhs; /* number of outputs requested, at least 1 */
} NlhostCom;

#define NLHOST_MAX_LHS 32
typedef struct {
    int lhsvar[NLHOST_MAX_LHS]; /* lhsvar[k-1]: position of output k, 0 for none */
} NlhostIntersci;

extern NlhostCom nlhost_com;
extern NlhostIntersci nlhost_intersci;

/* The API context: the record pvApiCtx points to. Its one field every host
 * knows is the called name; a host may keep more behind it. */
typedef struct {
    char* pstName;
} NlhostApiContext;
extern void* nlhost_pvApiCtx;

/* A gateway function: the called name and its length (ignored by nlgate). */
typedef int (*NlhostGatewayFunction)(char* fname, unsigned long fname_len);
/* Calls the gateway function with the name; the host then takes LhsVar. */
int nlhost_sci_gateway(char* fname, NlhostGatewayFunction function);

/* Getters. The address is only valid during the call. */
SciErr nlhost_getVarAddressFromPosition(void* ctx, int position, int** address);
SciErr nlhost_getVarType(void* ctx, int* address, int* type);
SciErr nlhost_getMatrixOfString(void* ctx, int* address, int* rows, int* cols,
                                int* lengths, char** strings);
SciErr nlhost_getMatrixOfDouble(void* ctx, int* address, int* rows, int* cols, double** data);
SciErr nlhost_getPointer(void* ctx, int* address, void** pointer);
/* List inputs (list, tlist, mlist): the number of items, and the address of
 * item `item`, from 1. A struct is seen as in Scilab 5, an mlist whose item 1
 * holds "st", "dims" and the field names, item 2 the dimensions, and item
 * 2 + k the value of field k. */
SciErr nlhost_getListItemNumber(void* ctx, int* address, int* items);
SciErr nlhost_getListItemAddress(void* ctx, int* address, int item, int** item_address);

/* Creators: each copies what it is given, except allocMatrixOfDouble and
 * allocSparseMatrix, whose storage the caller fills. */
SciErr nlhost_createPointer(void* ctx, int position, void* pointer);
SciErr nlhost_createMatrixOfDouble(void* ctx, int position, int rows, int cols, const double* data);
SciErr nlhost_allocMatrixOfDouble(void* ctx, int position, int rows, int cols, double** data);
SciErr nlhost_createMatrixOfString(void* ctx, int position, int rows, int cols,
                                   const char* const* strings);
SciErr nlhost_createSparseMatrix(void* ctx, int position, int rows, int cols, int nonzeros,
                                 const int* row_counts, const int* col_positions,
                                 const double* values);
/* A sparse output filled in place, as Scilab 5's allocSparseMatrix: the host
 * hands out storage for `rows` per-row counts and for the 1-based column
 * positions and the values of `nonzeros` entries, which the caller fills in
 * createSparseMatrix's layout (entries row after row). The matrix becomes the
 * value at `position` only when completeSparseMatrix accepts it, with
 * createSparseMatrix's checks and meaning (zeros dropped, a repeated position
 * summed); one never completed is released by the host when the call ends. */
SciErr nlhost_allocSparseMatrix(void* ctx, int position, int rows, int cols, int nonzeros,
                                int** row_counts, int** col_positions, double** values);
SciErr nlhost_completeSparseMatrix(void* ctx, int position);
SciErr nlhost_createMList(void* ctx, int position, int items, int** list);
SciErr nlhost_createMatrixOfStringInList(void* ctx, int position, int* list, int item, int rows,
                                         int cols, const char* const* strings);
SciErr nlhost_createMatrixOfDoubleInList(void* ctx, int position, int* list, int item, int rows,
                                         int cols, const double* data);

/* 1 when the user has asked to interrupt the running statement (Ctrl-C in
 * Scilab); long computations poll it and stop. Not a host call: no fault is
 * injected into it. */
int nlhost_interrupt_requested(void);

/* Reporting. */
void nlhost_sciprint(const char* format, ...) __attribute__((format(printf, 1, 2)));
int nlhost_Scierror(int number, const char* format, ...) __attribute__((format(printf, 2, 3)));
int nlhost_printError(SciErr* error, int last_error);

/* The host's vector check of input `position` given (rows, cols): 0 when the
 * check failed, which the host has then reported itself. */
int nlhost_check_vector(int position, int rows, int cols);

/* The host allocator; the source name and line identify the caller. */
void* nlhost_MyHeapAlloc(size_t size, const char* source, int line);
void nlhost_MyHeapFree(void* block, const char* source, int line);

#ifdef __cplusplus
}
#endif

#endif
