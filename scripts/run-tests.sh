#!/usr/bin/env bash
# Installs the dependencies, builds everything with AddressSanitizer and UBSan and runs every test.
# Tests that need a display run under a virtual X server that this script starts.
#   --build-only      stop after the build
#   GRAVIK_JOBS=<n>   parallel build and test jobs (default: the number of cores)
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRAVIK_TEST_BUILD_DIR:-$root/build-tests}"
jobs="${GRAVIK_JOBS:-$(nproc)}"

"$root/scripts/install-dependencies.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIK_SANITIZE=ON \
      -DGRAVIK_BUILD_TESTS=ON -DGRAVIK_BUILD_BENCH=ON -DGRAVIK_BUILD_DELIVERABLES=ON
cmake --build "$build" -j "$jobs"
[[ "${1:-}" == --build-only ]] && exit 0

export ASAN_OPTIONS="detect_leaks=1:abort_on_error=1:strict_string_checks=1:detect_stack_use_after_return=0"
# This leak checker guesses the bounds of a loaded plug-in's thread-local block from a header the C
# library no longer writes, and now and then scans a garbage range at exit and dies; such blocks are
# not scanned as roots.
export LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp:print_suppressions=0:intercept_tls_get_addr=0"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"

cd "$build"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --output-on-failure --timeout 600 -j "$jobs"
