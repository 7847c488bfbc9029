#!/usr/bin/env bash
# The main job: install what is needed, build only what the demo needs
# (the gateway, its Scilab 6 layer and the toolbox; no tests), quietly, and
# run the demo in Scilab. The logs go to build/; each step says where.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build
install_log=build/install-deps.log
build_log=build/demo-build.log
printf 'Installing what is missing (log: %s) ... ' "$install_log"
if ! bash scripts/install-deps.sh >"$install_log" 2>&1; then
  echo "failed." >&2
  tail -n 20 "$install_log" >&2
  echo "main.sh: installing the dependencies failed; the whole log is $install_log" >&2
  exit 1
fi
echo "done."
printf 'Building what the demo needs (log: %s) ... ' "$build_log"
start=$(date +%s%N)
# No tests: their configuration alone takes longer than this build
# (scripts/test.sh turns them on again).
if ! { cmake -S . -B build -DNLGATE_TESTS=OFF -DNLGATE_SCILAB_TESTS=OFF &&
       cmake --build build -j"$(nproc)" --target demo; } >"$build_log" 2>&1; then
  echo "failed." >&2
  tail -n 30 "$build_log" >&2
  echo "main.sh: the build failed; the whole log is $build_log" >&2
  exit 1
fi
tenths=$(( ($(date +%s%N) - start) / 100000000 ))
echo "built in $((tenths / 10)).$((tenths % 10)) s; running demo/nlgate_demo.sce."
scilab-cli -nwni -nb -quit -f demo/nlgate_demo.sce </dev/null
