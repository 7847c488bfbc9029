// The constraint Jacobian's layouts, converted over plain arrays: no host and
// no ASL in here, so the passes can be checked against hand-made tables.
//
// The model's storage, as ASL's reader leaves it: nzc slots numbered column by
// column (every slot of variable 0, then of variable 1, ...), the slots of
// variable j being colstarts[j] .. colstarts[j+1]-1; and for each constraint i
// a list of nodes {varno, goff, next}, one per variable of the constraint,
// where goff is the slot of the pair (i, varno). A value array holds one real
// per slot.
//
// Every pass checks the storage it relies on before it writes through it and
// returns false on a layout that does not hold together, so that nothing out
// of range is written here or handed to a host that trusts the layout.
#ifndef NLGATE_JACOBIAN_HPP
#define NLGATE_JACOBIAN_HPP

#include <algorithm>
#include <cstddef>

namespace nlgate {

// Element count of the dense n_con x n_var Jacobian, formed without wrapping.
inline long long dense_elements(int n_con, int n_var) {
    return static_cast<long long>(n_con) * static_cast<long long>(n_var);
}

// The column starts hold together: colstarts[0] = 0, non-decreasing,
// colstarts[n_var] = nzc. A null array passes only when there are no slots.
bool colstarts_valid(int n_var, int nzc, const int* colstarts);

// Counting pass for the n_var x n_con sparse matrix (one row per variable):
// counts[j] = number of slots of variable j.
bool row_counts(int n_var, int nzc, const int* colstarts, int* counts);

// Variable pass of the coordinate lists: variable[k] = 1-based variable that
// owns slot k.
bool slot_variables(int n_var, int nzc, const int* colstarts, double* variable);

// Constraint pass: owner[goff] = i + 1 for every node of lists[i], constraints
// in increasing order. For the sparse matrix these are the column positions;
// for the coordinate lists the 1-based constraint numbers. Each node's slot
// must lie among its variable's slots, and every slot must be owned exactly
// once; owner is cleared first so that the second claim on a slot is seen.
template <class Node, class Owner>
bool slot_constraints(int n_con, int n_var, int nzc, const int* colstarts,
                      const Node* const* lists, Owner* owner) {
    if (n_con < 0 || nzc < 0 || !colstarts_valid(n_var, nzc, colstarts)) return false;
    if (n_con > 0 && lists == nullptr) return false;
    std::fill(owner, owner + nzc, Owner(0));
    long long claimed = 0;
    for (int i = 0; i < n_con; ++i) {
        const Owner number = static_cast<Owner>(i + 1);
        for (const Node* node = lists[i]; node != nullptr; node = node->next) {
            const long long j = node->varno;
            const long long slot = node->goff;
            if (colstarts == nullptr || j < 0 || j >= n_var) return false;
            if (slot < colstarts[j] || slot >= colstarts[j + 1]) return false;
            if (owner[slot] != Owner(0)) return false;
            owner[slot] = number;
            ++claimed;
        }
    }
    return claimed == nzc;
}

// Dense scatter: dense (n_con x n_var, column by column) gets 0 everywhere and
// values[goff] at (i, varno) for every node of lists[i]. Assigns, never adds.
template <class Node>
bool scatter_dense(int n_con, int n_var, int nzc, const Node* const* lists,
                   const double* values, double* dense) {
    if (n_con < 0 || n_var < 0 || nzc < 0) return false;
    if (n_con > 0 && lists == nullptr) return false;
    const std::size_t rows = static_cast<std::size_t>(n_con);
    std::fill(dense, dense + rows * static_cast<std::size_t>(n_var), 0.0);
    for (int i = 0; i < n_con; ++i) {
        for (const Node* node = lists[i]; node != nullptr; node = node->next) {
            const long long j = node->varno;
            const long long slot = node->goff;
            if (j < 0 || j >= n_var || slot < 0 || slot >= nzc) return false;
            dense[static_cast<std::size_t>(i) + static_cast<std::size_t>(j) * rows] = values[slot];
        }
    }
    return true;
}

}  // namespace nlgate

#endif
