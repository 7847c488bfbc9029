// Times the .nl scanner against ASL's own read of the same file, in the same
// run: prints "file bytes scan_seconds MB_per_s asl_read_seconds ratio".
//   nl_scan_bench FILE.nl...
// Each time is the best of three; the file is in memory before the scan is
// timed, and ASL reads it from the page cache.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "nl_scan.hpp"

// ASL's headers define short macros: they come after everything else.
#include "asl_pfgh.h"

namespace {

double seconds_since(std::chrono::steady_clock::time_point start) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// ASL's read as ampl_init makes it: jac0dim, the start arrays, pfgh_read.
double asl_read(const char* path) {
    const auto start = std::chrono::steady_clock::now();
    ASL* asl = ASL_alloc(ASL_read_pfgh);
    std::FILE* nl = jac0dim(const_cast<char*>(path), static_cast<fint>(std::char_traits<char>::length(path)));
    if (nl == nullptr) return -1;
    X0 = static_cast<real*>(M1alloc(n_var * sizeof(real)));
    pi0 = static_cast<real*>(M1alloc((n_con + 1) * sizeof(real)));
    const int code = pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class);
    const double t = seconds_since(start);
    ASL_free(&asl);
    return code == 0 ? t : -1;
}

}  // namespace

int main(int argc, char** argv) {
    printf("file bytes scan_seconds MB_per_s asl_read_seconds ratio\n");
    for (int i = 1; i < argc; ++i) {
        std::ifstream in(argv[i], std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        const std::string bytes = text.str();
        double scan = 1e30, read = 1e30;
        bool accepted = true;
        for (int run = 0; run < 3; ++run) {
            const auto start = std::chrono::steady_clock::now();
            accepted = nlgate::scan_nl(bytes.data(), bytes.size()).accepted && accepted;
            const double t = seconds_since(start);
            if (t < scan) scan = t;
            const double r = asl_read(argv[i]);
            if (r >= 0 && r < read) read = r;
        }
        if (!accepted) printf("# %s: refused by the scanner\n", argv[i]);
        printf("%s %zu %.4f %.0f %.3f %.4f\n", argv[i], bytes.size(), scan, bytes.size() / scan / 1e6, read,
                    scan / read);
    }
    return 0;
}
