#!/usr/bin/env bash
# Builds test programs with sanitizers, each set in its own build folder, and runs the tests that
# set is meant for. Called by scripts/test.sh after the normal tests; runs on its own as well.
#
# To add a run, add one line at the end:
#   sanitized_run <folder> <-fsanitize list> <ctest label regex> <targets...> [-- <cmake options...>]
set -euo pipefail
cd "$(dirname "$0")/.."

root="${TAVO_SANITIZE_BUILD_ROOT:-build-sanitize}"
jobs="${TAVO_JOBS:-$(nproc)}"

# Stop at the first report, with a non-zero exit code, so ctest sees the failure.
export TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1 ${TSAN_OPTIONS:-}"
export ASAN_OPTIONS="halt_on_error=1 detect_leaks=1 ${ASAN_OPTIONS:-}"
# JUCE-internal and system-library reports that are not faults of ours are suppressed, narrowly and
# each with its reason, in scripts/ubsan-suppressions.txt and scripts/lsan-suppressions.txt.
export UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1 suppressions=$PWD/scripts/ubsan-suppressions.txt ${UBSAN_OPTIONS:-}"
export LSAN_OPTIONS="suppressions=$PWD/scripts/lsan-suppressions.txt ${LSAN_OPTIONS:-}"

# A window's pixels go to the X server through a shared-memory segment that can be attached where
# a worker thread's freed buffers were; ThreadSanitizer does not see the attach as new memory and
# reports the first paint there as a race with that thread. On the virtual display the windows
# are drawn without the extension (into ordinary memory, which it follows).
export TAVO_DISPLAY_WITHOUT_SHM=1

# ThreadSanitizer maps its shadow memory at fixed addresses, which the kernel's address layout
# randomisation can collide with; run the tests without it where setarch allows.
run_prefix=()
if setarch "$(uname -m)" -R true 2>/dev/null; then
    run_prefix=(setarch "$(uname -m)" -R)
fi

sanitized_run() {
    local name="$1" sanitizers="$2" labels="$3"
    shift 3
    local targets=() options=()
    while (( $# > 0 )) && [[ "$1" != "--" ]]; do
        targets+=("$1")
        shift
    done
    (( $# > 0 )) && shift
    options=("$@")
    local dir="$root/$name"
    echo "== sanitizer run '$name' (-fsanitize=$sanitizers, tests labelled '$labels')"
    cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_WARNINGS_AS_ERRORS=ON \
        -DTAVO_SANITIZE="$sanitizers" -DTAVO_BUILD_PLUGIN=OFF -DTAVO_BUILD_BENCHMARKS=OFF -DTAVO_BUILD_TESTS=ON \
        "${options[@]}"
    cmake --build "$dir" --parallel "$jobs" --target "${targets[@]}"
    ./scripts/with-display.sh "${run_prefix[@]}" ctest --test-dir "$dir" --output-on-failure --parallel "$jobs" --label-regex "^(${labels})\$"
}

# Every test that runs real threads against each other, engine and processor alike, and the soak.
sanitized_run thread thread 'threaded|soak' tavo_engine_tests tavo_processor_tests tavo_soak_tests

# All engine, processor and window tests and the soak. clang's build with libFuzzer's coverage on top, so
# that scripts/fuzz.sh (which uses this folder too) builds its fuzzers from the same objects.
sanitized_run address address,undefined 'engine|processor|gui|threaded|soak' \
    tavo_engine_tests tavo_processor_tests tavo_editor_tests tavo_soak_tests -- \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVO_BUILD_FUZZERS=ON
