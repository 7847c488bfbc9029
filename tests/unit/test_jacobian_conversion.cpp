// The Jacobian conversions on their own, over hand-made storage in ASL's
// layout: slots numbered column by column, column starts, and per-constraint
// lists of {varno, goff}. Each table gives the storage and what the sparse
// matrix (one row per variable), the coordinate lists and the dense matrix
// must be; damaged storage must be refused before anything is written out of
// place.
#include <climits>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "jacobian.hpp"

namespace {

using nlgate::dense_elements;
using nlgate::row_counts;
using nlgate::scatter_dense;
using nlgate::slot_constraints;
using nlgate::slot_variables;

// A gradient node as ASL lays it out, give or take the coefficient.
struct Node {
    double coef;
    Node* next;
    int varno;
    int goff;
};

// Storage in ASL's layout, built from (constraint, variable, slot) triples
// given in list order. nzc is the last column start unless given.
struct Storage {
    int n_con = 0;
    int n_var = 0;
    int nzc = 0;
    std::vector<int> colstarts;
    std::vector<std::shared_ptr<Node>> nodes;  // shared: copies keep the lists valid
    std::vector<Node*> lists;

    Storage(int cons, int vars, std::vector<int> starts,
            const std::vector<std::vector<int>>& triples, int slots = -1)
        : n_con(cons), n_var(vars), colstarts(std::move(starts)), lists(cons, nullptr) {
        nzc = slots >= 0 ? slots : colstarts.empty() ? 0 : colstarts.back();
        std::vector<Node*> tails(cons, nullptr);
        for (const std::vector<int>& t : triples) {
            nodes.push_back(std::make_shared<Node>(Node{0, nullptr, t[1], t[2]}));
            Node* node = nodes.back().get();
            (tails[t[0]] ? tails[t[0]]->next : lists[t[0]]) = node;
            tails[t[0]] = node;
        }
    }
    const int* starts() const { return colstarts.empty() ? nullptr : colstarts.data(); }
    const Node* const* gradients() const { return lists.data(); }
};

struct Layout {
    const char* name;
    Storage storage;
    std::vector<double> values;     // by slot
    std::vector<int> counts;        // sparse matrix: entries of each variable's row
    std::vector<int> positions;     // sparse matrix: 1-based constraint of each slot
    std::vector<double> variables;  // coordinate lists: 1-based variable of each slot
    std::vector<double> dense;      // n_con x n_var, column by column
};

void PrintTo(const Layout& layout, std::ostream* out) { *out << layout.name; }

std::vector<Layout> layouts() {
    std::vector<Layout> t;
    // Constraint 0 over variables 0 and 2, constraint 1 over 1 and 2.
    t.push_back({"three_by_two",
                 Storage(2, 3, {0, 1, 2, 4}, {{0, 0, 0}, {0, 2, 2}, {1, 1, 1}, {1, 2, 3}}),
                 {3, 8, 4, 2},
                 {1, 1, 2},
                 {1, 2, 1, 2},
                 {1, 2, 3, 3},
                 {3, 0, 0, 8, 4, 2}});
    // Variables 1 and 3 occur nowhere: empty rows of the sparse matrix, zero
    // columns of the dense one. Constraint 1's list is not in variable order.
    t.push_back({"empty_rows",
                 Storage(2, 4, {0, 2, 2, 3, 3}, {{0, 0, 0}, {1, 2, 2}, {1, 0, 1}}),
                 {5, 6, 7},
                 {2, 0, 1, 0},
                 {1, 2, 2},
                 {1, 1, 3},
                 {5, 6, 0, 0, 0, 7, 0, 0}});
    // One variable in every constraint: a full column of the Jacobian.
    t.push_back({"full_column",
                 Storage(3, 2, {0, 3, 4}, {{0, 0, 0}, {1, 0, 1}, {2, 1, 3}, {2, 0, 2}}),
                 {1, 2, 3, 4},
                 {3, 1},
                 {1, 2, 3, 3},
                 {1, 1, 1, 2},
                 {1, 2, 3, 0, 0, 4}});
    // One constraint over every variable: a full row.
    t.push_back({"full_row",
                 Storage(1, 3, {0, 1, 2, 3}, {{0, 2, 2}, {0, 0, 0}, {0, 1, 1}}),
                 {-1, -2, 0},
                 {1, 1, 1},
                 {1, 1, 1},
                 {1, 2, 3},
                 {-1, -2, 0}});
    // Constraints without variables: no slots at all, every row empty.
    t.push_back({"constraints_without_variables", Storage(2, 3, {0, 0, 0, 0}, {}), {},
                 {0, 0, 0}, {}, {}, {0, 0, 0, 0, 0, 0}});
    // No variables, no constraints.
    t.push_back({"empty_matrix", Storage(0, 0, {0}, {}), {}, {}, {}, {}, {}});
    return t;
}

class LayoutTest : public ::testing::TestWithParam<Layout> {};

TEST_P(LayoutTest, SparseRowsCountTheSlotsOfEachVariable) {
    const Layout& l = GetParam();
    const Storage& s = l.storage;
    std::vector<int> counts(s.n_var + 1, -7);
    ASSERT_TRUE(row_counts(s.n_var, s.nzc, s.starts(), counts.data()));
    counts.resize(s.n_var);
    EXPECT_EQ(counts, l.counts);
}

TEST_P(LayoutTest, EachSlotGetsItsConstraintAndVariable) {
    const Layout& l = GetParam();
    const Storage& s = l.storage;
    std::vector<int> positions(s.nzc + 1, -7);
    std::vector<double> constraints(s.nzc + 1, -7);
    std::vector<double> variables(s.nzc + 1, -7);
    ASSERT_TRUE(slot_constraints(s.n_con, s.n_var, s.nzc, s.starts(), s.gradients(),
                                 positions.data()));
    ASSERT_TRUE(slot_constraints(s.n_con, s.n_var, s.nzc, s.starts(), s.gradients(),
                                 constraints.data()));
    ASSERT_TRUE(slot_variables(s.n_var, s.nzc, s.starts(), variables.data()));
    // Nothing past the last slot is touched.
    EXPECT_EQ(positions.back(), -7);
    EXPECT_EQ(variables.back(), -7);
    positions.pop_back();
    constraints.pop_back();
    variables.pop_back();
    EXPECT_EQ(positions, l.positions);
    EXPECT_EQ(constraints, std::vector<double>(l.positions.begin(), l.positions.end()));
    EXPECT_EQ(variables, l.variables);
}

TEST_P(LayoutTest, DenseMatrixHoldsEachSlotAndZeroElsewhere) {
    const Layout& l = GetParam();
    const Storage& s = l.storage;
    std::vector<double> dense(l.dense.size() + 1, -7);
    ASSERT_TRUE(scatter_dense(s.n_con, s.n_var, s.nzc, s.gradients(), l.values.data(),
                              dense.data()));
    EXPECT_EQ(dense.back(), -7);
    dense.pop_back();
    EXPECT_EQ(dense, l.dense);
}

// The sparse matrix (row j: variable j) is the transpose of the dense one, and
// its entry k is slot k: the values array goes over unchanged.
TEST_P(LayoutTest, SparseMatrixIsTheTransposeOfTheDenseOne) {
    const Layout& l = GetParam();
    const Storage& s = l.storage;
    std::vector<double> transposed(l.dense.size(), 0);
    int k = 0;
    for (int j = 0; j < s.n_var; ++j)
        for (int e = 0; e < l.counts[j]; ++e, ++k)
            transposed[j + (l.positions[k] - 1) * s.n_var] = l.values[k];
    EXPECT_EQ(k, s.nzc);
    for (int i = 0; i < s.n_con; ++i)
        for (int j = 0; j < s.n_var; ++j)
            EXPECT_EQ(transposed[j + i * s.n_var], l.dense[i + j * s.n_con]) << i << "," << j;
}

INSTANTIATE_TEST_SUITE_P(Tables, LayoutTest, ::testing::ValuesIn(layouts()),
                         [](const ::testing::TestParamInfo<Layout>& info) {
                             return std::string(info.param.name);
                         });

// A model without constraints may have no column starts at all.
TEST(LayoutWithoutColumnStarts, MeansNoSlots) {
    std::vector<int> counts(3, -7);
    EXPECT_TRUE(row_counts(3, 0, nullptr, counts.data()));
    EXPECT_EQ(counts, std::vector<int>(3, 0));
    EXPECT_TRUE(slot_variables(3, 0, nullptr, static_cast<double*>(nullptr)));
    EXPECT_FALSE(row_counts(3, 2, nullptr, counts.data()));
    Storage stray(1, 3, {}, {{0, 1, 0}});
    int position = -7;
    EXPECT_FALSE(slot_constraints(1, 3, 0, nullptr, stray.gradients(), &position));
}

struct Damage {
    const char* name;
    Storage storage;
};

void PrintTo(const Damage& damage, std::ostream* out) { *out << damage.name; }

// Storage that does not hold together; each would put an entry out of its
// row, leave a slot without a position, or write outside the arrays.
std::vector<Damage> damages() {
    std::vector<Damage> t;
    t.push_back({"starts_not_at_zero", Storage(2, 3, {1, 1, 2, 4}, {{0, 0, 0}, {1, 1, 1}})});
    t.push_back({"starts_decreasing", Storage(2, 3, {0, 2, 1, 4}, {{0, 0, 0}, {1, 1, 1}})});
    t.push_back({"starts_not_ending_at_nzc", Storage(2, 3, {0, 1, 2, 3}, {{0, 0, 0}, {0, 2, 2}, {1, 1, 1}}, 4)});
    t.push_back({"slot_of_another_variable",
                 Storage(2, 3, {0, 1, 2, 4}, {{0, 0, 1}, {0, 2, 2}, {1, 1, 0}, {1, 2, 3}})});
    t.push_back({"slot_claimed_twice",
                 Storage(2, 3, {0, 1, 2, 4}, {{0, 0, 0}, {0, 2, 2}, {1, 1, 1}, {1, 2, 2}})});
    t.push_back({"slot_never_claimed",
                 Storage(2, 3, {0, 1, 2, 4}, {{0, 0, 0}, {0, 2, 2}, {1, 1, 1}})});
    t.push_back({"variable_out_of_range",
                 Storage(2, 3, {0, 1, 2, 4}, {{0, 0, 0}, {0, 3, 2}, {1, 1, 1}, {1, 2, 3}})});
    t.push_back({"negative_variable",
                 Storage(2, 3, {0, 1, 2, 4}, {{0, -1, 0}, {0, 2, 2}, {1, 1, 1}, {1, 2, 3}})});
    return t;
}

class DamageTest : public ::testing::TestWithParam<Damage> {};

TEST_P(DamageTest, IsRefusedAndNothingIsWrittenOutOfPlace) {
    const Storage& s = GetParam().storage;
    // Room for every slot the header promises and one guard element.
    std::vector<int> positions(s.nzc + 1, -7);
    std::vector<int> counts(s.n_var + 1, -7);
    std::vector<double> variables(s.nzc + 1, -7);
    const bool starts_ok = row_counts(s.n_var, s.nzc, s.starts(), counts.data());
    EXPECT_EQ(starts_ok, slot_variables(s.n_var, s.nzc, s.starts(), variables.data()));
    const bool lists_ok =
        slot_constraints(s.n_con, s.n_var, s.nzc, s.starts(), s.gradients(), positions.data());
    EXPECT_FALSE(starts_ok && lists_ok);
    EXPECT_EQ(positions.back(), -7);
    EXPECT_EQ(counts.back(), -7);
    EXPECT_EQ(variables.back(), -7);
}

INSTANTIATE_TEST_SUITE_P(Tables, DamageTest, ::testing::ValuesIn(damages()),
                         [](const ::testing::TestParamInfo<Damage>& info) {
                             return std::string(info.param.name);
                         });

TEST(DenseScatter, RefusesNodesOutsideTheMatrixOrTheValues) {
    const std::vector<double> values = {1, 2};
    for (const std::vector<int>& bad : {std::vector<int>{0, 2, 0}, {0, -1, 0}, {0, 0, 2},
                                        std::vector<int>{0, 0, -1}}) {
        SCOPED_TRACE(::testing::Message() << "node varno " << bad[1] << " goff " << bad[2]);
        Storage s(1, 2, {0, 1, 2}, {{0, 1, 1}, bad});
        std::vector<double> dense(3, -7);
        EXPECT_FALSE(scatter_dense(1, 2, 2, s.gradients(), values.data(), dense.data()));
        EXPECT_EQ(dense[2], -7);
    }
}

TEST(DenseElements, CountsBeyondTheIntRangeWithoutWrapping) {
    EXPECT_EQ(dense_elements(0, 5), 0);
    EXPECT_EQ(dense_elements(46340, 46341), 2147441940LL);
    EXPECT_LE(dense_elements(46340, 46341), INT_MAX);
    EXPECT_EQ(dense_elements(46341, 46342), 2147534622LL);
    EXPECT_GT(dense_elements(46341, 46342), INT_MAX);
    EXPECT_EQ(dense_elements(INT_MAX, INT_MAX), 4611686014132420609LL);
}

}  // namespace
