/*
 * Checks a table of column starts and derives each variable's slot count and each slot's variable
 * from it. Both passes validate first, so a refused table leaves the output array as it was.
 */
#include "jacobian.hpp"

namespace nlgate {

bool colstarts_valid(int n_var, int nzc, const int* colstarts) {
    if (n_var < 0 || nzc < 0) return false;
    if (colstarts == nullptr) return nzc == 0;
    if (colstarts[0] != 0) return false;
    // With the two end values fixed, this order keeps every slot range within 0..nzc: {0, 2, 2, 3}
    // passes for nzc = 3.
    for (int j = 0; j < n_var; ++j)
        if (colstarts[j + 1] < colstarts[j]) return false;
    return colstarts[n_var] == nzc;
}

bool row_counts(int n_var, int nzc, const int* colstarts, int* counts) {
    if (!colstarts_valid(n_var, nzc, colstarts)) return false;
    // There may still be variables here, each with zero slots.
    if (colstarts == nullptr) {
        std::fill(counts, counts + n_var, 0);
        return true;
    }
    for (int j = 0; j < n_var; ++j) counts[j] = colstarts[j + 1] - colstarts[j];
    return true;
}

bool slot_variables(int n_var, int nzc, const int* colstarts, double* variable) {
    if (!colstarts_valid(n_var, nzc, colstarts)) return false;
    if (colstarts == nullptr) return true;  // no slots
    // Starts {0, 2, 2, 3} give 1, 1, 3; variable 2 owns no slot.
    for (int j = 0; j < n_var; ++j) {
        const double number = j + 1;
        for (int k = colstarts[j]; k < colstarts[j + 1]; ++k) variable[k] = number;
    }
    return true;
}

}  // namespace nlgate
