// Ipopt options given to nl_solve from Scilab after the model, as name/value
// pairs, nl_solve(asl, "max_iter", 50, "mu_strategy", "adaptive"), or as one
// struct, nl_solve(asl, struct("max_iter", 50, "mu_strategy", "adaptive")).
// Ipopt itself judges each one and says why it refuses it.
#ifndef NLGATE_IPOPT_SOLVE_OPTIONS_HPP
#define NLGATE_IPOPT_SOLVE_OPTIONS_HPP

#include <string>
#include <vector>

#include "IpIpoptApplication.hpp"

namespace nlgate {

struct SolveOption {
    std::string name;
    bool is_text = false;
    std::string text;   // is_text
    double number = 0;  // otherwise
};

// Reads inputs 2..Rhs: one struct, or name/value pairs. false: reported (a
// failed host call, a refused block, or a usage fault); the call ends
// without outputs.
bool read_options(const char* fname, std::vector<SolveOption>* options);

// Gives every option to Ipopt, as the kind of value Ipopt registered it with
// (a whole number to an integer option). false: Ipopt refused at least one
// and has printed its reason; every option is tried, so that all reasons show.
bool apply_options(Ipopt::IpoptApplication& app, const std::vector<SolveOption>& options);

// The value given for an option, or null.
const SolveOption* find_option(const std::vector<SolveOption>& options, const char* name);

}  // namespace nlgate

#endif
