// ASL ends the process (through mainexit_ASL) on errors it does not return:
// a damaged header, an objective index out of range, and more. Inside the
// Scilab session that would lose the user's work, so the gateway defines
// mainexit_ASL itself: while a guarded ASL call runs, an exit jumps back to
// the guard instead. Private to the gateway sources; include after the ASL
// headers.
#ifndef NLGATE_ASL_EXIT_HPP
#define NLGATE_ASL_EXIT_HPP

#include "asl.h"

namespace nlgate {

// Where mainexit_ASL jumps; null outside guarded calls.
extern Jmp_buf* volatile asl_exit_target;

// Closes the files that ASL opened during the current call and did not close,
// which happens when it leaves a reader by a jump or a refusal. Call before
// the call ends.
void close_files_asl_left_open();

// Starts a call's record of the files ASL opens.
void begin_file_record();

}  // namespace nlgate

#endif
