/*
 * Copies a string matrix out of the host into scratch buffers, and uses that to read the labels in
 * a list's first item. A failed host call is printed and ends the work with false. Buffers taken
 * before a failure stay with the HostStrings object until its next fetch or its destruction.
 */
#include "host_memory.hpp"

namespace nlgate {

bool HostStrings::fetch(const char* fname, int* address) {
    reset();
    int rows = 0;
    int cols = 0;
    SciErr err = getMatrixOfString(pvApiCtx, address, &rows, &cols, nullptr, nullptr);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    // The product is formed in 64 bits because it can overflow int: 65536 x 65536 gives
    // 4294967296, which is refused below.
    const long long elements = static_cast<long long>(rows) * cols;
    if (rows < 0 || cols < 0 || elements > 0x7fffffff) {
        sciprint("%s: the string matrix is too large\n", fname);
        return false;
    }
    const int k = static_cast<int>(elements);
    if (!lengths_.take(k, __LINE__)) {
        report_out_of_memory(fname);
        return false;
    }
    err = getMatrixOfString(pvApiCtx, address, &rows, &cols, lengths_.data(), nullptr);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    if (!strings_.take(k, __LINE__)) {
        report_out_of_memory(fname);
        return false;
    }
    // count_ tracks how many buffers exist, so reset() frees exactly those.
    for (int i = 0; i < k; ++i) {
        strings_[i] = static_cast<char*>(
            MyHeapAlloc(static_cast<std::size_t>(lengths_[i]) + 1, scratch_source, __LINE__));
        if (strings_[i] == nullptr) {
            report_out_of_memory(fname);
            return false;
        }
        count_ = i + 1;
    }
    err = getMatrixOfString(pvApiCtx, address, &rows, &cols, lengths_.data(), strings_.data());
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    return true;
}

void HostStrings::reset() {
    // The buffers go first, because strings_ holds the pointers needed to free them.
    for (int i = 0; i < count_; ++i) MyHeapFree(strings_[i], scratch_source, __LINE__);
    count_ = 0;
    strings_.reset();
    lengths_.reset();
}

bool fetch_list_labels(const char* fname, int* address, int* items, HostStrings* labels) {
    int* labels_address = nullptr;
    int labels_type = 0;
    *items = 0;
    SciErr err = getListItemNumber(pvApiCtx, address, items);
    if (!err.iErr && *items > 0) err = getListItemAddress(pvApiCtx, address, 1, &labels_address);
    if (!err.iErr && *items > 0) err = getVarType(pvApiCtx, labels_address, &labels_type);
    if (err.iErr) {
        printError(&err, 0);
        return false;
    }
    // An empty list leaves labels_type at 0, so it succeeds without a fetch, as does a first item
    // of another type; labels then keeps what it held.
    return labels_type != sci_strings || labels->fetch(fname, labels_address);
}

}  // namespace nlgate
