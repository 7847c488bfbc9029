// ASL's sparse Hessian description turned into what Scilab takes: pure passes
// over plain arrays, no host and no ASL.
//
// The description lists W column by column: the entries of column j are
// entries colstarts[j] to colstarts[j+1]-1, entry k lies in row rownos[k], all
// 0-based, colstarts[0] = 0 and colstarts[n] = nnz. W and its pattern are
// symmetric, so reading each column as a row gives W itself: Scilab's
// row-oriented sparse matrix needs neither a transposition nor a sort, and
// every value stays where sphes put it.
#ifndef NLGATE_HESSIAN_HPP
#define NLGATE_HESSIAN_HPP

namespace nlgate {

// counts[j] = number of entries of column j, for j in 0..n-1: the per-row
// counts of the row-oriented matrix.
void hessian_row_counts(int n, const int* colstarts, int* counts);

// positions[k] = rownos[k] + 1, for k in 0..nnz-1: the 1-based column
// positions of the row-oriented matrix, ascending within each row.
void hessian_column_positions(int nnz, const int* rownos, int* positions);

// Coordinates of every entry in the description's order, 1-based:
// irow[k] = rownos[k] + 1 and jcol[k] = the column of entry k, plus 1.
// Both arrays hold colstarts[n] elements.
void hessian_coordinates(int n, const int* colstarts, const int* rownos, double* irow,
                         double* jcol);

// Zeroes every element of the n x n matrix `dense` (column by column) outside
// its leading block x block submatrix, which is left as it is; a block
// outside 0..n is taken as the nearest of the two.
void zero_outside_leading_block(double* dense, int n, int block);

}  // namespace nlgate

#endif
