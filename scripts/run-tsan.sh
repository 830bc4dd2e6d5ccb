#!/usr/bin/env bash
# Builds the suites that run threads with ThreadSanitizer, in a build folder of their own (ThreadSanitizer
# and AddressSanitizer cannot share one), and runs their threading, hosting, state and effect-in-chain
# tests. Any report fails the run: the exit status is not 0.
#
# Environment: GRAVIK_TSAN_BUILD_DIR (default <root>/build-tsan), GRAVIK_JOBS (default: all cores),
# GRAVIK_TSAN_SKIP_BUILD=1 runs what is built.
set -euo pipefail
root="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
build="${GRAVIK_TSAN_BUILD_DIR:-$root/build-tsan}"
jobs="${GRAVIK_JOBS:-$(nproc)}"

# Suites run whole: the engine's players, decks, library and the program itself start, share and stop
# threads in most of their tests (audio thread against loads, restores and uploads; load-save, loader,
# scanner and web threads).
whole=(tests_sampler tests_library tests_app tests_effect_chain)
# Suites of which only the tests that run threads are taken; the rest is single-threaded arithmetic.
partial=(tests_core tests_dsp tests_plugin_base tests_effects_time_pitch tests_turntable tests_online tests_library_ui)
picked=(
    # threading
    StoppableMessageLock PublishedSnapshot AudioReadSection SampleFifo MessageThreadRequests LiveSwitchTest
    ScannerPresetUploaderTest ConvolutionTest SharedPreview InstanceSettingsTest WebClient
    # hosting and state
    HostStateTest StateBlockCoding TurntableState VinylAdaptorState DeckAudioPath TimecodeDeck
    # effects in a running chain, and views fed by the audio thread
    TimePitchEffectsInChainsTest StutterTest StutterMeasureLevelsTest BarLevelRing
    # the library's search thread handing results to the message thread
    SearchLayoutFixture LocalLibrarySearchRules
)

if [[ "${GRAVIK_TSAN_SKIP_BUILD:-0}" != 1 ]]; then
    "$root/scripts/install-dependencies.sh"
    cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DGRAVIK_TSAN=ON -DGRAVIK_SANITIZE=OFF \
          -DGRAVIK_BUILD_TESTS=ON -DGRAVIK_BUILD_BENCH=OFF -DGRAVIK_BUILD_DELIVERABLES=OFF
    cmake --build "$build" -j "$jobs" --target "${whole[@]}" "${partial[@]}"
fi

# The test groups of the whole suites, as their programs list them ("Group." or "Kinds/Group.").
for suite in "${whole[@]}"; do
    program="$(find "$build/tests" -type f -name "$suite" -perm -u+x | head -n 1)"
    [[ -n "$program" ]] || { echo "run-tsan: $suite was not built" >&2; exit 1; }
    while IFS= read -r group; do
        picked+=("$group")
    done < <("$program" --gtest_list_tests | sed -n -E 's@^([^ ]+/)?([A-Za-z0-9_]+)\..*@\2@p' | sort -u)
done
pattern="(^|/)($(IFS='|'; echo "${picked[*]}"))\\."

# Reports go to the test's output; a process with a report ends with status 66. Suppressions name
# only races inside the framework's or the system's own code, each with its reason.
export TSAN_OPTIONS="suppressions=$root/tests/support/tsan.supp:exitcode=66:second_deadlock_stack=1:history_size=4:halt_on_error=0"

cd "$build"
xvfb-run --auto-servernum --server-args="-screen 0 1280x1024x24" \
    ctest --output-on-failure --timeout 1800 -j "$jobs" -R "$pattern"
