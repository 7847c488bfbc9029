// Loading a problem file: ampl_init's whole read, from a name given in Scilab
// to a model that every later evaluation may trust.
//
// The file is opened once and its bytes are taken into memory; the scanner
// (nl_scan.hpp) checks every byte that ASL's reader would trust; the memory
// the read will take is weighed against what the process may still take; and
// only then does ASL read, from those very bytes. A file that changes on disk
// meanwhile changes nothing. Private to the gateway sources.
#ifndef NLGATE_MODEL_LOAD_HPP
#define NLGATE_MODEL_LOAD_HPP

namespace nlgate {

struct ModelHandle;

// How a load ended. Every refusal but `no_file` and `no_block` is reported as
// "%s: can't read %s: <reason>", the reason from one table (model_load.cpp).
enum class LoadEnd {
    loaded,
    no_file,             // neither name opens: "%s: can't open %s"
    no_block,            // the host allocator refused a block: "%s: out of memory"
    not_regular_file,    // a directory, a FIFO, a device: never read
    read_error,          // the system could not read the file
    too_large,           // ASL's read would need more memory than the process may take
    refused_by_scan,     // the scanner names where and what
    asl_gave_up,         // ASL's reader ended by its exit
    asl_read_error,      // pfgh_read's own refusal, by its code
    lists_out_of_range,  // ASL's Jacobian or gradient lists point outside the model
};

struct LoadResult {
    LoadEnd end = LoadEnd::loaded;
    ModelHandle* model = nullptr;  // loaded: the caller's to hand over or release
    bool header_read = false;      // jac0dim read the header: n_obj is known
    int objectives = 0;  // header_read: the header's objective count
    int code = 0;                  // asl_read_error: pfgh_read's result
    char detail[512] = "";         // the refusal's particulars (the scanner's where and what, ...)
};

// Reads the problem file named `stub` (trailing blanks ignored; `stub`.nl,
// else `stub` itself if it ends in ".nl"). Reports nothing.
LoadResult load_model(const char* stub);

// Reports a load that ended without a model, as ampl_init does.
void report_load_failure(const char* fname, const char* stub, const LoadResult& result);

// Releases everything a model holds: the six arrays, the ASL record with its
// M1alloc memory (jac included), then the handle itself.
void release_model(ModelHandle* model);

}  // namespace nlgate

#endif
