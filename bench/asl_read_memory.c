/* Measures what ASL's own read of a problem file takes, read as ampl_init
 * reads it (the record, jac0dim, the six start-and-bound arrays, jac,
 * pfgh_read with flags 124): the growth of the process's peak address space
 * (VmPeak) and of its peak resident size (VmHWM), in bytes. The figures behind
 * the load's memory estimate (src/memory_budget.cpp).
 *
 *     asl_read_memory FILE.nl     prints: file_bytes vm_peak_growth rss_peak_growth n_var n_con nzc nzo */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <sys/stat.h>

#include "asl_pfgh.h"

static long long status_kb(const char *key) {
    char line[256];
    long long kb = -1;
    FILE *f = fopen("/proc/self/status", "r");
    if (!f) return -1;
    while (fgets(line, sizeof line, f))
        if (strncmp(line, key, strlen(key)) == 0) kb = atoll(line + strlen(key));
    fclose(f);
    return kb;
}

int main(int argc, char **argv) {
    ASL_pfgh *asl;
    FILE *nl;
    struct stat st;
    long long peak0, hwm0;
    if (argc != 2) {
        fprintf(stderr, "usage: asl_read_memory FILE.nl\n");
        return 2;
    }
    if (stat(argv[1], &st) != 0) return 2;
    peak0 = status_kb("VmPeak:");
    hwm0 = status_kb("VmHWM:");
    asl = (ASL_pfgh *)ASL_alloc(ASL_read_pfgh);
    return_nofile = 1;
    nl = jac0dim(argv[1], (ftnlen)strlen(argv[1]));
    if (!nl) return 1;
    X0 = (real *)malloc(n_var * sizeof(real) + 1);
    LUv = (real *)malloc(n_var * sizeof(real) + 1);
    Uvx = (real *)malloc(n_var * sizeof(real) + 1);
    pi0 = (real *)malloc(n_con * sizeof(real) + 1);
    LUrhs = (real *)malloc(n_con * sizeof(real) + 1);
    Urhsx = (real *)malloc(n_con * sizeof(real) + 1);
    M1alloc(nzc * sizeof(real));
    if (pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class) != 0) return 1;
    printf("%lld %lld %lld %d %d %d %d\n", (long long)st.st_size, (status_kb("VmPeak:") - peak0) * 1024,
           (status_kb("VmHWM:") - hwm0) * 1024, n_var, n_con, nzc, nzo);
    return 0;
}
