// Where the Scilab 6 host may cut a text to fit one of Scilab's buffers:
// never inside a UTF-8 sequence, which Scilab would turn into garbage when it
// widens the text. Plain bytes in, no Scilab: tested on its own (tests/scilab).
#ifndef NLGATE_SCILAB6_TEXT_CUT_HPP
#define NLGATE_SCILAB6_TEXT_CUT_HPP

#include <cstddef>

namespace nlhost {

inline bool utf8_continuation(unsigned char byte) { return (byte & 0xC0) == 0x80; }

// The length of the longest prefix of text[0, length) of at most `limit`
// bytes that ends at a character boundary: the whole text when it fits.
// A run of continuation bytes longer than any character (not UTF-8 at all)
// is cut at the limit rather than backed over.
inline std::size_t utf8_prefix(const char* text, std::size_t length, std::size_t limit) {
    if (length <= limit) return length;
    constexpr std::size_t longest_sequence = 4;
    std::size_t n = limit;
    while (n > 0 && limit - n < longest_sequence &&
           utf8_continuation(static_cast<unsigned char>(text[n])))
        --n;
    if (limit - n >= longest_sequence) return limit;
    return n;
}

}  // namespace nlhost

#endif
