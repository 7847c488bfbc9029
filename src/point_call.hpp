// The start that every evaluator taking a point x shares, in its order: the
// argument count, the handle lookup, the model's counts, the host's vector
// check and x itself. Private to the gateway sources; include after host_api.h
// and the ASL headers.
#ifndef NLGATE_POINT_CALL_HPP
#define NLGATE_POINT_CALL_HPP

#include "gateway_inputs.hpp"
#include "host_api.h"
#include "model_handle.hpp"

namespace nlgate {

struct PointCall {
    ModelHandle* model = nullptr;
    int nv = 0;  // n_var
    int nc = 0;  // n_con
    int nz = 0;  // nzc
    real* x = nullptr;
};

// false: the call ends without outputs (reported, or left to the host's check).
inline bool start_point_call(const char* fname, const char* usage, PointCall* call) {
    if (Rhs != 2) {
        sciprint(usage, fname, fname);
        return false;
    }
    if (!find_model(fname, &call->model)) return false;
    ASL_pfgh* asl = call->model->asl;
    call->nv = n_var;
    call->nc = n_con;
    call->nz = nzc;
    if (!check_vector(2, call->nv, 1)) return false;
    return fetch_reals_at_least(fname, 2, "x", call->nv, &call->x);
}

}  // namespace nlgate

#endif
