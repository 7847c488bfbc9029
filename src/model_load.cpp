#include "model_load.hpp"

#include <cerrno>
#include <cfenv>
#include <cstdio>
#include <cstring>
#include <new>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "host_api.h"
#include "host_memory.hpp"
#include "nl_scan.hpp"

#include "asl_pfgh.h"
#include "asl_exit.hpp"
#include "memory_budget.hpp"
#include "model_handle.hpp"
#include "sci_ampl_guard.hpp"

namespace nlgate {
namespace {

// The table of reasons: what "%s: can't read %s: <reason>" says for each way
// a load is refused (asl_read_error has a reason per code, below).
struct Reason {
    LoadEnd end;
    const char* text;  // a printf format taking the result's detail, or a fixed text
};
constexpr Reason reasons[] = {
    {LoadEnd::not_regular_file, "not a regular file (%s)"},
    {LoadEnd::read_error, "the system cannot read it (%s)"},
    {LoadEnd::too_large, "reading it needs more memory than is available"},
    {LoadEnd::refused_by_scan, "%s"},
    {LoadEnd::asl_gave_up, "damaged file"},
    {LoadEnd::lists_out_of_range, "damaged file (its Jacobian or gradient lists are out of range)"},
};

// Why pfgh_read refused a file, in words; null for a code without words.
const char* read_error_reason(int code) {
    switch (code) {
    case ASL_readerr_nofile:  // inside pfgh_read: the reader met a bad line
    case ASL_readerr_corrupt: return "corrupt file";
    case ASL_readerr_CLP: return "logical constraints are not supported";
    case ASL_readerr_argerr: return "bad arguments to an imported function";
    case ASL_readerr_unavail: return "imported function not available";
    case ASL_readerr_bug: return "reader failure";
    default: return nullptr;
    }
}

template <class... Args>
void set_detail(LoadResult& r, const char* format, Args... args) {
    snprintf(r.detail, sizeof r.detail, format, args...);
}

// The problem file's bytes, read once, with the name ASL will open it by.
class ProblemBytes {
public:
    ProblemBytes() = default;
    ProblemBytes(const ProblemBytes&) = delete;
    ProblemBytes& operator=(const ProblemBytes&) = delete;
    ~ProblemBytes() {
        if (fd_ >= 0) close(fd_);
    }

    // Opens the file as jac0dim would pick it: `name`.nl, else `name` itself
    // if it ends in ".nl" (and is longer than that). false: neither opens.
    bool open_as_asl_would(const char* name, int line) {
        const std::size_t length = std::strlen(name);
        if (!path_.take(length + 4, line)) return no_block_ = true, false;
        std::memcpy(path_.data(), name, length);
        std::memcpy(path_.data() + length, ".nl", 4);
        // Non-blocking, so that a FIFO without writer cannot hold the call.
        const int flags = O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK;
        fd_ = open(path_.data(), flags);
        if (fd_ < 0 && length > 3 && std::strcmp(name + length - 3, ".nl") == 0) {
            path_[length] = '\0';
            fd_ = open(path_.data(), flags);
        }
        return fd_ >= 0;
    }
    bool no_block() const { return no_block_; }

    // What the open name is when it is not a regular file; null when it is.
    const char* irregular_kind() {
        struct stat info;
        if (fstat(fd_, &info) != 0) return "it cannot be examined";
        size_ = info.st_size;
        if (S_ISREG(info.st_mode)) return nullptr;
        if (S_ISDIR(info.st_mode)) return "a directory";
        if (S_ISFIFO(info.st_mode)) return "a FIFO";
        if (S_ISCHR(info.st_mode)) return "a character device";
        if (S_ISBLK(info.st_mode)) return "a block device";
        if (S_ISSOCK(info.st_mode)) return "a socket";
        return "not a file of data";
    }
    long long size() const { return size_; }

    // Reads the file's bytes (as many as fstat gave; a file that shrinks
    // meanwhile gives fewer). false: errno says why; a refused block sets
    // no_block().
    bool read_all(int line) {
        if (!bytes_.take(static_cast<std::size_t>(size_) + 1, line)) return no_block_ = true, false;
        long long used = 0;
        while (used < size_) {
            const ssize_t n = read(fd_, bytes_.data() + used, static_cast<std::size_t>(size_ - used));
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) return false;
            if (n == 0) break;
            used += n;
        }
        size_ = used;
        bytes_[static_cast<std::size_t>(used)] = '\0';
        close(fd_);
        fd_ = -1;
        return true;
    }
    const char* bytes() const { return bytes_.data(); }
    const char* path() const { return path_.data(); }

private:
    HostBlock<char> path_;
    HostBlock<char> bytes_;
    int fd_ = -1;
    long long size_ = 0;
    bool no_block_ = false;
};

// The caller's floating-point environment, put back when the load ends:
// jac0dim sets the x87 control word.
class FloatingPointState {
public:
    FloatingPointState() { fegetenv(&saved_); }
    ~FloatingPointState() { fesetenv(&saved_); }
    FloatingPointState(const FloatingPointState&) = delete;
    FloatingPointState& operator=(const FloatingPointState&) = delete;

private:
    fenv_t saved_;
};

// Records the files ASL opens during the load; the ones it leaves open (a
// refused or abandoned read) are closed when the load ends.
class FileRecord {
public:
    FileRecord() { begin_file_record(); }
    ~FileRecord() { close_files_asl_left_open(); }
    FileRecord(const FileRecord&) = delete;
    FileRecord& operator=(const FileRecord&) = delete;
};

// A model while it is being loaded: released on every way out unless handed
// over.
class LoadingModel {
public:
    ~LoadingModel() {
        if (model_ != nullptr) release_model(model_);
    }
    bool take(int line) {
        model_ = static_cast<ModelHandle*>(MyHeapAlloc(sizeof(ModelHandle), scratch_source, line));
        if (model_ == nullptr) return false;
        model_->asl = nullptr;
        model_->jac = nullptr;
        return true;
    }
    ModelHandle* get() const { return model_; }
    ModelHandle* hand_over() {
        ModelHandle* model = model_;
        model_ = nullptr;
        return model;
    }

private:
    ModelHandle* model_ = nullptr;
};

// Takes the six start-and-bound arrays and installs them in the record, so
// that pfgh_read reads the file's values straight into them. Having Uvx and
// Urhsx makes ASL keep lower and upper bounds apart.
bool install_start_and_bounds(ASL_pfgh* asl) {
    HostBlock<real> x0(n_var, __LINE__), lv(n_var, __LINE__), uv(n_var, __LINE__);
    HostBlock<real> p0(n_con, __LINE__), lr(n_con, __LINE__), ur(n_con, __LINE__);
    if (!x0 || !lv || !uv || !p0 || !lr || !ur) return false;
    X0 = x0.release();
    LUv = lv.release();
    Uvx = uv.release();
    pi0 = p0.release();
    LUrhs = lr.release();
    Urhsx = ur.release();
    return true;
}

// true when every constraint and objective gradient list names variables and
// Jacobian slots inside the model's counts, and the column starts add up. The
// scanner has checked the file's indices already; this checks what ASL built
// from them, which evaluations index arrays through.
bool model_lists_consistent(ASL_pfgh* asl) {
    if (n_con == 0) return nzc == 0;
    if (A_colstarts == nullptr || Cgrad == nullptr) return false;
    if (A_colstarts[0] != 0 || A_colstarts[n_var] != nzc) return false;
    for (int j = 0; j < n_var; ++j)
        if (A_colstarts[j + 1] < A_colstarts[j]) return false;
    long long nodes = 0;
    for (int i = 0; i < n_con; ++i) {
        for (const cgrad* node = Cgrad[i]; node != nullptr; node = node->next) {
            if (node->varno < 0 || node->varno >= n_var) return false;
            if (node->goff < 0 || node->goff >= nzc) return false;
            if (++nodes > nzc) return false;  // also ends a list that loops
        }
    }
    if (nodes != nzc) return false;
    for (int k = 0; k < n_obj; ++k) {
        long long terms = 0;
        for (const ograd* node = Ograd[k]; node != nullptr; node = node->next) {
            if (node->varno < 0 || node->varno >= n_var) return false;
            if (++terms > n_var) return false;
        }
    }
    return true;
}

bool ended_for_memory() { return last_guard_end() == GuardEnd::out_of_memory; }

// ASL's part of the load, from bytes the scanner accepted: the record, the
// header (jac0dim, reading the bytes in memory), the six arrays, jac, the
// body (pfgh_read), the lists check.
void read_with_asl(const ProblemBytes& file, const char* name, LoadingModel& loading, LoadResult& r) {
    if (!loading.take(__LINE__)) {
        r.end = LoadEnd::no_block;
        return;
    }
    ModelHandle* model = loading.get();
    FloatingPointState caller_fp_state;
    FileRecord asl_files;

    model->asl = allocate_pfgh_record();
    if (model->asl == nullptr) {  // malloc refused
        r.end = LoadEnd::too_large;
        return;
    }
    ASL_pfgh* asl = model->asl;
    return_nofile = 1;  // jac0dim returns null instead of ending the process

    FILE* nl = nullptr;
    {
        ServedProblemFile served(file.path(), file.bytes(), static_cast<std::size_t>(file.size()));
        auto open_file = [&] { nl = jac0dim(name, static_cast<ftnlen>(std::strlen(name))); };
        if (!run_guarded(asl, open_file)) {
            r.end = ended_for_memory() ? LoadEnd::too_large : LoadEnd::asl_gave_up;
            return;
        }
    }
    if (nl == nullptr) {  // the memory stream could not be made
        r.end = LoadEnd::too_large;
        return;
    }
    r.header_read = true;
    r.objectives = n_obj;
    if (!install_start_and_bounds(asl)) {
        r.end = LoadEnd::no_block;
        return;
    }
    auto read = [&] {
        model->jac = static_cast<real*>(M1alloc(static_cast<size_t>(nzc) * sizeof(real)));
        r.code = pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class);
    };
    if (!run_guarded(asl, read)) {
        r.end = ended_for_memory() ? LoadEnd::too_large : LoadEnd::asl_gave_up;
        return;
    }
    if (r.code != 0) {
        r.end = LoadEnd::asl_read_error;
        return;
    }
    if (!model_lists_consistent(asl)) {
        r.end = LoadEnd::lists_out_of_range;
        return;
    }
    r.model = loading.hand_over();
}

// The name as jac0dim takes it: without trailing blanks.
bool copy_without_trailing_blanks(const char* stub, HostBlock<char>& name) {
    std::size_t length = std::strlen(stub);
    while (length > 0 && stub[length - 1] == ' ') --length;
    if (!name.take(length + 1, __LINE__)) return false;
    std::memcpy(name.data(), stub, length);
    name[length] = '\0';
    return true;
}

LoadResult load(const char* stub) {
    LoadResult r;
    HostBlock<char> name;
    if (!copy_without_trailing_blanks(stub, name)) {
        r.end = LoadEnd::no_block;
        return r;
    }
    ProblemBytes file;
    if (!file.open_as_asl_would(name.data(), __LINE__)) {
        r.end = file.no_block() ? LoadEnd::no_block : LoadEnd::no_file;
        return r;
    }
    if (const char* kind = file.irregular_kind()) {
        r.end = LoadEnd::not_regular_file;
        set_detail(r, "%s", kind);
        return r;
    }
    if (!fits_in_memory(file.size())) {
        r.end = LoadEnd::too_large;
        return r;
    }
    if (!file.read_all(__LINE__)) {
        r.end = file.no_block() ? LoadEnd::no_block : LoadEnd::read_error;
        if (!file.no_block()) set_detail(r, "%s", std::strerror(errno));
        return r;
    }

    const NlScanResult scan = scan_nl(file.bytes(), static_cast<std::size_t>(file.size()));
    if (!scan.accepted) {
        r.end = LoadEnd::refused_by_scan;
        set_detail(r, "%s: %s", scan.where.c_str(), scan.what.c_str());
        return r;
    }
    if (!fits_in_memory(asl_read_bytes(scan.size))) {
        r.end = LoadEnd::too_large;
        return r;
    }
    LoadingModel loading;
    read_with_asl(file, name.data(), loading, r);
    return r;
}

}  // namespace

LoadResult load_model(const char* stub) {
    try {
        return load(stub);
    } catch (const std::bad_alloc&) {  // the scanner's strings
        LoadResult r;
        r.end = LoadEnd::too_large;
        return r;
    }
}

void report_load_failure(const char* fname, const char* stub, const LoadResult& r) {
    switch (r.end) {
    case LoadEnd::loaded: return;
    case LoadEnd::no_file: Scierror(999, "%s: can't open %s\n", fname, stub); return;
    case LoadEnd::no_block: report_out_of_memory(fname); return;
    case LoadEnd::asl_read_error:
        if (const char* reason = read_error_reason(r.code))
            Scierror(999, "%s: can't read %s: %s\n", fname, stub, reason);
        else
            Scierror(999, "%s: can't read %s: error %d\n", fname, stub, r.code);
        return;
    default: break;
    }
    for (const Reason& reason : reasons) {
        if (reason.end != r.end) continue;
        char text[sizeof r.detail + 64];
        snprintf(text, sizeof text, reason.text, r.detail);
        Scierror(999, "%s: can't read %s: %s\n", fname, stub, text);
        return;
    }
}

void release_model(ModelHandle* model) {
    if (model->asl != nullptr) {
        ASL_pfgh* asl = model->asl;
        real* arrays[] = {X0, LUv, Uvx, pi0, LUrhs, Urhsx};
        for (real* array : arrays)
            if (array != nullptr) MyHeapFree(array, scratch_source, __LINE__);
        free_record(&model->asl);
    }
    MyHeapFree(model, scratch_source, __LINE__);
}

}  // namespace nlgate
