#!/usr/bin/env bash
# Installs, builds and runs every test: unit tests on the test host, fixture
# checks, and the Scilab-level tests in scilab-cli.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh
ctest --test-dir build --output-on-failure -j"$(nproc)"
