#!/usr/bin/env bash
# Runs the whole suite several times in a row (default three) as CI runs it, but squeezed onto two
# cores that a busy loop also wants: a test that holds only on an idle machine fails here. Builds
# first, on every core and without the load, then runs scripts/run-tests.sh pinned to the two cores.
#   bash scripts/run-tests-loaded.sh [runs]
#   GRAVIK_LOADED_CORES=2,3   the cores to squeeze the runs onto (default 0,1)
# Prints the result and time of each run; exits 1 when any run failed.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
runs="${1:-3}"
cores="${GRAVIK_LOADED_CORES:-0,1}"

bash "$root/scripts/run-tests.sh" --build-only

hog=""
stop_hog() {
    if [[ -n "$hog" ]]; then
        kill "$hog" 2> /dev/null || true
        wait "$hog" 2> /dev/null || true
        hog=""
    fi
}
trap stop_hog EXIT

results=()
failed=0
for ((run = 1; run <= runs; ++run)); do
    echo "=== loaded run $run of $runs on cores $cores, beside a busy loop"
    taskset -c "$cores" bash -c 'while :; do :; done' &
    hog=$!
    start=$SECONDS
    status=0
    GRAVIK_JOBS=2 taskset -c "$cores" bash "$root/scripts/run-tests.sh" || status=$?
    stop_hog
    minutes=$(((SECONDS - start + 30) / 60))
    if ((status == 0)); then
        results+=("run $run: passed in $minutes min")
    else
        results+=("run $run: FAILED (status $status) after $minutes min")
        failed=1
    fi
done

printf '%s\n' "${results[@]}"
exit $failed
