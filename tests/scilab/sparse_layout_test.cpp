// The Scilab 6 host's check of sparse layouts: every layout Scilab 6 would
// crash on is refused, and every valid one (empty ones included) passes; and
// its pass to Scilab 6's compressed rows, which must give what the legacy
// creator gives from the same arrays.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "sparse_layout.hpp"

namespace {

// One call of sparse_layout_problem: its arguments and the message expected from it.
struct Case {
    const char* what;
    int rows, cols, nonzeros;
    std::vector<int> counts, columns;  // empty: a null array
    // When false, a null values array is passed, whatever the columns are.
    bool has_values;
    const char* problem;  // null: accepted
};

// data() of an empty vector need not be null, so the null array these cases want is made
// explicitly.
const int* data_or_null(const std::vector<int>& v) { return v.empty() ? nullptr : v.data(); }

// A layout in nlgate's form and the compressed rows expected from it. The
// expectations are what Scilab 6.1.1's createSparseMatrix made of the same
// arrays (spget of its result).
struct Compression {
    const char* what;
    int rows, cols;
    // Input as nlgate has it: one count per row and 1-based columns, so column 1 here is column 0
    // in kept_columns.
    std::vector<int> counts, columns;
    std::vector<double> values;
    std::vector<int> starts, kept_columns;  // 0-based, as Scilab 6 stores them
    std::vector<double> kept_values;
    const char* problem;  // null: accepted
};

// Compares bits, not numbers: NaN then equals the same NaN, and -0 differs from 0, neither of
// which == would give.
bool same_values(const std::vector<double>& a, const double* b, int n) {
    if (static_cast<int>(a.size()) != n) return false;
    for (int k = 0; k < n; ++k)
        if (std::memcmp(&a[static_cast<std::size_t>(k)], &b[k], sizeof(double)) != 0) return false;
    return true;
}

int compression_failures() {
    const double nan = std::nan("");
    const double inf = HUGE_VAL;
    // In the repeated column case, columns 2, 1, 2 hold 1e16, 7, 1. Column 2 sums to 1e16, since a
    // double that large can't take up the 1, and the row becomes 7, 1e16. In the next case 2 and
    // -2 meet in column 1 and the sum of 0 goes, leaving the 5 in column 2 and starts of 0, 1.
    // Counts of 0, 1, 0 give starts of 0, 0, 1, 1: an empty row repeats the start before it.
    const Compression cases[] = {
        {"rows in order, nothing dropped", 3, 2, {1, 1, 2}, {1, 2, 1, 2}, {10, 20, 30, 40},
         {0, 1, 2, 4}, {0, 1, 0, 1}, {10, 20, 30, 40}, nullptr},
        {"zeros and -0 dropped, NaN and Inf kept", 2, 3, {3, 2}, {1, 2, 3, 1, 3},
         {0, nan, -0.0, inf, 0}, {0, 1, 2}, {1, 0}, {nan, inf}, nullptr},
        {"a row out of order is sorted", 1, 3, {3}, {3, 1, 2}, {3, 1, 2}, {0, 3}, {0, 1, 2},
         {1, 2, 3}, nullptr},
        {"a repeated column is summed in order", 1, 2, {3}, {2, 1, 2}, {1e16, 7, 1},
         {0, 2}, {0, 1}, {7, 1e16}, nullptr},
        {"a sum of 0 is dropped", 1, 2, {3}, {1, 1, 2}, {2, -2, 5}, {0, 1}, {1}, {5}, nullptr},
        {"a zero beside its repeat", 1, 2, {3}, {2, 1, 1}, {2, 0, 5}, {0, 2}, {0, 1}, {5, 2},
         nullptr},
        {"empty rows around one entry", 3, 1, {0, 1, 0}, {1}, {4}, {0, 0, 1, 1}, {0}, {4},
         nullptr},
        {"m x 0", 2, 0, {0, 0}, {}, {}, {0, 0, 0}, {}, {}, nullptr},
        {"a column beyond the last", 2, 2, {1, 1}, {1, 3}, {1, 1}, {}, {}, {},
         "a column position out of range"},
        {"column 0", 1, 2, {1}, {0}, {1}, {}, {}, {}, "a column position out of range"},
        {"counts beyond the entries", 2, 2, {1, 1}, {1}, {1}, {}, {}, {},
         "the row counts do not add up to the entry count"},
        {"a negative count", 2, 2, {-1, 2}, {1}, {1}, {}, {}, {}, "a negative row count"},
    };
    int failures = 0;
    for (const Compression& c : cases) {
        // The counts go in from index 1 and are turned into row starts in the same array. Entry 0
        // begins as -7, which no expected result holds, so the case fails unless the function
        // writes the leading 0 itself.
        std::vector<int> starts(static_cast<std::size_t>(c.rows) + 1, -7);
        std::copy(c.counts.begin(), c.counts.end(), starts.begin() + 1);
        // Copies, because the function overwrites its arrays while the case's own columns still
        // supply the entry count.
        std::vector<int> columns = c.columns;
        std::vector<double> values = c.values;
        // The extra entry lies beyond the count passed below, so it is not part of the layout.
        columns.push_back(0);  // never null, even without entries
        values.push_back(0);
        // Matches no expected size, so a call that accepts the layout must also set the count.
        int kept = -1;
        const char* problem = nlhost::compress_rows_in_place(
            c.rows, c.cols, static_cast<int>(c.columns.size()), starts.data(), columns.data(),
            values.data(), &kept);
        // With a null on either side the two agree only if both are null; strcmp is reached with
        // two real messages.
        bool same = problem == nullptr || c.problem == nullptr ? problem == c.problem
                                                               : std::strcmp(problem, c.problem) == 0;
        // A refused layout is judged by its message alone, as its arrays need not hold anything
        // useful. For an accepted one all starts are compared, but columns and values only up to
        // kept: what lies behind them is left over from the work in place.
        if (same && problem == nullptr)
            same = starts == c.starts && kept == static_cast<int>(c.kept_columns.size()) &&
                   std::equal(c.kept_columns.begin(), c.kept_columns.end(), columns.begin()) &&
                   same_values(c.kept_values, values.data(), kept);
        if (!same) {
            std::printf("FAILED compression, %s: %s\n", c.what, problem ? problem : "other rows");
            ++failures;
        }
    }
    std::printf("%d of %zu compression cases failed\n", failures, sizeof cases / sizeof cases[0]);
    return failures;
}

}  // namespace

int main() {
    // The messages are compared character by character, so a change of wording in
    // sparse_layout_problem must be made here too, and in the compression cases, which spell out
    // some of the same texts.
    const char* const negative = "a negative dimension or entry count";
    const char* const no_counts = "no per-row counts";
    const char* const negative_count = "a negative row count";
    const char* const sum = "the row counts do not add up to the entry count";
    const char* const no_entries = "no column positions or values";
    const char* const column = "a column position out of range";
    // Several cases are built so that one check alone can catch them. Counts of -1 and 2 add up to
    // the single entry, so the sum is right and the sign must give them away. The entry without
    // columns has a matching count of 1, which takes it past the sum to the test for null arrays.
    // Two rows without counts are refused even with no entries, while a 0 x 0 matrix may leave
    // every array null.
    const Case cases[] = {
        {"3 x 2, rows of 1, 1, 2", 3, 2, 4, {1, 1, 2}, {1, 2, 1, 2}, true, nullptr},
        {"columns in any order", 1, 3, 3, {3}, {3, 1, 2}, true, nullptr},
        {"a repeated column (Scilab sums it)", 1, 2, 2, {2}, {1, 1}, true, nullptr},
        {"0 x 0 with null arrays", 0, 0, 0, {}, {}, false, nullptr},
        {"no entries, null columns and values", 2, 3, 0, {0, 0}, {}, false, nullptr},
        {"m x 0", 3, 0, 0, {0, 0, 0}, {}, false, nullptr},
        {"negative rows", -1, 2, 0, {}, {}, false, negative},
        {"negative columns", 1, -2, 0, {0}, {}, false, negative},
        {"negative entry count", 1, 2, -1, {0}, {}, false, negative},
        {"rows without counts", 2, 2, 0, {}, {}, false, no_counts},
        {"a negative count made up by another", 2, 2, 1, {-1, 2}, {1}, true, negative_count},
        {"counts short of the entries", 2, 2, 3, {1, 1}, {1, 2, 2}, true, sum},
        {"counts beyond the entries", 2, 2, 1, {1, 1}, {1}, true, sum},
        {"entries in a matrix without rows", 0, 2, 1, {}, {1}, true, sum},
        {"entries without columns", 1, 2, 1, {1}, {}, true, no_entries},
        {"entries without values", 1, 2, 1, {1}, {1}, false, no_entries},
        {"column 0", 2, 2, 2, {1, 1}, {1, 0}, true, column},
        {"column beyond the last", 2, 2, 2, {1, 1}, {3, 1}, true, column},
        {"entries in a matrix without columns", 1, 0, 1, {1}, {1}, true, column},
    };
    int failures = 0;
    for (const Case& c : cases) {
        // One value more than there are columns, so the array is not null even where the columns
        // are, as in "entries without columns".
        const std::vector<double> values(c.columns.size() + 1, 1.0);
        const char* problem = nlhost::sparse_layout_problem(
            c.rows, c.cols, c.nonzeros, data_or_null(c.counts), data_or_null(c.columns),
            c.has_values ? values.data() : nullptr);
        const bool same = problem == nullptr || c.problem == nullptr
                              ? problem == c.problem
                              : std::strcmp(problem, c.problem) == 0;
        if (!same) {
            std::printf("FAILED %s: got \"%s\", expected \"%s\"\n", c.what,
                        problem ? problem : "accepted", c.problem ? c.problem : "accepted");
            ++failures;
        }
    }
    std::printf("%d of %zu layout cases failed\n", failures, sizeof cases / sizeof cases[0]);
    // Both sets run even if the first has failures, and the exit status is 0 when neither has any.
    failures += compression_failures();
    return failures == 0 ? 0 : 1;
}
