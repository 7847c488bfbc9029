// The ways a Scilab 6 gateway can make a sparse result from nlgate's form of
// it (per-row counts, 1-based column positions, values, row after row), each
// timed on its own by the benchmark (S = nlgate_bench_make(kind)):
//
//   legacy   the legacy API's createSparseMatrix
//   extract  Scilab's constructor from compressed rows (types::Sparse with
//            inner and outer indices), after our pass from counts to starts
//   eigen    an Eigen matrix of Scilab's own type filled in one pass from the
//            three arrays, zeros dropped, handed to types::Sparse
//   inplace  the Eigen matrix's own arrays filled as nlgate would fill them
//            (here by a copy standing in for ASL and the layout passes), then
//            finished in place: starts summed, positions made 0-based, zeros
//            dropped
#include <Eigen/Sparse>

#include <api_scilab.h>
#include <gatewaystruct.hxx>
#include <sparse.hxx>

#include <algorithm>
#include <cstring>
#include <vector>

#include "sparse_candidates.h"

namespace {

using RealSparse = types::Sparse::RealSparse_t;

void place(void* pvApiCtx, int position, types::InternalType* value) {
    auto* gateway = static_cast<types::GatewayStruct*>(pvApiCtx);
    gateway->m_pOut[position - *getNbInputArgument(pvApiCtx) - 1] = value;
}

// Drops zeros while it moves each row's entries to their place in the same
// arrays; outer holds the counts at 1..rows and becomes the row starts.
void finish_in_place(int rows, int* outer, int* inner, double* values) {
    int read = 0;
    int write = 0;
    outer[0] = 0;
    for (int i = 0; i < rows; ++i) {
        const int end = read + outer[i + 1];
        for (; read < end; ++read) {
            if (values[read] == 0) continue;
            inner[write] = inner[read] - 1;
            values[write] = values[read];
            ++write;
        }
        outer[i + 1] = write;
    }
}

}  // namespace

extern "C" int bench_make_sparse(void* pvApiCtx, int position, const char* kind, int rows, int cols,
                                 int items, const int* counts, const int* positions,
                                 const double* values) {
    if (!std::strcmp(kind, "legacy")) {
        SciErr err = createSparseMatrix(pvApiCtx, position, rows, cols, items, counts, positions,
                                        values);
        if (err.iErr) {
            printError(&err, 0);
            return 0;
        }
        return 1;
    }
    if (!std::strcmp(kind, "extract")) {
        std::vector<int> outer(static_cast<std::size_t>(rows) + 1);
        std::vector<int> inner(static_cast<std::size_t>(items) + 1);
        for (int i = 0; i < rows; ++i) outer[i + 1] = outer[i] + counts[i];
        for (int k = 0; k < items; ++k) inner[k] = positions[k] - 1;
        place(pvApiCtx, position,
              new types::Sparse(rows, cols, items, inner.data(), outer.data(),
                                const_cast<double*>(values), nullptr));
        return 1;
    }
    if (!std::strcmp(kind, "eigen") || !std::strcmp(kind, "inplace")) {
        auto* matrix = new RealSparse(rows, cols);
        matrix->resizeNonZeros(items);
        int* outer = matrix->outerIndexPtr();
        int* inner = matrix->innerIndexPtr();
        double* data = matrix->valuePtr();
        if (kind[0] == 'e') {
            int write = 0;
            int read = 0;
            outer[0] = 0;
            for (int i = 0; i < rows; ++i) {
                for (const int end = read + counts[i]; read < end; ++read) {
                    if (values[read] == 0) continue;
                    inner[write] = positions[read] - 1;
                    data[write] = values[read];
                    ++write;
                }
                outer[i + 1] = write;
            }
            matrix->resizeNonZeros(write);
        } else {
            std::memcpy(outer + 1, counts, sizeof(int) * rows);
            std::memcpy(inner, positions, sizeof(int) * items);
            std::memcpy(data, values, sizeof(double) * items);
            finish_in_place(rows, outer, inner, data);
            matrix->resizeNonZeros(outer[rows]);
        }
        place(pvApiCtx, position, new types::Sparse(matrix, nullptr));
        return 1;
    }
    return -1;
}
