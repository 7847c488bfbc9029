// What a model says about itself beyond its counts: the sense of each
// objective, and the names AMPL wrote beside the problem file (stub.col for
// the variables, stub.row for the constraints and then the objectives, with
// `option auxfiles rc`). Nothing is evaluated.
#include <cstdio>
#include <cstring>
#include <string>

#include "gateway.h"
#include "host_api.h"
#include "host_memory.hpp"

#include "asl_pfgh.h"
#include "model_handle.hpp"
#include "sci_ampl_guard.hpp"

using namespace nlgate;

namespace {

// ASL's name functions read "<stub><suffix>" by writing the suffix over the
// ".nl" after stub_end, and leave it there. The gateway puts the problem
// file's own name back, so that every later message and write_sol see it.
class FileNameKeeper {
public:
    explicit FileNameKeeper(ASL_pfgh* asl) : asl_(asl) {
        if (stub_end != nullptr) std::strncpy(saved_, stub_end, sizeof saved_ - 1);
    }
    ~FileNameKeeper() {
        ASL_pfgh* asl = asl_;
        if (stub_end != nullptr) std::strcpy(stub_end, saved_);
    }
    FileNameKeeper(const FileNameKeeper&) = delete;
    FileNameKeeper& operator=(const FileNameKeeper&) = delete;

private:
    ASL_pfgh* asl_;
    char saved_[5] = {};  // jac0dim leaves room for four characters after the stub
};

// Whether "<stub><suffix>" can be read. Without it ASL would make up names
// (_svar[1], ...), which the gateway does not hand out as the model's.
bool names_file_present(ASL_pfgh* asl, const char* suffix) {
    if (filename == nullptr || stub_end == nullptr || stub_end < filename) return false;
    const std::string path = std::string(filename, stub_end) + suffix;
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) return false;
    std::fclose(file);
    return true;
}

// One kind of names, as ASL's name function gives them: `count` pointers into
// ASL's memory, or none when the names file is absent.
struct NameColumn {
    HostBlock<char*> names;
    int rows = 0;
};

}  // namespace

/* sense = ampl_get_sense(asl)
 * One entry per objective: 1 to minimise, -1 to maximise; [] without
 * objectives. */
extern "C" int sci_ampl_get_sense(char* fname, unsigned long) {
    if (Lhs != 1 || Rhs != 1) {
        sciprint("%s usage: sense = %s(asl)\n", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    if (!find_model(fname, &model)) return 0;
    ASL_pfgh* asl = model->asl;

    HostBlock<double> sense(n_obj, __LINE__);
    if (!sense) {
        report_out_of_memory(fname);
        return 0;
    }
    // ASL's objective types: 0 minimise, 1 maximise.
    for (int i = 0; i < n_obj; ++i) sense[i] = objtype != nullptr && objtype[i] ? -1 : 1;
    SciErr err = createMatrixOfDouble(pvApiCtx, Rhs + 1, n_obj, n_obj > 0 ? 1 : 0, sense.data());
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    return 0;
}

/* [vnames, cnames, onames] = ampl_get_names(asl)
 * The names of the variables (from stub.col), of the constraints and of the
 * objectives (from stub.row), as string columns in ASL's order; [] for a kind
 * whose file is absent. All three outputs are always made. */
extern "C" int sci_ampl_get_names(char* fname, unsigned long) {
    if (Lhs < 1 || Lhs > 3 || Rhs != 1) {
        sciprint("%s usage: [vnames, cnames, onames] = %s(asl)\n", fname, fname);
        return 0;
    }
    ModelHandle* model = nullptr;
    if (!find_model(fname, &model)) return 0;
    ASL_pfgh* asl = model->asl;

    const bool have_col = names_file_present(asl, ".col");
    const bool have_row = names_file_present(asl, ".row");
    NameColumn columns[3];
    columns[0].rows = have_col ? n_var : 0;
    columns[1].rows = have_row ? n_con : 0;
    columns[2].rows = have_row ? n_obj : 0;
    for (NameColumn& column : columns) {
        if (!column.names.take(column.rows, __LINE__)) {
            report_out_of_memory(fname);
            return 0;
        }
    }

    // ASL reads a names file on the first call of its kind, into memory of
    // the model; a refused allocation there is one of ASL's exits.
    bool read = false;
    {
        FileNameKeeper keep_name(asl);
        char** const vnames = columns[0].names.data();
        char** const cnames = columns[1].names.data();
        char** const onames = columns[2].names.data();
        const int nv = columns[0].rows;
        const int nc = columns[1].rows;
        const int no = columns[2].rows;
        auto body = [&] {
            for (int i = 0; i < nv; ++i) vnames[i] = var_name(i);
            for (int i = 0; i < nc; ++i) cnames[i] = con_name(i);
            for (int i = 0; i < no; ++i) onames[i] = obj_name(i);
        };
        read = run_guarded(asl, body);
    }
    if (!read) {
        report_out_of_memory(fname);
        return 0;
    }

    SciErr err = {};
    for (int k = 0; k < 3 && !err.iErr; ++k) {
        const int rows = columns[k].rows;
        err = createMatrixOfString(pvApiCtx, Rhs + 1 + k, rows, rows > 0 ? 1 : 0,
                                   columns[k].names.data());
    }
    if (err.iErr) {
        printError(&err, 0);
        return 0;
    }
    LhsVar(1) = Rhs + 1;
    LhsVar(2) = Rhs + 2;
    LhsVar(3) = Rhs + 3;
    return 0;
}
