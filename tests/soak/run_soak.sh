#!/usr/bin/env bash
# The soak run in scilab-cli:
#
#   tests/soak/run_soak.sh BUILD_DIR [CYCLES [EVERY]]
#
# BUILD_DIR is a configured and built tree (it holds loader.sce). Prints a
# VmRSS and descriptor sample every EVERY cycles (default CYCLES / 10) and
# ends with status 0 when both stayed flat, 1 otherwise.
set -euo pipefail
here="$(cd "$(dirname "$0")" && pwd)"
build="$(cd "$1" && pwd)"
cycles="${2:-10000}"
every="${3:-$(( cycles / 10 > 0 ? cycles / 10 : 1 ))}"
script="$(mktemp /tmp/nlgate-soak-XXXXXX.sce)"
trap 'rm -f "$script"' EXIT
cat >"$script" <<SCE
exec("$build/loader.sce", -1);
nlgate_fixtures = "$here/../fixtures";
soak_cycles = $cycles;
soak_every = $every;
exec("$here/soak.sce", -1);
SCE
# ASL's messages of the failing cycles go to stderr.
scilab-cli -nwni -nb -quit -f "$script" </dev/null 2>/dev/null | grep -E "^(soak:| +[0-9c])"
exit "${PIPESTATUS[0]}"
