#!/usr/bin/env bash
# Installs the dependencies, builds the standalone program (and the VST3 plug-in) and starts it.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRAVIK_BUILD_DIR:-$root/build-release}"

"$root/scripts/install-dependencies.sh"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DGRAVIK_BUILD_TESTS=OFF -DGRAVIK_BUILD_BENCH=OFF
cmake --build "$build" --target GravikStandalone GravikPlugin_VST3 -j "$(nproc)"

exec "$build/builds/GravikStandalone_artefacts/Release/KW Gravik" "$@"
