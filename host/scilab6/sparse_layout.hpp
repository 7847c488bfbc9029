// The check of a sparse matrix layout that the Scilab 6 host makes before
// handing it to Scilab, which crashes or corrupts its heap on a bad one.
// Plain arrays in, no Scilab: tested on its own (tests/scilab).
#ifndef NLGATE_SCILAB6_SPARSE_LAYOUT_HPP
#define NLGATE_SCILAB6_SPARSE_LAYOUT_HPP

namespace nlhost {

// What is wrong with a rows x cols layout of `nonzeros` entries given row
// after row (per-row counts, 1-based column positions, values), or null.
// One pass over the counts and one over the columns.
inline const char* sparse_layout_problem(int rows, int cols, int nonzeros, const int* row_counts,
                                         const int* col_positions, const double* values) {
    if (rows < 0 || cols < 0 || nonzeros < 0) return "a negative dimension or entry count";
    if (rows > 0 && row_counts == nullptr) return "no per-row counts";
    long long total = 0;
    for (int i = 0; i < rows; ++i) {
        if (row_counts[i] < 0) return "a negative row count";
        total += row_counts[i];
    }
    if (total != nonzeros) return "the row counts do not add up to the entry count";
    if (nonzeros > 0 && (col_positions == nullptr || values == nullptr))
        return "no column positions or values";
    for (int k = 0; k < nonzeros; ++k)
        if (col_positions[k] < 1 || col_positions[k] > cols) return "a column position out of range";
    return nullptr;
}

}  // namespace nlhost

#endif
