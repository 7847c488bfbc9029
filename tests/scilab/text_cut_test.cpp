// The Scilab 6 host's cut of long texts: at a character boundary at or below
// the limit, never inside a UTF-8 sequence.
#include <cstdio>
#include <cstring>
#include <string>

#include "text_cut.hpp"

namespace {

// limit and expected are counts of bytes, not of characters.
struct Case {
    const char* what;
    std::string text;
    std::size_t limit;
    std::size_t expected;
};

}  // namespace

int main() {
    // The characters are separate strings because a hex escape takes in every hex digit after it:
    // with the "c" of a case written directly behind, \xA9 would become \xA9c.
    const std::string e_acute = "\xC3\xA9";        // 2 bytes
    const std::string euro = "\xE2\x82\xAC";       // 3 bytes
    const std::string clef = "\xF0\x9D\x84\x9E";   // 4 bytes
    // Three 2-byte characters make 6 bytes; a limit of 5 falls inside the third, so 4 are kept.
    // The last case has no character start to go back to, and the cut then stays at the limit of 6
    // instead of dropping the whole text.
    const Case cases[] = {
        {"fits", "abc", 3, 3},
        {"shorter than the limit", "ab", 5, 2},
        {"ASCII cut at the limit", "abcdef", 4, 4},
        {"limit before a 2-byte character", "ab" + e_acute, 2, 2},
        {"limit inside a 2-byte character", "ab" + e_acute + "c", 3, 2},
        {"limit after a 2-byte character", "ab" + e_acute + "c", 4, 4},
        {"limit inside a 3-byte character, after its first byte", "a" + euro + "b", 2, 1},
        {"limit inside a 3-byte character, after its second byte", "a" + euro + "b", 3, 1},
        {"limit inside a 4-byte character", "a" + clef + "b", 4, 1},
        {"limit right after a 4-byte character", "a" + clef + "b", 5, 5},
        {"a text of 2-byte characters, odd limit", e_acute + e_acute + e_acute, 5, 4},
        {"limit 0", "abc", 0, 0},
        {"the first character does not fit", e_acute + "a", 1, 0},
        {"continuation bytes only (not UTF-8)", "\x80\x80\x80\x80\x80\x80\x80", 6, 6},
    };
    int failures = 0;
    for (const Case& c : cases) {
        // The size is passed along, so the cut does not rely on a terminating null.
        const std::size_t got = nlhost::utf8_prefix(c.text.data(), c.text.size(), c.limit);
        if (got != c.expected) {
            std::printf("FAIL %s: %zu, expected %zu\n", c.what, got, c.expected);
            ++failures;
        }
    }
    std::printf("%d of %zu cases failed\n", failures, sizeof cases / sizeof cases[0]);
    return failures == 0 ? 0 : 1;
}
