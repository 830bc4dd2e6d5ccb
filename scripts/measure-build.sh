#!/usr/bin/env bash
# Measures a cold build as CI makes it (AddressSanitizer and UBSan, tests, benchmarks, deliverables)
# from an empty build folder with the compiler cache off, one part after the other, and prints the
# CPU time (user + system, the figure that holds on a shared machine) and the wall time of each part:
#   framework   the JUCE modules (gravik_juce)
#   product     the subsystem libraries and the deliverables
#   tests       the test programs, their support and the test plug-ins
#   benchmarks  the benchmark programs
#
#   bash scripts/measure-build.sh [build-folder]      (default: build-measure)
#   GRAVIK_JOBS=4 bash scripts/measure-build.sh       (parallel jobs; default: the number of cores)
#
# The folder is emptied first; a folder the script did not make is refused.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="$(realpath -m "${1:-$root/build-measure}")"
jobs="${GRAVIK_JOBS:-$(nproc)}"
marker="$build/.gravik-measure"

if [[ -e "$build" && ! -e "$marker" ]]; then
    echo "measure-build: $build exists and was not made by this script; give an empty or new folder" >&2
    exit 2
fi
rm -rf "$build"
mkdir -p "$build"
touch "$marker"

export CCACHE_DISABLE=1
log="$build/measure.log"
echo "measure-build: $jobs jobs, $(nproc) cores, load average at start: $(cut -d' ' -f1-3 /proc/loadavg)" | tee "$log"

# Prints "<cpu seconds> <wall seconds>" of a command and every process it waited for; the command's
# own output goes to the log.
timed() {
    local TIMEFORMAT='%3U %3S %3R' times status=0
    times="$( { time "$@" >> "$log" 2>&1; } 2>&1 )" || status=$?
    if ((status != 0)); then
        echo "measure-build: failed: $* (see $log)" >&2
        tail -30 "$log" >&2
        exit 1
    fi
    awk '{ printf "%.1f %.1f\n", $1 + $2, $3 }' <<< "$times"
}
minutes() { awk -v s="$1" 'BEGIN { printf "%.1f", s / 60 }'; }

declare -A cpu wall
part() { # <name> <ninja targets...>
    local name="$1" figures
    shift
    if (($# == 0)); then
        cpu[$name]=0
        wall[$name]=0
        return
    fi
    figures="$(timed ninja -C "$build" -j "$jobs" "$@")"
    cpu[$name]="${figures% *}"
    wall[$name]="${figures#* }"
    printf '  %-11s %6s CPU-min %6s min wall\n' "$name" "$(minutes "${cpu[$name]}")" "$(minutes "${wall[$name]}")" \
        | tee -a "$log"
}

configure="$(timed cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIK_SANITIZE=ON \
    -DGRAVIK_BUILD_TESTS=ON -DGRAVIK_BUILD_BENCH=ON -DGRAVIK_BUILD_DELIVERABLES=ON)"

# The programs of a tree, from the build's own target list: "<path>: CXX_EXECUTABLE_LINKER__...".
programs_under() {
    ninja -C "$build" -t targets all | sed -n "s|^\($1/[^:[]*\): CXX_EXECUTABLE_LINKER.*|\1|p"
}
mapfile -t floors < <(sed -n '/^set(GRAVIK_SUBSYSTEM_FOLDERS/,/)/p' "$root/CMakeLists.txt" \
    | sed -e 's/set(GRAVIK_SUBSYSTEM_FOLDERS//' -e 's/)//' | tr -s ' \t' '\n' | sed '/^$/d')
# A folder with headers only makes no library to build.
exists() { ninja -C "$build" -t query "$1" > /dev/null 2>&1; }
libraries=()
for folder in "${floors[@]}"; do
    exists "gravik_${folder//\//_}" && libraries+=("gravik_${folder//\//_}")
done
mapfile -t tests < <(programs_under tests)
mapfile -t benchmarks < <(programs_under bench)
deliverables=()
for target in GravikPlugin_VST3 GravikStandalone; do exists "$target" && deliverables+=("$target"); done
test_plugins=()
exists gravik_test_vst3_all && test_plugins+=(gravik_test_vst3_all)

part framework gravik_juce
part product "${libraries[@]}" "${deliverables[@]}"
part tests "${tests[@]}" "${test_plugins[@]}"
part benchmarks "${benchmarks[@]}"
part rest all

total_cpu="$(awk -v a="${cpu[*]}" 'BEGIN { n = split(a, v, " "); for (i = 1; i <= n; ++i) s += v[i]; print s }')"
total_wall="$(awk -v a="${wall[*]}" 'BEGIN { n = split(a, v, " "); for (i = 1; i <= n; ++i) s += v[i]; print s }')"
printf '  %-11s %6s CPU-min %6s min wall (configure: %s s CPU)\n' total "$(minutes "$total_cpu")" \
    "$(minutes "$total_wall")" "${configure% *}" | tee -a "$log"
# Two busy cores need at least half the CPU time as wall time.
echo "measure-build: load average at end: $(cut -d' ' -f1-3 /proc/loadavg);" \
     "on 2 cores this build needs at least $(minutes "$(awk -v c="$total_cpu" 'BEGIN { print c / 2 }')") min" | tee -a "$log"
