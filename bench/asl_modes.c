/* Each mode does what a C program needs to obtain a gateway function's result
 * with ASL alone, into buffers taken once. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <time.h>
#include <sys/resource.h>

#include "asl_pfgh.h"

#include "asl_modes.h"

struct AslBench {
	ASL_pfgh *asl;
	int owned;     /* asl_bench_open loaded the model */
	real *x[2];    /* this side's two points, never the gateway's */
	real *y;       /* n_con multipliers, all 1 */
	real *dense;   /* n_con * n_var reals, taken by the first dense mode */
	real *values;  /* nzc reals */
	real *vec;     /* n_var + n_con + 1 reals */
	real *rows;    /* nzc reals */
	real *cols;    /* nzc reals */
	real *w;       /* n_var * n_var reals, taken by the first dense Hessian mode */
	fint nnz;      /* entries of the sparse Hessian, both triangles */
	real *h;       /* nnz reals, taken with the sparse Hessian's description */
	long calls;    /* calls made so far: picks the point */
};

typedef void (*Mode)(AslBench *b);

/* The point of the next call: the two alternate, so that ASL never finds the
 * point of the call before. */
static real *point(AslBench *b)
{
	return b->x[b->calls++ & 1];
}

/* [f,c] = ampl_evalf(asl, x) */
static void mode_evalf(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	fint ne = -1;
	real *x = point(b);
	b->vec[n_con] = n_obj > 0 ? objval(0, x, &ne) : 0;
	conval(x, b->vec, &ne);
}

/* The gradient of objective 0 and the Jacobian's slots, where both g forms
 * start. */
static void gradient_and_jacobian(AslBench *b, real *x)
{
	ASL_pfgh *asl = b->asl;
	fint ne = -1;
	if (n_obj > 0)
		objgrd(0, x, b->vec, &ne);
	if (n_con > 0)
		jacval(x, b->values, &ne);
}

/* [g,Jac] = ampl_evalg(asl, x): the slots scattered into a dense matrix that
 * a C caller keeps, its zeros written once when it was taken. */
static void mode_evalg(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	size_t rows = (size_t)n_con;
	int i;
	cgrad *cg;
	gradient_and_jacobian(b, point(b));
	for (i = 0; i < n_con; i++)
		for (cg = Cgrad[i]; cg; cg = cg->next)
			b->dense[(size_t)i + (size_t)cg->varno * rows] = b->values[cg->goff];
}

/* [g,spJac] = ampl_eval_sp_g(asl, x): jacval's slots already are the sparse
 * matrix's values in order. */
static void mode_eval_sp_g(AslBench *b)
{
	gradient_and_jacobian(b, point(b));
}

/* [irow,jcol] = ampl_eval_spst_g_rc(asl, x): the positions read off Cgrad,
 * with the evaluation the gateway makes at x. */
static void mode_eval_spst_g_rc(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	fint ne = -1;
	int i;
	cgrad *cg;
	if (n_con == 0)
		return;
	jacval(point(b), b->values, &ne);
	for (i = 0; i < n_con; i++)
		for (cg = Cgrad[i]; cg; cg = cg->next) {
			b->rows[cg->goff] = i + 1;
			b->cols[cg->goff] = cg->varno + 1;
		}
}

/* val = ampl_eval_spst_g_val(asl, x) */
static void mode_eval_spst_g_val(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	fint ne = -1;
	if (n_con > 0)
		jacval(point(b), b->values, &ne);
}

/* memset through a pointer the compiler cannot see through: malloc followed
 * by a zero memset would otherwise become calloc, which writes nothing. */
static void *(*volatile set_bytes)(void *, int, size_t) = memset;

/* One fresh block of `bytes`, written once and given back: the least that
 * handing a new result of that size to anyone costs. */
static void write_fresh(size_t bytes)
{
	char *block = malloc(bytes);
	if (block) {
		set_bytes(block, 0, bytes);
		free(block);
	}
}

/* ampl_evalg's floor: ASL's share, then one write of the result's bytes. */
static void mode_evalg_floor(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	mode_evalg(b);
	write_fresh(((size_t)n_con * (size_t)n_var + (size_t)n_var) * sizeof(real));
}

/* The Hessians take no point: the benchmark moves it (with ampl_evalf in
 * Scilab, objval and conval here) before each call, untimed. */
static void move_point(AslBench *b)
{
	mode_evalf(b);
}

static real *current_point(AslBench *b)
{
	return b->x[(b->calls - 1) & 1];
}

/* W = ampl_evalw(asl, v) */
static void mode_evalw(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	fullhes(b->w, n_var, 0, 0, b->y);
}

/* ampl_evalw's floor: fullhes, then one write of the result's bytes. */
static void mode_evalw_floor(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	mode_evalw(b);
	write_fresh((size_t)n_var * (size_t)n_var * sizeof(real));
}

/* The values of the sparse Hessian, with the description set up once as the
 * gateway sets it up (multipliers exactly when there are constraints). */
static void sparse_hessian(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	sphes(b->h, 0, 0, n_con > 0 ? b->y : 0);
}

/* spW = ampl_eval_sp_w(asl, v): the column-wise description of a symmetric
 * matrix already is its row-wise one, with the values in order. */
static void mode_eval_sp_w(AslBench *b)
{
	sparse_hessian(b);
}

/* [irow,jcol] = ampl_eval_spst_w_rc(asl, v): the coordinates read off the
 * description, with the evaluation the gateway makes. */
static void mode_eval_spst_w_rc(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	fint j, k;
	sparse_hessian(b);
	for (j = 0; j < n_var; j++)
		for (k = sputinfo->hcolstarts[j]; k < sputinfo->hcolstarts[j + 1]; k++) {
			b->rows[k] = sputinfo->hrownos[k] + 1;
			b->cols[k] = j + 1;
		}
}

/* val = ampl_eval_spst_w_val(asl, v) */
static void mode_eval_spst_w_val(AslBench *b)
{
	sparse_hessian(b);
}

/* hv = ampl_eval_hvcomp(asl, x, 1, v): the direction is the point. */
static void mode_eval_hvcomp(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	real one = 1;
	hvcomp(b->vec, current_point(b), 0, &one, b->y);
}

/* One row per gateway function, named as in Scilab, and the floors of the
 * dense ones. `dense`: the mode needs the n_con x n_var buffer (1), the
 * n_var x n_var one (2), or the sparse Hessian's description and buffers (3).
 * `before`: what runs untimed before each timed call. */
static const struct {
	const char *name;
	Mode run;
	int dense;
	Mode before;
} modes[] = {
	{"ampl_evalf", mode_evalf, 0, 0},
	{"ampl_evalg", mode_evalg, 1, 0},
	{"ampl_evalg_floor", mode_evalg_floor, 1, 0},
	{"ampl_eval_sp_g", mode_eval_sp_g, 0, 0},
	{"ampl_eval_spst_g_rc", mode_eval_spst_g_rc, 0, 0},
	{"ampl_eval_spst_g_val", mode_eval_spst_g_val, 0, 0},
	{"ampl_evalw", mode_evalw, 2, move_point},
	{"ampl_evalw_floor", mode_evalw_floor, 2, move_point},
	{"ampl_eval_sp_w", mode_eval_sp_w, 3, move_point},
	{"ampl_eval_spst_w_rc", mode_eval_spst_w_rc, 3, move_point},
	{"ampl_eval_spst_w_val", mode_eval_spst_w_val, 3, move_point},
	{"ampl_eval_hvcomp", mode_eval_hvcomp, 0, move_point},
};
enum { mode_count = sizeof(modes) / sizeof(modes[0]) };

int asl_bench_mode(const char *name)
{
	int k;
	for (k = 0; k < mode_count; k++)
		if (!strcmp(name, modes[k].name))
			return k;
	return -1;
}

static double now(void)
{
	struct timespec t;
	clock_gettime(CLOCK_MONOTONIC, &t);
	return t.tv_sec + 1e-9 * t.tv_nsec;
}

static void *take(size_t count, size_t size, int *ok);

/* The Hessian buffers of `kind` (`dense` of the modes table), taken once.
 * The coordinates use rows and cols, grown to nnz reals. */
static int hessian_buffers(AslBench *b, int kind)
{
	ASL_pfgh *asl = b->asl;
	int ok = 1;
	if (kind == 2 && !b->w)
		b->w = take((size_t)n_var * (size_t)n_var, sizeof(real), &ok);
	if (kind == 3 && !b->h) {
		b->nnz = sphsetup(0, 0, n_con > 0, 0);
		b->h = take(b->nnz, sizeof(real), &ok);
		if (b->nnz > nzc) {
			free(b->rows);
			free(b->cols);
			b->rows = take(b->nnz, sizeof(real), &ok);
			b->cols = take(b->nnz, sizeof(real), &ok);
		}
	}
	return ok;
}

double asl_bench_time(AslBench *b, int mode, long calls)
{
	ASL_pfgh *asl = b->asl;
	Mode run;
	double t0;
	long k;
	if (mode < 0 || mode >= mode_count)
		return -1;
	if (modes[mode].dense > 1 && !hessian_buffers(b, modes[mode].dense))
		return -1;
	if (modes[mode].dense == 1 && !b->dense) {
		b->dense = calloc((size_t)n_con * (size_t)n_var + 1, sizeof(real));
		if (!b->dense)
			return -1;
	}
	run = modes[mode].run;
	if (modes[mode].before) {
		double total = 0;
		for (k = 0; k < calls; k++) {
			modes[mode].before(b);
			t0 = now();
			run(b);
			total += now() - t0;
		}
		return total;
	}
	t0 = now();
	for (k = 0; k < calls; k++)
		run(b);
	return now() - t0;
}

int asl_bench_n_var(const AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	return n_var;
}

void asl_bench_close(AslBench *b)
{
	ASL *record;
	if (!b)
		return;
	if (b->asl && b->owned) {
		ASL_pfgh *asl = b->asl;
		free(X0);
		free(LUv);
		free(Uvx);
		free(pi0);
		free(LUrhs);
		free(Urhsx);
		record = (ASL *)b->asl;
		ASL_free(&record);
	}
	free(b->x[0]);
	free(b->x[1]);
	free(b->y);
	free(b->dense);
	free(b->values);
	free(b->vec);
	free(b->rows);
	free(b->cols);
	free(b->w);
	free(b->h);
	free(b);
}

static void *take(size_t count, size_t size, int *ok)
{
	void *p = calloc(count ? count : 1, size);
	if (!p)
		*ok = 0;
	return p;
}

/* The six start-and-bound arrays, installed as ampl_init installs them before
 * pfgh_read. 0: one was refused. */
static int install_start_and_bounds(ASL_pfgh *asl)
{
	int ok = 1;
	X0 = take(n_var, sizeof(real), &ok);
	LUv = take(n_var, sizeof(real), &ok);
	Uvx = take(n_var, sizeof(real), &ok);
	pi0 = take(n_con, sizeof(real), &ok);
	LUrhs = take(n_con, sizeof(real), &ok);
	Urhsx = take(n_con, sizeof(real), &ok);
	return ok;
}

/* The points and buffers, once the model is read. */
static int prepare(AslBench *b)
{
	ASL_pfgh *asl = b->asl;
	int i, j, ok = 1;
	b->x[0] = take(n_var, sizeof(real), &ok);
	b->x[1] = take(n_var, sizeof(real), &ok);
	b->y = take(n_con, sizeof(real), &ok);
	b->values = take(nzc, sizeof(real), &ok);
	b->vec = take((size_t)n_var + n_con + 1, sizeof(real), &ok);
	b->rows = take(nzc, sizeof(real), &ok);
	b->cols = take(nzc, sizeof(real), &ok);
	if (!ok)
		return 0;
	/* The gateway's side takes x0 and x0 + 1e-3 (1 + j mod 5). */
	for (j = 0; j < n_var; j++) {
		b->x[0][j] = X0[j] + 2e-3 * (1 + j % 5);
		b->x[1][j] = X0[j] + 3e-3 * (1 + j % 5);
	}
	for (i = 0; i < n_con; i++)
		b->y[i] = 1;
	return 1;
}

AslBench *asl_bench_attach(void *asl_pfgh)
{
	AslBench *b = calloc(1, sizeof(AslBench));
	if (!b)
		return 0;
	b->asl = asl_pfgh;
	if (!prepare(b)) {
		asl_bench_close(b);
		return 0;
	}
	return b;
}

AslBench *asl_bench_open(const char *file, char *why, int why_size)
{
	AslBench *b = calloc(1, sizeof(AslBench));
	ASL_pfgh *asl;
	FILE *nl;
	int code, ok;
	if (!b) {
		snprintf(why, why_size, "out of memory");
		return 0;
	}
	/* As ampl_init: the six start-and-bound arrays installed before reading. */
	b->asl = asl = (ASL_pfgh *)ASL_alloc(ASL_read_pfgh);
	b->owned = 1;
	return_nofile = 1;
	if (!(nl = jac0dim(file, (ftnlen)strlen(file)))) {
		snprintf(why, why_size, "can't open %s", file);
		asl_bench_close(b);
		return 0;
	}
	ok = install_start_and_bounds(asl);
	if (!ok) {
		fclose(nl);
		snprintf(why, why_size, "out of memory");
		asl_bench_close(b);
		return 0;
	}
	if ((code = pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class))) {
		fclose(nl);
		snprintf(why, why_size, "can't read %s: error %d", file, code);
		asl_bench_close(b);
		return 0;
	}
	if (!prepare(b)) {
		snprintf(why, why_size, "out of memory");
		asl_bench_close(b);
		return 0;
	}
	return b;
}

/* ASL's own share of ampl_init and ampl_free, on FILE as the gateway reads it:
 * ASL_alloc for the reader with Hessians, jac0dim, the six start-and-bound
 * arrays, pfgh_read with the gateway's flags; then ASL_free and the arrays. */
int asl_bench_read(const char *file, double *read_seconds, double *free_seconds)
{
	ASL_pfgh *asl;
	ASL *record;
	FILE *nl;
	int code, ok;
	double t0 = now(), t1;
	asl = (ASL_pfgh *)ASL_alloc(ASL_read_pfgh);
	return_nofile = 1;
	if (!(nl = jac0dim((char *)file, (ftnlen)strlen(file)))) {
		record = (ASL *)asl;
		ASL_free(&record);
		return -1;
	}
	ok = install_start_and_bounds(asl);
	code = ok ? pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class) : -1;
	t1 = now();
	free(X0);
	free(LUv);
	free(Uvx);
	free(pi0);
	free(LUrhs);
	free(Urhsx);
	record = (ASL *)asl;
	ASL_free(&record);
	*read_seconds = t1 - t0;
	*free_seconds = now() - t1;
	return code;
}

/* One "Name:   123 kB" line of /proc/self/status, in bytes; -1 if absent. */
static double status_bytes(const char *name)
{
	char line[256];
	double kb = -1;
	size_t n = strlen(name);
	FILE *f = fopen("/proc/self/status", "r");
	if (!f)
		return -1;
	while (fgets(line, sizeof line, f))
		if (!strncmp(line, name, n) && line[n] == ':') {
			kb = atof(line + n + 1);
			break;
		}
	fclose(f);
	return kb < 0 ? -1 : kb * 1024;
}

double asl_bench_peak_reset(void)
{
	/* 5: Linux resets the peak resident size to the current one. */
	FILE *f = fopen("/proc/self/clear_refs", "w");
	if (f) {
		fputs("5", f);
		fclose(f);
	}
	return status_bytes("VmRSS");
}

double asl_bench_peak(void)
{
	return status_bytes("VmHWM");
}

double asl_bench_children_peak(void)
{
	struct rusage usage;
	return getrusage(RUSAGE_CHILDREN, &usage) ? -1 : usage.ru_maxrss * 1024.0;
}
