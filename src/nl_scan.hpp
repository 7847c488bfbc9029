// The scanner of AMPL problem files: one pass over a file held in memory,
// before ASL reads the same bytes. It follows ASL's reader (jac0dim, then
// pfgh_read with ASL_findgroups | ASL_return_read_err | ASL_find_co_class)
// line by line and field by field: what that reader takes correctly passes;
// what it would misread, or use unchecked as an index, a count or a jump, is
// refused with the place and the reason.
// Pure function over bytes: no ASL, no host, no I/O.
#ifndef NLGATE_NL_SCAN_HPP
#define NLGATE_NL_SCAN_HPP

#include <cstddef>
#include <string>

namespace nlgate {

// What the scan saw of an accepted file: the sizes that ASL's read will allocate for.
struct NlSize {
    bool binary = false;
    long long n_var = 0, n_con = 0, n_obj = 0, nzc = 0, nzo = 0, n_lcon = 0;
    long long common_expressions = 0;  // V segments as ASL numbers them (comb+comc+como+comc1+como1)
    long long expression_nodes = 0;    // operators, variable references, constants of every expression tree
    long long linear_terms = 0;        // entries of J and G segments and of the V segments' linear parts
    long long functions = 0;           // F segments
    long long suffix_entries = 0;      // entries of S segments
};

struct NlScanResult {
    bool accepted = false;
    std::string where;  // "line 37" for text files, "byte 1234" for binary ones; empty when accepted
    std::string what;   // e.g. "J segment names variable 12, the model has 10"
    NlSize size;        // filled when accepted
};

// Scans a whole problem file held in memory, in one linear pass. Throws nothing but std::bad_alloc.
NlScanResult scan_nl(const char* bytes, std::size_t length);

// Deepest expression nesting accepted: ASL reads, walks and evaluates
// expressions recursively, on the caller's stack.
inline constexpr int nl_max_expression_depth = 10000;

}  // namespace nlgate

#endif
