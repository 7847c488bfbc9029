// Soak run: load, evaluate in every form, write the solution and free models
// many times in one Scilab session, and show that the process's memory
// (VmRSS) and open file descriptors stay flat. Every tenth cycle also meets a
// refused load (a damaged file that ASL refuses), a file that would crash
// ASL's reader (refused by the scanner), and a failed evaluation (ASL's jump).
//
// Run it from the build directory (see tests/soak/README.md):
//   scilab-cli -nwni -nb -quit -e "soak_cycles = 10000; exec(""<source>/tests/soak/soak.sce"", -1)" </dev/null
// after exec("<build>/loader.sce", -1) and with nlgate_fixtures set, or
// through tests/soak/run_soak.sh, which does all that.
//
// Settings, each optional: soak_cycles (10000), soak_every (cycles between
// samples, soak_cycles / 10), soak_rss_slack_kb (how far VmRSS at the end
// may lie above the first sample after warm-up, 2048).

if ~isdef("soak_cycles") then soak_cycles = 10000; end
if ~isdef("soak_every") then soak_every = max(1, floor(soak_cycles / 10)); end
if ~isdef("soak_rss_slack_kb") then soak_rss_slack_kb = 2048; end

function kb = soak_rss_kb()
    status = mgetl("/proc/self/status");
    line = status(grep(status, "/^VmRSS:/", "r"));
    kb = strtod(stripblanks(strsubst(strsubst(line, "VmRSS:", ""), "kB", "")));
endfunction

function n = soak_descriptors()
    n = size(listfiles("/proc/self/fd"), "*");
endfunction

// The models, copied where the solution files may be written.
soak_dir = TMPDIR + "/soak";
mkdir(soak_dir);
soak_models = ["jac3x2", "noobjective", "noconstraints", "compl", "varkinds", "manyvars"];
for k = 1:size(soak_models, "*")
    copyfile(nlgate_fixtures + "/" + soak_models(k) + ".nl", soak_dir + "/" + soak_models(k) + ".nl");
end
copyfile(nlgate_fixtures + "/evalfail.nl", soak_dir + "/evalfail.nl");

// One cycle on model `name`: every form, then free.
function soak_cycle(name, dense)
    [asl, x, bl, bu, v, cl, cu] = ampl_init(name);
    y = ones(v);
    [f, c] = ampl_evalf(asl, x);
    [g, spjac] = ampl_eval_sp_g(asl, x);
    [irow, jcol] = ampl_eval_spst_g_rc(asl, x);
    val = ampl_eval_spst_g_val(asl, x);
    spW = ampl_eval_sp_w(asl, y);
    [hrow, hcol] = ampl_eval_spst_w_rc(asl, y);
    hval = ampl_eval_spst_w_val(asl, y);
    info = ampl_get_size(asl);
    hv = ampl_eval_hvcomp(asl, ones(x), ones(info.n_obj, 1), y);
    if dense then
        [g, jac] = ampl_evalg(asl, x);
        W = ampl_evalw(asl, y);
    end
    t = ampl_get_type(asl);
    cv = ampl_get_compl(asl);
    ampl_write_sol(asl, "soak", x, v);
    ampl_free(asl);
endfunction

// The failures, their console output kept out of the way.
function soak_failures()
    file = TMPDIR + "/soak_console.txt";
    id = diary(file, "new");
    execstr("[a,x,bl,bu,v,cl,cu] = ampl_init(nlgate_fixtures + ""/damaged_badopcode"")", "errcatch");
    execstr("[a,x,bl,bu,v,cl,cu] = ampl_init(nlgate_fixtures + ""/exits/header_only"")", "errcatch");
    execstr("[a,x,bl,bu,v,cl,cu] = ampl_init(nlgate_fixtures + ""/exits/empty"")", "errcatch");
    [asl, x, bl, bu, v, cl, cu] = ampl_init(soak_dir + "/evalfail");
    execstr("[f, c] = ampl_evalf(asl, [0; 1])", "errcatch");
    execstr("[g, J] = ampl_evalg(asl, [1; 0])", "errcatch");
    ampl_free(asl);
    diary(id, "close");
    deletefile(file);
endfunction

// Samples come after the same model every time (the heap's size moves by a
// few megabytes with the model just freed): a whole number of rounds apart.
rounds = max(1, round(soak_every / size(soak_models, "*")));
soak_every = rounds * size(soak_models, "*");
mprintf("soak: %d cycles, a sample every %d\n", soak_cycles, soak_every);
mprintf("%8s %10s %6s %8s\n", "cycle", "VmRSS kB", "fds", "s");
samples = [];
start = getdate("s");
for cycle = 1:soak_cycles
    name = soak_dir + "/" + soak_models(modulo(cycle - 1, size(soak_models, "*")) + 1);
    soak_cycle(name, strindex(name, "manyvars") == []);
    if modulo(cycle, 10) == 0 then
        soak_failures();
    end
    if modulo(cycle, soak_every) == 0 | cycle == 1 then
        samples = [samples; cycle, soak_rss_kb(), soak_descriptors()];
        mprintf("%8d %10d %6d %8d\n", cycle, samples($, 2), samples($, 3), getdate("s") - start);
    end
end

// Flat: the descriptors never move, and VmRSS at the end is within the slack
// of the first sample after warm-up (the second sample). On the way the C
// library may give memory back to the system and take it again, so a dip is
// not counted as growth.
rss = samples(2:$, 2);
growth = rss($) - rss(1);
mprintf("soak: VmRSS %d kB after warm-up, lowest %d kB, %d kB at the end (%+d kB); descriptors %d to %d\n", ..
        rss(1), min(rss), rss($), growth, min(samples(:, 3)), max(samples(:, 3)));
soak_flat = growth <= soak_rss_slack_kb & min(samples(:, 3)) == max(samples(:, 3));
if ~soak_flat then
    error(msprintf("soak: not flat: VmRSS grew %+d kB after warm-up (slack %d kB), descriptors %d to %d", ..
                   growth, soak_rss_slack_kb, min(samples(:, 3)), max(samples(:, 3))));
end
mprintf("soak: flat\n");
