// Reading real inputs the way every evaluator needs them: the data of input
// `position`, refused when it holds fewer than the model needs, since ASL
// reads exactly that many values from it. Longer inputs give their leading
// elements, in the host's column-major order.
#ifndef NLGATE_GATEWAY_INPUTS_HPP
#define NLGATE_GATEWAY_INPUTS_HPP

#include "host_api.h"

namespace nlgate {

// The data of the real matrix at input `position` and its element count.
// false: a failed host call, reported with printError.
inline bool fetch_reals(int position, double** data, long long* count) {
    int* address = nullptr;
    int rows = 0;
    int cols = 0;
    SciErr err = getVarAddressFromPosition(pvApiCtx, position, &address);
    if (!err.iErr) err = getMatrixOfDouble(pvApiCtx, address, &rows, &cols, data);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    *count = static_cast<long long>(rows) * cols;
    return true;
}

// As fetch_reals, and refuses an input with fewer than `needed` elements:
// "<fname>: <what> needs <needed> elements, it has <count>".
inline bool fetch_reals_at_least(const char* fname, int position, const char* what, int needed,
                                 double** data) {
    long long count = 0;
    if (!fetch_reals(position, data, &count)) return false;
    if (count < needed) {
        sciprint("%s: %s needs %d elements, it has %lld\n", fname, what, needed, count);
        return false;
    }
    return true;
}

}  // namespace nlgate

#endif
