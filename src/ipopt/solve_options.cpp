#include "solve_options.hpp"

#include <cmath>
#include <climits>

#include "host_api.h"
#include "host_memory.hpp"

namespace nlgate {
namespace {

constexpr int sci_doubles = 1;

}  // namespace

bool read_option_pairs(const char* fname, int first, std::vector<SolveOption>* options) {
    if ((Rhs - first + 1) % 2 != 0) {
        sciprint("%s: options come as name/value pairs: an option has no value\n", fname);
        return false;
    }
    for (int position = first; position + 1 <= Rhs; position += 2) {
        int* name_address = nullptr;
        int* value_address = nullptr;
        int name_type = 0;
        int value_type = 0;
        SciErr err = getVarAddressFromPosition(pvApiCtx, position, &name_address);
        if (!err.iErr) err = getVarType(pvApiCtx, name_address, &name_type);
        if (!err.iErr) err = getVarAddressFromPosition(pvApiCtx, position + 1, &value_address);
        if (!err.iErr) err = getVarType(pvApiCtx, value_address, &value_type);
        if (err.iErr) {
            printError(&err, 0);
            return false;
        }
        SolveOption option;
        HostStrings name;
        if (name_type == sci_strings) {
            if (!name.fetch(fname, name_address)) return false;
        }
        if (name_type != sci_strings || name.count() != 1) {
            sciprint("%s: input %d must be an option name, a single string\n", fname, position);
            return false;
        }
        option.name = name.first();
        if (value_type == sci_strings) {
            HostStrings value;
            if (!value.fetch(fname, value_address)) return false;
            if (value.count() != 1) {
                sciprint("%s: the value of option %s must be a string or a real number\n", fname,
                         option.name.c_str());
                return false;
            }
            option.is_text = true;
            option.text = value.first();
        } else if (value_type == sci_doubles) {
            int rows = 0;
            int cols = 0;
            double* data = nullptr;
            err = getMatrixOfDouble(pvApiCtx, value_address, &rows, &cols, &data);
            if (err.iErr) {
                printError(&err, 0);
                return false;
            }
            if (rows != 1 || cols != 1) {
                sciprint("%s: the value of option %s must be a string or a real number\n", fname,
                         option.name.c_str());
                return false;
            }
            option.number = data[0];
        } else {
            sciprint("%s: the value of option %s must be a string or a real number\n", fname,
                     option.name.c_str());
            return false;
        }
        options->push_back(std::move(option));
    }
    return true;
}

bool apply_options(Ipopt::IpoptApplication& app, const std::vector<SolveOption>& options) {
    bool all_taken = true;
    for (const SolveOption& option : options) {
        bool taken = false;
        if (option.is_text) {
            taken = app.Options()->SetStringValue(option.name, option.text);
        } else {
            Ipopt::SmartPtr<const Ipopt::RegisteredOption> registered =
                app.RegOptions()->GetOption(option.name);
            const double v = option.number;
            const bool whole = std::isfinite(v) && v == std::floor(v) && v >= INT_MIN && v <= INT_MAX;
            if (Ipopt::IsValid(registered) && registered->Type() == Ipopt::OT_Integer && whole)
                taken = app.Options()->SetIntegerValue(option.name, static_cast<int>(v));
            else
                taken = app.Options()->SetNumericValue(option.name, v);  // Ipopt judges the rest
        }
        all_taken = all_taken && taken;
    }
    return all_taken;
}

const SolveOption* find_option(const std::vector<SolveOption>& options, const char* name) {
    const SolveOption* found = nullptr;
    for (const SolveOption& option : options)
        if (option.name == name) found = &option;
    return found;
}

}  // namespace nlgate
