#!/usr/bin/env bash
# What ASL does with the files the scanner refuses: each refused file is read
# again by the instrumented ASL without the scanner, and the refusals are
# counted by reason (numbers replaced by N) against what ASL did then:
#
#   tests/fuzz/refusals.sh ASL_CHECK DIR...
#
# "fault" (a sanitizer report or a failed check) and "asl-exit"/"read-error"
# (ASL refuses it too) confirm a refusal; "loaded" means ASL read and
# evaluated the file without a fault: a false refusal if ASL also read it
# correctly, which needs a look at the example printed.
set -uo pipefail
check="$1"
shift
export ASAN_OPTIONS="allocator_may_return_null=1:detect_leaks=0:handle_abort=1"
declare -A count example
for dir in "$@"; do
    for f in "$dir"/*; do
        [ -f "$f" ] || continue
        line=$("$check" "$f" 2>/dev/null | grep -F "$f"$'\t' | tail -1)
        [ "$(cut -f2 <<<"$line")" = refused ] || continue
        reason=$(cut -f3- <<<"$line" | sed -E 's/-?[0-9]+(\.[0-9]+)?/N/g; s/'"'"'[^'"'"']*'"'"'/Q/g')
        alone=$(timeout 60 "$check" --without-scanner "$f" 2>/dev/null)
        status=$?
        case "$status" in
            0) what=$(grep -F "$f"$'\t' <<<"$alone" | tail -1 | cut -f2) ;;
            124) what=timeout ;;
            *) what=fault ;;
        esac
        key="$what | $reason"
        count[$key]=$(( ${count[$key]:-0} + 1 ))
        [ -n "${example[$key]:-}" ] || example[$key]=$f
    done
done
for key in "${!count[@]}"; do
    printf '%6d  %s\t%s\n' "${count[$key]}" "$key" "${example[$key]}"
done | sort -k2,2 -k1,1nr
