// Ipopt's return status as nl_solve reports it: the status's own name, and
// AMPL's solve_result_num for it (0-99 solved, 100-199 solved but uncertain,
// 200-299 infeasible, 300-399 unbounded, 400-499 stopped at a limit, 500-599
// failure), which ampl_write_sol can write into the solution file.
#ifndef NLGATE_IPOPT_SOLVE_STATUS_HPP
#define NLGATE_IPOPT_SOLVE_STATUS_HPP

namespace nlgate {

struct SolveStatus {
    int ipopt_code;         // Ipopt's ApplicationReturnStatus
    const char* name;       // "Solve_Succeeded", ...
    int ampl_code;          // AMPL's solve_result_num
    const char* message;    // for the solution file
};

// The row of an Ipopt status; an unknown code gets the row of Internal_Error.
const SolveStatus& solve_status(int ipopt_code);

// Every row, for the tests.
const SolveStatus* solve_status_rows(int* count);

}  // namespace nlgate

#endif
