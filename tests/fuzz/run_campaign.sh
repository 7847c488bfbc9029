#!/usr/bin/env bash
# A fuzz campaign on the checking harness (asl_check/): every input through
# the scanner and, when accepted, through ASL built with AddressSanitizer and
# UndefinedBehaviorSanitizer, in the fuzzer's own process:
#
#   tests/fuzz/run_campaign.sh OUT_DIR [RUNS_PER_FAMILY [WORKERS [FAMILIES...]]]
#
# Builds ASL (build_asan_asl.sh, once: OUT_DIR/asl; set ASL_SOURCE to an
# unpacked source folder to skip apt-get) and the harness (OUT_DIR/build),
# writes the seed corpora of make_seeds.py (OUT_DIR/seeds), then runs each
# family (default: truncate header segments counts binary; 100000 executions
# each) as one libFuzzer job restarted after every finding until it has run
# its share, WORKERS jobs at a time (default 4). Findings go to
# OUT_DIR/findings/<family>/, the grown corpus to OUT_DIR/corpus/<family>/,
# logs to OUT_DIR/logs/. At the end: per family the executions, the outcomes
# of the harness (refused by the scanner, accepted and loaded, ...), the
# findings, and the time; then triage.sh sorts the findings into classes.
# TARGET=gateway runs the gateway's own target over the same families.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
runs="${2:-100000}"
workers="${3:-4}"
shift $(( $# < 3 ? $# : 3 ))
families=("$@")
[ ${#families[@]} -gt 0 ] || families=(truncate header segments counts binary)

[ -f "$out/asl/lib/libamplsolver-asan.a" ] || "$here/build_asan_asl.sh" "$out/asl" ${ASL_SOURCE:+"$ASL_SOURCE"} >/dev/null
CC=clang CXX=clang++ cmake -S "$here/asl_check" -B "$out/build" -DASL_ASAN_DIR="$out/asl" \
    ${NL_SCAN_SOURCE:+-DNL_SCAN_SOURCE="$NL_SCAN_SOURCE"} >/dev/null
cmake --build "$out/build" -j"$workers" >/dev/null
# TARGET=gateway runs the gateway's own target instead (fuzz_target.cpp: the
# whole gateway on the test host, its invariants checked after every call,
# Debian's ASL); the checking harness above still makes the seeds.
fuzzer="$out/build/asl_check_fuzz"
if [ "${TARGET:-asl}" = gateway ]; then
    CC=clang CXX=clang++ cmake -S "$here" -B "$out/build-gateway" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
    cmake --build "$out/build-gateway" -j"$workers" --target nl_fuzz nl_replay >/dev/null
    fuzzer="$out/build-gateway/nl_fuzz"
fi
ASAN_OPTIONS=detect_leaks=0 TO_BINARY="$out/build/to_binary" \
    python3 "$here/make_seeds.py" "$out/seeds" "$root/tests/models" "$root/demo/models" >/dev/null

# Refused allocations come back as null (ASL then takes its exit, which the
# harness catches); a leak is no finding here (ASL keeps some blocks on a
# refused read).
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=0:handle_abort=1"
export UBSAN_OPTIONS="print_stacktrace=1"
options=(-max_len=20000 -rss_limit_mb=2048 -malloc_limit_mb=2048 -timeout=30
         -close_fd_mask=3 -print_final_stats=1 -dict="$here/nl.dict")

job() {  # family
    local family=$1 done=0 round=0 log status n start
    local work="$out/scratch/$family"
    mkdir -p "$out/corpus/$family" "$out/findings/$family" "$out/logs" "$work"
    rm -f "$out/logs/$family".* "$work/outcomes"
    start=$(date +%s)
    while [ "$done" -lt "$runs" ]; do
        round=$((round + 1))
        log="$out/logs/$family-$round.log"
        status=0
        NLGATE_FUZZ_FAMILY=$family NLGATE_FUZZ_FOLDER="$work" "$fuzzer" "${options[@]}" \
            -runs=$((runs - done)) -artifact_prefix="$out/findings/$family/" \
            "$out/corpus/$family" "$out/seeds/$family" >"$log" 2>&1 || status=$?
        n=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
        [ -n "$n" ] || n=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
        [ -n "$n" ] && [ "$n" -gt 0 ] || n=1
        done=$((done + n))
        [ "$status" -eq 0 ] || echo "$family round $round: status $status" >>"$out/logs/$family.rounds"
        # A seed or corpus unit that fails would fail again at every restart:
        # the finding keeps it, the corpora lose it.
        unit=$(grep -o 'Test unit written to .*' "$log" | sed 's/Test unit written to //' || true)
        if [ -n "$unit" ] && [ -f "$unit" ]; then
            sum=$(sha1sum <"$unit" | cut -d' ' -f1)
            find "$out/seeds/$family" "$out/corpus/$family" -type f -exec sha1sum {} + |
                awk -v s="$sum" '$1 == s {print $2}' | xargs -r rm -f
        fi
    done
    echo "$done $(( $(date +%s) - start ))" >"$out/logs/$family.total"
}
export -f job
export out runs here fuzzer

printf '%s\n' "${families[@]}" | xargs -P "$workers" -I{} bash -c "$(declare -p options); job {}"

printf '%-9s %10s %8s  %s\n' family executions seconds "outcomes / findings"
for family in "${families[@]}"; do
    read -r total seconds <"$out/logs/$family.total"
    # The counts file of the job, shared by its rounds (asl_check.hpp's order).
    outcomes="(gateway target: no counts) "
    [ -f "$out/scratch/$family/outcomes" ] && outcomes=$(od -An -v -t d8 "$out/scratch/$family/outcomes" |
        tr -s ' \n' ' ' | awk '{printf "refused=%s too-big=%s asl-exit=%s read-error=%s loaded=%s ", $1, $2, $3, $4, $5}')
    found=$(find "$out/findings/$family" -type f | sed 's|.*/||; s/-.*//' | sort | uniq -c | awk '{printf "%s=%s ", $2, $1}' || true)
    printf '%-9s %10s %8s  %s/ %s\n' "$family" "$total" "$seconds" "$outcomes" "${found:-none}"
done
[ "${TARGET:-asl}" = gateway ] || "$here/triage.sh" "$out/build/asl_check" "$out"/findings/*
