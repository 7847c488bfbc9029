/* The benchmark's own Scilab functions, written straight on Scilab 6's API
 * with nothing of nlgate in them: ASL's baseline, timed in the same process
 * as the gateway, and Scilab's own share of a call, measured apart.
 *
 *   nlgate_bench_asl_attach(asl)   ASL's baseline will evaluate the very model
 *                                  behind nlgate handle `asl`
 *   t = nlgate_bench_asl(name, k)  seconds that k calls of ASL's evaluation of
 *                                  gateway function `name` take (asl_modes.c)
 *   nlgate_bench_call(asl, x)      takes a pointer and a real matrix as every
 *                                  evaluator does, no outputs: Scilab copies x
 *                                  for the legacy getter
 *   nlgate_bench_call_ref(asl, x)  the same, registered as nlgate registers its
 *                                  functions: x is read in place
 *   nlgate_bench_hold(S)           keeps a copy of sparse S's layout and values
 *   S = nlgate_bench_make([kind])  a sparse matrix made from what was held, by
 *                                  the legacy creator or another way of making
 *                                  it (sparse_candidates.cpp)
 *   [r, f] = nlgate_bench_read(file)  seconds of ASL's own share of ampl_init
 *                                  on file (r) and of ampl_free after it (f)
 *   t = nlgate_bench_clock()       a monotonic clock, in seconds
 *   b = nlgate_bench_peak(reset)   reset 1: makes the process's peak resident
 *                                  size the current one and gives it; 0: the
 *                                  peak since; 2: the largest peak of a child
 *                                  process that has ended; in bytes
 *
 * Loaded with addinter(file, "nlgate_bench_scilab", [the names below]). What it
 * holds lives until the next attach or hold: this library is for benchmarks.
 *
 * The baseline runs on the gateway's own model, not on a second copy, so
 * that both sides evaluate the same memory through the same ASL entries (the
 * record's). It relies on what the gateway documents about its handle: the
 * first field of the record behind it is the model's ASL record. The handle
 * must stay loaded while the baseline runs. */
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <wchar.h>

#include "api_scilab.h"
#include "Scierror.h"
#include "c_gateway_prototype.h"
#include "addfunction.h"
#include "configvariable_interface.h"

#include "asl_modes.h"
#include "sparse_candidates.h"

static AslBench *model;

static struct {
	int rows, cols, items;
	int *counts, *positions;
	double *values;
} held;

static int input_address(void *pvApiCtx, int position, int **address)
{
	SciErr err = getVarAddressFromPosition(pvApiCtx, position, address);
	if (err.iErr) {
		printError(&err, 0);
		return 0;
	}
	return 1;
}

/* The model's ASL record, first field of the record behind an nlgate handle. */
struct NlgateHandle {
	void *asl;
};

static int sci_bench_asl_attach(char *fname, void *pvApiCtx)
{
	int *address = NULL;
	void *pointer = NULL;
	SciErr err = getVarAddressFromPosition(pvApiCtx, 1, &address);
	if (!err.iErr)
		err = getPointer(pvApiCtx, address, &pointer);
	if (err.iErr) {
		printError(&err, 0);
		return 0;
	}
	asl_bench_close(model);
	model = pointer ? asl_bench_attach(((struct NlgateHandle *)pointer)->asl) : NULL;
	if (!model)
		Scierror(999, "%s: no model, or out of memory\n", fname);
	return 0;
}

static int sci_bench_asl(char *fname, void *pvApiCtx)
{
	int *address = NULL, mode;
	char *name = NULL;
	double calls = 0, seconds;
	if (!model) {
		Scierror(999, "%s: no model open\n", fname);
		return 0;
	}
	if (!input_address(pvApiCtx, 1, &address) || getAllocatedSingleString(pvApiCtx, address, &name))
		return 0;
	mode = asl_bench_mode(name);
	freeAllocatedSingleString(name);
	if (!input_address(pvApiCtx, 2, &address) || getScalarDouble(pvApiCtx, address, &calls))
		return 0;
	if (mode < 0 || (seconds = asl_bench_time(model, mode, (long)calls)) < 0) {
		Scierror(999, "%s: no such function, or out of memory\n", fname);
		return 0;
	}
	if (createScalarDouble(pvApiCtx, nbInputArgument(pvApiCtx) + 1, seconds))
		return 0;
	AssignOutputVariable(pvApiCtx, 1) = nbInputArgument(pvApiCtx) + 1;
	return 0;
}

static int sci_bench_call(char *fname, void *pvApiCtx)
{
	int *address = NULL;
	void *pointer = NULL;
	double *x = NULL;
	int rows = 0, cols = 0;
	SciErr err = getVarAddressFromPosition(pvApiCtx, 1, &address);
	if (!err.iErr)
		err = getPointer(pvApiCtx, address, &pointer);
	if (!err.iErr)
		err = getVarAddressFromPosition(pvApiCtx, 2, &address);
	if (!err.iErr)
		err = getMatrixOfDouble(pvApiCtx, address, &rows, &cols, &x);
	if (err.iErr)
		printError(&err, 0);
	(void)fname;
	return 0;
}

static int sci_bench_hold(char *fname, void *pvApiCtx)
{
	int *address = NULL, *counts = NULL, *positions = NULL;
	double *values = NULL;
	int rows = 0, cols = 0, items = 0;
	SciErr err = getVarAddressFromPosition(pvApiCtx, 1, &address);
	if (!err.iErr)
		err = getSparseMatrix(pvApiCtx, address, &rows, &cols, &items, &counts, &positions,
		                      &values);
	if (err.iErr) {
		printError(&err, 0);
		return 0;
	}
	free(held.counts);
	free(held.positions);
	free(held.values);
	held.counts = malloc(sizeof(int) * (rows ? rows : 1));
	held.positions = malloc(sizeof(int) * (items ? items : 1));
	held.values = malloc(sizeof(double) * (items ? items : 1));
	if (!held.counts || !held.positions || !held.values) {
		Scierror(999, "%s: out of memory\n", fname);
		held.rows = held.cols = held.items = 0;
		return 0;
	}
	memcpy(held.counts, counts, sizeof(int) * rows);
	memcpy(held.positions, positions, sizeof(int) * items);
	memcpy(held.values, values, sizeof(double) * items);
	held.rows = rows;
	held.cols = cols;
	held.items = items;
	return 0;
}

static int sci_bench_make(char *fname, void *pvApiCtx)
{
	int *address = NULL, made;
	char *kind = NULL;
	if (!held.counts) {
		Scierror(999, "%s: nothing held\n", fname);
		return 0;
	}
	if (nbInputArgument(pvApiCtx) >= 1 &&
	    (!input_address(pvApiCtx, 1, &address) ||
	     getAllocatedSingleString(pvApiCtx, address, &kind)))
		return 0;
	made = bench_make_sparse(pvApiCtx, nbInputArgument(pvApiCtx) + 1, kind ? kind : "legacy",
	                         held.rows, held.cols, held.items, held.counts, held.positions,
	                         held.values);
	if (kind)
		freeAllocatedSingleString(kind);
	if (made < 0)
		Scierror(999, "%s: no such way of making a sparse matrix\n", fname);
	if (made <= 0)
		return 0;
	AssignOutputVariable(pvApiCtx, 1) = nbInputArgument(pvApiCtx) + 1;
	return 0;
}

static int sci_bench_read(char *fname, void *pvApiCtx)
{
	int *address = NULL;
	char *file = NULL;
	double read_seconds = 0, free_seconds = 0;
	int code;
	if (!input_address(pvApiCtx, 1, &address) || getAllocatedSingleString(pvApiCtx, address, &file))
		return 0;
	code = asl_bench_read(file, &read_seconds, &free_seconds);
	freeAllocatedSingleString(file);
	if (code) {
		Scierror(999, "%s: ASL could not read the file (%d)\n", fname, code);
		return 0;
	}
	if (createScalarDouble(pvApiCtx, nbInputArgument(pvApiCtx) + 1, read_seconds) ||
	    createScalarDouble(pvApiCtx, nbInputArgument(pvApiCtx) + 2, free_seconds))
		return 0;
	AssignOutputVariable(pvApiCtx, 1) = nbInputArgument(pvApiCtx) + 1;
	AssignOutputVariable(pvApiCtx, 2) = nbInputArgument(pvApiCtx) + 2;
	return 0;
}

static int sci_bench_clock(char *fname, void *pvApiCtx)
{
	struct timespec t;
	(void)fname;
	clock_gettime(CLOCK_MONOTONIC, &t);
	if (createScalarDouble(pvApiCtx, nbInputArgument(pvApiCtx) + 1, t.tv_sec + 1e-9 * t.tv_nsec))
		return 0;
	AssignOutputVariable(pvApiCtx, 1) = nbInputArgument(pvApiCtx) + 1;
	return 0;
}

static int sci_bench_peak(char *fname, void *pvApiCtx)
{
	int *address = NULL;
	double reset = 0;
	(void)fname;
	if (!input_address(pvApiCtx, 1, &address) || getScalarDouble(pvApiCtx, address, &reset))
		return 0;
	if (createScalarDouble(pvApiCtx, nbInputArgument(pvApiCtx) + 1,
	                       reset == 2 ? asl_bench_children_peak()
	                       : reset != 0 ? asl_bench_peak_reset() : asl_bench_peak()))
		return 0;
	AssignOutputVariable(pvApiCtx, 1) = nbInputArgument(pvApiCtx) + 1;
	return 0;
}

/* addinter's entry: called once per name to register. */
int nlgate_bench_scilab(wchar_t *name)
{
	static const struct {
		const wchar_t *name;
		OLDGW_FUNC function;
	} functions[] = {
		{L"nlgate_bench_asl_attach", sci_bench_asl_attach},
		{L"nlgate_bench_asl", sci_bench_asl},
		{L"nlgate_bench_call", sci_bench_call},
		{L"nlgate_bench_hold", sci_bench_hold},
		{L"nlgate_bench_make", sci_bench_make},
		{L"nlgate_bench_read", sci_bench_read},
		{L"nlgate_bench_peak", sci_bench_peak},
		{L"nlgate_bench_clock", sci_bench_clock},
	};
	size_t k;
	for (k = 0; k < sizeof(functions) / sizeof(functions[0]); k++)
		if (!wcscmp(name, functions[k].name))
			addCStackFunction(name, functions[k].function, L"nlgate_bench");
	if (!wcscmp(name, L"nlgate_bench_call_ref")) {
		if (!checkReferenceModule(L"nlgate_bench_ref"))
			addReferenceModule(L"nlgate_bench_ref");
		addCStackFunction(name, sci_bench_call, L"nlgate_bench_ref");
	}
	return 0;
}
