// The passes from ASL's column-wise Hessian description to Scilab's row-wise
// sparse matrix and to coordinate lists, on hand-made descriptions.
#include <vector>

#include <gtest/gtest.h>

#include "hessian.hpp"

namespace {

using nlgate::hessian_column_positions;
using nlgate::hessian_coordinates;
using nlgate::hessian_row_counts;

struct Description {
    const char* name;
    int n;
    std::vector<int> colstarts;  // n + 1 entries
    std::vector<int> rownos;     // colstarts[n] entries
    // Expected results.
    std::vector<int> counts;
    std::vector<int> positions;
    std::vector<double> irow;
    std::vector<double> jcol;
};

void PrintTo(const Description& d, std::ostream* out) { *out << d.name; }

const Description descriptions[] = {
    // Two variables, entries (0,0), (1,0), (0,1).
    {"two_variables", 2, {0, 2, 3}, {0, 1, 0}, {2, 1}, {1, 2, 1}, {1, 2, 1}, {1, 1, 2}},
    // Variable 1 enters nothing: an empty column between two full ones.
    {"empty_middle_column", 3, {0, 2, 2, 4}, {0, 2, 0, 2}, {2, 0, 2}, {1, 3, 1, 3},
     {1, 3, 1, 3}, {1, 1, 3, 3}},
    // Dense 3 x 3: every column full.
    {"full_columns", 3, {0, 3, 6, 9}, {0, 1, 2, 0, 1, 2, 0, 1, 2}, {3, 3, 3},
     {1, 2, 3, 1, 2, 3, 1, 2, 3}, {1, 2, 3, 1, 2, 3, 1, 2, 3}, {1, 1, 1, 2, 2, 2, 3, 3, 3}},
    // A linear model: no entries at all.
    {"no_entries", 3, {0, 0, 0, 0}, {}, {0, 0, 0}, {}, {}, {}},
    // No variables.
    {"no_variables", 0, {0}, {}, {}, {}, {}, {}},
};

class HessianConversion : public ::testing::TestWithParam<Description> {};

// Outputs get one trailing sentinel, so a pass that writes past its count shows.
constexpr int int_sentinel = -777;
constexpr double real_sentinel = -777.5;

TEST_P(HessianConversion, GivesRowCountsPositionsAndCoordinatesWithinBounds) {
    const Description& d = GetParam();
    const int nnz = d.colstarts[d.n];

    std::vector<int> counts(d.n + 1, int_sentinel);
    hessian_row_counts(d.n, d.colstarts.data(), counts.data());
    EXPECT_EQ(counts.back(), int_sentinel);
    counts.pop_back();
    EXPECT_EQ(counts, d.counts);

    std::vector<int> positions(nnz + 1, int_sentinel);
    hessian_column_positions(nnz, d.rownos.data(), positions.data());
    EXPECT_EQ(positions.back(), int_sentinel);
    positions.pop_back();
    EXPECT_EQ(positions, d.positions);

    std::vector<double> irow(nnz + 1, real_sentinel);
    std::vector<double> jcol(nnz + 1, real_sentinel);
    hessian_coordinates(d.n, d.colstarts.data(), d.rownos.data(), irow.data(), jcol.data());
    EXPECT_EQ(irow.back(), real_sentinel);
    EXPECT_EQ(jcol.back(), real_sentinel);
    irow.pop_back();
    jcol.pop_back();
    EXPECT_EQ(irow, d.irow);
    EXPECT_EQ(jcol, d.jcol);
}

// Reading the row-wise matrix and the coordinate list back with one value per
// entry gives the same dense matrix: the coordinates name entry k where the
// sparse matrix holds it, transposed, and a symmetric pattern makes both W.
TEST_P(HessianConversion, SparseRowsAndCoordinatesDescribeTheSameSymmetricMatrix) {
    const Description& d = GetParam();
    const int nnz = d.colstarts[d.n];
    std::vector<double> values(nnz);
    std::vector<double> by_rows(d.n * d.n, 0.0);
    std::vector<double> by_coordinates(d.n * d.n, 0.0);
    // A symmetric value for each place, so that entry (i,j) and (j,i) agree.
    auto value_at = [](int i, int j) { return 1.0 + i * j + i + j; };

    std::vector<int> counts(d.n + 1);
    std::vector<int> positions(nnz + 1);
    hessian_row_counts(d.n, d.colstarts.data(), counts.data());
    hessian_column_positions(nnz, d.rownos.data(), positions.data());
    int k = 0;
    for (int row = 0; row < d.n; ++row)
        for (int e = 0; e < counts[row]; ++e, ++k) {
            const int col = positions[k] - 1;
            by_rows[row * d.n + col] += value_at(row, col);
        }
    EXPECT_EQ(k, nnz);

    std::vector<double> irow(nnz + 1);
    std::vector<double> jcol(nnz + 1);
    hessian_coordinates(d.n, d.colstarts.data(), d.rownos.data(), irow.data(), jcol.data());
    for (int e = 0; e < nnz; ++e) {
        const int i = static_cast<int>(irow[e]) - 1;
        const int j = static_cast<int>(jcol[e]) - 1;
        by_coordinates[i * d.n + j] += value_at(i, j);
    }
    EXPECT_EQ(by_rows, by_coordinates);
}

INSTANTIATE_TEST_SUITE_P(Descriptions, HessianConversion, ::testing::ValuesIn(descriptions),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace

namespace {

// fullhes fills the block of the nonlinear variables; the rest of the dense
// Hessian is zeroed around it, and the block is left as it is.
TEST(DenseHessianBlock, EverythingOutsideTheBlockIsZeroedAndTheBlockKept) {
    struct Case {
        int n, block;
        std::vector<double> expected;  // 7 in the block, 0 elsewhere, column by column
    };
    const Case cases[] = {
        {3, 2, {7, 7, 0, 7, 7, 0, 0, 0, 0}},
        {3, 3, std::vector<double>(9, 7)},
        {3, 0, std::vector<double>(9, 0)},
        {2, -1, {0, 0, 0, 0}},
        {2, 5, {7, 7, 7, 7}},
        {1, 1, {7}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.n << " x " << c.n << ", block " << c.block);
        std::vector<double> dense(static_cast<std::size_t>(c.n * c.n), 7);
        nlgate::zero_outside_leading_block(dense.data(), c.n, c.block);
        EXPECT_EQ(dense, c.expected);
    }
}

}  // namespace
