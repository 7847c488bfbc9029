/* ASL's own evaluation of what each gateway function returns, on a model
 * loaded the way ampl_init loads it: the baseline of the benchmark. Used by
 * the benchmark's Scilab library (interleaved with the gateway's timings, in
 * the same process) and by the stand-alone asl_bench program. */
#ifndef NLGATE_BENCH_ASL_MODES_H
#define NLGATE_BENCH_ASL_MODES_H

typedef struct AslBench AslBench;

/* Loads FILE as ampl_init does. Null when it cannot be read; `why` then holds
 * a message. */
AslBench *asl_bench_open(const char *file, char *why, int why_size);
/* Works on a model that someone else loaded and keeps owning (an ASL_pfgh
 * record read with X0 installed), at its start point X0. Null: no memory. */
AslBench *asl_bench_attach(void *asl_pfgh);
/* Releases the buffers, and the model if asl_bench_open loaded it. */
void asl_bench_close(AslBench *b);
int asl_bench_n_var(const AslBench *b);

/* The mode of the Scilab function `name`, or -1: one row per gateway
 * function. */
int asl_bench_mode(const char *name);

/* Runs `calls` calls of `mode` and returns the seconds they took. Calls
 * alternate between two points of this side's own, x0 moved by 2e-3 and by
 * 3e-3 (1 + j mod 5) in variable j, apart from the gateway's two, so that
 * ASL never finds the point of the call before, on either side. A Hessian
 * mode moves the point first, untimed, and only the Hessian is timed. */
double asl_bench_time(AslBench *b, int mode, long calls);

/* ASL's own share of ampl_init on FILE and of ampl_free after it (see
 * asl_modes.c), timed apart: 0, or pfgh_read's refusal (-1: not opened). */
int asl_bench_read(const char *file, double *read_seconds, double *free_seconds);

/* Peak memory of this process: asl_bench_peak_reset() makes the peak resident
 * size the current one and returns it; asl_bench_peak() gives the peak since.
 * Bytes; -1 where the system does not say. */
double asl_bench_peak_reset(void);
double asl_bench_peak(void);
/* The largest peak resident size of a child process that has ended. */
double asl_bench_children_peak(void);

#endif
