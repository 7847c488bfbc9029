// The .nl scanner: one row per rule, each a small hand-made file (an edit of
// a base model) with the place and the reason the scanner must give; the
// acceptance of every good file of the repository; the fuzz corpus, each file
// with its own reason.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "nl_scan.hpp"

namespace {

using nlgate::NlScanResult;
using nlgate::scan_nl;

// Passes the length along, so that zero bytes inside a binary file do not end it.
NlScanResult scan(const std::string& bytes) { return scan_nl(bytes.data(), bytes.size()); }

// Binary mode keeps each byte as it is on disk, which the scanner's byte places count on.
std::string read_file(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// Three variables, two constraints, an objective, a common expression used by
// constraint 0: ASL reads it with code 0 and gjh_asl_json agrees.
const char* const base_model =
    "g3 1 1 0\t# problem base\n"                                        // 1
    " 3 2 1 0 1\t# vars, constraints, objectives, ranges, eqns\n"       // 2
    " 2 1\t# nonlinear constraints, objectives\n"                       // 3
    " 0 0\t# network constraints: nonlinear, linear\n"                  // 4
    " 3 3 3\t# nonlinear vars in constraints, objectives, both\n"       // 5
    " 0 0 0 1\t# linear network variables; functions; arith, flags\n"   // 6
    " 0 0 0 0 0\t# discrete variables: binary, integer, nonlinear (b,c,o)\n"  // 7
    " 5 3\t# nonzeros in Jacobian, gradients\n"                         // 8
    " 0 0\t# max name lengths: constraints, variables\n"                // 9
    " 0 0 0 1 0\t# common exprs: b,c,o,c1,o1\n"                         // 10
    "V3 1 0\n"   // 11
    "0 2\n"      // 12
    "o2\n"       // 13
    "v1\n"       // 14
    "v2\n"       // 15
    "C0\n"       // 16
    "o0\n"       // 17
    "v3\n"       // 18
    "o5\n"       // 19
    "v0\n"       // 20
    "n2\n"       // 21
    "C1\n"       // 22
    "o54\n"      // 23
    "3\n"        // 24
    "v0\n"       // 25
    "v1\n"       // 26
    "n1\n"       // 27
    "O0 0\n"     // 28
    "o16\n"      // 29
    "o5\n"       // 30
    "v2\n"       // 31
    "n3\n"       // 32
    "x2\n"       // 33
    "0 1.5\n"    // 34
    "2 -1\n"     // 35
    "r\n"        // 36
    "1 10\n"     // 37
    "4 0\n"      // 38
    "b\n"        // 39
    "3\n"        // 40
    "0 -1 1\n"   // 41
    "2 0.5\n"    // 42
    "k2\n"       // 43
    "2\n"        // 44
    "4\n"        // 45
    "J0 3\n"     // 46
    "0 0\n"      // 47
    "1 0\n"      // 48
    "2 0\n"      // 49
    "J1 2\n"     // 50
    "0 0\n"      // 51
    "1 0\n"      // 52
    "G0 3\n"     // 53
    "0 0\n"      // 54
    "1 1\n"      // 55
    "2 0\n";     // 56

// Splits without keeping the line ends. The text has to end in a line end, as base_model does:
// otherwise the last find() would give npos, and npos + 1 wraps to 0, the start of the text.
std::vector<std::string> lines_of(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = text.find('\n', at);
        lines.push_back(text.substr(at, end - at));
        at = end + 1;
    }
    return lines;
}

// The base model with lines `first` to `last` (1-based) replaced by `text`
// (lines of its own, or nothing); first = 0 appends.
std::string edited(int first, int last, const std::string& text) {
    std::vector<std::string> lines = lines_of(base_model);
    std::string out;
    for (int i = 1; i <= static_cast<int>(lines.size()); ++i) {
        if (i == first) out += text;
        if (i < first || i > last || first == 0) out += lines[static_cast<std::size_t>(i - 1)] + "\n";
    }
    if (first == 0) out += text;
    return out;
}

// Lines `first` to `last` of the base model, each with its '\n'.
std::string lines_between(int first, int last) {
    const std::vector<std::string> lines = lines_of(base_model);
    std::string out;
    for (int i = first; i <= last; ++i) out += lines[static_cast<std::size_t>(i - 1)] + "\n";
    return out;
}

// One edit of the base model and the verdict it must get. The replacement text owns its
// characters, since some rows build it at run time; the other strings are literals. When the place
// is null, the reason is not looked at.
struct Row {
    const char* name;
    int first, last;     // lines replaced (first = 0: appended)
    std::string text;    // what replaces them
    const char* where;   // expected place; null: accepted
    const char* what;
};

// GoogleTest prints a parameter with this operator; without it, it would dump the bytes of the
// Row.
std::ostream& operator<<(std::ostream& out, const Row& row) { return out << row.name; }

class TextRows : public testing::TestWithParam<Row> {};

// Place and reason are compared whole, so a row also fails when the scanner refuses the file for
// something else first. An accepted file must come back with an empty place.
TEST_P(TextRows, GiveTheirPlaceAndReason) {
    const Row& row = GetParam();
    const NlScanResult r = scan(edited(row.first, row.last, row.text));
    if (row.where == nullptr) {
        EXPECT_TRUE(r.accepted) << r.where << ": " << r.what;
        EXPECT_EQ(r.where, "");
        return;
    }
    EXPECT_FALSE(r.accepted);
    EXPECT_EQ(r.where, row.where);
    EXPECT_EQ(r.what, row.what);
}

const Row header_rows[] = {
    {"base", 0, 0, "", nullptr, nullptr},
    {"older_header_form", 5, 5, " 3 3\n", nullptr, nullptr},
    {"older_header_form_line7", 5, 7, " 3 3\n 0 0 0 1\n 0 0\n", nullptr, nullptr},
    {"options_and_vbtol", 1, 1, "g3 1 3 0 0.5\n", nullptr, nullptr},
    {"not_a_problem_file", 1, 1, "x3 1 1 0\n", "header line 1", "not a problem file: it starts with 'x'"},
    {"empty_first_line", 1, 1, "\n", "header line 1", "not a problem file: it starts with byte 0x0a"},
    {"option_count_10", 1, 1, "g10 1 1 0\n", "header line 1", "an option count of 10, outside 0 to 9"},
    {"option_count_negative", 1, 1, "g-1\n", "header line 1", "an option count of -1, outside 0 to 9"},
    {"option_count_huge", 1, 1, "g4000000000\n", "header line 1",
     "an option count of more than 2147483647, outside 0 to 9"},
    {"line2_two_numbers", 2, 2, " 3 2\n", "header line 2", "it has 2 numbers, ASL needs 3"},
    {"no_variables", 2, 2, " 0 2 1 0 1\n", "header line 2", "0 variables, fewer than 1"},
    {"negative_constraints", 2, 2, " 3 -2 1 0 1\n", "header line 2", "-2 constraints, a negative count"},
    {"count_beyond_int", 2, 2, " 3 4294967298 1\n", "header line 2",
     "constraints: a count beyond 2147483647, more than ASL's 32-bit counts hold"},
    {"ranges_beyond_constraints", 2, 2, " 3 2 1 3 1\n", "header line 2", "3 ranges, more than the model's 2 constraints"},
    {"equalities_beyond_constraints", 2, 2, " 3 2 1 0 3\n", "header line 2",
     "3 equality constraints, more than the model's 2 constraints"},
    {"nothing_to_evaluate", 2, 2, " 3 0 0\n", "header line 2", "no constraints and no objectives"},
    {"nlc_beyond_constraints", 3, 3, " 5 1\n", "header line 3", "5 nonlinear constraints, more than the model's 2 constraints"},
    {"nlo_beyond_objectives", 3, 3, " 2 2\n", "header line 3", "2 nonlinear objectives, more than the model's 1 objectives"},
    {"complementarity_beyond_constraints", 3, 3, " 2 1 2 1\n", "header line 3",
     "3 complementarity conditions, more than the model's 2 constraints"},
    {"line4_one_number", 4, 4, " 0\n", "header line 4", "it has 1 number, ASL needs 2"},
    {"nlvc_beyond_variables", 5, 5, " 4 3 3\n", "header line 5",
     "4 variables in nonlinear constraints, more than the model's 3 variables"},
    {"nlvo_beyond_variables", 5, 5, " 3 255 3\n", "header line 5",
     "255 variables in nonlinear objectives, more than the model's 3 variables"},
    {"nlvb_beyond_nlvc", 5, 5, " 2 3 3\n", "header line 5",
     "3 variables in both, more than the model's 2 variables in nonlinear constraints"},
    {"arith_kind_3", 6, 6, " 0 0 3 1\n", "header line 6", "arithmetic kind 3, ASL knows 0, 1 and 2"},
    {"swapped_text", 6, 6, " 0 0 2 1\n", nullptr, nullptr},
    {"logical_constraints_overflow", 2, 2, " 3 2 1 0 1 2147483647\n", "header line 2",
     "2 constraints and 2147483647 logical constraints, more than ASL's 32-bit count of both holds"},
    {"logical_constraints_beyond_file", 2, 2, " 3 2 1 0 1 1000\n", "header line 2",
     "1003 constraints and objectives, more than the 170 bytes after the header can hold"},
    {"line7_three_numbers", 7, 7, " 0 0 0\n", "header line 7", "it has 3 numbers, ASL needs 5"},
    {"binary_vars_beyond_variables", 7, 7, " 4 0 0 0 0\n", "header line 7",
     "4 linear binary variables, more than the model's 3 variables"},
    {"negative_jacobian_count", 8, 8, " -5 3\n", "header line 8", "-5 Jacobian nonzeros, a negative count"},
    {"jacobian_plus_sign", 8, 8, " +5 3\n", "header line 8", "it has 0 numbers, ASL needs 2"},
    {"gradient_count_beyond_file", 8, 8, " 5 1000000\n", "header line 8",
     "1000000 objective gradient nonzeros, more than the 170 bytes after the header can hold"},
    {"common_count_negative", 10, 10, " 0 0 0 -1 0\n", "header line 10",
     "-1 common expressions in one constraint, a negative count"},
    {"common_count_wraps", 10, 10, " 0 0 2147483647 1 0\n", "header line 10",
     "3 variables and 2147483648 common expressions, more than ASL's 32-bit numbering holds"},
    {"common_count_beyond_file", 10, 10, " 0 0 1000 1 0\n", "header line 10",
     "1001 common expressions, more than the 170 bytes after the header can hold"},
    {"logical_constraints_left_to_asl", 2, 2, " 3 2 1 0 1 1\n", nullptr, nullptr},
};
// The row's name becomes part of the test's name, so GoogleTest needs it to be unique within the
// table and made of letters, digits and underscores only.
INSTANTIATE_TEST_SUITE_P(Header, TextRows, testing::ValuesIn(header_rows),
                         [](const auto& info) { return std::string(info.param.name); });

const Row segment_rows[] = {
    // V segments
    {"V_number_outside", 11, 11, "V7 1 0\n", "line 11", "V segment numbers common expression 7, the model's are 3 to 3"},
    {"V_negative_linear_count", 11, 11, "V3 -1 0\n", "line 11", "V segment with -1 linear terms"},
    {"V_linear_variable_negative", 12, 12, "-1 2\n", "line 12", "V segment names variable -1, the model has 3"},
    {"V_linear_variable_too_large", 12, 12, "3 2\n", "line 12", "V segment names variable 3, the model has 3"},
    {"V_linear_variable_twice", 11, 12, "V3 2 0\n0 2\n0 3\n", "line 13", "V segment names variable 0 twice"},
    {"V_uses_itself", 14, 14, "v3\n", "line 14", "common expression 3 uses common expression 3, which is not an earlier one"},
    {"V_used_before_defined", 11, 11, "C0\nv3\nV3 1 0\n", "line 12",
     "an expression uses common expression 3 before its V segment"},
    {"V_twice", 16, 16, "V3 0 0\nn1\nC0\n", "line 16", "a second V segment for common expression 3"},
    {"V_missing", 11, 18, "C0\no0\nv1\n", "line 51", "common expression 3 has no V segment"},
    // expression nodes
    {"variable_past_commons", 20, 20, "v4\n", "line 20",
     "an expression names variable 4, the model has 3 variables and 1 common expression"},
    {"variable_negative", 20, 20, "v-1\n", "line 20", "an expression names variable -1"},
    {"variable_overflows_int", 20, 20, "v99999999999\n", "line 20",
     "a number beyond 2147483599, which overflows ASL's reading of integers"},
    {"variable_at_ladvance_limit", 20, 20, "v2147483599\n", "line 20",
     "an expression names variable 2147483599, the model has 3 variables and 1 common expression"},
    {"variable_past_ladvance_limit", 20, 20, "v2147483600\n", "line 20",
     "a number beyond 2147483599, which overflows ASL's reading of integers"},
    {"negative_past_ladvance_limit", 34, 34, "-2147483600 1.5\n", "line 34",
     "a number beyond 2147483599, which overflows ASL's reading of integers"},
    {"variable_beyond_nonlinear", 5, 5, " 2 2 2\n", "line 15",
     "an expression names variable 2, outside the 2 nonlinear variables of header line 5, which are all that ASL "
     "evaluates"},
    {"V_linear_variable_beyond_nonlinear", 5, 15, " 2 2 2\n 0 0 0 1\n 0 0 0 0 0\n 5 3\n 0 0\n 0 0 0 1 0\nV3 1 0\n2 2\no2\nv1\nv0\n",
     "line 12", "V segment names variable 2, outside the 2 nonlinear variables of header line 5, which are all that "
     "ASL evaluates"},
    {"linear_constraint_names_a_variable", 3, 3, " 1 1\n", "line 25",
     "the expression of a linear constraint (header line 3) names variable 0: ASL takes its expression for a "
     "constant and leaves it out of the Hessian"},
    {"linear_objective_names_a_variable", 3, 3, " 2 0\n", "line 31",
     "the expression of a linear objective (header line 3) names variable 2: ASL takes its expression for a "
     "constant and leaves it out of the Hessian"},
    {"linear_constraint_of_a_constant", 3, 27, " 1 1\n" + lines_between(4, 21) + "C1\nn0\n", nullptr, nullptr},
    {"variable_with_comment", 20, 20, "v0\t#x0\n", nullptr, nullptr},
    {"node_letter_unknown", 20, 20, "q0\n", "line 20", "'q' starts no expression node"},
    {"short_constant_in_text", 21, 21, "s2\n", "line 21",
     "a short integer ('s' constant) in a text file, which ASL cannot read"},
    {"long_constant", 21, 21, "l2\n", nullptr, nullptr},
    {"number_garbage", 21, 21, "nx\n", "line 21", "bad number"},
    {"number_with_trailing_text", 21, 21, "n2.5e+0junk\n", nullptr, nullptr},
    {"number_forms_of_strtod", 21, 21, "n\t-Infinity\n", nullptr, nullptr},
    {"number_hex", 21, 21, "n0x1.8p1\n", "line 21", "a hexadecimal number"},
    {"number_nan", 21, 21, "nNaN\n", nullptr, nullptr},
    {"number_nan_payload", 21, 21, "nnan(0x7)\n", "line 21", "a NaN with a payload"},
    {"number_sign_then_space", 21, 21, "n- 2\n", "line 21", "bad number"},
    {"number_point_alone", 21, 21, "n.\n", "line 21", "bad number"},
    {"number_point_then_exponent", 21, 21, "n.e5\n", "line 21", "bad number"},
    {"number_exponent_of_10_digits", 21, 21, "n1e1234567890\n", "line 21",
     "a number whose exponent has more than 9 digits"},
    {"number_exponent_of_9_digits_after_zeros", 21, 21, "n1e000000000000123456789\n", nullptr, nullptr},
    {"number_exponent_missing", 21, 21, "n2e+\n", nullptr, nullptr},
    {"bound_exponent_of_10_digits", 41, 41, "0 -1e-1000000000 1\n", "line 41",
     "a number whose exponent has more than 9 digits"},
    {"number_past_asl_buffer", 21, 21, "n" + std::string(78, ' ') + "2\n", "line 21", "bad number"},
    {"number_inside_asl_buffer", 21, 21, "n" + std::string(76, ' ') + "2\n", nullptr, nullptr},
    {"operator_unused", 19, 19, "o7\n", "line 19", "operator 7 is not in ASL's table"},
    {"operator_past_table", 19, 19, "o83\n", "line 19", "operator 83 is not in ASL's table"},
    {"operator_negative", 19, 19, "o-1\n", "line 19", "operator -1 is not in ASL's table"},
    {"operator_round", 19, 19, "o57\n", "line 19",
     "operator round (o57): this ASL evaluates it through a jump to an undefined address"},
    {"operator_div", 19, 19, "o55\n", "line 19",
     "operator div (o55): this ASL evaluates it through a jump to an undefined address"},
    {"operator_precision", 19, 19, "o56\n", "line 19",
     "operator precision (o56): this ASL evaluates it through a jump to an undefined address"},
    {"operator_trunc", 19, 19, "o58\n", "line 19",
     "operator trunc (o58): this ASL evaluates it through a jump to an undefined address"},
    {"operator_internal_power", 19, 19, "o76\n", "line 19",
     "operator o76 (power with a constant exponent) is ASL's internal rewrite of ^, which its reader takes with a "
     "missing operand"},
    {"operator_internal_square", 19, 21, "o77\nv0\n", "line 19",
     "operator o77 (square) is ASL's internal rewrite of ^, which its reader takes with a missing operand"},
    {"sum_of_two", 24, 24, "2\n", "line 24", "sum with 2 operands, ASL needs at least 3"},
    {"count_of_one", 23, 27, "o59\n1\nv0\n", "line 24", "count with 1 operand, ASL needs at least 2"},
    {"min_of_none", 23, 24, "o11\n0\n", "line 24", "min with 0 operands, ASL needs at least 1"},
    {"max_of_one", 23, 27, "o12\n1\nv0\n", nullptr, nullptr},
    {"sum_count_beyond_file", 24, 24, "3000\n", "line 24", "3000 operands of sum, more than the 123 bytes left can hold"},
    {"piecewise", 29, 32, "o64\n2\nn-1\nn0\nn1\nv2\n", nullptr, nullptr},
    {"piecewise_of_a_number", 29, 32, "o64\n2\nn-1\nn0\nn1\nn2\n", "line 34",
     "a piecewise-linear term of something other than a variable"},
    {"piecewise_of_one_slope", 29, 32, "o64\n1\nn1\nv2\n", "line 30",
     "piecewise-linear term with 1 slope, ASL needs at least 2"},
    {"piecewise_breakpoint_not_a_number", 29, 32, "o64\n2\nn-1\nv0\nn1\nv2\n", "line 32",
     "'v' where a piecewise-linear term has its slopes and breakpoints"},
    {"string_constant_as_number", 21, 21, "h3:abc\n", "line 21", "a string constant where ASL computes with numbers"},
    {"symbolic_numberof_of_strings", 21, 21, "o61\n2\nn1\nh1:a\n", "line 24",
     "a string constant where ASL computes with numbers"},
    {"symbolic_numberof_of_numbers", 21, 21, "o61\n2\nn1\nv0\n", nullptr, nullptr},
    {"symbolic_if_as_number", 21, 21, "o65\nn1\nh1:a\nh1:b\n", "line 21", "a symbolic if where ASL computes with numbers"},
    {"nested_too_deep", 29, 32, [] {
         std::string s;
         for (int i = 0; i < nlgate::nl_max_expression_depth + 1; ++i) s += "o16\n";
         return s + "v2\n";
     }(), "line 10029", "an expression nested deeper than 10000 levels, more than ASL's recursive reader is allowed"},
    {"nested_at_the_limit", 29, 32, [] {
         std::string s;
         // Exactly the limit is accepted: the variable at the bottom does not count as a level of
         // its own.
         for (int i = 0; i < nlgate::nl_max_expression_depth; ++i) s += "o16\n";
         return s + "v2\n";
     }(), nullptr, nullptr},
    {"file_ends_inside_expression", 17, 56, "o0\n", "line 17", "the file ends inside an expression"},
    // C, O, L segments
    {"C_outside", 22, 22, "C2\n", "line 22", "C segment names constraint 2, the model has 2"},
    {"C_twice", 22, 22, "C0\n", "line 22", "a second C segment for constraint 0"},
    {"C_missing", 22, 27, "", "line 50", "constraint 1 has no C segment"},
    {"O_sense_2", 28, 28, "O0 2\n", "line 28", "O segment's sense 2, neither 0 (minimize) nor 1 (maximize)"},
    {"O_outside", 28, 28, "O1 0\n", "line 28", "O segment names objective 1, the model has 1"},
    {"O_missing", 28, 32, "", "line 51", "objective 0 has no O segment"},
    {"L_without_logical_constraints", 28, 28, "L0\n", "line 28", "L segment in a model without logical constraints"},
    {"segment_letter_unknown", 33, 33, "Q2\n", "line 33", "'Q' starts no segment"},
    {"blank_line", 33, 33, "\nx2\n", "line 33", "byte 0x0a starts no segment"},
    // x and d segments
    {"x_count_beyond_variables", 33, 33, "x4\n", "line 33", "x segment with 4 entries, the model has 3 variables"},
    {"x_names_variable_3", 34, 34, "3 1.5\n", "line 34", "x segment names variable 3, the model has 3"},
    {"d_names_constraint_2", 0, 0, "d1\n2 0.5\n", "line 58", "d segment names constraint 2, the model has 2"},
    {"d_accepted", 0, 0, "d2\n0 0.5\n1 -1\n", nullptr, nullptr},
    // r and b segments
    {"r_kind_7", 37, 37, "7 10\n", "line 37", "'7' as the kind of constraint 0's bounds, ASL knows 0 to 5"},
    {"r_complementarity_undeclared", 38, 38, "5 1 3\n", "line 38",
     "a complementarity condition in a model that declares none"},
    {"r_twice", 0, 0, "r\n1 10\n4 0\n", "line 57", "a second r segment"},
    {"r_missing", 36, 38, "", "line 53", "no r segment: the constraints' bounds are missing"},
    {"r_bound_missing", 37, 37, "1\n", "line 37", "bad bound"},
    {"b_complementarity_kind", 41, 41, "5 0 1\n", "line 41", "a complementarity kind (5) among variable bounds"},
    {"b_missing", 39, 42, "", "line 52", "no b segment: the variables' bounds are missing"},
    {"b_ends_early", 40, 56, "3\n", "line 40", "the file ends inside the b segment"},
    // k, J, G segments
    {"k_wrong_length", 43, 43, "k3\n", "line 43", "k segment for 3 columns, the model has 3 variables"},
    {"k_decreasing", 45, 45, "1\n", "line 45", "column 2 starts at 1, after 2 and within the 5 Jacobian nonzeros"},
    {"k_beyond_nonzeros", 45, 45, "6\n", "line 45", "column 2 starts at 6, after 2 and within the 5 Jacobian nonzeros"},
    {"k_negative", 44, 44, "-1\n", "line 44", "column 1 starts at -1, after 0 and within the 5 Jacobian nonzeros"},
    {"K_counts", 43, 45, "K2\n2\n2\n", nullptr, nullptr},
    {"k_twice", 46, 46, "k2\n2\n4\nJ0 3\n", "line 46", "a second k segment"},
    {"k_missing", 43, 45, "", "line 43", "J segment before the k segment"},
    {"J_variable_outside", 47, 47, "3 0\n", "line 47", "J segment names variable 3, the model has 3"},
    {"J_variable_negative", 47, 47, "-1 0\n", "line 47", "J segment names variable -1, the model has 3"},
    {"J_variable_twice", 48, 48, "0 0\n", "line 48", "J segment names variable 0 twice"},
    {"J_variables_decreasing", 47, 49, "1 0\n0 0\n2 0\n", "line 48",
     "J segment names variable 0 after variable 1, ASL needs them in increasing order"},
    {"G_variables_decreasing", 54, 56, "0 0\n2 0\n1 1\n", "line 56",
     "G segment names variable 1 after variable 2, ASL needs them in increasing order"},
    {"J_more_than_column", 52, 52, "2 0\n", "line 52", "J segments name variable 2 more often than its column in the k segment holds"},
    {"J_fewer_than_columns", 50, 52, "J1 1\n0 0\n", "line 55", "the k segment gives variable 1's column 1 entry more than the J segments name"},
    {"J_no_entries", 50, 50, "J1 0\n", "line 50", "J segment with 0 entries, outside 1 to 3"},
    {"J_constraint_outside", 50, 50, "J2 2\n", "line 50", "J segment names constraint 2, the model has 2"},
    {"J_twice", 50, 50, "J0 2\n", "line 50", "a second J segment for constraint 0"},
    {"J_entry_without_value", 47, 47, "0\n", "line 47", "bad list entry"},
    {"G_variable_outside", 55, 55, "7 1\n", "line 55", "G segment names variable 7, the model has 3"},
    {"G_twice", 0, 0, "G0 1\n0 1\n", "line 57", "a second G segment for objective 0"},
    {"G_objective_outside", 53, 53, "G1 3\n", "line 53", "G segment names objective 1, the model has 1"},
    // F and S segments
    {"F_without_functions", 11, 11, "F0 0 1 f\nV3 1 0\n", "line 11", "F segment names function 0, the model has 0"},
    {"S_variable_suffix", 0, 0, "S0 1 priority\n2 5\n", nullptr, nullptr},
    {"S_real_constraint_suffix", 0, 0, "S5 2 scale\n0 1.5\n1 2\n", nullptr, nullptr},
    {"S_kind_8", 0, 0, "S8 1 sfx\n0 1\n", "line 57", "S segment of kind 8, ASL knows 0 to 7"},
    {"S_count_beyond", 0, 0, "S0 4 sfx\n0 1\n", "line 57", "S segment with 4 entries, the model has 3 variables"},
    {"S_index_unused", 0, 0, "S1 1 sfx\n-1 1\n", nullptr, nullptr},
    {"S_entry_without_value", 0, 0, "S0 1 sfx\n2\n", "line 58", "bad S segment entry"},
    // lines
    {"crlf_line_ends", 33, 35, "x2\r\n0 1.5\r\n2 -1\r\r\n", nullptr, nullptr},
    {"file_ends_inside_a_line", 56, 56, "2 0", "line 56", "the file ends inside this line"},
};
// A second instance of the same test; the prefix Segments keeps its names apart from those of
// Header.
INSTANTIATE_TEST_SUITE_P(Segments, TextRows, testing::ValuesIn(segment_rows),
                         [](const auto& info) { return std::string(info.param.name); });

// Rows on a base model with complementarity (c1 complements x2) or imported
// functions: the header lines that declare them are edited along.
TEST(NlScan, ComplementarityChecksTheVariableAndTheCount) {
    const std::string compl3 = edited(3, 3, " 2 1 1 0\n");
    std::string good = compl3;
    // Kind 5 makes constraint 1 complementary to a variable counted from 1: 3 is the last of the
    // three variables, and the 4 below is one too many.
    good.replace(good.find("4 0\n"), 4, "5 3 3\n");
    EXPECT_TRUE(scan(good).accepted) << scan(good).what;
    std::string outside = compl3;
    outside.replace(outside.find("4 0\n"), 4, "5 3 4\n");
    NlScanResult r = scan(outside);
    EXPECT_EQ(r.where, "line 38");
    EXPECT_EQ(r.what, "constraint 1 is complementary to variable 4 (from 1), the model has 3");
    // Here the header declares a condition and the r segment has none. The mismatch is reported at
    // the end of the file, so the place is its last line, 56.
    r = scan(compl3);
    EXPECT_EQ(r.where, "line 56");
    EXPECT_EQ(r.what, "the r segment has 0 complementarity conditions, the header 1");
}

TEST(NlScan, FunctionCallsNeedTheirFSegmentFirst) {
    const std::string one_function = edited(6, 6, " 0 1 0 1\n");
    std::string call = one_function;
    // The call takes the place of v0 as the base of the power: f0 with one argument, v0, while n2
    // stays the exponent. The 6 replaced characters are v0, n2 and their line ends.
    call.replace(call.find("v0\nn2\n"), 6, "f0 1\nv0\nn2\n");
    NlScanResult r = scan(call);
    EXPECT_EQ(r.where, "line 20");
    EXPECT_EQ(r.what, "a call of function 0 before its F segment");
    std::string declared = call;
    declared.replace(declared.find("V3 1 0\n"), 7, "F0 0 2 myfunc\nV3 1 0\n");
    r = scan(declared);
    EXPECT_EQ(r.where, "line 21");
    EXPECT_EQ(r.what, "a call of function 0 with 1 argument, its F segment says 2");
    declared.replace(declared.find("F0 0 2"), 6, "F0 0 1");
    r = scan(declared);
    EXPECT_TRUE(r.accepted) << r.where << ": " << r.what;
    EXPECT_EQ(r.size.functions, 1);
}

// Strings are arguments of functions, or branches of a symbolic if there.
TEST(NlScan, StringsAreFunctionArguments) {
    std::string file = edited(6, 6, " 0 1 0 1\n");
    file.replace(file.find("V3 1 0\n"), 7, "F0 1 -1 sfunc\nV3 1 0\n");
    const std::size_t at = file.find("v0\nn2\n");
    // Three arguments: the string abc, a symbolic if on v0 that yields one of two strings, and the
    // number 1. The string of length 5 counts the line end between ab and cd as one of its
    // characters, so a string may run over a line end.
    const std::string call = "f0 3\nh3:abc\no65\nv0\nh1:a\nh5:ab\ncd\nn1\n";
    std::string good = file;
    // Only the 3 characters of v0 and its line end go; n2 stays behind as the power's exponent.
    good.replace(at, 3, call);
    NlScanResult r = scan(good);
    EXPECT_TRUE(r.accepted) << r.where << ": " << r.what;
    const std::pair<const char*, const char*> bad[] = {
        {"h0:\n", "line 22: bad string constant length"},
        {"h2:abc\n", "line 22: a string constant longer than its length 2"},
        {"h4:abc\n", "line 23: a string constant longer than its length 4"},
        {"o65\nh1:c\n", "line 23: a string constant where ASL computes with numbers"},
    };
    for (const auto& [argument, reason] : bad) {
        std::string damaged = file;
        damaged.replace(at, 3, std::string("f0 3\n") + argument + "n1\nn2\n");
        r = scan(damaged);
        EXPECT_EQ(r.where + ": " + r.what, reason) << argument;
    }
}

// A text file of arithmetic kind 2 is read as text, but its strings as binary.
TEST(NlScan, StringsOfATextFileWithSwappedBytesAreRefused) {
    std::string file = edited(6, 6, " 0 1 2 1\n");
    file.replace(file.find("V3 1 0\n"), 7, "F0 1 -1 sfunc\nV3 1 0\n");
    file.replace(file.find("v0\nn2\n"), 3, "f0 1\nh3:abc\n");
    const NlScanResult r = scan(file);
    EXPECT_EQ(r.where + ": " + r.what,
              "line 22: a string constant in a text file of arithmetic kind 2, which ASL reads as a binary one");
}

TEST(NlScan, SizesOfTheBaseModel) {
    const NlScanResult r = scan(base_model);
    ASSERT_TRUE(r.accepted);
    EXPECT_FALSE(r.size.binary);
    EXPECT_EQ(r.size.n_var, 3);
    EXPECT_EQ(r.size.n_con, 2);
    EXPECT_EQ(r.size.n_obj, 1);
    EXPECT_EQ(r.size.nzc, 5);
    EXPECT_EQ(r.size.nzo, 3);
    EXPECT_EQ(r.size.common_expressions, 1);
    // 3 in the V segment, 5 in C0, 4 in C1 and 4 in O0; the operand count below o54 is not a node.
    EXPECT_EQ(r.size.expression_nodes, 16);
    EXPECT_EQ(r.size.linear_terms, 9);  // 1 in V, 5 in J, 3 in G
}

TEST(NlScan, TableOfVariablesTooLargeForAslsBlock) {
    // 70 million variables need a 4.5 GB block, which pfgh_read sizes in 32 bits.
    std::string file = edited(2, 2, " 70000000 2 1 0 1\n");
    // The padding gives the file more bytes than it has variables, so the refusal is about ASL's
    // table and not about a count that the file is too short for. The variables alone take
    // 70000000 * 64 = 4480000000 bytes, past 2^32 = 4294967296, so a size kept in 32 bits would
    // wrap to a far smaller block.
    file.append(70000000, '#');
    const NlScanResult r = scan(file);
    EXPECT_EQ(r.where, "header line 2");
    EXPECT_EQ(r.what,
              "70000000 variables, 1 common expression and 3 constraints and objectives: ASL's reader sizes their "
              "table in 32 bits, and it would take 4480000244 bytes");
}

// ---------------------------------------------------------------------------
// Binary files, written here field by field

// Binary forms: 'b' (4-byte ints and opcodes), 'z' (2-byte opcodes), 'h'
// (8-byte ints, 2-byte opcodes); names' lengths are 4 bytes in all.
class BinaryFile {
public:
    explicit BinaryFile(bool swapped, char form = 'b') : swapped_(swapped), form_(form) {
        text(std::string(1, form) + "3 1 1 0\n 2 1 1 0 0\n 1 1\n 0 0\n 2 2 2\n");
        text(swapped ? " 0 0 2 0\n" : " 0 0 1 0\n");
        text(" 0 0 0 0 0\n 2 2\n 0 0\n 0 0 0 0 0\n");
    }
    // The writers return the object, so a segment can be written as one chain in file order.
    // Characters go in as they are and are not swapped.
    BinaryFile& text(const std::string& s) {
        bytes_ += s;
        return *this;
    }
    BinaryFile& c(char letter) {
        bytes_ += letter;
        return *this;
    }
    // Widening keeps the sign: -1 is still -1 in the eight bytes of form h; the other forms write
    // four.
    BinaryFile& i(std::int32_t v) {
        const std::int64_t wide = v;
        return form_ == 'h' ? raw(&wide, 8) : raw(&v, 4);
    }
    // The comma writes the letter o first and then returns the result of writing the number: four
    // bytes in form b, two in z and h. For the short forms the value has to fit in 16 bits.
    BinaryFile& op(std::int32_t v) {
        const std::int16_t narrow = static_cast<std::int16_t>(v);
        return c('o'), form_ == 'b' ? raw(&v, 4) : raw(&narrow, 2);
    }
    // Four bytes in form h too, which is why names do not use i().
    BinaryFile& length(std::int32_t v) { return raw(&v, 4); }
    BinaryFile& r(double v) { return raw(&v, 8); }
    const std::string& bytes() const { return bytes_; }
    std::size_t size() const { return bytes_.size(); }

private:
    // Reverses one whole field at a time, so values have to go through here one by one and not as
    // a block. On a little-endian host the int 1 is 01 00 00 00 and is written as 00 00 00 01 when
    // swapped. n must not exceed the 8 bytes of the buffer.
    BinaryFile& raw(const void* p, int n) {
        char b[8];
        std::memcpy(b, p, static_cast<std::size_t>(n));
        for (int k = 0; k < n; ++k) bytes_ += b[swapped_ ? n - 1 - k : k];
        return *this;
    }
    bool swapped_;
    char form_;
    std::string bytes_;
};

// min x0^2 + x1 subject to x0 x1 <= 4, x free: in either byte order; the
// function keeps the body's places so that a row can damage one field.
struct BinaryModel {
    BinaryFile file;
    std::size_t j_variable = 0;  // offset of the second J entry's variable
    // By default the model is good. A second_j_variable of 2 or -1 damages one field, and a
    // name_length other than 0 adds a suffix segment; the name itself is sfx whatever the length
    // says, so 3 is the matching value.
    explicit BinaryModel(bool swapped, std::int32_t second_j_variable = 1, std::int32_t name_length = 0,
                         char form = 'b')
        : file(swapped, form) {
        // x0 times x1 makes three nodes, and x0 to the power 2 in the next line another three: the
        // 6 that the tests expect.
        file.c('C').i(0).op(2).c('v').i(0).c('v').i(1);
        file.c('O').i(0).i(0).op(5).c('v').i(0).c('n').r(2.0);
        if (name_length != 0) file.c('S').i(0).i(1).length(name_length).text("sfx").i(0).i(1);
        // An upper bound of 4 for the constraint; the next line leaves both variables free.
        file.c('r').c('1').r(4.0);
        file.c('b').c('3').c('3');
        // One number for two columns: the first has 1 entry, and the second gets the rest of the 2
        // nonzeros.
        file.c('k').i(1).i(1);
        file.c('J').i(0).i(2).i(0).r(0.0);
        // Recorded just before the field is written, as its offset depends on the form and on
        // whether there is a suffix segment.
        j_variable = file.size();
        file.i(second_j_variable).r(0.0);
        // x1 enters the objective only here, with coefficient 1; x0 is listed with 0, as its part
        // is in the expression.
        file.c('G').i(0).i(2).i(0).r(0.0).i(1).r(1.0);
    }
};

TEST(NlScanBinary, NativeAndSwappedByteOrdersAreAccepted) {
    for (bool swapped : {false, true}) {
        // Both byte orders must give the same sizes; the 4 linear terms are the 2 entries each of
        // J and G.
        const NlScanResult r = scan(BinaryModel(swapped).file.bytes());
        EXPECT_TRUE(r.accepted) << swapped << ": " << r.where << ": " << r.what;
        EXPECT_TRUE(r.size.binary);
        EXPECT_EQ(r.size.n_var, 2);
        EXPECT_EQ(r.size.expression_nodes, 6);
        EXPECT_EQ(r.size.linear_terms, 4);
    }
}

TEST(NlScanBinary, ShortOpcodeAndWideIntegerFormsAreAccepted) {
    for (char form : {'z', 'h'})
        for (bool swapped : {false, true}) {
            // Name length 3 adds the suffix segment, so that its 4-byte length is read among
            // 2-byte opcodes and, in form h, 8-byte integers.
            const NlScanResult r = scan(BinaryModel(swapped, 1, 3, form).file.bytes());
            EXPECT_TRUE(r.accepted) << form << swapped << ": " << r.where << ": " << r.what;
            EXPECT_EQ(r.size.expression_nodes, 6);
            const BinaryModel bad(swapped, 2, 3, form);
            // The recorded offset counts from 0 and the scanner's byte places from 1, hence the +
            // 1.
            EXPECT_EQ(scan(bad.file.bytes()).where, "byte " + std::to_string(bad.j_variable + 1)) << form << swapped;
        }
}

TEST(NlScanBinary, RefusalsNameTheByte) {
    for (bool swapped : {false, true}) {
        const BinaryModel bad(swapped, 2);
        NlScanResult r = scan(bad.file.bytes());
        // The place is the first byte of the bad field itself, not the start of its segment, in
        // either byte order.
        EXPECT_EQ(r.where, "byte " + std::to_string(bad.j_variable + 1)) << swapped;
        EXPECT_EQ(r.what, "J segment names variable 2, the model has 2");
        // -1 has the same bytes in either order, so this model checks the sign and the lower limit
        // rather than the swapping.
        const BinaryModel negative(swapped, -1);
        r = scan(negative.file.bytes());
        EXPECT_EQ(r.what, "J segment names variable -1, the model has 2");
    }
}

TEST(NlScanBinary, NamesAreLengthChecked) {
    EXPECT_TRUE(scan(BinaryModel(false, 1, 3).file.bytes()).accepted);
    // A negative length is named as such; the 200 below is more than the bytes that are left, so
    // the segment cannot be read to its end.
    NlScanResult r = scan(BinaryModel(false, 1, -5).file.bytes());
    EXPECT_EQ(r.what, "a name of negative length -5");
    r = scan(BinaryModel(false, 1, 200).file.bytes());
    EXPECT_EQ(r.what, "bad S segment");
}

TEST(NlScanBinary, FileCutInsideASegmentIsRefused) {
    const std::string whole = BinaryModel(false).file.bytes();
    // Letter, objective number, entry count, then two entries of a 4-byte variable and an 8-byte
    // value: 33 bytes in form b.
    const std::size_t g_segment = 1 + 4 + 4 + 2 * (4 + 8);
    // Cuts off 1 to 32 bytes, so that a part of the G segment always stays. A cut of all 33 ends
    // the file between segments and is accepted, as the G segment may be missing.
    for (std::size_t cut = whole.size() - 1; cut > whole.size() - g_segment; --cut)
        EXPECT_FALSE(scan_nl(whole.data(), cut).accepted) << cut;
    // Without its G segment the model is whole again.
    EXPECT_TRUE(scan_nl(whole.data(), whole.size() - g_segment).accepted);
}

// ---------------------------------------------------------------------------
// Every good file of the repository, and the generated scalable models

std::vector<std::filesystem::path> nl_files(const std::filesystem::path& dir) {
    std::vector<std::filesystem::path> files;
    // Does not go into subdirectories, so files below dir, such as fixtures under exits/, are not
    // picked up.
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        if (entry.path().extension() == ".nl") files.push_back(entry.path());
    // The iteration order of a directory is unspecified; sorting makes failures come in the same
    // order on each run.
    std::sort(files.begin(), files.end());
    return files;
}

TEST(NlScanFiles, EveryGoodFileIsAccepted) {
    std::vector<std::filesystem::path> files;
    // Within these directories the damaged_ prefix alone decides: rfind from position 0 is a
    // starts-with test. So a new fixture that the scanner must refuse needs the prefix or a
    // directory of its own, or this test fails on it.
    for (const char* dir : {NLGATE_MODELS, NLGATE_FIXTURES, NLGATE_DEMO_MODELS, NLGATE_GENERATED_MODELS})
        for (const auto& f : nl_files(dir))
            if (f.filename().string().rfind("damaged_", 0) != 0) files.push_back(f);
    // Guards against an empty or wrong directory, which would let the loop below pass without
    // scanning much.
    EXPECT_GE(files.size(), 24u);
    for (const auto& f : files) {
        const std::string bytes = read_file(f);
        const NlScanResult r = scan(bytes);
        EXPECT_TRUE(r.accepted) << f.filename() << ": " << r.where << ": " << r.what;
    }
}

TEST(NlScanFiles, DamagedFixturesAreRefused) {
    // The same reasons come back through ampl_init in model_test.cpp, behind the gateway's own
    // prefix. Place and reason are joined by a colon here as they are in that report.
    const std::pair<const char*, const char*> rows[] = {
        {"damaged_badopcode.nl", "line 16: operator 999 is not in ASL's table"},
        {"damaged_boundkind.nl", "line 38: '7' as the kind of constraint 0's bounds, ASL knows 0 to 5"},
        {"damaged_garbled.nl", "line 17: 'q' starts no expression node"},
        {"damaged_truncated.nl", "line 52: the file ends inside this line"},
        {"damaged_varindex.nl", "line 17: an expression names variable 7, the model has 3 variables and 0 common expressions"},
    };
    for (const auto& [file, reason] : rows) {
        const NlScanResult r = scan(read_file(std::filesystem::path(NLGATE_FIXTURES) / file));
        EXPECT_EQ(r.where + ": " + r.what, reason) << file;
    }
}

// Every file that once took the process down, with its own reason.
TEST(NlScanFiles, FuzzCorpusFilesHaveTheirOwnReasons) {
    // corpus/reasons.tsv, the table the gateway's replay checks too: "FILE<TAB>REASON", '#' comments.
    const std::filesystem::path corpus(NLGATE_FUZZ_CORPUS);
    // A table that does not open yields no lines and no failure in the loop; the count of rows
    // against files at the end is what notices it, as long as the corpus has files.
    std::ifstream table(corpus / "reasons.tsv");
    std::size_t rows = 0;
    for (std::string line; std::getline(table, line);) {
        if (line.empty() || line[0] == '#') continue;
        // Splits at the first tab: the file name before it, and place and reason in one string
        // behind it. A line without a tab stops the test.
        const std::size_t tab = line.find('\t');
        ASSERT_NE(tab, std::string::npos) << line;
        const std::string file = line.substr(0, tab);
        const NlScanResult r = scan(read_file(corpus / file));
        EXPECT_EQ(r.where + ": " + r.what, line.substr(tab + 1)) << file;
        ++rows;
    }
    EXPECT_EQ(nl_files(NLGATE_FUZZ_CORPUS).size(), rows) << "a corpus file without its row, or a row without its file";
}

}  // namespace

// ASL's headers define its field names as macros: they come last.
#include "asl_pfgh.h"

namespace {

// The sizes that the scanner's 32-bit checks take from ASL's records.
TEST(NlScan, AslRecordSizesAreTheScannersOnes) {
    // TableOfVariablesTooLargeForAslsBlock rests on the 64 of expr_v: 70 million of them pass 2^32
    // bytes. Should another ASL give other sizes, this test fails, and the scanner's limits have
    // to follow.
    EXPECT_EQ(sizeof(cde), 48u);
    EXPECT_EQ(sizeof(expr_v), 64u);
    EXPECT_EQ(sizeof(ps_func), 32u);
}

}  // namespace
