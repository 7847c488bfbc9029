/*
 * Plain loops over ASL's column-wise Hessian pattern that shift 0-based indices to 1-based and
 * trim a dense matrix, writing only into arrays the caller has already sized.
 */
#include "hessian.hpp"

#include <algorithm>
#include <cstddef>

namespace nlgate {

void hessian_row_counts(int n, const int* colstarts, int* counts) {
    for (int j = 0; j < n; ++j) counts[j] = colstarts[j + 1] - colstarts[j];
}

void hessian_column_positions(int nnz, const int* rownos, int* positions) {
    for (int k = 0; k < nnz; ++k) positions[k] = rownos[k] + 1;
}

void hessian_coordinates(int n, const int* colstarts, const int* rownos, double* irow,
                         double* jcol) {
    for (int j = 0; j < n; ++j)
        for (int k = colstarts[j]; k < colstarts[j + 1]; ++k) jcol[k] = j + 1;
    // With n = 0 colstarts is never read.
    const int nnz = n > 0 ? colstarts[n] : 0;
    for (int k = 0; k < nnz; ++k) irow[k] = rownos[k] + 1;
}

void zero_outside_leading_block(double* dense, int n, int block) {
    if (n <= 0) return;
    block = std::min(std::max(block, 0), n);
    const std::size_t rows = static_cast<std::size_t>(n);
    // For n = 3 and block = 2 this clears elements 2 and 5, and the last fill clears 6 to 8.
    for (int j = 0; j < block; ++j)
        std::fill(dense + j * rows + block, dense + (j + 1) * rows, 0.0);
    std::fill(dense + block * rows, dense + rows * rows, 0.0);
}

}  // namespace nlgate
