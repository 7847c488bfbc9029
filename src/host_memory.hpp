// Scratch memory of one gateway call, taken from the host allocator and given
// back on every way out of the call: each block is owned by an object in the
// gateway function's frame, a frame that no ASL jump ever discards.
#ifndef NLGATE_HOST_MEMORY_HPP
#define NLGATE_HOST_MEMORY_HPP

#include <cstddef>

#include "host_api.h"

namespace nlgate {

inline constexpr const char* scratch_source = "sci_ampl";

// A block of `count` T from MyHeapAlloc. An empty request still takes one
// element, so that a null data() always means the allocator refused.
template <class T>
class HostBlock {
public:
    HostBlock() = default;
    HostBlock(std::size_t count, int line) { take(count, line); }
    ~HostBlock() { reset(); }
    HostBlock(const HostBlock&) = delete;
    HostBlock& operator=(const HostBlock&) = delete;

    // Takes a fresh block (releasing any held one); false if refused.
    bool take(std::size_t count, int line) {
        reset();
        line_ = line;
        const std::size_t elements = count == 0 ? 1 : count;
        if (elements > static_cast<std::size_t>(-1) / sizeof(T)) return false;
        data_ = static_cast<T*>(MyHeapAlloc(elements * sizeof(T), scratch_source, line));
        return data_ != nullptr;
    }
    void reset() {
        if (data_ != nullptr) MyHeapFree(data_, scratch_source, line_);
        data_ = nullptr;
    }
    // Hands the block to a longer-lived owner (a model's start-and-bound arrays).
    T* release() {
        T* block = data_;
        data_ = nullptr;
        return block;
    }

    T* data() const { return data_; }
    explicit operator bool() const { return data_ != nullptr; }
    T& operator[](std::size_t i) const { return data_[i]; }

private:
    T* data_ = nullptr;
    int line_ = 0;
};

// Reports a scratch block that the host allocator refused; the call then ends
// without outputs and releases what it took.
inline void report_out_of_memory(const char* fname) { sciprint("%s: out of memory\n", fname); }

// A string matrix input fetched with the host's three-call protocol: the
// dimensions, then every element's length, then every element into a buffer of
// its own. Owns the length array, the pointer array and the buffers.
class HostStrings {
public:
    HostStrings() = default;
    ~HostStrings() { reset(); }
    HostStrings(const HostStrings&) = delete;
    HostStrings& operator=(const HostStrings&) = delete;

    // Fetches the string matrix at `address`. false: a failed host call
    // (reported with printError) or a refused block (reported); the call ends.
    bool fetch(const char* fname, int* address);

    int count() const { return count_; }
    // Element (1, 1), or null for a matrix without elements.
    const char* first() const { return count_ > 0 ? strings_[0] : nullptr; }
    // Element k (from 0, column by column), or null past the last.
    const char* element(int k) const { return k >= 0 && k < count_ ? strings_[k] : nullptr; }

private:
    void reset();

    int count_ = 0;
    HostBlock<int> lengths_;
    HostBlock<char*> strings_;  // each element's buffer, freed one by one
};

// The item count of the list (or typed list, or mlist) at `address` and its
// labels: item 1 when it is a string matrix, else none. false: a failed host
// call (reported with printError) or a refused block (reported).
bool fetch_list_labels(const char* fname, int* address, int* items, HostStrings* labels);

}  // namespace nlgate

#endif
