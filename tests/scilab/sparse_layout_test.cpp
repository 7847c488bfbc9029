// The Scilab 6 host's check of sparse layouts: every layout Scilab 6 would
// crash on is refused, and every valid one (empty ones included) passes.
#include <cstdio>
#include <cstring>
#include <vector>

#include "sparse_layout.hpp"

namespace {

struct Case {
    const char* what;
    int rows, cols, nonzeros;
    std::vector<int> counts, columns;  // empty: a null array
    bool has_values;
    const char* problem;  // null: accepted
};

const int* data_or_null(const std::vector<int>& v) { return v.empty() ? nullptr : v.data(); }

}  // namespace

int main() {
    const char* const negative = "a negative dimension or entry count";
    const char* const no_counts = "no per-row counts";
    const char* const negative_count = "a negative row count";
    const char* const sum = "the row counts do not add up to the entry count";
    const char* const no_entries = "no column positions or values";
    const char* const column = "a column position out of range";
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
    return failures == 0 ? 0 : 1;
}
