// The gateway table and nlgate_, the one entry through which the host reaches
// every function: the host sets Fin to the called name's row and calls nlgate_.
#include "gateway.h"
#include "host_api.h"

namespace {

using CallerRoutine = int (*)(char* fname, NlhostGatewayFunction function);

struct GatewayRow {
    CallerRoutine caller;           // null: the row has no function yet
    NlhostGatewayFunction function;
    const char* name;
};

#define NLGATE_ROW(name) {sci_gateway, sci_##name, #name},
#define NLGATE_ROW_NOT_BUILT(name) {nullptr, nullptr, #name},
const GatewayRow gateway_table[] = {
#include "gateway_table.def"
};

constexpr int table_rows = sizeof(gateway_table) / sizeof(gateway_table[0]);
static_assert(table_rows == 13, "the host registers thirteen names");

}  // namespace

extern "C" int nlgate_(void) {
    if (Rhs < 0) Rhs = 0;
    if (Fin < 1 || Fin > table_rows) return 0;  // no row: nothing to call
    const GatewayRow& row = gateway_table[Fin - 1];
    if (row.caller == nullptr) return 0;
    if (pvApiCtx == nullptr) {
        // Made once and kept for the life of the process, shared with the host.
        pvApiCtx = MyHeapAlloc(sizeof(NlhostApiContext), "nlgate", __LINE__);
        if (pvApiCtx == nullptr) return 0;
    }
    static_cast<NlhostApiContext*>(pvApiCtx)->pstName = const_cast<char*>(row.name);
    row.caller(const_cast<char*>(row.name), row.function);
    return 0;
}
