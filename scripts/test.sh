#!/usr/bin/env bash
# Installs, builds and runs every test: unit tests on the test host, fixture
# checks, and the Scilab-level tests in scilab-cli; then the unit tests again,
# built with AddressSanitizer and UndefinedBehaviorSanitizer (build-asan/).
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/install-deps.sh
bash scripts/build.sh -DNLGATE_TESTS=ON -DNLGATE_SCILAB_TESTS=ON   # main.sh may have turned them off
ctest --test-dir build --output-on-failure -j"$(nproc)"

# The sanitizer stage. ASL's allocations that fail (a header asking for more
# memory than there is) must come back as null, as from malloc, not end the
# test in a report.
cmake -S . -B build-asan -DNLGATE_SANITIZE=ON -DNLGATE_SCILAB_TESTS=OFF
cmake --build build-asan -j"$(nproc)"
ASAN_OPTIONS=allocator_may_return_null=1:detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-asan --output-on-failure -j"$(nproc)" -L unit
