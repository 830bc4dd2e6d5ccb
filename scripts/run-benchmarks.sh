#!/usr/bin/env bash
# Builds the benchmarks in Release (no sanitizers) and runs them all.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRAVIK_BENCH_BUILD_DIR:-$root/build-bench}"

"$root/scripts/install-dependencies.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRAVIK_SANITIZE=OFF \
      -DGRAVIK_BUILD_TESTS=OFF -DGRAVIK_BUILD_BENCH=ON -DGRAVIK_BUILD_DELIVERABLES=OFF
cmake --build "$build" --target run_benchmarks -j "$(nproc)"
