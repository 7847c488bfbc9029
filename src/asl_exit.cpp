// mainexit_ASL, defined here so that ASL's own (which calls exit) is never
// linked in; the guard frames it jumps to; and what ASL takes from the C
// runtime meanwhile: the files it opens and the memory it asks for, seen by
// wrapping fopen, fclose, malloc, calloc and realloc for the objects of this
// library (the link uses --wrap).
#include <unistd.h>

#include <cerrno>
#include <csetjmp>
#include <cstddef>
#include <cstring>
#include <cstdio>
#include <cstdlib>

#include "asl.h"
#include "asl_exit.hpp"

// A seam for the unit tests: a test executable that defines it refuses the
// allocations it chooses; in Scilab it is absent.
extern "C" int nlgate_test_refuse_asl_allocation(std::size_t size) __attribute__((weak));

namespace nlgate {

namespace {

// The innermost entered frame; null when no ASL call runs.
GuardFrame* active_frame = nullptr;

GuardEnd latest_end = GuardEnd::finished;

// Marks a record (ASL leaves uinfo to its user) whose caches a refused malloc
// may have left half built.
char broken_mark;

// The files ASL opened and has not closed, each with a serial number, so that
// a frame can close exactly those opened inside it. ASL opens at most a few
// at a time; one more than fits is simply not recorded.
struct RecordedFile {
    std::FILE* file;
    unsigned long serial;
};
constexpr int recorded_files_max = 8;
RecordedFile recorded_files[recorded_files_max];
int recorded_file_count = 0;
unsigned long next_file_serial = 1;
unsigned long call_first_file = 1;  // begin_file_record's mark

bool checking_writes = false;
int write_error = 0;  // errno of the first failed write while checking_writes

void note_write_error(int error) {
    if (write_error == 0) write_error = error != 0 ? error : EIO;
}

// Closes the recorded files whose serial is at least `first`.
void close_files_from(unsigned long first) {
    for (int i = recorded_file_count - 1; i >= 0; --i)
        if (recorded_files[i].serial >= first) std::fclose(recorded_files[i].file);
}

// After a jump out of an evaluation ASL may still take the failed point as
// known, or its caches (values, gradients, the Hessian's multipliers and
// element Hessians) as those of the current point: a later call would reuse
// half-made results. x0kind = ASL_first_x makes ASL's next point check
// recompute everything, whatever the point; until then the point is not
// settled (settle_point in sci_ampl_guard.hpp).
void forget_point(ASL* asl) {
    asl->i.x_known = 0;
    if (asl->i.Lastx_ != nullptr) asl->i.x0kind_ = ASL_first_x;
}

// The problem file ASL is to read from memory, while a ServedProblemFile lives.
struct Served {
    const char* path = nullptr;
    const char* bytes = nullptr;
    std::size_t size = 0;
} served;

}  // namespace

ServedProblemFile::ServedProblemFile(const char* path, const char* bytes, std::size_t size) {
    served = {path, bytes, size};
}

ServedProblemFile::~ServedProblemFile() { served = {}; }

GuardFrame::GuardFrame(ASL* asl) : asl_(asl) {}

GuardFrame::~GuardFrame() {
    if (entered_) leave();
}

void GuardFrame::enter() {
    outer_ = active_frame;
    first_file_ = next_file_serial;
    memory_refused_ = false;
    if (asl_ != nullptr) {
        outer_err_jmp1_ = asl_->i.err_jmp1_;
        asl_->i.err_jmp1_ = &target_;
        mbnext_seen_ = asl_->i.Mbnext;
    }
    active_frame = this;
    entered_ = true;
}

void GuardFrame::leave() {
    if (asl_ != nullptr) asl_->i.err_jmp1_ = outer_err_jmp1_;
    active_frame = outer_;
    entered_ = false;
}

GuardEnd GuardFrame::recover() {
    leave();
    close_files_from(first_file_);
    if (asl_ == nullptr) return memory_refused_ ? GuardEnd::out_of_memory : GuardEnd::asl_error;
    forget_point(asl_);
    if (!memory_refused_) return GuardEnd::asl_error;
    asl_->i.uinfo = &broken_mark;
    return GuardEnd::out_of_memory;
}

// Every malloc, calloc or realloc that ASL makes inside a frame. ASL ends the
// process when one is refused; M1alloc has by then reserved the slot of its
// memory list that was to hold the block (it advances Mbnext before it
// calls malloc), and ASL_free would free whatever that slot holds. A refusal
// after Mbnext moved is such a call: the slot is emptied.
void note_allocation(bool refused) {
    GuardFrame* frame = active_frame;
    if (frame == nullptr) return;
    ASL* asl = frame->asl_;
    if (refused) {
        frame->memory_refused_ = true;
        if (asl != nullptr && asl->i.Mbnext != frame->mbnext_seen_ && asl->i.Mbnext != nullptr)
            asl->i.Mbnext[-1] = nullptr;
    }
    if (asl != nullptr) frame->mbnext_seen_ = asl->i.Mbnext;
}

bool record_broken(const ASL* asl) { return asl != nullptr && asl->i.uinfo == &broken_mark; }

GuardEnd last_guard_end() { return latest_end; }
void set_last_guard_end(GuardEnd end) { latest_end = end; }

void begin_file_record() { call_first_file = next_file_serial; }

void close_files_asl_left_open() { close_files_from(call_first_file); }

void begin_checked_writes() {
    checking_writes = true;
    write_error = 0;
}

int end_checked_writes() {
    checking_writes = false;
    return write_error;
}

}  // namespace nlgate

using namespace nlgate;

extern "C" {

std::FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(std::FILE* file);
void* __real_malloc(std::size_t size);
void* __real_calloc(std::size_t count, std::size_t size);
void* __real_realloc(void* block, std::size_t size);

std::FILE* __wrap_fopen(const char* path, const char* mode) {
    std::FILE* file = nullptr;
    if (served.path == nullptr) {
        file = __real_fopen(path, mode);
    } else if (std::strcmp(path, served.path) == 0) {
        file = fmemopen(const_cast<char*>(served.bytes), served.size, "rb");
    } else {
        errno = ENOENT;
    }
    if (file != nullptr && recorded_file_count < recorded_files_max)
        recorded_files[recorded_file_count++] = {file, next_file_serial++};
    return file;
}

int __wrap_fclose(std::FILE* file) {
    for (int i = 0; i < recorded_file_count; ++i) {
        if (recorded_files[i].file == file) {
            recorded_files[i] = recorded_files[--recorded_file_count];
            break;
        }
    }
    if (checking_writes) {
        // fprintf's errors stay in the stream; the buffer's last piece goes
        // out here; a device or a file system may refuse only at the sync.
        if (std::fflush(file) != 0 || std::ferror(file)) note_write_error(errno);
        if (fsync(fileno(file)) != 0 && errno != EINVAL && errno != EROFS) note_write_error(errno);
    }
    const int status = __real_fclose(file);
    if (status != 0 && checking_writes) note_write_error(errno);
    return status;
}

namespace {
bool test_refuses(std::size_t size) {
    return nlgate_test_refuse_asl_allocation != nullptr && active_frame != nullptr &&
           nlgate_test_refuse_asl_allocation(size) != 0;
}
}  // namespace

void* __wrap_malloc(std::size_t size) {
    void* block = test_refuses(size) ? nullptr : __real_malloc(size);
    note_allocation(block == nullptr && size != 0);
    return block;
}

void* __wrap_calloc(std::size_t count, std::size_t size) {
    void* block = test_refuses(count * size) ? nullptr : __real_calloc(count, size);
    note_allocation(block == nullptr && count != 0 && size != 0);
    return block;
}

void* __wrap_realloc(void* block, std::size_t size) {
    void* moved = test_refuses(size) ? nullptr : __real_realloc(block, size);
    note_allocation(moved == nullptr && size != 0);
    return moved;
}

// ASL's exits come here (asl.h renames exit to this very function), and go
// back to the innermost guard frame, which reports the failure; ASL has
// already printed why on its error stream. The library calls ASL only inside
// a frame, ASL_alloc and ASL_free included (run_guarded), so a frame is
// always there; should that rule ever be broken the process stops here
// rather than let ASL run on past an exit it does not expect to return.
void mainexit_ASL(int) {
    GuardFrame* frame = active_frame;
    if (frame == nullptr) __builtin_trap();
    std::longjmp(frame->target().jb, 1);
}

}  // extern "C"
