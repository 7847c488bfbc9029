#!/usr/bin/env bash
# The main job: install, build, and run the demo in Scilab.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
scilab-cli -nwni -nb -quit -f demo/nlgate_demo.sce </dev/null
