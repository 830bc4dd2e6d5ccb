#!/usr/bin/env bash
# Runs scripts/check-floors.sh on a small tree of its own: first clean, then with an offence of each
# kind planted (a header, a test and a benchmark that include upwards, a library that links upwards),
# beside includes that are allowed (own floor, lower floors, the shared test support, system headers).
set -uo pipefail
script="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)/scripts/check-floors.sh"
tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
failed=0
fail() { echo "FAILED: $1"; failed=1; }

mkdir -p "$tree/scripts" "$tree/core" "$tree/look" "$tree/effects/dynamics" "$tree/app" \
         "$tree/tests/look" "$tree/tests/support" "$tree/bench/core"
cp "$script" "$tree/scripts/"
cat > "$tree/CMakeLists.txt" <<'EOF'
set(GRAVIK_SUBSYSTEM_FOLDERS
    core
    look
    effects/dynamics
    app)
EOF
echo 'gravik_subsystem_library(gravik_look DEPENDS gravik_core)' > "$tree/look/CMakeLists.txt"
echo 'gravik_subsystem_library(gravik_app DEPENDS gravik_effects_dynamics gravik_look)' > "$tree/app/CMakeLists.txt"
printf '#pragma once\n#include <vector>\n#include "core/Base.h"\n' > "$tree/core/Base.h"
printf '#include "core/Base.h"\n#include "look/Palette.h"\n' > "$tree/effects/dynamics/Gain.cpp"
printf '#include "look/Palette.h"\n#include "tests/support/Pump.h"\n#include "tests/look/LookSupport.h"\n' \
    > "$tree/tests/look/PaletteTest.cpp"
printf '#include "app/Shared.h"\n' > "$tree/app/Shared.cpp"

run() { output="$(cd "$tree" && bash scripts/check-floors.sh)"; status=$?; }

run
[[ $status -eq 0 ]] || fail "a clean tree exits $status"
[[ "$output" == "check-floors: 4 floors, every include and link points down" ]] || fail "clean tree says: $output"

# The offences, with spacing the preprocessor accepts.
printf '  #  include "effects/dynamics/Gain.h" // upwards\n' >> "$tree/core/Base.h"
printf '#include "tests/app/AppSupport.h"\n' >> "$tree/tests/look/PaletteTest.cpp"
printf '#include <benchmark/benchmark.h>\n#include "look/Palette.h"\n' > "$tree/bench/core/BaseBench.cpp"
echo 'gravik_subsystem_library(gravik_effects_dynamics DEPENDS gravik_core gravik_app)' \
    > "$tree/effects/dynamics/CMakeLists.txt"

run
expected='bench/core/BaseBench.cpp includes "look/Palette.h": look is above core
core/Base.h includes "effects/dynamics/Gain.h": effects/dynamics is above core
effects/dynamics/CMakeLists.txt links gravik_app: app is not below effects/dynamics
tests/look/PaletteTest.cpp includes "tests/app/AppSupport.h": app is above look'
[[ $status -eq 1 ]] || fail "a tree with offences exits $status"
[[ "$(sort <<< "$output")" == "$expected" ]] || fail "offences reported as:
$output"

((failed == 0)) && echo "check-floors names each planted offence"
exit $failed
