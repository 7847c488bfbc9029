/*
 * Turns JSON text into a tree of Json values by recursive descent, throwing std::runtime_error at
 * the first thing it cannot take. A Parser walks one text with a single offset; value() reads
 * whatever starts there and calls itself for elements and members, and document() then accepts
 * nothing but white space behind it. Callers come in through parse_json() or read_json_file() and
 * reach into the tree with operator[] and as_number(), which throw rather than return a default.
 */
#include "json_reader.h"

#include <cctype>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace nlgate_test {
namespace {

class Parser {
public:
    explicit Parser(const std::string& text) : s_(text) {}

    Json document() {
        Json j = value();
        skip();
        if (i_ != s_.size()) fail("text after the value");
        return j;
    }

private:
    [[noreturn]] void fail(const std::string& what) const {
        throw std::runtime_error("JSON: " + what + " at offset " + std::to_string(i_));
    }
    void skip() {
        while (i_ < s_.size() && std::isspace(static_cast<unsigned char>(s_[i_]))) ++i_;
    }
    // Consumes w and returns true, or leaves the offset alone so that value() can try the next
    // word. compare() looks at no more than what is left of the text, so a cut word such as tru
    // just fails to match.
    bool word(const char* w) {
        const std::size_t n = std::char_traits<char>::length(w);
        if (s_.compare(i_, n, w) != 0) return false;
        i_ += n;
        return true;
    }
    void expect(char c) {
        skip();
        if (i_ >= s_.size() || s_[i_] != c) fail(std::string("expected '") + c + "'");
        ++i_;
    }

    Json value() {
        skip();
        if (i_ >= s_.size()) fail("unexpected end");
        Json j;
        const char c = s_[i_];
        if (c == '{') {
            j.kind = Json::object;
            ++i_;
            skip();
            if (i_ < s_.size() && s_[i_] == '}') {
                ++i_;
                return j;
            }
            for (;;) {
                skip();
                std::string key = string_body();
                expect(':');
                // A repeated key keeps its last value, since each one is assigned over the one
                // before.
                j.members[key] = value();
                skip();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                expect('}');
                return j;
            }
        }
        if (c == '[') {
            j.kind = Json::array;
            ++i_;
            skip();
            if (i_ < s_.size() && s_[i_] == ']') {
                ++i_;
                return j;
            }
            for (;;) {
                // After a comma another value must follow: in [1,] value() meets the closing
                // bracket and fails with "not a value".
                j.elements.push_back(value());
                skip();
                if (i_ < s_.size() && s_[i_] == ',') {
                    ++i_;
                    continue;
                }
                expect(']');
                return j;
            }
        }
        if (c == '"') {
            j.kind = Json::string;
            j.text = string_body();
            return j;
        }
        if (word("true")) {
            j.kind = Json::boolean;
            j.flag = true;
            return j;
        }
        if (word("false")) {
            j.kind = Json::boolean;
            return j;
        }
        if (word("null")) return j;
        j.kind = Json::number;
        const double inf = std::numeric_limits<double>::infinity();
        if (word("Infinity")) {
            j.value = inf;
        } else if (word("-Infinity")) {
            j.value = -inf;
        } else if (word("NaN")) {
            j.value = std::numeric_limits<double>::quiet_NaN();
        } else {
            const char* begin = s_.c_str() + i_;
            char* end = nullptr;
            // strtod stops by itself at the first character that is no part of the number, or at
            // the terminating NUL of c_str(): of "12," it takes two characters and leaves the
            // comma.
            j.value = std::strtod(begin, &end);
            if (end == begin) fail("not a value");
            i_ += static_cast<std::size_t>(end - begin);
        }
        return j;
    }

    std::string string_body() {
        if (i_ >= s_.size() || s_[i_] != '"') fail("expected a string");
        ++i_;
        std::string out;
        while (i_ < s_.size() && s_[i_] != '"') {
            char c = s_[i_++];
            if (c == '\\') {
                if (i_ >= s_.size()) fail("unfinished escape");
                c = s_[i_++];
                switch (c) {
                case 'n': c = '\n'; break;
                case 't': c = '\t'; break;
                case 'r': c = '\r'; break;
                case 'b': c = '\b'; break;
                case 'f': c = '\f'; break;
                // fail() does not return, so this case cannot run into the default, which keeps
                // the character behind the backslash, as for an escaped quote.
                case 'u': fail("\\u escapes are not needed here");
                default: break;
                }
            }
            out += c;
        }
        if (i_ >= s_.size()) fail("unfinished string");
        ++i_;
        return out;
    }

    // A reference, not a copy: the text must outlive the Parser, as it does within parse_json()'s
    // single expression.
    const std::string& s_;
    std::size_t i_ = 0;
};

}  // namespace

const Json& Json::operator[](const std::string& key) const {
    if (kind != object) throw std::runtime_error("JSON: not an object, looking for " + key);
    auto it = members.find(key);
    if (it == members.end()) throw std::runtime_error("JSON: no member " + key);
    return it->second;
}

double Json::as_number() const {
    if (kind != number) throw std::runtime_error("JSON: not a number");
    return value;
}

Json parse_json(const std::string& text) { return Parser(text).document(); }

Json read_json_file(const std::string& path) {
    std::ifstream in(path);
    if (!in) throw std::runtime_error("cannot read " + path);
    std::ostringstream all;
    // An empty file leaves this stream empty, and parse_json() then fails with "unexpected end" at
    // offset 0.
    all << in.rdbuf();
    return parse_json(all.str());
}

}  // namespace nlgate_test
