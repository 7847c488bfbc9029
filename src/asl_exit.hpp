// ASL ends the process (through mainexit_ASL) on errors it does not return:
// a damaged header, an objective index out of range, a refused malloc, and
// more. Inside the Scilab session that would lose the user's work, so the
// gateway defines mainexit_ASL itself and runs every ASL call inside a guard
// frame: an exit, like an evaluation error through err_jmp1, jumps back to
// the innermost frame. Private to the gateway sources; include after the ASL
// headers.
#ifndef NLGATE_ASL_EXIT_HPP
#define NLGATE_ASL_EXIT_HPP

#include <cstddef>

#include "asl.h"

namespace nlgate {

// Why the latest guarded call did not finish.
enum class GuardEnd {
    finished,       // the body returned
    asl_error,      // ASL reported an error and jumped (evaluation, damaged input)
    out_of_memory,  // ASL's malloc was refused: the record is marked broken
    broken_model,   // refused at once: an earlier call ran out of memory
};

// The state of one guarded call: the jump target that err_jmp1 and
// mainexit_ASL aim at, what it replaced, and the files and memory ASL took
// meanwhile. Frames nest; enter() and leave() keep them in order, and the
// destructor leaves a frame still entered (an exception out of the body).
class GuardFrame {
public:
    explicit GuardFrame(ASL* asl);
    ~GuardFrame();
    GuardFrame(const GuardFrame&) = delete;
    GuardFrame& operator=(const GuardFrame&) = delete;

    Jmp_buf& target() { return target_; }
    // Makes this frame the target of ASL's exits and of the record's err_jmp1.
    void enter();
    // Undoes enter(): the previous target is back.
    void leave();
    // After a jump: closes the files ASL opened inside the frame, mends the
    // record's memory list and its per-point state, and leaves the frame.
    GuardEnd recover();

    ASL* asl() const { return asl_; }

private:
    friend void note_allocation(bool refused);

    Jmp_buf target_;
    ASL* asl_;
    Jmp_buf* outer_err_jmp1_ = nullptr;
    GuardFrame* outer_ = nullptr;
    unsigned long first_file_ = 0;  // serial of the first file opened in the frame
    void** mbnext_seen_ = nullptr;  // the record's Mbnext at ASL's latest malloc
    bool memory_refused_ = false;
    bool entered_ = false;
};

// A record that ran out of memory inside ASL: its caches may be half built,
// so nothing evaluates on it again; ASL_free still releases it.
bool record_broken(const ASL* asl);

// How the latest guarded call ended.
GuardEnd last_guard_end();
void set_last_guard_end(GuardEnd end);

// Closes the files that ASL opened since begin_file_record and did not close,
// which happens when it leaves a reader by a jump or a refusal. Call before
// the call ends.
void close_files_asl_left_open();

// Starts a call's record of the files ASL opens.
void begin_file_record();

// Between these two, every file that ASL closes is flushed and synced first,
// and the first write, flush, sync or close that failed is kept: a short
// write is seen although ASL itself checks none. end_checked_writes gives
// its errno, 0 when all went through.
void begin_checked_writes();
int end_checked_writes();

// While one lives, ASL's fopen of `path` gets a read-only stream over `bytes`
// (the problem file that ampl_init has already read) and any other fopen
// fails: ASL reads exactly the bytes that were checked, never the disk.
class ServedProblemFile {
public:
    ServedProblemFile(const char* path, const char* bytes, std::size_t size);
    ~ServedProblemFile();
    ServedProblemFile(const ServedProblemFile&) = delete;
    ServedProblemFile& operator=(const ServedProblemFile&) = delete;
};

}  // namespace nlgate

#endif
