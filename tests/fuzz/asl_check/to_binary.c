/* to_binary IN.nl OUT_STUB: reads a problem file with ASL's fg reader and
   writes it again in ASL's binary format (OUT_STUB.nl) with ASL's own
   writer, for binary seeds of the fuzz campaign. ASL's writer keeps no
   complementarity conditions: such files are refused (status 2). */
#include "nlp.h"

int main(int argc, char **argv) {
    static efunc *opcodes[128]; /* more than ASL's N_OPS */
    ASL *asl;
    FILE *nl;
    int i;

    if (argc != 3) {
        fprintf(Stderr, "usage: to_binary IN.nl OUT_STUB\n");
        return 64;
    }
    asl = ASL_alloc(ASL_read_fg);
    return_nofile = 1;
    if (!(nl = jac0dim(argv[1], 0))) {
        fprintf(Stderr, "to_binary: can't open %s\n", argv[1]);
        return 1;
    }
    if (n_cc)
        return 2;
    /* fg_write wants expressions whose op is the opcode itself. */
    for (i = 0; i < 128; i++)
        opcodes[i] = (efunc *)(size_t)i;
    ((ASL_fg *)asl)->I.r_ops_ = opcodes;
    want_xpi0 = 3;
    if (fg_read(nl, ASL_keep_all_suffixes | ASL_return_read_err))
        return 1;
    return fg_write(argv[2], 0, ASL_write_binary) ? 1 : 0;
}
