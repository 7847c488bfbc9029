// mainexit_ASL, defined here so that ASL's own (which calls exit) is never
// linked in, and the record of files ASL opens, kept by wrapping fopen and
// fclose for the objects of this library (the link uses --wrap).
#include <csetjmp>
#include <cstdio>
#include <cstdlib>

#include "asl.h"
#include "asl_exit.hpp"

namespace nlgate {

Jmp_buf* volatile asl_exit_target = nullptr;

namespace {

// The files opened since begin_file_record and not closed yet. ASL opens at
// most a few at a time; one more than fits is simply not recorded.
constexpr int recorded_files_max = 8;
std::FILE* recorded_files[recorded_files_max];
int recorded_file_count = 0;

}  // namespace

void begin_file_record() { recorded_file_count = 0; }

void close_files_asl_left_open() {
    while (recorded_file_count > 0) std::fclose(recorded_files[recorded_file_count - 1]);
}

}  // namespace nlgate

using namespace nlgate;

extern "C" {

std::FILE* __real_fopen(const char* path, const char* mode);
int __real_fclose(std::FILE* file);

std::FILE* __wrap_fopen(const char* path, const char* mode) {
    std::FILE* file = __real_fopen(path, mode);
    if (file != nullptr && recorded_file_count < recorded_files_max)
        recorded_files[recorded_file_count++] = file;
    return file;
}

int __wrap_fclose(std::FILE* file) {
    for (int i = 0; i < recorded_file_count; ++i) {
        if (recorded_files[i] == file) {
            recorded_files[i] = recorded_files[--recorded_file_count];
            break;
        }
    }
    return __real_fclose(file);
}

// ASL's exits come here. In a guarded call they go back to the guard, which
// reports the failure; ASL has already printed why on its error stream.
void mainexit_ASL(int status) {
    if (Jmp_buf* target = asl_exit_target) {
        asl_exit_target = nullptr;
        std::longjmp(target->jb, 1);
    }
    // Every ASL call of the gateway is guarded; an exit elsewhere keeps ASL's
    // own meaning (asl.h renames exit to this very function).
#undef exit
    std::exit(status);
}

}  // extern "C"
