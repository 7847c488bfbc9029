/*
 * Translates Ipopt's return codes through one constant table that holds, for each code, its name,
 * AMPL number and message. solve_status searches the table and returns a reference to a row, not a
 * copy. The rows have static storage, so nl_solve can keep a row's address in its outcome until
 * the outputs are written.
 */
#include "solve_status.hpp"

#include "IpReturnCodes.hpp"

namespace nlgate {
namespace {

using namespace Ipopt;

// Yields a row's first two fields from one identifier, so code and name cannot drift apart:
// Invalid_Option becomes the enumerator followed by "Invalid_Option".
#define NLGATE_STATUS(code) code, #code
// Rows are found by code, not by position, so their order is free, but each code needs a single
// row because the first match wins.
const SolveStatus rows[] = {
    {NLGATE_STATUS(Solve_Succeeded), 0, "Optimal Solution Found"},
    {NLGATE_STATUS(Solved_To_Acceptable_Level), 1, "Solved To Acceptable Level"},
    {NLGATE_STATUS(Feasible_Point_Found), 2, "Found feasible point for square problem"},
    {NLGATE_STATUS(Infeasible_Problem_Detected), 200,
     "Converged to a locally infeasible point. Problem may be infeasible"},
    {NLGATE_STATUS(Diverging_Iterates), 300, "Iterates diverging; problem might be unbounded"},
    {NLGATE_STATUS(Maximum_Iterations_Exceeded), 400, "Maximum Number of Iterations Exceeded"},
    {NLGATE_STATUS(Maximum_CpuTime_Exceeded), 401, "Maximum CPU Time Exceeded"},
    {NLGATE_STATUS(User_Requested_Stop), 402, "Stopped at the user's request"},
    {NLGATE_STATUS(Search_Direction_Becomes_Too_Small), 500, "Search Direction becomes Too Small"},
    {NLGATE_STATUS(Restoration_Failed), 501, "Restoration Phase Failed"},
    {NLGATE_STATUS(Error_In_Step_Computation), 502, "Error in step computation"},
    {NLGATE_STATUS(Invalid_Number_Detected), 503,
     "Invalid number in NLP function or derivative detected"},
    {NLGATE_STATUS(Not_Enough_Degrees_Of_Freedom), 504, "Problem has too few degrees of freedom"},
    {NLGATE_STATUS(Invalid_Problem_Definition), 505, "Invalid problem definition"},
    {NLGATE_STATUS(Invalid_Option), 506, "Invalid option"},
    {NLGATE_STATUS(Unrecoverable_Exception), 507, "Unrecoverable exception"},
    {NLGATE_STATUS(NonIpopt_Exception_Thrown), 508, "Exception outside Ipopt"},
    {NLGATE_STATUS(Insufficient_Memory), 509, "Insufficient memory"},
    {NLGATE_STATUS(Internal_Error), 510, "Internal error"},
};
#undef NLGATE_STATUS

constexpr int row_count = sizeof(rows) / sizeof(rows[0]);

}  // namespace

const SolveStatus& solve_status(int ipopt_code) {
    for (const SolveStatus& row : rows)
        if (row.ipopt_code == ipopt_code) return row;
    // This recursion ends because Internal_Error has a row of its own; without that row it would
    // never return.
    return solve_status(Internal_Error);
}

const SolveStatus* solve_status_rows(int* count) {
    *count = row_count;
    return rows;
}

}  // namespace nlgate
