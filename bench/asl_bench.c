/* asl_bench: ASL's own evaluation of one gateway function's quantity, outside
 * Scilab (for profiling; the benchmark itself runs the same modes inside
 * Scilab, interleaved with the gateway's timings).
 *
 *   asl_bench FUNCTION FILE.nl [BATCH_SECONDS [BATCHES]]
 *   asl_bench ampl_init FILE.nl
 *
 * Prints "FUNCTION n_var seconds_per_call": the median over BATCHES batches
 * (default 11) of a batch's time divided by its number of calls; a batch holds
 * as many calls as take BATCH_SECONDS (default 0.02) at least.
 * The second form reads the file once as ampl_init does, with ASL alone, and
 * prints "ampl_init peak_bytes read_seconds free_seconds": how far the read
 * raised the process's resident size at its peak.
 * Exit status: 0, 1 when a mode fails, 2 when the file cannot be read, 64 on
 * bad usage. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "asl_modes.h"

static int by_value(const void *a, const void *b)
{
	double u = *(const double *)a, v = *(const double *)b;
	return (u > v) - (u < v);
}

int main(int argc, char **argv)
{
	AslBench *b;
	char why[512];
	double batch_seconds = 0.02, per_call[101];
	int batches = 11, mode, k;
	long calls;

	if (argc < 3 || argc > 5) {
		fprintf(stderr, "usage: asl_bench FUNCTION FILE.nl [BATCH_SECONDS [BATCHES]]\n");
		return 64;
	}
	if (argc == 3 && !strcmp(argv[1], "ampl_init")) {
		double before = asl_bench_peak_reset(), read_seconds, free_seconds;
		if (asl_bench_read(argv[2], &read_seconds, &free_seconds)) {
			fprintf(stderr, "asl_bench: can't read %s\n", argv[2]);
			return 2;
		}
		printf("ampl_init %.0f %.6e %.6e\n", asl_bench_peak() - before, read_seconds,
		       free_seconds);
		return 0;
	}
	mode = asl_bench_mode(argv[1]);
	if (argc > 3)
		batch_seconds = atof(argv[3]);
	if (argc > 4)
		batches = atoi(argv[4]);
	if (mode < 0 || batch_seconds <= 0 || batches < 1 || batches > 101) {
		fprintf(stderr, "asl_bench: no function %s, or bad batch settings\n", argv[1]);
		return 64;
	}
	if (!(b = asl_bench_open(argv[2], why, sizeof why))) {
		fprintf(stderr, "asl_bench: %s\n", why);
		return 2;
	}
	if (asl_bench_time(b, mode, 1) < 0) { /* the first call: ASL's one-time work */
		fprintf(stderr, "asl_bench: %s failed\n", argv[1]);
		return 1;
	}
	for (calls = 1; asl_bench_time(b, mode, calls) < batch_seconds; calls *= 2)
		;
	for (k = 0; k < batches; k++)
		per_call[k] = asl_bench_time(b, mode, calls) / calls;
	qsort(per_call, batches, sizeof(double), by_value);
	printf("%s %d %.6e\n", argv[1], asl_bench_n_var(b), per_call[batches / 2]);
	asl_bench_close(b);
	return 0;
}
