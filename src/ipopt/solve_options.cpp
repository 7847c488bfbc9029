/*
 * Turns the Scilab arguments after the model into a list of SolveOption and passes that list to
 * Ipopt. read_options takes either a struct or name/value pairs, and both forms go through
 * read_value, so a value is held to the same rules either way. Options are appended one by one, so
 * a failed read can leave earlier ones in the vector, and the caller must drop it. apply_options
 * and find_option then work on the finished list, whose order decides which of two equal names
 * counts.
 */
#include "solve_options.hpp"

#include <cmath>
#include <climits>

#include "host_api.h"
#include "host_memory.hpp"

namespace nlgate {
namespace {

constexpr int sci_doubles = 1;

}  // namespace

namespace {

void report_bad_value(const char* fname, const std::string& name) {
    sciprint("%s: the value of option %s must be a string or a real number\n", fname, name.c_str());
}

// The value at `address` for the option named `name`.
bool read_value(const char* fname, const std::string& name, int* address, SolveOption* option) {
    int type = 0;
    SciErr err = getVarType(pvApiCtx, address, &type);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    // The strings are copied into the option because it outlives the HostStrings they are read
    // from.
    option->name = name;
    if (type == sci_strings) {
        HostStrings value;
        if (!value.fetch(fname, address)) return false;
        if (value.count() != 1) {
            report_bad_value(fname, name);
            return false;
        }
        option->is_text = true;
        option->text = value.first();
        return true;
    }
    if (type != sci_doubles) {
        report_bad_value(fname, name);
        return false;
    }
    int rows = 0;
    int cols = 0;
    double* data = nullptr;
    err = getMatrixOfDouble(pvApiCtx, address, &rows, &cols, &data);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    // data[0] exists only once this test has passed: an empty matrix has no element to read, and a
    // vector has no single value to take.
    if (rows != 1 || cols != 1) {
        report_bad_value(fname, name);
        return false;
    }
    option->number = data[0];
    return true;
}

// A struct, as the host shows it (host_ops.h): item 1 labels "st", "dims"
// and the fields, item 2 + k the value of field k.
bool read_struct(const char* fname, int* address, std::vector<SolveOption>* options) {
    int items = 0;
    HostStrings labels;
    if (!fetch_list_labels(fname, address, &items, &labels)) return false;
    const char* kind = labels.first();
    // The loop below pairs item k with label k - 1, counted from 0, so there must be as many
    // labels as items. struct("max_iter", 50, "mu_strategy", "adaptive") has 4 items: items 3 and
    // 4 hold the values, labels 2 and 3 their names. A struct without fields has 2 items and gives
    // no options.
    if (kind == nullptr || std::string(kind) != "st" ||
        labels.count() != items) {
        sciprint("%s: input 2 must be a struct of options or an option name\n", fname);
        return false;
    }
    for (int item = 3; item <= items; ++item) {
        int* value_address = nullptr;
        SciErr err = getListItemAddress(pvApiCtx, address, item, &value_address);
        if (err.iErr) {
            printError(&err, 0);
            return false;
        }
        SolveOption option;
        if (!read_value(fname, labels.element(item - 1), value_address, &option)) return false;
        options->push_back(std::move(option));
    }
    return true;
}

bool read_pairs(const char* fname, std::vector<SolveOption>* options) {
    // Input 1 is the model, so the rest must be even in number. Rhs = 5 reads pairs at positions 2
    // and 4; Rhs = 1 passes with no options; a lone option name (Rhs = 2) is refused.
    if ((Rhs - 1) % 2 != 0) {
        sciprint("%s: options come as name/value pairs: an option has no value\n", fname);
        return false;
    }
    for (int position = 2; position + 1 <= Rhs; position += 2) {
        int* name_address = nullptr;
        int* value_address = nullptr;
        int name_type = 0;
        SciErr err = getVarAddressFromPosition(pvApiCtx, position, &name_address);
        if (!err.iErr) err = getVarType(pvApiCtx, name_address, &name_type);
        if (!err.iErr) err = getVarAddressFromPosition(pvApiCtx, position + 1, &value_address);
        if (err.iErr) {
            printError(&err, 0);
            return false;
        }
        HostStrings name;
        // Only a string is fetched, and a failed fetch ends the call without a second message; the
        // next test refuses other types before it asks name for its count.
        if (name_type == sci_strings && !name.fetch(fname, name_address)) return false;
        if (name_type != sci_strings || name.count() != 1) {
            sciprint("%s: input %d must be an option name, a single string\n", fname, position);
            return false;
        }
        SolveOption option;
        if (!read_value(fname, name.first(), value_address, &option)) return false;
        options->push_back(std::move(option));
    }
    return true;
}

}  // namespace

bool read_options(const char* fname, std::vector<SolveOption>* options) {
    // A struct is accepted only as the sole argument after the model. Followed by more inputs it
    // is read as an option name, which read_pairs refuses.
    if (Rhs == 2) {
        int* address = nullptr;
        int type = 0;
        SciErr err = getVarAddressFromPosition(pvApiCtx, 2, &address);
        if (!err.iErr) err = getVarType(pvApiCtx, address, &type);
        if (err.iErr) {
            printError(&err, 0);
            return false;
        }
        if (type == sci_mlist) return read_struct(fname, address, options);
    }
    return read_pairs(fname, options);
}

bool apply_options(Ipopt::IpoptApplication& app, const std::vector<SolveOption>& options) {
    bool all_taken = true;
    for (const SolveOption& option : options) {
        bool taken = false;
        if (option.is_text) {
            taken = app.Options()->SetStringValue(option.name, option.text);
        } else {
            // An unknown name gives a null pointer here, hence the IsValid test before Type();
            // such an option goes to SetNumericValue, where Ipopt refuses it.
            Ipopt::SmartPtr<const Ipopt::RegisteredOption> registered =
                app.RegOptions()->GetOption(option.name);
            const double v = option.number;
            // The range test comes before the cast because converting a double outside int's range
            // is undefined. For an integer option, 50 is set as an integer, while 50.5 goes to
            // SetNumericValue and is refused instead of being cut to 50.
            const bool whole = std::isfinite(v) && v == std::floor(v) && v >= INT_MIN && v <= INT_MAX;
            if (Ipopt::IsValid(registered) && registered->Type() == Ipopt::OT_Integer && whole)
                taken = app.Options()->SetIntegerValue(option.name, static_cast<int>(v));
            else
                taken = app.Options()->SetNumericValue(option.name, v);  // Ipopt judges the rest
        }
        // The setter has already run by this point, so an earlier refusal cannot short-circuit a
        // later option.
        all_taken = all_taken && taken;
    }
    return all_taken;
}

const SolveOption* find_option(const std::vector<SolveOption>& options, const char* name) {
    // The scan goes on to the end so that the last of several equal names wins, as in Ipopt, where
    // a later setting replaces an earlier one: print_level 0 followed by 5 yields 5. The pointer
    // refers into the vector and is good only while that is unchanged.
    const SolveOption* found = nullptr;
    for (const SolveOption& option : options)
        if (option.name == name) found = &option;
    return found;
}

}  // namespace nlgate
