// The .nl scanner. Each reading step below is the one ASL's reader takes at
// the same point (jac0dim.c, pfg_read.c, misc.c, bscanf.c, sscanf.c of
// libamplsolver 20190702); where ASL checks a value, the scanner checks it
// too (so the refusal names it), and where ASL uses a value unchecked, the
// scanner checks it against what ASL will index with it.
#include "nl_scan.hpp"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace nlgate {
namespace {

// ---------------------------------------------------------------------------
// ASL's tables and sizes

// How ASL's reader takes an operator's operands (op_type.hd), and the
// operators that cannot be loaded although ASL's table lists them.
enum class Form : unsigned char {
    none,         // no operator: ASL's reader refuses the number
    unary,
    binary,
    vararg,       // min, max: a count (at least 1), then the operands
    piecewise,    // a count n (at least 2), 2n-1 numbers, then the argument
    conditional,  // three operands
    list,         // a count (at least 3), then the operands
    counted,      // a count (at least 1), then the operands
    count,        // as counted, but ASL's count reads its second operand unchecked
    internal,     // ASL's own rewrite of a power: read with too few operands
    wild,         // ASL's walk leaves the opcode in place of the function pointer
};

struct Operator {
    const char* name;
    Form form;
};

constexpr int operator_count = 83;  // N_OPS
constexpr long long symbolic_if = 65;        // OPIFSYM

constexpr Operator operators[operator_count] = {
    {"+", Form::binary}, {"-", Form::binary}, {"*", Form::binary}, {"/", Form::binary},
    {"mod", Form::binary}, {"^", Form::binary}, {"less", Form::binary},
    {nullptr, Form::none}, {nullptr, Form::none}, {nullptr, Form::none}, {nullptr, Form::none},
    {"min", Form::vararg}, {"max", Form::vararg}, {"floor", Form::unary}, {"ceil", Form::unary},
    {"abs", Form::unary}, {"unary minus", Form::unary},
    {nullptr, Form::none}, {nullptr, Form::none}, {nullptr, Form::none},
    {"or", Form::binary}, {"and", Form::binary}, {"<", Form::binary}, {"<=", Form::binary},
    {"=", Form::binary},
    {nullptr, Form::none}, {nullptr, Form::none}, {nullptr, Form::none},
    {">=", Form::binary}, {">", Form::binary}, {"!=", Form::binary},
    {nullptr, Form::none}, {nullptr, Form::none}, {nullptr, Form::none},
    {"not", Form::unary}, {"if", Form::conditional}, {nullptr, Form::none},
    {"tanh", Form::unary}, {"tan", Form::unary}, {"sqrt", Form::unary}, {"sinh", Form::unary},
    {"sin", Form::unary}, {"log10", Form::unary}, {"log", Form::unary}, {"exp", Form::unary},
    {"cosh", Form::unary}, {"cos", Form::unary}, {"atanh", Form::unary}, {"atan2", Form::binary},
    {"atan", Form::unary}, {"asinh", Form::unary}, {"asin", Form::unary}, {"acosh", Form::unary},
    {"acos", Form::unary},
    {"sum", Form::list}, {"div", Form::wild}, {"precision", Form::wild}, {"round", Form::wild},
    {"trunc", Form::wild},
    {"count", Form::count}, {"numberof", Form::counted}, {"symbolic numberof", Form::counted},
    {"atleast", Form::binary}, {"atmost", Form::binary}, {"piecewise-linear term", Form::piecewise},
    {"symbolic if", Form::conditional}, {"exactly", Form::binary}, {"not atleast", Form::binary},
    {"not atmost", Form::binary}, {"not exactly", Form::binary}, {"forall", Form::list},
    {"exists", Form::list}, {"implies", Form::conditional}, {"iff", Form::binary},
    {"alldiff", Form::counted}, {"somesame", Form::counted},
    {"power with a constant exponent", Form::internal}, {"square", Form::internal},
    {"power with a constant base", Form::internal},
    {nullptr, Form::none}, {nullptr, Form::none}, {nullptr, Form::none}, {nullptr, Form::none},
};

// Sizes of ASL_pfgh records that pfgh_read multiplies by header counts in
// 32-bit arithmetic (the unit test checks them against ASL's headers).
constexpr long long asl_cde_size = 48;      // sizeof(cde)
constexpr long long asl_expr_v_size = 64;   // sizeof(expr_v)
constexpr long long asl_ps_func_size = 32;  // sizeof(ps_func)
constexpr long long asl_maxfwd = 5;         // edagpars_ASL.maxfwd_
constexpr long long asl_vref_gulp = 100;    // edagpars_ASL.vrefGulp_

// ASL keeps the counts of one node's operands in blocks sized in 32-bit
// arithmetic, at up to 32 bytes an operand.
constexpr long long max_operands = 1LL << 26;
// An imported function's Hessian block is numargs*(numargs+3)/2 reals, sized
// in 32-bit arithmetic.
constexpr long long max_function_arguments = 32767;

constexpr long long int_max = 2147483647;

// ---------------------------------------------------------------------------
// Small words for messages

// (Not std::to_string: its digit table would be a unique symbol that the
// library exports whatever its visibility.)
std::string num(long long v) {
    char text[24];
    std::snprintf(text, sizeof text, "%lld", v);
    return text;
}

std::string plural(long long n, const char* one, const char* many) {
    return num(n) + " " + (n == 1 ? one : many);
}

std::string letter(int c) {
    if (c > ' ' && c < 127) return std::string("'") + static_cast<char>(c) + "'";
    static const char hex[] = "0123456789abcdef";
    std::string s = "byte 0x";
    s += hex[(c >> 4) & 15];
    s += hex[c & 15];
    return s;
}

struct Refused {};

// What the operands of an operator may be: numbers, or also strings (the
// arguments of an imported function, the branches of a symbolic if).
enum class OperandKind : std::uint8_t { numeric, symbolic, symbolic_branches };

// ---------------------------------------------------------------------------
// The scanner

// Counts of header line fields, in the order ASL reads them.
enum HeaderField {
    h_n_var, h_n_con, h_n_obj, h_nranges, h_n_eqn, h_n_lcon,
    h_nlc, h_nlo, h_n_cc, h_nlcc, h_ndcc, h_nzlb,
    h_nlnc, h_lnc,
    h_nlvc, h_nlvo, h_nlvb,
    h_nwv, h_nfunc, h_arith, h_flags,
    h_nbv, h_niv, h_nlvbi, h_nlvci, h_nlvoi,
    h_nzc, h_nzo,
    h_maxrownamelen, h_maxcolnamelen,
    h_comb, h_comc, h_como, h_comc1, h_como1,
    h_count
};

// One header line after the first: its fields, and how many ASL requires.
struct HeaderLine {
    int first;      // index of its first field
    int fields;     // fields the format names
    int required;   // fewer makes ASL give up
    bool wide;      // %D fields (nzc, nzo)
};

constexpr HeaderLine header_lines[] = {
    {h_n_var, 6, 3, false},          // line 2
    {h_nlc, 6, 2, false},            // line 3
    {h_nlnc, 2, 2, false},           // line 4
    {h_nlvc, 3, 2, false},           // line 5
    {h_nwv, 4, 2, false},            // line 6
    {h_nbv, 5, 5, false},            // line 7 (2 fields in the older form)
    {h_nzc, 2, 2, true},             // line 8
    {h_maxrownamelen, 2, 2, false},  // line 9
    {h_comb, 5, 5, false},           // line 10
};

const char* const header_names[h_count] = {
    "variables", "constraints", "objectives", "ranges", "equality constraints",
    "logical constraints",
    "nonlinear constraints", "nonlinear objectives", "complementarity conditions",
    "nonlinear complementarity conditions", "double-inequality complementarity conditions",
    "complementarity conditions with nonzero lower bounds",
    "nonlinear network constraints", "linear network constraints",
    "variables in nonlinear constraints", "variables in nonlinear objectives",
    "variables in both",
    "linear network variables", "imported functions", "arithmetic kind", "flags",
    "linear binary variables", "linear integer variables",
    "integer variables in both", "integer variables only in constraints",
    "integer variables only in objectives",
    "Jacobian nonzeros", "objective gradient nonzeros",
    "longest constraint name", "longest variable name",
    "common expressions in both", "common expressions in constraints",
    "common expressions in objectives", "common expressions in one constraint",
    "common expressions in one objective",
};

class Scanner {
public:
    Scanner(const char* bytes, std::size_t length)
        : begin_(bytes), end_(bytes + length), p_(bytes) {}

    NlScanResult run() {
        try {
            header();
            if (h_[h_n_lcon] > 0) {
                // pfgh_read refuses logical constraints before it reads the body.
                accept();
            } else {
                body();
                finish();
                accept();
            }
        } catch (const Refused&) {
            result_.accepted = false;
        }
        return result_;
    }

private:
    // ----- places and refusals

    [[noreturn]] void refuse(const std::string& what) {
        if (in_header_)
            result_.where = "header line " + num(line_);
        else if (binary_)
            result_.where = "byte " + num(static_cast<long long>(item_ - begin_) + 1);
        else
            result_.where = "line " + num(line_);
        result_.what = what;
        throw Refused{};
    }

    // ----- text lines (read_line, edag_peek)

    // Starts a line of which ASL's 80-byte buffer keeps `keep` characters.
    void open_line(std::size_t keep) {
        ++line_;
        cur_ = p_;
        lim_ = static_cast<std::size_t>(end_ - p_) < keep ? end_ : p_ + keep;
    }

    // Moves past the end of the current line (ASL discards what its buffer
    // could not keep); a file must not end inside a line.
    void close_line() {
        const char* s = cur_;
        while (s < end_ && *s != '\n' && *s != '\r') ++s;
        if (s == end_) refuse("the file ends inside this line");
        if (*s++ == '\r') {
            while (s < end_ && *s == '\r') ++s;
            if (s < end_ && *s == '\n') ++s;
        }
        p_ = s;
    }

    // The end of the current line's text as ASL's buffer holds it.
    const char* text_end() const {
        const char* s = cur_;
        while (s < lim_ && *s != '\n' && *s != '\r' && *s != '\0') ++s;
        return s;
    }

    // edag_peek: the next byte, -1 at the end of the file. In a text file the
    // rest of its line is what the next read takes.
    int peek() {
        if (p_ == end_) return -1;
        item_ = p_;
        const int c = static_cast<unsigned char>(*p_++);
        if (!binary_) {
            ++line_;
            cur_ = p_;
            lim_ = static_cast<std::size_t>(end_ - p_) < 78 ? end_ : p_ + 78;
        }
        return c;
    }

    // ----- fields (ascanf, bscanf, hscanf)

    // Ladvance: an optional '-', then decimal digits, in ASL's int.
    bool text_int(long long& v) {
        const char* s = cur_;
        while (s < lim_ && *s == ' ') ++s;
        bool negative = false;
        if (s < lim_ && *s == '-') {
            negative = true;
            ++s;
        }
        if (s == lim_ || *s < '0' || *s > '9') return false;
        long long x = 0;
        for (; s < lim_ && *s >= '0' && *s <= '9'; ++s) {
            if (ladvance_overflows(x, *s)) refuse(ladvance_limit);
            x = 10 * x + (*s - '0');
        }
        v = negative ? -x : x;
        cur_ = s;
        return true;
    }

    // Ladvance (and aholread) compute 10*x + c - '0' in an int, the
    // character's code added before '0' is taken away.
    static bool ladvance_overflows(long long x, char c) { return 10 * x + c > int_max; }
    static constexpr const char* ladvance_limit =
        "a number beyond 2147483599, which overflows ASL's reading of integers";

    static bool is_digit(char c) { return c >= '0' && c <= '9'; }
    static bool is_hex(char c) {
        return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
    }
    bool word_at(const char* s, const char* w) const {
        for (; *w; ++s, ++w) {
            if (s >= lim_ || (*s | 0x20) != *w) return false;
        }
        return true;
    }

    // The grammar of ASL's strtod (dtoa.c): what it takes is what ASL
    // takes; the value is not needed, since no step of ASL's read depends on
    // it. Refused: the forms it reads through code that this scanner does
    // not follow (hexadecimal numbers, NaN payloads; AMPL writes neither),
    // and exponents of more than 9 digits, which overflow its int.
    bool text_real() {
        const char* s = cur_;
        while (s < lim_ && (*s == ' ' || *s == '\t' || *s == '\v' || *s == '\f')) ++s;
        if (s < lim_ && (*s == '+' || *s == '-')) ++s;
        if (s + 1 < lim_ && *s == '0' && (s[1] | 0x20) == 'x') refuse("a hexadecimal number");
        bool digits = false;
        while (s < lim_ && is_digit(*s)) ++s, digits = true;
        const bool point = s < lim_ && *s == '.';
        if (point) {
            ++s;
            while (s < lim_ && is_digit(*s)) ++s, digits = true;
        }
        if (digits) {
            if (s < lim_ && (*s | 0x20) == 'e') {
                const char* t = s + 1;
                if (t < lim_ && (*t == '+' || *t == '-')) ++t;
                while (t < lim_ && *t == '0') ++t;
                const char* const significant = t;
                bool exponent = t > s + 1 && t[-1] == '0';
                while (t < lim_ && is_digit(*t)) ++t, exponent = true;
                if (t - significant > 9) refuse("a number whose exponent has more than 9 digits");
                if (exponent) s = t;
            }
        } else if (!point && word_at(s, "inf")) {
            s += word_at(s, "infinity") ? 8 : 3;
        } else if (!point && word_at(s, "nan")) {
            s += 3;
            if (s < lim_ && *s == '(') refuse("a NaN with a payload");
        } else {
            return false;
        }
        cur_ = s;
        return true;
    }

    bool bytes_left(std::size_t n) const { return static_cast<std::size_t>(end_ - p_) >= n; }

    std::uint64_t raw(int size) {
        std::uint64_t v = 0;
        if (swap_) {
            for (int i = 0; i < size; ++i) v = (v << 8) | static_cast<unsigned char>(p_[i]);
        } else {
            for (int i = size - 1; i >= 0; --i) v = (v << 8) | static_cast<unsigned char>(p_[i]);
        }
        p_ += size;
        return v;
    }

    bool bin_int(long long& v) {
        if (!bytes_left(static_cast<std::size_t>(int_bytes_))) return false;
        if (int_bytes_ == 4) {
            v = static_cast<std::int32_t>(raw(4));
        } else {
            const std::int64_t w = static_cast<std::int64_t>(raw(8));
            if (w > int_max || w < -int_max - 1) refuse("the number does not fit ASL's 32-bit integer");
            v = w;
        }
        return true;
    }

    // Reads one xscanf call's fields: 'd' int, 'l' long, 'h' short, 'f' real,
    // 's' a name of at most 126 characters. Integers go to `ints` in order.
    // false when ASL's call would read fewer fields than named.
    // The common case of a text line, read without the general steps: fields
    // of digits and plain numbers, one space apart, the line's end right
    // after them, far from the file's end. Anything else takes the general
    // path, which reads it the same way.
    bool plain_line(const char* kinds, long long* ints) {
        const char* s = cur_;
        if (end_ - s <= 80) return false;
        const char* t = nullptr;
        for (const char* k = kinds; *k; ++k) {
            for (int spaces = 0; *s == ' '; ++s)
                if (++spaces > 8) return false;
            if (*k == 'd') {
                const bool negative = *s == '-';
                if (!(t = plain_digits(s + negative, *ints))) return false;
                if (negative) *ints = -*ints;
                ++ints;
            } else if (*k == 'f') {
                if (!(t = plain_number(s))) return false;
            } else {
                return false;
            }
            s = t;
        }
        if (*s != '\n') return false;
        p_ = s + 1;
        return true;
    }

    bool read(const char* kinds, long long* ints) {
        if (!binary_) {
            if (plain_line(kinds, ints)) return true;
            bool whole = true;
            for (const char* k = kinds; *k && whole; ++k) {
                switch (*k) {
                    case 'd': case 'l': whole = text_int(*ints++); break;
                    case 'f': whole = text_real(); break;
                    case 's': {
                        while (cur_ < lim_ && *cur_ == ' ') ++cur_;
                        const char* e = text_end();
                        cur_ = std::min(e, cur_ + 126);
                        break;
                    }
                    case 'h': refuse("a short integer ('s' constant) in a text file, which ASL cannot read");
                }
            }
            close_line();
            return whole;
        }
        item_ = p_;
        for (const char* k = kinds; *k; ++k) {
            switch (*k) {
                case 'd':
                    if (!bin_int(*ints++)) return false;
                    break;
                case 'l':
                    if (!bytes_left(4)) return false;
                    *ints++ = static_cast<std::int32_t>(raw(4));
                    break;
                case 'h':
                    if (!bytes_left(2)) return false;
                    *ints++ = static_cast<std::int16_t>(raw(2));
                    break;
                case 'f':
                    if (!bytes_left(8)) return false;
                    p_ += 8;
                    break;
                case 's': {
                    if (!bytes_left(4)) return false;
                    const long long n = static_cast<std::int32_t>(raw(4));
                    if (n < 0) refuse("a name of negative length " + num(n));
                    if (n == 0 || n >= 127) return false;
                    if (!bytes_left(static_cast<std::size_t>(n))) return false;
                    p_ += n;
                    break;
                }
            }
        }
        return true;
    }

    // ASL's purge of the rest of a line: nothing in a binary file.
    void skip_line() {
        if (!binary_) close_line();
    }

    // read() that must succeed: ASL's badline otherwise.
    void need(const char* kinds, long long* ints, const char* what) {
        if (!read(kinds, ints)) refuse(std::string("bad ") + what);
    }

    long long bytes_remaining() const { return static_cast<long long>(end_ - p_); }

    // A count of items that each take at least a byte of what follows.
    void fits(long long count, const std::string& items) {
        if (count > bytes_remaining())
            refuse(num(count) + " " + items + ", more than the " +
                   plural(bytes_remaining(), "byte", "bytes") + " left can hold");
    }

    // ----- the header (jac0dim)

    // Sscanf's " %d" on the current header line: the spaces skipped are every
    // char up to ' ' (as a signed char), the number is strtol's.
    bool header_int(long long& v, bool wide, int field) {
        const char* s = cur_;
        while (s < lim_ && static_cast<signed char>(*s) <= ' ') {
            if (*s == '\0' || *s == '\n' || *s == '\r') return false;
            ++s;
        }
        bool negative = false;
        if (!wide) {
            while (s < lim_ && (*s == ' ' || (*s >= '\t' && *s <= '\r'))) ++s;
            if (s < lim_ && (*s == '+' || *s == '-')) negative = *s++ == '-';
        } else if (s < lim_ && *s == '-') {
            negative = true;
            ++s;
        }
        if (s == lim_ || !is_digit(*s)) return false;
        long long x = 0;
        bool big = false;
        for (; s < lim_ && is_digit(*s); ++s) {
            x = 10 * x + (*s - '0');
            if (x > int_max) big = true, x = int_max + 1LL;
        }
        cur_ = s;
        if (big)
            refuse(std::string(header_names[field]) + ": a count beyond " + (negative ? "-" : "") + num(int_max) +
                   ", more than ASL's 32-bit counts hold");
        v = negative ? -x : x;
        return true;
    }

    void header() {
        in_header_ = true;
        open_line(79);
        if (cur_ == end_) refuse("the file is empty");
        const char kind = *cur_++;
        switch (kind) {
            case 'g': case 'G': binary_ = false; break;
            case 'b': case 'B': binary_ = true; int_bytes_ = 4; break;
            case 'z': case 'Z': binary_ = true; int_bytes_ = 4; opcode_kinds_ = "h"; break;
            case 'h': case 'H': binary_ = true; int_bytes_ = 8; opcode_kinds_ = "h"; break;
            default:
                refuse("not a problem file: it starts with " + letter(static_cast<unsigned char>(kind)));
        }
        // The option count: strtol right after the letter, kept in an int.
        {
            const char* s = cur_;
            while (s < lim_ && (*s == ' ' || *s == '\t' || *s == '\v' || *s == '\f')) ++s;
            bool negative = false;
            if (s < lim_ && (*s == '+' || *s == '-')) negative = *s++ == '-';
            long long x = 0;
            for (; s < lim_ && is_digit(*s); ++s) x = std::min(10 * x + (*s - '0'), int_max + 1LL);
            if (negative) x = -x;
            if (x < 0 || x > 9)
                refuse("an option count of " + std::string(x > int_max ? "more than " + num(int_max) : num(x)) +
                       ", outside 0 to 9");
        }
        close_line();
        for (std::size_t i = 0; i < sizeof header_lines / sizeof *header_lines; ++i) {
            HeaderLine spec = header_lines[i];
            if (i == 5 && h_[h_nlvb] < 0) spec.fields = spec.required = 2;  // AMPL before 1993-06-30
            open_line(79);
            int got = 0;
            while (got < spec.fields && header_int(h_[spec.first + got], spec.wide, spec.first + got)) ++got;
            if (got < spec.required)
                refuse("it has " + plural(got, "number", "numbers") + ", ASL needs " + num(spec.required));
            if (i == 0 && got < 5) h_[h_n_eqn] = -1;
            if (i == 1) {
                if (got < 3) h_[h_n_cc] = 0;
                if (got < 4) h_[h_nlcc] = 0;
                if (got < 5) h_[h_ndcc] = 0;
                if (got < 6) h_[h_nzlb] = 0;
            }
            if (i == 3 && got < 3) h_[h_nlvb] = -1;
            if (i == 4 && got < 4) h_[h_flags] = 0;
            if (i == 4 && got < 3) h_[h_arith] = 0;
            header_line_checks(i + 2);
            close_line();
        }
        const long long body_line = line_;
        const long long left = bytes_remaining();
        auto over_file = [&](long long count, const std::string& items) {
            if (count > left)
                refuse(num(count) + " " + items + ", more than the " + plural(left, "byte", "bytes") +
                       " after the header can hold");
        };
        line_ = 2;
        over_file(h_[h_n_var], "variables");
        over_file(h_[h_n_con] + h_[h_n_obj] + h_[h_n_lcon], "constraints and objectives");
        line_ = 6;
        over_file(h_[h_nfunc], "imported functions");
        line_ = 8;
        over_file(h_[h_nzc], "Jacobian nonzeros");
        over_file(h_[h_nzo], "objective gradient nonzeros");
        line_ = 10;
        over_file(ncom_, "common expressions");
        // pfgh_read's first block, sized in an unsigned int.
        const long long nco = h_[h_n_con] + h_[h_n_obj];
        const long long ncom0 = h_[h_comb] + h_[h_comc] + h_[h_como];
        const long long nvref = (asl_maxfwd + 1) * (std::min(ncom0, asl_vref_gulp) + 1);
        const long long block = nco * asl_cde_size + h_[h_n_obj] * 8 + (h_[h_n_var] + ncom_) * asl_expr_v_size +
                                h_[h_nfunc] * 8 + nvref * 4 + h_[h_n_obj] + nco;
        line_ = 2;
        if (block > 0xffffffffLL)
            refuse(num(h_[h_n_var]) + " variables, " + plural(ncom_, "common expression", "common expressions") + " and " + num(nco) +
                   " constraints and objectives: ASL's reader sizes their table in 32 bits, and it would take " +
                   num(block) + " bytes");
        line_ = body_line;
        in_header_ = false;
    }

    // The counts ASL trusts, on the header line that has just been read.
    void header_line_checks(std::size_t line) {
        auto at_least = [&](int f, long long low) {
            if (h_[f] < low)
                refuse(num(h_[f]) + " " + header_names[f] + (low == 0 ? ", a negative count" : ", fewer than " + num(low)));
        };
        auto at_most = [&](int f, long long high, int of) {
            if (h_[f] > high)
                refuse(num(h_[f]) + " " + header_names[f] + ", more than the model's " + num(high) + " " +
                       header_names[of]);
        };
        switch (line) {
            case 2:
                at_least(h_n_var, 1);
                at_least(h_n_con, 0);
                at_least(h_n_obj, 0);
                at_least(h_n_lcon, 0);
                at_least(h_nranges, 0);
                at_most(h_nranges, h_[h_n_con], h_n_con);
                at_least(h_n_eqn, -1);
                at_most(h_n_eqn, h_[h_n_con], h_n_con);
                if (h_[h_n_con] + h_[h_n_obj] + h_[h_n_lcon] == 0) refuse("no constraints and no objectives");
                if (h_[h_n_con] + h_[h_n_lcon] > int_max)
                    refuse(plural(h_[h_n_con], "constraint", "constraints") + " and " + num(h_[h_n_lcon]) +
                           " logical constraints, more than ASL's 32-bit count of both holds");
                break;
            case 3:
                h_[h_n_cc] += h_[h_nlcc];  // jac0dim: n_cc counts both kinds
                for (int f : {h_nlc, h_nlo, h_n_cc, h_nlcc, h_ndcc, h_nzlb}) at_least(f, 0);
                at_most(h_nlc, h_[h_n_con], h_n_con);
                at_most(h_nlo, h_[h_n_obj], h_n_obj);
                at_most(h_n_cc, h_[h_n_con], h_n_con);
                break;
            case 4:
                at_least(h_nlnc, 0);
                at_least(h_lnc, 0);
                at_most(h_nlnc, h_[h_n_con], h_n_con);
                at_most(h_lnc, h_[h_n_con], h_n_con);
                break;
            case 5:
                at_least(h_nlvc, 0);
                at_least(h_nlvo, 0);
                at_most(h_nlvc, h_[h_n_var], h_n_var);
                at_most(h_nlvo, h_[h_n_var], h_n_var);
                nonlinear_vars_ = std::max(h_[h_nlvc], h_[h_nlvo]);
                if (h_[h_nlvb] != -1) {
                    at_least(h_nlvb, 0);
                    at_most(h_nlvb, std::min(h_[h_nlvc], h_[h_nlvo]), h_[h_nlvc] < h_[h_nlvo] ? h_nlvc : h_nlvo);
                }
                break;
            case 6:
                at_least(h_nwv, 0);
                at_least(h_nfunc, 0);
                at_most(h_nwv, h_[h_n_var], h_n_var);
                if (h_[h_arith] < 0 || h_[h_arith] > 2)
                    refuse("arithmetic kind " + num(h_[h_arith]) + ", ASL knows 0, 1 and 2");
                // Kind 2: swapped bytes. jac0dim then marks even a text file
                // binary, and pfgh_read reads its strings as binary ones.
                if (h_[h_arith] == 2) {
                    swap_ = binary_;
                    strings_read_as_binary_ = !binary_;
                }
                break;
            case 7:
                for (int f : {h_nbv, h_niv, h_nlvbi, h_nlvci, h_nlvoi}) {
                    at_least(f, 0);
                    at_most(f, h_[h_n_var], h_n_var);
                }
                break;
            case 8:
                at_least(h_nzc, 0);
                at_least(h_nzo, 0);
                if (h_[h_n_con] == 0 && h_[h_nzc] > 0)
                    refuse(num(h_[h_nzc]) + " Jacobian nonzeros in a model without constraints");
                break;
            case 9:
                at_least(h_maxrownamelen, 0);
                at_least(h_maxcolnamelen, 0);
                break;
            case 10: {
                for (int f = h_comb; f <= h_como1; ++f) at_least(f, 0);
                ncom_ = h_[h_comb] + h_[h_comc] + h_[h_como] + h_[h_comc1] + h_[h_como1];
                if (h_[h_n_var] + ncom_ > int_max)
                    refuse(num(h_[h_n_var]) + " variables and " + num(ncom_) +
                           " common expressions, more than ASL's 32-bit numbering holds");
                break;
            }
        }
    }

    // ----- expressions (eread)

    // Reads one expression tree. A `v` operand names a variable, or a common
    // expression already read (and, inside V segment `own`, an earlier one).
    void expression(long long own) {
        // The common text nodes, "v12", "n1.5" and "o2" (a unary or binary
        // operator), each ending in '\n' far from the file's end, are read
        // here in one step, on local copies of the position and counts;
        // node() reads everything else.
        int depth = 0;
        std::int32_t* const pending = pending_.get();
        OperandKind* const kinds = pending_kind_.get();
        const bool text = !binary_;
        const char* const fast_end = end_ - begin_ > 81 ? end_ - 81 : begin_;
        const long long nonlinear = linear_segment_ == nullptr ? nonlinear_vars_ : 0;
        const char* p = p_;
        long long lines = line_, nodes = size_.expression_nodes;
        for (;;) {
            long long operands = -1;
            OperandKind kind = OperandKind::numeric;
            if (text && p < fast_end) {
                long long k = 0;
                const char* t = nullptr;
                switch (*p) {
                    case 'v':
                        t = plain_digits(p + 1, k);
                        if (t && *t == '\n' && k < nonlinear) operands = 0;
                        break;
                    case 'n':
                        t = plain_number(p + 1);
                        if (t && *t == '\n') operands = 0;
                        break;
                    case 'o':
                        t = plain_digits(p + 1, k);
                        if (t && *t == '\n' && k < operator_count) {
                            const Form form = operators[k].form;
                            operands = form == Form::unary ? 1 : form == Form::binary ? 2 : -1;
                        }
                        break;
                }
                if (operands >= 0) {
                    p = t + 1;
                    ++lines;
                    ++nodes;
                }
            }
            if (operands < 0) {
                p_ = p;
                line_ = lines;
                size_.expression_nodes = nodes;
                operands = node(own, symbolic_at(depth));
                kind = operand_kind_;
                p = p_;
                lines = line_;
                nodes = size_.expression_nodes;
            }
            if (operands > 0) {
                if (depth == nl_max_expression_depth) {
                    line_ = lines;
                    refuse("an expression nested deeper than " + num(nl_max_expression_depth) +
                           " levels, more than ASL's recursive reader is allowed");
                }
                kinds[depth] = kind;
                pending[depth++] = static_cast<std::int32_t>(operands);
                continue;
            }
            while (depth > 0 && --pending[depth - 1] == 0) --depth;
            if (depth == 0) {
                p_ = p;
                line_ = lines;
                size_.expression_nodes = nodes;
                return;
            }
        }
    }

    // Strings are arguments of imported functions (or branches of a
    // symbolic if there): elsewhere ASL computes with their address (this
    // ASL's symbolic numberof too).
    bool symbolic_at(int depth) const {
        if (depth == 0) return false;
        const OperandKind parent = pending_kind_[depth - 1];
        return parent == OperandKind::symbolic ||
               (parent == OperandKind::symbolic_branches && pending_[depth - 1] < 3);
    }

    void variable_operand(long long own) {
        long long k = 0;
        need("d", &k, "variable reference");
        check_variable(k, own);
    }

    void check_variable(long long k, long long own) {
        const long long vars = h_[h_n_var];
        if (k >= 0 && k < nonlinear_vars_ && linear_segment_ == nullptr) return;
        if (k < 0) refuse("an expression names variable " + num(k));
        if (k >= vars + ncom_)
            refuse("an expression names variable " + num(k) + ", the model has " + plural(vars, "variable", "variables") +
                   " and " + plural(ncom_, "common expression", "common expressions"));
        if (linear_segment_ != nullptr)
            refuse(std::string(linear_segment_) + " names variable " + num(k) +
                   ": ASL takes its expression for a constant and leaves it out of the Hessian");
        if (k < vars) refuse("an expression" + beyond_nonlinear(k));
        if (own >= 0 && k >= own)
            refuse("common expression " + num(own) + " uses common expression " + num(k) +
                   ", which is not an earlier one");
        if (!common_seen_[static_cast<std::size_t>(k - vars)])
            refuse("an expression uses common expression " + num(k) + " before its V segment");
    }

    // ASL's evaluations copy only the first max(nlvc, nlvo) elements of x
    // into the variables that expressions read (xp2known: x0len): any other
    // variable would be evaluated at 0.
    std::string beyond_nonlinear(long long k) const {
        return " names variable " + num(k) + ", outside the " + num(nonlinear_vars_) +
               " nonlinear variables of header line 5, which are all that ASL evaluates";
    }

    // The end of a plain text number (digits, a point, an exponent) that
    // starts at s, or null; s is at least 80 bytes before the file's end.
    static const char* plain_number(const char* s) {
        const char* const first = s;
        s += *s == '-';
        const char* digits = s;
        while (is_digit(*s)) ++s;
        bool any = s > digits;
        if (*s == '.') {
            digits = ++s;
            while (is_digit(*s)) ++s;
            any = any || s > digits;
        }
        if (!any) return nullptr;
        if (*s == 'e' || *s == 'E') {
            ++s;
            s += *s == '+' || *s == '-';
            const char* const exponent = s;
            while (is_digit(*s)) ++s;
            if (s == exponent || s - exponent > 9) return nullptr;
        }
        return s - first < 70 ? s : nullptr;
    }

    // Digits of an unsigned int below 10^9 at s, or null.
    static const char* plain_digits(const char* s, long long& v) {
        unsigned d = static_cast<unsigned char>(*s) - '0';
        if (d > 9) return nullptr;
        unsigned x = d;
        const char* const stop = s + 9;
        while (++s < stop && (d = static_cast<unsigned char>(*s) - '0') <= 9) x = 10 * x + d;
        if (s == stop && static_cast<unsigned>(static_cast<unsigned char>(*s) - '0') <= 9) return nullptr;
        v = x;
        return s;
    }

    // Reads one node; returns how many operands follow it.
    long long node(long long own, bool symbolic) {
        ++size_.expression_nodes;
        operand_kind_ = OperandKind::numeric;
        long long v[2] = {0, 0};
        if (!binary_ && end_ - p_ > 80) {
            // The common text lines, "v12", "o2" and "n1.5", each ending in
            // '\n': read in one step.
            const char* const s = p_;
            const char* t = nullptr;
            switch (*s) {
                case 'v':
                    if ((t = plain_digits(s + 1, v[0])) && *t == '\n') {
                        ++line_;
                        p_ = t + 1;
                        check_variable(v[0], own);
                        return 0;
                    }
                    break;
                case 'n':
                    if ((t = plain_number(s + 1)) && *t == '\n') {
                        ++line_;
                        p_ = t + 1;
                        return 0;
                    }
                    break;
                case 'o':
                    if (opcode_kinds_[0] == 'd' && (t = plain_digits(s + 1, v[0])) && *t == '\n' &&
                        v[0] < operator_count) {
                        ++line_;
                        p_ = t + 1;
                        return operation(v[0], own, symbolic);
                    }
                    break;
            }
        }
        const int c = peek();
        switch (c) {
            case 'n': need("f", v, "number"); return 0;
            case 'l': need("l", v, "integer constant"); return 0;
            case 's': need("h", v, "short integer constant"); return 0;
            case 'v': variable_operand(own); return 0;
            case 'h':
                if (!symbolic) refuse("a string constant where ASL computes with numbers");
                if (strings_read_as_binary_)
                    refuse("a string constant in a text file of arithmetic kind 2, which ASL reads as a binary one");
                string_constant();
                return 0;
            case 'f':
                operand_kind_ = OperandKind::symbolic;
                return function_call();
            case 'o': break;
            case -1: refuse("the file ends inside an expression");
            default: refuse(letter(c) + " starts no expression node");
        }
        const char* at = item_;
        if (!read(opcode_kinds_, v)) refuse("bad operator");
        if (v[0] < 0 || v[0] >= operator_count || operators[v[0]].form == Form::none) {
            item_ = at;
            refuse("operator " + num(v[0]) + " is not in ASL's table");
        }
        return operation(v[0], own, symbolic);
    }

    // An operator's operands: how many follow.
    long long operation(long long op, long long own, bool symbolic) {
        if (operators[op].form == Form::none) refuse("operator " + num(op) + " is not in ASL's table");
        if (op == symbolic_if) {
            if (!symbolic) refuse("a symbolic if where ASL computes with numbers");
            operand_kind_ = OperandKind::symbolic_branches;
        }
        const Operator& o = operators[op];
        switch (o.form) {
            case Form::unary: return 1;
            case Form::binary: return 2;
            case Form::conditional: return 3;
            case Form::wild:
                refuse(std::string("operator ") + o.name + " (o" + num(op) +
                       "): this ASL evaluates it through a jump to an undefined address");
            case Form::internal:
                refuse(std::string("operator o") + num(op) + " (" + o.name +
                       ") is ASL's internal rewrite of ^, which its reader takes with a missing operand");
            case Form::piecewise: return piecewise(own);
            default: break;
        }
        // A count of operands on the next line (or the next int).
        if (!binary_) open_line(79);
        long long n = -1;
        if (!read("d", &n)) n = -1;
        const long long low = o.form == Form::list ? 3 : o.form == Form::count ? 2 : 1;
        if (n < low)
            refuse(std::string(o.name) + " with " + plural(n, "operand", "operands") + ", ASL needs at least " + num(low));
        operand_count(n, o.name);
        if (o.form == Form::list) slmax_ = std::max(slmax_, n);
        return n;
    }

    void operand_count(long long n, const std::string& what) {
        if (n > max_operands)
            refuse(what + " with " + num(n) + " operands, more than ASL's reader can hold");
        fits(n, "operands of " + what);
    }

    // OPPLTERM: a count n of slopes, n-1 breakpoints between them, and the
    // argument, which ASL's walk takes for a variable.
    long long piecewise(long long own) {
        long long n = -1;
        if (!binary_) open_line(79);
        if (!read("d", &n)) n = -1;
        if (n < 2) refuse("piecewise-linear term with " + plural(n, "slope", "slopes") + ", ASL needs at least 2");
        operand_count(2 * n, "piecewise-linear term");
        long long v = 0;
        for (long long i = 0; i < 2 * n - 1; ++i) {
            const int c = peek();
            if (c == 'n') need("f", &v, "number");
            else if (c == 'l') need("l", &v, "integer constant");
            else if (c == 's') need("h", &v, "short integer constant");
            else if (c == -1) refuse("the file ends inside a piecewise-linear term");
            else refuse(letter(c) + " where a piecewise-linear term has its slopes and breakpoints");
        }
        ++size_.expression_nodes;
        if (peek() != 'v') refuse("a piecewise-linear term of something other than a variable");
        variable_operand(own);
        return 0;
    }

    // 'h': a string; in a text file its length, ':', the characters, then the
    // line's end; in a binary file an int length and the bytes.
    void string_constant() {
        if (binary_) {
            long long n = 0;
            item_ = p_;
            if (!bin_int(n)) refuse("bad string constant");
            if (n <= 0) refuse("a string constant of length " + num(n));
            if (n > bytes_remaining()) refuse("a string constant of " + num(n) + " bytes, more than the file holds");
            p_ += n;
            return;
        }
        const char* s = p_;
        if (s == end_ || *s < '1' || *s > '9') refuse("bad string constant length");
        long long n = 0;
        for (; s < end_ && *s != ':'; ++s) {
            if (!is_digit(*s)) refuse("bad string constant length");
            if (ladvance_overflows(n, *s)) refuse(ladvance_limit);
            n = 10 * n + (*s - '0');
        }
        if (s == end_) refuse("the file ends inside a string constant");
        ++s;
        if (n >= end_ - s) refuse("the file ends inside a string constant");
        for (const char* t = s; t < s + n; ++t)
            if (*t == '\n') ++line_;
        s += n;
        if (*s != '\n') refuse("a string constant longer than its length " + num(n));
        p_ = s + 1;
    }

    // 'f': an imported function's number and its argument count.
    long long function_call() {
        long long v[2] = {0, 0};
        need("dd", v, "function call");
        const long long i = v[0], n = v[1];
        if (i < 0 || i >= h_[h_nfunc])
            refuse("a call of function " + num(i) + ", the model has " + plural(h_[h_nfunc], "imported function", "imported functions"));
        if (!function_seen_[static_cast<std::size_t>(i)])
            refuse("a call of function " + num(i) + " before its F segment");
        const long long nargs = function_nargs_[static_cast<std::size_t>(i)];
        if (nargs >= 0 ? n != nargs : n < -(1 + nargs))
            refuse("a call of function " + num(i) + " with " + plural(n, "argument", "arguments") +
                   ", its F segment says " + num(nargs));
        if (n < 0) refuse("a call of function " + num(i) + " with " + num(n) + " arguments");
        if (n > max_function_arguments)
            refuse("a call of function " + num(i) + " with " + num(n) + " arguments, more than ASL's reader can hold");
        fits(n, "arguments of a function call");
        return n;
    }

    // ----- segments (pfgh_read's loop)

    template <class T>
    static void allocate(std::unique_ptr<T[]>& a, long long n) {
        a.reset(new T[static_cast<std::size_t>(n > 0 ? n : 1)]());
    }

    void body() {
        allocate(constraint_seen_, h_[h_n_con]);
        allocate(objective_seen_, h_[h_n_obj]);
        allocate(common_seen_, ncom_);
        allocate(function_seen_, h_[h_nfunc]);
        allocate(function_nargs_, h_[h_nfunc]);
        allocate(variable_mark_, h_[h_n_var]);
        pending_.reset(new std::int32_t[nl_max_expression_depth]);
        pending_kind_.reset(new OperandKind[nl_max_expression_depth]);
        for (;;) {
            const int c = peek();
            if (c < 0) return;
            switch (c) {
                case 'C': constraint(); break;
                case 'O': objective(); break;
                case 'V': common_expression(); break;
                case 'L': refuse("L segment in a model without logical constraints");
                case 'F': function(); break;
                case 'S': suffix(); break;
                case 'r': bounds(true); break;
                case 'b': bounds(false); break;
                case 'k': case 'K': column_starts(c == 'K'); break;
                case 'J': jacobian(); break;
                case 'G': gradient(); break;
                case 'x': start(true); break;
                case 'd': start(false); break;
                default: refuse(letter(c) + " starts no segment");
            }
        }
    }

    long long index_in(const char* segment, const char* item, long long k, long long count) {
        if (k < 0 || k >= count)
            refuse(std::string(segment) + " segment names " + item + " " + num(k) + ", the model has " + num(count));
        return k;
    }

    void constraint() {
        long long k = 0;
        need("d", &k, "C segment");
        index_in("C", "constraint", k, h_[h_n_con]);
        if (constraint_seen_[static_cast<std::size_t>(k)] & 1) refuse("a second C segment for constraint " + num(k));
        constraint_seen_[static_cast<std::size_t>(k)] |= 1;
        // Constraints from nlc on are linear: ASL's Hessian skips them.
        linear_segment_ = k >= h_[h_nlc] ? "the expression of a linear constraint (header line 3)" : nullptr;
        expression(-1);
        linear_segment_ = nullptr;
    }

    void objective() {
        long long v[2] = {0, 0};
        need("dd", v, "O segment");
        index_in("O", "objective", v[0], h_[h_n_obj]);
        if (objective_seen_[static_cast<std::size_t>(v[0])] & 1) refuse("a second O segment for objective " + num(v[0]));
        if (v[1] != 0 && v[1] != 1)
            refuse("O segment's sense " + num(v[1]) + ", neither 0 (minimize) nor 1 (maximize)");
        objective_seen_[static_cast<std::size_t>(v[0])] |= 1;
        linear_segment_ = v[0] >= h_[h_nlo] ? "the expression of a linear objective (header line 3)" : nullptr;
        expression(-1);
        linear_segment_ = nullptr;
    }

    // The next tag for the duplicate test of one list of variables.
    std::uint32_t new_tag() {
        if (++tag_ == 0) {
            std::fill(variable_mark_.get(), variable_mark_.get() + std::max(h_[h_n_var], 1LL), 0u);
            tag_ = 1;
        }
        return tag_;
    }

    // One "variable value" entry of a J, G or V list.
    long long list_variable(const char* segment, std::uint32_t tag) {
        long long i = 0;
        need("df", &i, "list entry");
        const long long vars = h_[h_n_var];
        if (i < 0 || i >= vars)
            refuse(std::string(segment) + " segment names variable " + num(i) + ", the model has " + num(vars));
        std::uint32_t& mark = variable_mark_[static_cast<std::size_t>(i)];
        if (mark == tag) refuse(std::string(segment) + " segment names variable " + num(i) + " twice");
        mark = tag;
        ++size_.linear_terms;
        return i;
    }

    // pfgh_read merges a J or G list with the linear terms of its
    // expression, taking the list to be in increasing variable order.
    void increasing(const char* segment, long long i, long long& previous) {
        if (i < previous)
            refuse(std::string(segment) + " segment names variable " + num(i) + " after variable " + num(previous) +
                   ", ASL needs them in increasing order");
        previous = i;
    }

    void common_expression() {
        long long v[3] = {0, 0, 0};
        need("ddd", v, "V segment");
        const long long k = v[0], nlin = v[1], vars = h_[h_n_var];
        if (k < vars || k >= vars + ncom_)
            refuse("V segment numbers common expression " + num(k) + ", the model's are " +
                   (ncom_ == 0 ? std::string("none") : num(vars) + " to " + num(vars + ncom_ - 1)));
        if (common_seen_[static_cast<std::size_t>(k - vars)]) refuse("a second V segment for common expression " + num(k));
        if (nlin < 0) refuse("V segment with " + num(nlin) + " linear terms");
        if (nlin > vars) refuse("V segment with " + num(nlin) + " linear terms, the model has " + num(vars) + " variables");
        fits(nlin, "linear terms");
        const std::uint32_t tag = new_tag();
        for (long long j = 0; j < nlin; ++j) {
            if (!binary_) open_line(79);
            const long long i = list_variable("V", tag);
            if (i >= nonlinear_vars_) refuse("V segment" + beyond_nonlinear(i));
        }
        expression(k);
        common_seen_[static_cast<std::size_t>(k - vars)] = 1;
    }

    void function() {
        long long v[3] = {0, 0, 0};
        need("ddds", v, "F segment");
        index_in("F", "function", v[0], h_[h_nfunc]);
        if (function_seen_[static_cast<std::size_t>(v[0])]) refuse("a second F segment for function " + num(v[0]));
        function_seen_[static_cast<std::size_t>(v[0])] = 1;
        function_nargs_[static_cast<std::size_t>(v[0])] = v[2];
        ++size_.functions;
    }

    void suffix() {
        long long v[2] = {0, 0};
        need("dds", v, "S segment");
        const long long kind = v[0], n = v[1];
        if (kind < 0 || kind > 7) refuse("S segment of kind " + num(kind) + ", ASL knows 0 to 7");
        static const char* const items[] = {"variables", "constraints", "objectives", "problems"};
        const long long sizes[] = {h_[h_n_var], h_[h_n_con] + h_[h_n_lcon], h_[h_n_obj], 1};
        const long long nx = sizes[kind & 3];
        if (n <= 0 || n > nx)
            refuse("S segment with " + num(n) + " entries, the model has " + num(nx) + " " + items[kind & 3]);
        fits(n, "suffix entries");
        // The entries of a suffix nobody declared (ampl_init declares none)
        // are read and skipped, their indices unused (Suf_read_ASL); a
        // declared suffix has them checked by ASL itself.
        const char* entry = (kind & 4) ? "df" : "dd";
        for (long long j = 0; j < n; ++j) {
            if (!binary_) open_line(79);
            long long e[2] = {0, 0};
            need(entry, e, "S segment entry");
        }
        size_.suffix_entries += n;
    }

    // br_read: one line per constraint (r) or variable (b), a kind then values.
    void bounds(bool constraints) {
        bool& seen = constraints ? ranges_seen_ : bounds_seen_;
        if (seen) refuse(std::string("a second ") + (constraints ? "r" : "b") + " segment");
        seen = true;
        skip_line();
        const long long n = constraints ? h_[h_n_con] : h_[h_n_var];
        long long v[2] = {0, 0};
        for (long long i = 0; i < n; ++i) {
            const int c = peek();
            switch (c) {
                case '0': need("ff", v, "bounds"); break;
                case '1': case '2': case '4': need("f", v, "bound"); break;
                case '3': skip_line(); break;
                case '5':
                    if (constraints && h_[h_n_cc] > 0) {
                        need("dd", v, "complementarity entry");
                        if (v[1] < 1 || v[1] > h_[h_n_var])
                            refuse("constraint " + num(i) + " is complementary to variable " + num(v[1]) +
                                   " (from 1), the model has " + num(h_[h_n_var]));
                        ++complementarities_;
                        break;
                    }
                    refuse(constraints ? "a complementarity condition in a model that declares none"
                                       : "a complementarity kind (5) among variable bounds");
                case -1: refuse(std::string("the file ends inside the ") + (constraints ? "r" : "b") + " segment");
                default:
                    refuse(letter(c) + " as the kind of " + (constraints ? "constraint " : "variable ") + num(i) +
                           "'s bounds, ASL knows 0 to 5");
            }
        }
    }

    // k (column starts) or K (column counts) for every variable but the last.
    void column_starts(bool counts) {
        if (columns_) refuse("a second k segment");
        long long k = 0;
        need("d", &k, "k segment");
        const long long vars = h_[h_n_var];
        if (k != vars - 1) refuse("k segment for " + num(k) + " columns, the model has " + num(vars) + " variables");
        allocate(column_left_, vars);
        long long previous = 0, total = 0;
        for (long long j = 1; j < vars; ++j) {
            if (!binary_) open_line(79);
            long long u = 0;
            need("d", &u, "column start");
            const long long start = counts ? total + static_cast<std::uint32_t>(u) : u;
            if (start < previous || start > h_[h_nzc])
                refuse("column " + num(j) + " starts at " + num(start) + ", after " + num(previous) +
                       " and within the " + num(h_[h_nzc]) + " Jacobian nonzeros");
            column_left_[static_cast<std::size_t>(j - 1)] = static_cast<std::uint32_t>(start - previous);
            previous = total = start;
        }
        column_left_[static_cast<std::size_t>(vars - 1)] = static_cast<std::uint32_t>(h_[h_nzc] - previous);
        columns_ = true;
    }

    void jacobian() {
        long long v[2] = {0, 0};
        need("dd", v, "J segment");
        const long long j = v[0], k = v[1];
        index_in("J", "constraint", j, h_[h_n_con]);
        if (k <= 0 || k > h_[h_n_var])
            refuse("J segment with " + num(k) + " entries, outside 1 to " + num(h_[h_n_var]));
        if (!columns_) refuse("J segment before the k segment");
        if (constraint_seen_[static_cast<std::size_t>(j)] & 2) refuse("a second J segment for constraint " + num(j));
        constraint_seen_[static_cast<std::size_t>(j)] |= 2;
        fits(k, "entries");
        const std::uint32_t tag = new_tag();
        long long previous = -1;
        for (long long e = 0; e < k; ++e) {
            if (!binary_) open_line(79);
            const long long i = list_variable("J", tag);
            increasing("J", i, previous);
            std::uint32_t& left = column_left_[static_cast<std::size_t>(i)];
            if (left == 0) refuse("J segments name variable " + num(i) + " more often than its column in the k segment holds");
            --left;
        }
    }

    void gradient() {
        long long v[2] = {0, 0};
        need("dd", v, "G segment");
        const long long j = v[0], k = v[1];
        index_in("G", "objective", j, h_[h_n_obj]);
        if (k <= 0 || k > h_[h_n_var])
            refuse("G segment with " + num(k) + " entries, outside 1 to " + num(h_[h_n_var]));
        if (objective_seen_[static_cast<std::size_t>(j)] & 2) refuse("a second G segment for objective " + num(j));
        objective_seen_[static_cast<std::size_t>(j)] |= 2;
        fits(k, "entries");
        const std::uint32_t tag = new_tag();
        long long previous = -1;
        for (long long e = 0; e < k; ++e) {
            if (!binary_) open_line(79);
            increasing("G", list_variable("G", tag), previous);
        }
    }

    // x (primal start) or d (dual start): a count, then "index value" entries.
    void start(bool primal) {
        long long k = 0;
        const char* name = primal ? "x" : "d";
        need("d", &k, primal ? "x segment" : "d segment");
        const long long n = primal ? h_[h_n_var] : h_[h_n_con];
        if (k < 0 || k > n)
            refuse(std::string(name) + " segment with " + num(k) + " entries, the model has " + num(n) +
                   (primal ? " variables" : " constraints"));
        fits(k, "entries");
        for (long long e = 0; e < k; ++e) {
            if (!binary_) open_line(79);
            long long i = 0;
            need("df", &i, primal ? "x segment entry" : "d segment entry");
            if (i < 0 || i >= n)
                refuse(std::string(name) + " segment names " + (primal ? "variable " : "constraint ") + num(i) +
                       ", the model has " + num(n));
        }
    }

    // What the whole file must have had, once its end is reached.
    void finish() {
        item_ = end_;
        for (long long i = 0; i < h_[h_n_con]; ++i)
            if (!(constraint_seen_[static_cast<std::size_t>(i)] & 1)) refuse("constraint " + num(i) + " has no C segment");
        for (long long i = 0; i < h_[h_n_obj]; ++i)
            if (!(objective_seen_[static_cast<std::size_t>(i)] & 1)) refuse("objective " + num(i) + " has no O segment");
        for (long long i = 0; i < ncom_; ++i)
            if (!common_seen_[static_cast<std::size_t>(i)])
                refuse("common expression " + num(h_[h_n_var] + i) + " has no V segment");
        if (!bounds_seen_) refuse("no b segment: the variables' bounds are missing");
        if (h_[h_n_con] > 0) {
            if (!ranges_seen_) refuse("no r segment: the constraints' bounds are missing");
            if (!columns_) refuse("no k segment: the Jacobian's column starts are missing");
            for (long long j = 0; j < h_[h_n_var]; ++j)
                if (column_left_[static_cast<std::size_t>(j)] != 0)
                    refuse("the k segment gives variable " + num(j) + "'s column " +
                           plural(column_left_[static_cast<std::size_t>(j)], "entry", "entries") +
                           " more than the J segments name");
        }
        if (complementarities_ != h_[h_n_cc])
            refuse("the r segment has " + plural(complementarities_, "complementarity condition", "complementarity conditions") +
                   ", the header " + num(h_[h_n_cc]));
        // psfind's block, sized in an int.
        const long long block = (h_[h_n_obj] + h_[h_n_con]) * asl_ps_func_size + slmax_ * 8 + (ncom_ + 1) * 4;
        if (block > int_max)
            refuse("constraints, objectives and sums too large for ASL's 32-bit block of " + num(block) + " bytes");
    }

    void accept() {
        size_.binary = binary_;
        size_.n_var = h_[h_n_var];
        size_.n_con = h_[h_n_con];
        size_.n_obj = h_[h_n_obj];
        size_.nzc = h_[h_nzc];
        size_.nzo = h_[h_nzo];
        size_.n_lcon = h_[h_n_lcon];
        size_.common_expressions = ncom_;
        result_.accepted = true;
        result_.where.clear();
        result_.what.clear();
        result_.size = size_;
    }

    const char* const begin_;
    const char* const end_;
    const char* p_;                 // next byte to read
    const char* cur_ = nullptr;     // text: the current line's next field
    const char* lim_ = nullptr;     // text: end of what ASL's buffer keeps of it
    const char* item_ = nullptr;    // binary: start of the item being read
    long long line_ = 0;            // text: number of the current line
    bool in_header_ = false;
    bool binary_ = false;
    bool swap_ = false;
    int int_bytes_ = 4;
    const char* opcode_kinds_ = "d";
    long long h_[h_count] = {};
    long long ncom_ = 0;
    long long nonlinear_vars_ = 0;  // max(nlvc, nlvo)
    bool strings_read_as_binary_ = false;
    const char* linear_segment_ = nullptr;  // what the expression being read is, when it must be constant
    long long slmax_ = 0;
    long long complementarities_ = 0;
    bool bounds_seen_ = false, ranges_seen_ = false, columns_ = false;
    std::uint32_t tag_ = 0;
    std::unique_ptr<unsigned char[]> constraint_seen_;  // 1: C segment, 2: J segment
    std::unique_ptr<unsigned char[]> objective_seen_;   // 1: O segment, 2: G segment
    std::unique_ptr<unsigned char[]> common_seen_;
    std::unique_ptr<unsigned char[]> function_seen_;
    std::unique_ptr<long long[]> function_nargs_;
    std::unique_ptr<std::uint32_t[]> variable_mark_;     // tag of the last list naming the variable
    std::unique_ptr<std::uint32_t[]> column_left_;       // Jacobian entries still due per column
    std::unique_ptr<std::int32_t[]> pending_;            // operands still due per open operator
    std::unique_ptr<OperandKind[]> pending_kind_;        // what its operands may be
    OperandKind operand_kind_ = OperandKind::numeric;    // what the last node's operands may be
    NlSize size_;
    NlScanResult result_;
};

}  // namespace

NlScanResult scan_nl(const char* bytes, std::size_t length) {
    Scanner scanner(bytes, length);
    return scanner.run();
}

}  // namespace nlgate
