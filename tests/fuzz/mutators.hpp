// The fuzz families of damaged problem files, as libFuzzer custom mutators,
// selected by NLGATE_FUZZ_FAMILY:
//   truncate  cut the file (at a line end or anywhere), sometimes mutate too
//   header    byte mutations inside the ten header lines only
//   segments  byte mutations after the header only
//   counts    one integer anywhere replaced by a value near a boundary
//   binary    for binary files: byte mutations after the header, or one
//             4-byte integer of the body overwritten by a boundary value
// Unset: libFuzzer's own mutations over the whole file.
#ifndef NLGATE_FUZZ_MUTATORS_HPP
#define NLGATE_FUZZ_MUTATORS_HPP

#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>
#include <vector>

extern "C" size_t LLVMFuzzerMutate(std::uint8_t* data, size_t size, size_t max_size);

namespace nlgate_fuzz {

enum class Family { any, truncate, header, segments, counts, binary };

inline Family family_from_environment() {
    const char* name = std::getenv("NLGATE_FUZZ_FAMILY");
    if (name == nullptr) return Family::any;
    const std::string f = name;
    if (f == "truncate") return Family::truncate;
    if (f == "header") return Family::header;
    if (f == "segments") return Family::segments;
    if (f == "counts") return Family::counts;
    if (f == "binary") return Family::binary;
    return Family::any;
}

// End of the ten header lines (or of the data, if shorter).
inline size_t header_end(const std::uint8_t* data, size_t size) {
    int lines = 0;
    for (size_t i = 0; i < size; ++i)
        if (data[i] == '\n' && ++lines == 10) return i + 1;
    return size;
}

// Mutates data[begin, end) in place through libFuzzer, keeping the rest.
inline size_t mutate_region(std::uint8_t* data, size_t size, size_t max_size, size_t begin, size_t end) {
    if (begin >= end || max_size <= size) return LLVMFuzzerMutate(data, size, max_size);
    std::vector<std::uint8_t> region(data + begin, data + end);
    const size_t room = max_size - size;
    const size_t old_len = region.size();
    region.resize(old_len + room);
    const size_t new_len = LLVMFuzzerMutate(region.data(), old_len, region.size());
    const std::vector<std::uint8_t> tail(data + end, data + size);
    if (new_len > 0) std::memcpy(data + begin, region.data(), new_len);
    if (!tail.empty()) std::memcpy(data + begin + new_len, tail.data(), tail.size());
    return begin + new_len + tail.size();
}

inline size_t truncate(std::uint8_t* data, size_t size, std::mt19937& rng) {
    if (size == 0) return 0;
    if (rng() % 2 == 0) {  // at a line end
        std::vector<size_t> ends;
        for (size_t i = 0; i < size; ++i)
            if (data[i] == '\n') ends.push_back(i + 1);
        if (!ends.empty()) return ends[rng() % ends.size()];
    }
    return rng() % size;
}

inline long long boundary_value(long long old, std::mt19937& rng) {
    if (old > 1000000000000LL) old = 1000000000000LL;  // digits beyond any count: keep the arithmetic in range
    const long long choices[] = {0, 1, 2, -1, old - 1, old + 1, 2 * old, old / 2, 255, 256,
                                 65536, 1000000, INT_MAX, static_cast<long long>(INT_MAX) + 1,
                                 INT_MIN, 4000000000LL, static_cast<long long>(rng() % 100000)};
    return choices[rng() % (sizeof choices / sizeof choices[0])];
}

inline size_t replace_count(std::uint8_t* data, size_t size, size_t max_size, std::mt19937& rng) {
    struct Token { size_t begin, end; };
    std::vector<Token> numbers;
    for (size_t i = 0; i < size;) {
        if (data[i] >= '0' && data[i] <= '9') {
            size_t j = i;
            while (j < size && data[j] >= '0' && data[j] <= '9') ++j;
            numbers.push_back({i, j});
            i = j;
        } else {
            ++i;
        }
    }
    if (numbers.empty()) return LLVMFuzzerMutate(data, size, max_size);
    // Header counts are the likeliest to matter: pick among them half the time.
    const size_t header = header_end(data, size);
    size_t in_header = 0;
    while (in_header < numbers.size() && numbers[in_header].begin < header) ++in_header;
    const Token t = (rng() % 2 == 0 && in_header > 0) ? numbers[rng() % in_header]
                                                      : numbers[rng() % numbers.size()];
    const long long old = std::strtoll(std::string(data + t.begin, data + t.end).c_str(), nullptr, 10);
    const std::string text = std::to_string(boundary_value(old, rng));
    const size_t new_size = size - (t.end - t.begin) + text.size();
    if (new_size > max_size) return size;
    const std::vector<std::uint8_t> tail(data + t.end, data + size);
    std::memcpy(data + t.begin, text.data(), text.size());
    if (!tail.empty()) std::memcpy(data + t.begin + text.size(), tail.data(), tail.size());
    return new_size;
}

// A binary body holds its integers as 4 bytes in the file's byte order;
// they are not aligned, so any offset after the header will do.
inline size_t replace_binary_int(std::uint8_t* data, size_t size, std::mt19937& rng) {
    const size_t header = header_end(data, size);
    if (size < header + 4) return size;
    const size_t at = header + rng() % (size - header - 3);
    std::int32_t old;
    std::memcpy(&old, data + at, 4);
    const std::int32_t value = static_cast<std::int32_t>(boundary_value(old, rng));
    std::memcpy(data + at, &value, 4);
    return size;
}

inline size_t mutate(Family family, std::uint8_t* data, size_t size, size_t max_size, unsigned int seed) {
    std::mt19937 rng(seed);
    switch (family) {
    case Family::truncate: {
        const size_t cut = truncate(data, size, rng);
        return rng() % 4 == 0 ? LLVMFuzzerMutate(data, cut, max_size) : cut;
    }
    case Family::header: return mutate_region(data, size, max_size, 0, header_end(data, size));
    case Family::segments: return mutate_region(data, size, max_size, header_end(data, size), size);
    case Family::counts: return replace_count(data, size, max_size, rng);
    case Family::binary:
        if (rng() % 2 == 0) return replace_binary_int(data, size, rng);
        return mutate_region(data, size, max_size, header_end(data, size), size);
    case Family::any: break;
    }
    return LLVMFuzzerMutate(data, size, max_size);
}

}  // namespace nlgate_fuzz

#endif
