// Sparse outputs for the Scilab 6 host: handed out as Scilab 6's own storage
// (an Eigen matrix of compressed rows), filled in place by the gateway, then
// completed into the output. Apart from scilab6_host.cpp because Scilab's
// sparse type brings Eigen, the slowest headers of the build.
//
// Eigen comes before sparse.hxx, which declares Eigen's sparse matrix without
// its defaults.
#include <Eigen/Sparse>

#include <api_scilab.h>
#include <gatewaystruct.hxx>
#include <sparse.hxx>

#define NLGATE_HOST_DECLARES_SCIERR
#include "host_ops.h"
#include "scilab6_host.hpp"
#include "sparse_layout.hpp"

#include <array>
#include <cstddef>
#include <new>

using namespace nlhost_scilab6;

namespace {

// Sparse outputs that allocSparseMatrix handed out and completeSparseMatrix
// has not yet accepted, by output slot (position - Rhs). Scilab 6 stores a
// real sparse matrix as this Eigen type; the gateway fills its arrays.
using RealSparse = types::Sparse::RealSparse_t;
std::array<RealSparse*, tracked_outputs> pending_sparse{};

int output_slot(int position) { return position - nlhost_com.rhs; }

bool slot_free(int position) {
    const int slot = output_slot(position);
    return slot >= 1 && slot <= tracked_outputs && !was_created(position) &&
           pending_sparse[static_cast<std::size_t>(slot - 1)] == nullptr;
}

// The matrix's storage: the counts go where the row starts will be (after
// the first), so that completing needs no other array.
SciErr reserve_sparse(int position, int rows, int cols, int nonzeros, int** row_counts,
                      int** col_positions, double** values) {
    if (rows < 0 || cols < 0 || nonzeros < 0)
        return refused(API_ERROR_ALLOC_SPARSE, "allocSparseMatrix: bad dimensions %d x %d with %d entries",
                       rows, cols, nonzeros);
    if (!slot_free(position))
        return refused(API_ERROR_ALLOC_SPARSE, "allocSparseMatrix: position %d is taken or out of reach",
                       position);
    RealSparse* matrix = nullptr;
    try {
        matrix = new RealSparse(rows, cols);
        matrix->resizeNonZeros(nonzeros);
    } catch (const std::bad_alloc&) {
        delete matrix;
        return refused(API_ERROR_ALLOC_SPARSE,
                       "allocSparseMatrix: not enough memory for %d x %d with %d entries", rows,
                       cols, nonzeros);
    }
    pending_sparse[static_cast<std::size_t>(output_slot(position) - 1)] = matrix;
    *row_counts = matrix->outerIndexPtr() + 1;
    *col_positions = matrix->innerIndexPtr();
    *values = matrix->valuePtr();
    return sciErrInit();
}

// Compresses the filled matrix in place and makes it the output at
// `position`, as the legacy creator would have made it from the same arrays.
SciErr accept_sparse(void* scilab, int position) {
    const int slot = output_slot(position);
    RealSparse* matrix = slot >= 1 && slot <= tracked_outputs
                             ? pending_sparse[static_cast<std::size_t>(slot - 1)]
                             : nullptr;
    if (matrix == nullptr)
        return refused(API_ERROR_CREATE_SPARSE,
                       "completeSparseMatrix: no sparse matrix was allocated at position %d",
                       position);
    pending_sparse[static_cast<std::size_t>(slot - 1)] = nullptr;
    const int rows = static_cast<int>(matrix->rows());
    const int cols = static_cast<int>(matrix->cols());
    // The entries reserved: until compressed, the starts hold counts.
    const int nonzeros = static_cast<int>(matrix->data().size());
    int kept = 0;
    const char* problem = nullptr;
    types::Sparse* sparse = nullptr;
    try {
        problem = nlhost::compress_rows_in_place(rows, cols, nonzeros, matrix->outerIndexPtr(),
                                                 matrix->innerIndexPtr(), matrix->valuePtr(),
                                                 &kept);
        if (problem == nullptr) {
            matrix->resizeNonZeros(kept);
            sparse = new types::Sparse(matrix, nullptr);
        }
    } catch (...) {  // no memory to sort a row or to wrap the matrix
        problem = "not enough memory to complete it";
    }
    if (sparse == nullptr) {
        delete matrix;
        return refused(API_ERROR_CREATE_SPARSE,
                       "completeSparseMatrix: bad layout of %d x %d with %d entries: %s", rows,
                       cols, nonzeros, problem);
    }
    static_cast<types::GatewayStruct*>(scilab)->m_pOut[slot - 1] = sparse;
    note_created(position);
    return sciErrInit();
}

}  // namespace

// Releases what was allocated and never completed, at the end of a call.
void nlhost_scilab6::drop_pending_sparse() {
    for (RealSparse*& matrix : pending_sparse) {
        delete matrix;
        matrix = nullptr;
    }
}

extern "C" {

NLHOST_EXPORT SciErr nlhost_allocSparseMatrix(void* ctx, int position, int rows, int cols,
                                              int nonzeros, int** row_counts, int** col_positions,
                                              double** values) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("allocSparseMatrix");
    SciErr err = sciErrInit();
    if (!output_position(position, "allocSparseMatrix", &err)) return err;
    if (row_counts == nullptr || col_positions == nullptr || values == nullptr)
        return refused(API_ERROR_ALLOC_SPARSE, "allocSparseMatrix: no place for the storage");
    return fenced("allocSparseMatrix", [&] {
        return reserve_sparse(position, rows, cols, nonzeros, row_counts, col_positions, values);
    });
}

NLHOST_EXPORT SciErr nlhost_completeSparseMatrix(void* ctx, int position) {
    void* scilab = scilab_of(ctx);
    if (scilab == nullptr) return no_call("completeSparseMatrix");
    SciErr err = sciErrInit();
    if (!output_position(position, "completeSparseMatrix", &err)) return err;
    return fenced("completeSparseMatrix", [&] { return accept_sparse(scilab, position); });
}

}  // extern "C"
