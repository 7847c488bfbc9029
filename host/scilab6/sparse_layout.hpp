// The check of a sparse matrix layout that the Scilab 6 host makes before
// handing it to Scilab, which crashes or corrupts its heap on a bad one, and
// the pass that turns a layout filled in place into Scilab 6's own storage.
// Plain arrays in, no Scilab: tested on its own (tests/scilab).
#ifndef NLGATE_SCILAB6_SPARSE_LAYOUT_HPP
#define NLGATE_SCILAB6_SPARSE_LAYOUT_HPP

#include <algorithm>
#include <utility>
#include <vector>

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

// Makes one row of compressed entries (0-based columns, values) what the
// legacy creator makes of it: columns ascending, a repeated column summed in
// the order given, and a sum of 0 dropped. Returns the entries kept.
inline int sort_row(int* columns, double* values, int count) {
    std::vector<std::pair<int, double>> row(static_cast<std::size_t>(count));
    for (int k = 0; k < count; ++k) row[static_cast<std::size_t>(k)] = {columns[k], values[k]};
    std::stable_sort(row.begin(), row.end(),
                     [](const std::pair<int, double>& a, const std::pair<int, double>& b) {
                         return a.first < b.first;
                     });
    int kept = 0;
    for (std::size_t k = 0; k < row.size();) {
        const int column = row[k].first;
        double sum = row[k].second;
        for (++k; k < row.size() && row[k].first == column; ++k) sum += row[k].second;
        if (sum == 0) continue;
        columns[kept] = column;
        values[kept] = sum;
        ++kept;
    }
    return kept;
}

// Scilab 6 keeps a real sparse matrix as compressed rows: row i's entries are
// starts[i] .. starts[i+1]-1, each with a 0-based column, columns ascending
// and unique, no value 0. This turns a layout filled in place into that form:
// `starts` holds rows + 1 ints with the row counts at starts[1..rows],
// `columns` and `values` the 1-based positions and the values of `nonzeros`
// entries, row after row. The counts are checked first; then one pass over
// the entries checks each position, drops zeros (and -0; NaN stays) and moves
// what stays forward; a row out of order or with a repeated column is sorted
// and summed as the legacy creator does. Null, with *kept the entries kept;
// or sparse_layout_problem's reason, and the arrays hold nothing usable.
inline const char* compress_rows_in_place(int rows, int cols, int nonzeros, int* starts,
                                          int* columns, double* values, int* kept) {
    if (rows < 0 || cols < 0 || nonzeros < 0) return "a negative dimension or entry count";
    if (starts == nullptr) return "no per-row counts";
    long long total = 0;
    for (int i = 1; i <= rows; ++i) {
        if (starts[i] < 0) return "a negative row count";
        total += starts[i];
    }
    if (total != nonzeros) return "the row counts do not add up to the entry count";
    if (nonzeros > 0 && (columns == nullptr || values == nullptr))
        return "no column positions or values";
    int read = 0;
    int write = 0;
    starts[0] = 0;
    for (int i = 0; i < rows; ++i) {
        const int row_start = write;
        const int end = read + starts[i + 1];
        bool in_order = true;
        int previous = -1;
        for (; read < end; ++read) {
            const int column = columns[read] - 1;
            if (column < 0 || column >= cols) return "a column position out of range";
            if (column <= previous) in_order = false;
            previous = column;
            if (values[read] == 0) continue;
            columns[write] = column;
            values[write] = values[read];
            ++write;
        }
        if (!in_order)
            write = row_start + sort_row(columns + row_start, values + row_start, write - row_start);
        starts[i + 1] = write;
    }
    *kept = write;
    return nullptr;
}

}  // namespace nlhost

#endif
