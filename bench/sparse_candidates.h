/* The candidate ways of making a sparse result in Scilab 6, timed by the
 * benchmark (bench/sparse_candidates.cpp names them). */
#ifndef NLGATE_BENCH_SPARSE_CANDIDATES_H
#define NLGATE_BENCH_SPARSE_CANDIDATES_H

#ifdef __cplusplus
extern "C" {
#endif

/* Makes the rows x cols matrix at `position` the way `kind` says: 1 done,
 * 0 failed (reported), -1 no such kind. */
int bench_make_sparse(void *pvApiCtx, int position, const char *kind, int rows, int cols,
                      int items, const int *counts, const int *positions, const double *values);

#ifdef __cplusplus
}
#endif

#endif
