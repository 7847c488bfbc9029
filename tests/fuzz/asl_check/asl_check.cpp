#include "asl_check.hpp"

#include <unistd.h>

#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "nl_scan.hpp"

namespace {

// The scanner's counts, read before ASL's macros (n_var, ...) exist.
struct Declared {
    long long vars, constraints, objectives, nonzeros;
};
Declared declared(const nlgate::NlSize& s) { return {s.n_var, s.n_con, s.n_obj, s.nzc}; }

}  // namespace

// ASL's headers last: they define short macros (real, n_var, filename, ...).
#include "asl_pfgh.h"

namespace {

// Declared sizes beyond which an accepted file is not run: the scanner lets
// a small file declare many variables (nothing per variable need be in the
// body), and ASL then takes about 150 bytes per variable, several times
// that under the sanitizer. The gateway's memory check is tested elsewhere.
constexpr long long declared_max = 1000000;
// The dense Hessian is asked for up to this many elements.
constexpr long long dense_max = 4000000;

// The bytes that jac0dim reads in place of the file "<stub>.nl".
struct InMemoryFile {
    std::string path;
    const char* data = nullptr;
    std::size_t size = 0;
} nl_file;

// Files opened by ASL and not closed (a read left by a jump keeps its file).
std::vector<std::FILE*> open_files;

Jmp_buf* volatile exit_target = nullptr;

// As the gateway's guard after a jump: ASL must take neither the failed
// point as known nor its half-made caches as those of the current point.
void forget_point(ASL_pfgh* asl) {
    asl->i.x_known = 0;
    if (asl->i.Lastx_ != nullptr) asl->i.x0kind_ = ASL_first_x;
}

// As the gateway before a Hessian after a jump: the current point is set
// again, so that ASL recomputes what it keeps for it.
void settle_point(ASL_pfgh* asl) {
    if (asl->i.x0kind_ != ASL_first_x || asl->i.nxval <= 0 || asl->i.Lastx_ == nullptr || n_var <= 0) return;
    std::vector<real> copy(asl->i.Lastx_, asl->i.Lastx_ + n_var);
    xknown(copy.data());
    xunknown();
    cv_index = 0;
}

// Runs body() with ASL's error jump and its exits aimed here; false when ASL
// left by a jump. The frame of setjmp owns nothing.
template <class Body>
bool run_guarded(ASL_pfgh* asl, Body& body) {
    Jmp_buf target;
    if (asl != nullptr) err_jmp1 = &target;
    exit_target = &target;
    if (setjmp(target.jb) != 0) {
        if (asl != nullptr) {
            err_jmp1 = nullptr;
            forget_point(asl);
        }
        exit_target = nullptr;
        return false;
    }
    body();
    if (asl != nullptr) err_jmp1 = nullptr;
    exit_target = nullptr;
    return true;
}

std::vector<real> sized(long long n, real value = 0) { return std::vector<real>(static_cast<std::size_t>(n), value); }

// Exactly n elements from malloc, so that the sanitizer bounds each array
// ASL writes into (a vector's capacity could hide an overrun).
real* exact_array(long long n) {
    return static_cast<real*>(std::malloc(static_cast<std::size_t>(n > 0 ? n : 0) * sizeof(real)));
}

// The lists the gateway walks after loading: every variable and slot inside
// the model, column starts that add up, lists that end.
void check_lists(ASL_pfgh* asl, std::vector<std::string>& broken) {
    if (n_con == 0 && nzc != 0) broken.push_back("nzc > 0 without constraints");
    if (n_con > 0) {
        if (A_colstarts == nullptr || Cgrad == nullptr) {
            broken.push_back("no A_colstarts or Cgrad");
            return;
        }
        if (A_colstarts[0] != 0 || A_colstarts[n_var] != nzc) broken.push_back("column starts do not add up to nzc");
        for (int j = 0; j < n_var; ++j)
            if (A_colstarts[j + 1] < A_colstarts[j]) {
                broken.push_back("column starts decrease");
                break;
            }
        long long nodes = 0;
        for (int i = 0; i < n_con && nodes <= nzc; ++i)
            for (const cgrad* g = Cgrad[i]; g != nullptr && nodes <= nzc; g = g->next, ++nodes) {
                if (g->varno < 0 || g->varno >= n_var || g->goff < 0 || g->goff >= nzc) {
                    broken.push_back("Cgrad entry out of range");
                    return;
                }
                // ASL merges a constraint's linear terms into a list ordered by variable.
                if (g->next != nullptr && g->next->varno <= g->varno) {
                    broken.push_back("Cgrad list of constraint " + std::to_string(i) + " not in increasing variable order");
                    return;
                }
            }
        if (nodes != nzc) broken.push_back("Cgrad lists do not hold nzc entries");
    }
    for (int k = 0; k < n_obj; ++k)
        for (const ograd* g = Ograd[k]; g != nullptr; g = g->next) {
            if (g->varno < 0 || g->varno >= n_var) {
                broken.push_back("Ograd entry out of range");
                return;
            }
            if (g->next != nullptr && g->next->varno <= g->varno) {
                broken.push_back("Ograd list of objective " + std::to_string(k) + " not in increasing variable order");
                return;
            }
        }
}

// The structure sphsetup describes, which the gateway turns into indices.
void check_hessian_structure(ASL_pfgh* asl, int nnz, std::vector<std::string>& broken) {
    const SputInfo* s = sputinfo;
    if (s == nullptr || s->hcolstarts == nullptr || s->hrownos == nullptr) {
        if (nnz > 0) broken.push_back("sphsetup gave no structure");
        return;
    }
    if (s->hcolstarts[0] != 0 || s->hcolstarts[n_var] != nnz) broken.push_back("Hessian column starts do not add up");
    for (int j = 0; j < n_var; ++j)
        if (s->hcolstarts[j + 1] < s->hcolstarts[j]) {
            broken.push_back("Hessian column starts decrease");
            return;
        }
    for (int k = 0; k < nnz; ++k)
        if (s->hrownos[k] < 0 || s->hrownos[k] >= n_var) {
            broken.push_back("Hessian row index out of range");
            return;
        }
}

// Every evaluation of the gateway at x, each under its own guard (an
// evaluation error is no fault); returns the number of jumps.
int evaluate_at(ASL_pfgh* asl, real* x, real* jac, std::vector<std::string>& broken) {
    int jumps = 0;
    const bool with_y = n_con > 0;
    std::vector<real> c = sized(n_con), g = sized(n_var), hv = sized(n_var);
    std::vector<real> p = sized(n_var, 1), y = sized(n_con, 0.5), ow = sized(n_obj, 1);
    fint ne = -1;
    auto values = [&] {
        for (int k = 0; k < n_obj; ++k) objval(k, x, &ne);
        conval(x, c.data(), &ne);
    };
    auto gradients = [&] {
        for (int k = 0; k < n_obj; ++k) objgrd(k, x, g.data(), &ne);
        if (n_con > 0) jacval(x, jac, &ne);
    };
    auto products = [&] {
        settle_point(asl);
        hvcomp(hv.data(), p.data(), 0, nullptr, with_y ? y.data() : nullptr);
        if (n_obj > 0) {
            settle_point(asl);
            hvcomp(hv.data(), p.data(), 0, ow.data(), with_y ? y.data() : nullptr);
        }
    };
    jumps += !run_guarded(asl, values);
    jumps += !run_guarded(asl, gradients);
    jumps += !run_guarded(asl, products);
    if (static_cast<long long>(n_var) * n_var <= dense_max) {
        std::vector<real> w = sized(static_cast<long long>(n_var) * n_var);
        auto dense = [&] {
            settle_point(asl);
            fullhes(w.data(), n_var, 0, nullptr, with_y ? y.data() : nullptr);
        };
        auto weighted = [&] {
            settle_point(asl);
            fullhes(w.data(), n_var, 0, ow.data(), with_y ? y.data() : nullptr);
        };
        jumps += !run_guarded(asl, dense);
        if (n_obj > 0) jumps += !run_guarded(asl, weighted);
    }
    int nnz = 0;
    std::vector<real> h;
    auto sparse = [&] {
        settle_point(asl);
        nnz = sphsetup(0, 0, with_y ? 1 : 0, 0);
        if (nnz < 0) return;
        h.assign(nnz > 0 ? static_cast<std::size_t>(nnz) : 1, 0);  // as the gateway: a place even for none
        sphes(h.data(), 0, nullptr, with_y ? y.data() : nullptr);
        // With an objective weight the gateway takes the constraints alone,
        // then objective 0 alone.
        settle_point(asl);
        sphes(h.data(), -1, nullptr, with_y ? y.data() : nullptr);
        settle_point(asl);
        sphes(h.data(), 0, nullptr, nullptr);
    };
    if (run_guarded(asl, sparse))
        check_hessian_structure(asl, nnz, broken);
    else
        ++jumps;
    return jumps;
}

}  // namespace

extern "C" {

std::FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(std::FILE* file);

// jac0dim's fopen of "<stub>.nl" gets the bytes in memory, as in ampl_init.
std::FILE* __wrap_fopen(const char* path, const char* mode) {
    std::FILE* file = nullptr;
    if (!nl_file.path.empty() && nl_file.path == path) {
        static const char nothing[1] = {0};
        file = nl_file.size > 0 ? fmemopen(const_cast<char*>(nl_file.data), nl_file.size, "r")
                                : fmemopen(const_cast<char*>(nothing), 1, "r");
        if (file != nullptr && nl_file.size == 0) std::fgetc(file);  // at its end at once
    } else {
        file = __real_fopen(path, mode);
    }
    if (file != nullptr) open_files.push_back(file);
    return file;
}

int __wrap_fclose(std::FILE* file) {
    for (std::size_t i = 0; i < open_files.size(); ++i)
        if (open_files[i] == file) {
            open_files.erase(open_files.begin() + static_cast<long>(i));
            break;
        }
    return __real_fclose(file);
}

// ASL's exits jump back to the guard; one outside a guard is a finding.
void mainexit_ASL(int status) {
    if (Jmp_buf* target = exit_target) {
        exit_target = nullptr;
        std::longjmp(target->jb, 1);
    }
    std::fputs("asl_check: ASL exit outside any guarded call\n", stderr);
    (void)status;
    std::abort();
}

}  // extern "C"

namespace nlgate_check {

const char* outcome_name(Outcome outcome) {
    switch (outcome) {
    case Outcome::refused: return "refused";
    case Outcome::too_big: return "too-big";
    case Outcome::asl_exit: return "asl-exit";
    case Outcome::read_error: return "read-error";
    case Outcome::loaded: return "loaded";
    }
    return "?";
}

Check check_bytes(const char* data, std::size_t size, const std::string& folder, bool scan_first) {
    Check r;
    Declared s{};
    if (scan_first) {
        const nlgate::NlScanResult scan = nlgate::scan_nl(data, size);
        if (!scan.accepted) {
            r.reason = scan.where + ": " + scan.what;
            return r;
        }
        s = declared(scan.size);
    }

    const std::string stub = folder + "/input";
    nl_file = {stub + ".nl", data, size};
    open_files.clear();

    ASL_pfgh* asl = nullptr;
    auto alloc = [&] { asl = reinterpret_cast<ASL_pfgh*>(ASL_alloc(ASL_read_pfgh)); };
    if (!run_guarded(nullptr, alloc) || asl == nullptr) {
        r.outcome = Outcome::asl_exit;
        r.reason = "ASL_alloc";
        return r;
    }
    return_nofile = 1;
    real* arrays[6] = {};
    real* jac = nullptr;
    FILE* nl = nullptr;
    auto open = [&] { nl = jac0dim(stub.c_str(), static_cast<ftnlen>(stub.size())); };
    bool read = false;
    if (!run_guarded(asl, open)) {
        r.outcome = Outcome::asl_exit;
        r.reason = "jac0dim";
    } else if (nl == nullptr) {
        r.broken.push_back("jac0dim found no file");
    } else if (n_var > declared_max || n_con > declared_max || n_obj > declared_max) {
        r.outcome = Outcome::too_big;
    } else if (scan_first && (n_var != s.vars || n_con != s.constraints || n_obj != s.objectives || nzc != s.nonzeros)) {
        r.broken.push_back("jac0dim's counts differ from the scanner's");
    } else {
        const long long lengths[6] = {n_var, n_var, n_var, n_con, n_con, n_con};
        for (int k = 0; k < 6; ++k) arrays[k] = exact_array(lengths[k]);
        X0 = arrays[0];
        LUv = arrays[1];
        Uvx = arrays[2];
        pi0 = arrays[3];
        LUrhs = arrays[4];
        Urhsx = arrays[5];
        int code = 0;
        auto body = [&] {
            jac = static_cast<real*>(M1alloc(static_cast<std::size_t>(nzc) * sizeof(real)));
            code = pfgh_read(nl, ASL_findgroups | ASL_return_read_err | ASL_find_co_class);
        };
        if (!run_guarded(asl, body)) {
            r.outcome = Outcome::asl_exit;
            r.reason = "pfgh_read";
        } else if (code != 0) {
            r.outcome = Outcome::read_error;
            r.reason = "pfgh_read code " + std::to_string(code);
        } else {
            read = true;
        }
    }
    if (read) {
        r.outcome = Outcome::loaded;
        check_lists(asl, r.broken);
        if (r.broken.empty()) {
            std::vector<real> moved(X0, X0 + n_var);
            for (int j = 0; j < n_var; ++j) moved[static_cast<std::size_t>(j)] += 0.25 + 0.125 * (j % 3);
            r.evaluation_jumps += evaluate_at(asl, X0, jac, r.broken);
            r.evaluation_jumps += evaluate_at(asl, moved.data(), jac, r.broken);
            std::vector<real> y = sized(n_con, 0.5);
            auto write = [&] {
                solve_result_num = 0;
                write_sol("asl_check", X0, n_con > 0 ? y.data() : nullptr, nullptr);
            };
            r.evaluation_jumps += !run_guarded(asl, write);
            unlink((stub + ".sol").c_str());
        }
    }
    while (!open_files.empty()) __wrap_fclose(open_files.back());
    // ASL_free releases the record; the six arrays are ours.
    ASL* record = reinterpret_cast<ASL*>(asl);
    auto release = [&] { ASL_free(&record); };
    if (!run_guarded(nullptr, release)) r.broken.push_back("ASL_free exited");
    for (real* a : arrays) std::free(a);
    nl_file = {};
    return r;
}

}  // namespace nlgate_check
