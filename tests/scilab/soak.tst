// <-- CLI SHELL MODE -->
// <-- NO CHECK REF -->
//
// The soak run of tests/soak in short: 500 load/evaluate/write/free cycles
// (with refused loads, a reader crash and failed evaluations every tenth),
// VmRSS and open descriptors flat, or an error. The long run is
// tests/soak/run_soak.sh.
soak_cycles = 500;
soak_every = 50;
exec(nlgate_fixtures + "/../soak/soak.sce", -1);
