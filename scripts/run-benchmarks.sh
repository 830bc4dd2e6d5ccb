#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizers) and runs them all.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRAVIK_BENCH_BUILD_DIR:-$root/build-bench}"

"$root/scripts/install-dependencies.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRAVIK_SANITIZE=OFF \
      -DGRAVIK_BUILD_TESTS=OFF -DGRAVIK_BUILD_BENCH=ON -DGRAVIK_BUILD_DELIVERABLES=OFF
# The editor's paint benchmark puts the editor in a window: without a display of its own it runs
# under a virtual X server, as the display tests do.
if [[ -z "${DISPLAY:-}" ]] && command -v xvfb-run > /dev/null; then
    xvfb-run -a --server-args="-screen 0 1280x1024x24" cmake --build "$build" --target run_benchmarks -j "$(nproc)"
else
    cmake --build "$build" --target run_benchmarks -j "$(nproc)"
fi
