// Model queries: the counts, the kind of every variable, the complementarity
// pairs. They read the ASL record only; nothing is evaluated.
#include <algorithm>

#include "gateway.h"
#include "host_api.h"
#include "host_memory.hpp"

#include "asl_pfgh.h"
#include "model_handle.hpp"

using namespace nlgate;

namespace {

// Type name and field labels of the list ampl_get_size returns.
const char* const size_labels[] = {
    "plist", "nbv",  "niv",  "nlc",   "n_eqn", "n_cc",  "nlcc",  "nlnc",
    "nlo",   "nlvb", "nlvc", "nlvo",  "nlvbi", "nlvci", "nlvoi", "nwv",
    "nzc",   "nzo",  "n_var", "n_con", "n_obj", "n_lcon"};
constexpr int size_items = sizeof(size_labels) / sizeof(size_labels[0]);

// Writes one letter per variable in ASL's grouping, positions counted from 1:
// nonlinear, arcs, other linear, binary, integer. Each range is clipped to the
// buffer, so counts that do not add up still give exactly n letters.
void fill_variable_kinds(char* letters, int n, int nonlinear, int arcs, int binary, int integer) {
    struct Range { char letter; long long first, last; };
    const long long k = nonlinear;
    const Range ranges[] = {
        {'n', 1, k},
        {'a', k + 1, k + arcs},
        {'o', k + arcs + 1, static_cast<long long>(n) - binary - integer},
        {'b', static_cast<long long>(n) - binary - integer + 1, static_cast<long long>(n) - integer},
        {'i', static_cast<long long>(n) - integer + 1, n},
    };
    std::fill(letters, letters + n, 'o');
    for (const Range& r : ranges)
        for (long long p = std::max(1LL, r.first); p <= std::min<long long>(n, r.last); ++p)
            letters[p - 1] = r.letter;
    letters[n] = '\0';
}

}  // namespace

/* info = ampl_get_size(asl)
 * The model's counts as a "plist" mlist, read by field name (info.n_var). */
extern "C" int sci_ampl_get_size(char* fname, unsigned long) {
    ModelHandle* model = nullptr;
    if (!find_model(fname, &model)) return 0;
    if (Lhs != 1 || Rhs != 1) {
        sciprint("%s usage: info = %s(asl)\n", fname, fname);
        return 0;
    }
    ASL_pfgh* asl = model->asl;
    const int counts[] = {nbv,  niv,  nlc,   n_eqn, n_cc,  nlcc,  nlnc, nlo,   nlvb,  nlvc, nlvo,
                          nlvbi, nlvci, nlvoi, nwv,   nzc,   nzo,  n_var, n_con, n_obj, n_lcon};
    static_assert(sizeof(counts) / sizeof(counts[0]) == size_items - 1, "one count per label");

    int* list = nullptr;
    SciErr err = createMList(pvApiCtx, Rhs + 1, size_items, &list);
    if (!err.iErr)
        err = createMatrixOfStringInList(pvApiCtx, Rhs + 1, list, 1, 1, size_items, size_labels);
    for (int item = 2; item <= size_items && !err.iErr; ++item) {
        const double value = counts[item - 2];
        err = createMatrixOfDoubleInList(pvApiCtx, Rhs + 1, list, item, 1, 1, &value);
    }
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    return 0;
}

/* var_type = ampl_get_type(asl)
 * One letter per variable: n nonlinear, a arc, o other linear, b binary,
 * i integer. */
extern "C" int sci_ampl_get_type(char* fname, unsigned long) {
    if (Lhs != 1 || Rhs != 1) {
        sciprint("%s usage: var_type = %s(asl)\n", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    if (!find_model(fname, &model)) return 0;
    ASL_pfgh* asl = model->asl;

    HostBlock<char*> strings(1, __LINE__);
    HostBlock<char> letters(static_cast<std::size_t>(n_var) + 1, __LINE__);
    if (!strings || !letters) {
        report_out_of_memory(fname);
        return 0;
    }
    fill_variable_kinds(letters.data(), n_var, std::max(nlvc, nlvo), nwv, nbv, niv);
    strings[0] = letters.data();
    SciErr err = createMatrixOfString(pvApiCtx, Rhs + 1, 1, 1, strings.data());
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    return 0;
}

/* cvar = ampl_get_compl(asl)
 * For each constraint, the number (from 1) of the variable it complements, or
 * 0; the scalar -1 when the model has no complementarity conditions. */
extern "C" int sci_ampl_get_compl(char* fname, unsigned long) {
    if (Lhs != 1 || Rhs != 1) {
        sciprint("%s usage: cvar = %s(asl)\n", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    if (!find_model(fname, &model)) return 0;
    ASL_pfgh* asl = model->asl;

    const bool paired = n_cc != 0;
    const int rows = paired ? n_con : 1;
    HostBlock<double> pairs(rows, __LINE__);
    if (!pairs) {
        report_out_of_memory(fname);
        return 0;
    }
    if (paired)
        for (int i = 0; i < n_con; ++i) pairs[i] = cvar != nullptr ? cvar[i] : 0;
    else
        pairs[0] = -1;
    SciErr err = createMatrixOfDouble(pvApiCtx, Rhs + 1, rows, 1, pairs.data());
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    return 0;
}
