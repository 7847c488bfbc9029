#!/usr/bin/env bash
# Runs a Scilab test driver in scilab-cli under an address-space limit
# (ulimit -v) of what Scilab takes once the prelude has run, plus
# ROOM_MB megabytes: usage: run_under_memory_limit.sh SCILAB_CLI DRIVER PRELUDE ROOM_MB
set -euo pipefail
scilab_cli=$1
driver=$2
prelude=$3
room_mb=$4

# Scilab's own size with nlgate loaded, in kB, from a first run without limit.
measure="exec(\"$prelude\", -1); s = mgetl(\"/proc/self/status\");"
measure+=" mprintf(\"%s\\n\", tokens(s(grep(s, \"VmSize:\")))(2));"
base_kb=$("$scilab_cli" -nwni -nb -quit -e "$measure" </dev/null | tail -n 1)
case $base_kb in
  ''|*[!0-9]*) echo "could not measure Scilab's size: '$base_kb'" >&2; exit 1 ;;
esac
limit_kb=$((base_kb + room_mb * 1024))
echo "Scilab takes ${base_kb} kB; limit ${limit_kb} kB"
ulimit -v "$limit_kb"
exec "$scilab_cli" -nwni -nb -quit -f "$driver" </dev/null
