#!/usr/bin/env bash
# Sorts fuzz findings into classes by what the checking harness reports on
# each (the sanitizer's summary and the first frame inside ASL, or the failed
# check), one example per class:
#
#   tests/fuzz/triage.sh ASL_CHECK FINDINGS_DIR...
#
# ASL_CHECK is the asl_check program of asl_check/. Prints, per class: the
# number of files, an example, and the first lines of its report.
set -uo pipefail
check="$1"
shift
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=0:handle_abort=1"
export UBSAN_OPTIONS="print_stacktrace=1"
declare -A count example report
for dir in "$@"; do
    for f in "$dir"/*; do
        [ -f "$f" ] || continue
        text=$(timeout 60 "$check" "$f" 2>&1)
        status=$?
        summary=$(grep -m1 -E '^SUMMARY:|asl_check: |BROKEN' <<<"$text" | sed 's/0x[0-9a-f]*//g; s/(BuildId: [0-9a-f]*)//; s|^[^\t]*\tBROKEN\t|broken: |')
        frame=$(grep -m1 -oE ' in [A-Za-z_0-9]+ [^ ]*\.c:[0-9]+' <<<"$text" | sed 's|/.*/||')
        if [ -z "$summary" ]; then
            case "$status" in
                0) summary="no fault on replay" ;;
                124) summary="timeout on replay" ;;
                *) summary="status $status on replay" ;;
            esac
        fi
        key="$summary |$frame"
        count[$key]=$(( ${count[$key]:-0} + 1 ))
        if [ -z "${example[$key]:-}" ]; then
            example[$key]=$f
            report[$key]=$(grep -m6 -E 'ERROR:|runtime error|READ|WRITE|^    #[0-3] |asl_check:|BROKEN' <<<"$text")
        fi
    done
done
for key in "${!count[@]}"; do
    printf '== %s files: %s\n   example: %s\n%s\n\n' "${count[$key]}" "$key" "${example[$key]}" "${report[$key]}"
done
