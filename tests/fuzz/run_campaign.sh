#!/usr/bin/env bash
# A fuzz campaign over every family of damaged files:
#
#   tests/fuzz/run_campaign.sh OUT_DIR [RUNS_PER_WORKER [WORKERS_PER_FAMILY [FAMILIES...]]]
#
# Builds nl_fuzz (clang, libFuzzer, ASan, UBSan) in OUT_DIR/build, writes the
# seed corpora of make_seeds.py to OUT_DIR/seeds, and runs WORKERS_PER_FAMILY
# fuzzers per family (default 3 x 40000 executions; families truncate,
# header, segments, counts), each restarted after a finding until it has run
# its share. Findings go to OUT_DIR/findings/<family>/ (libFuzzer's crash-*
# and slow-unit-*, and hard-crash-* for a crash that took libFuzzer's own
# handler down), the grown corpus to OUT_DIR/corpus/<family>/, logs to
# OUT_DIR/logs/. At the end it prints, per family, the executions and the
# findings. A finding that was a fault belongs, once fixed, in
# tests/fuzz/corpus/ (replayed by CTest).
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
root="$(cd "$here/../.." && pwd)"
out="$(mkdir -p "$1" && cd "$1" && pwd)"
runs="${2:-40000}"
workers="${3:-3}"
shift $(( $# < 3 ? $# : 3 ))
families=("$@")
[ ${#families[@]} -gt 0 ] || families=(truncate header segments counts)

CC=clang CXX=clang++ cmake -S "$here" -B "$out/build" -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$out/build" -j"$(nproc)" --target nl_fuzz >/dev/null
models=()
models+=("$root/tests/models")
python3 "$here/make_seeds.py" "$out/seeds" "${models[@]}"

# A small quarantine keeps the process small, and so the trial read's fork
# cheap; ASL's refused allocations must come back as null, not as reports.
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=0:quarantine_size_mb=4:thread_local_quarantine_size_kb=64"
options=(-max_len=20000 -malloc_limit_mb=100000 -rss_limit_mb=3072 -timeout=60
         -close_fd_mask=1 -print_final_stats=1 -dict="$here/nl.dict")

worker() {  # family index
    local family=$1 k=$2 done=0 round=0 log status n
    local work="$out/scratch/$family-$k"
    mkdir -p "$out/corpus/$family" "$out/findings/$family" "$out/logs" "$work"
    while [ "$done" -lt "$runs" ]; do
        round=$((round + 1))
        log="$out/logs/$family-$k-$round.log"
        status=0
        NLGATE_FUZZ_FAMILY=$family NLGATE_FUZZ_FOLDER="$work" "$out/build/nl_fuzz" "${options[@]}" \
            -runs=$((runs - done)) -artifact_prefix="$out/findings/$family/" \
            "$out/corpus/$family" "$out/seeds/$family" >"$log" 2>&1 || status=$?
        # A crash that kills libFuzzer's own handler leaves no artifact: keep
        # the input the harness was running.
        if [ "$status" -ge 128 ] && ! grep -q "Test unit written" "$log"; then
            cp "$work/input.nl" "$out/findings/$family/hard-crash-$k-$round.nl"
        fi
        n=$(grep -o 'stat::number_of_executed_units: [0-9]*' "$log" | tail -1 | grep -o '[0-9]*$' || true)
        [ -n "$n" ] || n=$(grep -o '^#[0-9]*' "$log" | tail -1 | tr -d '#' || true)
        [ -n "$n" ] && [ "$n" -gt 0 ] || n=1
        done=$((done + n))
    done
    echo "$done" >"$out/logs/$family-$k.total"
}

for family in "${families[@]}"; do
    for k in $(seq 1 "$workers"); do worker "$family" "$k" & done
done
wait

echo "family     executions  findings"
for family in "${families[@]}"; do
    total=$(cat "$out"/logs/"$family"-*.total | paste -sd+ | bc)
    found=$(find "$out/findings/$family" -type f | wc -l)
    printf '%-10s %10s  %8s\n' "$family" "$total" "$found"
done
