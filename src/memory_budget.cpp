#include "memory_budget.hpp"

#include "memory_room.hpp"
#include "nl_scan.hpp"

namespace nlgate {
namespace {

// Bytes ASL's read takes per item, from the growth of the peak address space
// of bench/asl_read_memory on models where one kind of item dominates (10^6
// of each): a variable with its bound and gradient entry 173; a linear
// constraint with its bound and Jacobian entry 2343; a Jacobian entry 32; in
// expressions, a variable operand 16, a constant 32, a unary operator about
// 113, a binary one 200 to 234 with its operands. The figures below round
// these up and average the nodes; the margin covers expressions made of
// operators only. On the chained Rosenbrock model (25 nodes, 1 constraint
// and 3 nonzeros per variable) the estimate is 1.8 times the 3.75 GB that
// ASL takes at 10^6 variables: a read refused for memory is better than one
// that cannot finish.
constexpr long long per_variable = 180;     // the bounds, start, and ASL's per-variable tables
constexpr long long per_constraint = 2400;  // ASL's per-constraint structures, linear or not
constexpr long long per_node = 100;         // an operator, operand or constant of an expression
constexpr long long per_linear_term = 40;   // a Jacobian, gradient or defined-variable coefficient
constexpr long long per_common = 400;       // a defined variable, beyond its expression
constexpr long long per_suffix_entry = 16;
constexpr long long fixed_cost = 16LL << 20;  // ASL's first blocks and the record
constexpr long long margin_percent = 125;

}  // namespace

long long asl_read_bytes(const NlSize& s) {
    const long long bytes = per_variable * s.n_var + per_constraint * (s.n_con + s.n_lcon) +
                            per_node * s.expression_nodes + per_linear_term * (s.linear_terms + s.nzc + s.nzo) +
                            per_common * s.common_expressions + per_suffix_entry * s.suffix_entries;
    return fixed_cost + bytes / 100 * margin_percent;
}

bool fits_in_memory(long long bytes) {
    const long long room = memory_room();
    return room < 0 || bytes <= room;
}

}  // namespace nlgate
