// The registration entry of libnlgate_ipopt.so in Scilab 6, in a small
// library of its own (libnlgate_ipopt_scilab6.so), so that the companion
// stays free of Scilab and runs on the test host as it is. build/loader.sce:
//     addinter(<build>/libnlgate_ipopt_scilab6.so, "nlgate_ipopt_scilab6", "nl_solve")
// Loading it loads the companion, whose host operations bind to the Scilab 6
// adapter, a dependency of this library.
#include <api_scilab.h>
#include <sciprint.h>
extern "C" {
#include <c_gateway_prototype.h>
#include <addfunction.h>
}

#include <cwchar>

#define NLGATE_HOST_DECLARES_SCIERR
#include "scilab6_companion.h"

extern "C" int sci_nl_solve(char* fname, unsigned long fname_len);

namespace {

char nl_solve_name[] = "nl_solve";

int nl_solve_gateway(char*, void* scilab) {
    return nlhost_scilab6_call(nl_solve_name, scilab, sci_nl_solve);
}

}  // namespace

extern "C" __attribute__((visibility("default"))) int nlgate_ipopt_scilab6(wchar_t* name) {
    if (name == nullptr || std::wcscmp(name, L"nl_solve") != 0) {
        sciprint("nlgate_ipopt_scilab6: no gateway function is named %ls\n", name ? name : L"");
        return 1;
    }
    addCStackFunction(name, nl_solve_gateway, L"nlgate");
    return 0;
}
