// Defences against problem files on which ASL's reader crashes, which no
// guard can catch in-process: a trial read in a child process before the real
// one, and a check after loading that the lists ASL built stay inside the
// model's counts (evaluations index arrays through them).
// Private to the gateway sources; include after the ASL headers.
#ifndef NLGATE_TRIAL_READ_HPP
#define NLGATE_TRIAL_READ_HPP

#include "asl_pfgh.h"

namespace nlgate {

// Reads the problem file `stub` as ampl_init does, in a child process that
// prints nothing. false: the reader crashed there, so the real read would
// crash the host. A read that ends in any other way (loaded, refused, ASL's
// exit) is true: the real read reproduces and reports it. Also true when no
// child can be made: the trial is a precaution, not a condition.
bool reader_survives(const char* stub);

// true when every constraint and objective gradient list names variables and
// Jacobian slots inside the model's counts, and the column starts add up.
bool model_lists_consistent(ASL_pfgh* asl);

}  // namespace nlgate

#endif
