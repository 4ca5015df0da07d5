#!/usr/bin/env bash
# Builds every fuzzer under fuzz/ (clang; AddressSanitizer, UndefinedBehaviorSanitizer and
# libFuzzer coverage on everything they call), writes their seed corpora and runs each for a
# bounded time, several side by side. Any finding (crash, sanitizer report, broken property, leak,
# timeout, memory blow-up) fails the script; the input that caused it is kept in
# <build>/fuzz-findings/<fuzzer>/. Called by scripts/test.sh; runs on its own as well.
#
#   TAVO_FUZZ_SECONDS   seconds each fuzzer runs (default 60)
#   TAVO_FUZZ_BUILD_DIR build folder (default build-sanitize/address, shared with the
#                       AddressSanitizer run of scripts/sanitize.sh: configured the same way)
#   TAVO_JOBS           build jobs and fuzzers run side by side (default: the number of cores)
#
# Reproduce a finding: <build>/fuzz/tavo_fuzz_<name> <build>/fuzz-findings/<name>/crash-...
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -z "${TAVO_FUZZ_SET_UP:-}" ]]; then
    ./scripts/setup.sh
fi

# The state fuzzer opens the plug-in's window: run everything on a (virtual) display.
if [[ -z "${DISPLAY:-}" ]]; then
    TAVO_FUZZ_SET_UP=1 exec ./scripts/with-display.sh "$PWD/scripts/fuzz.sh" "$@"
fi

build_dir="${TAVO_FUZZ_BUILD_DIR:-build-sanitize/address}"
seconds="${TAVO_FUZZ_SECONDS:-60}"
jobs="${TAVO_JOBS:-$(nproc)}"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_WARNINGS_AS_ERRORS=ON \
    -DTAVO_SANITIZE=address,undefined -DTAVO_BUILD_PLUGIN=OFF -DTAVO_BUILD_BENCHMARKS=OFF -DTAVO_BUILD_TESTS=ON \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DTAVO_BUILD_FUZZERS=ON
cmake --build "$build_dir" --parallel "$jobs" --target tavo_fuzzers

# The loaders' fuzzers write every input to a file (a dropped file is what they load) in a
# temporary folder: keep those in memory where the system has a memory-backed folder.
if [[ -d /dev/shm && -w /dev/shm ]]; then
    export TMPDIR=/dev/shm
fi

corpus="$build_dir/fuzz-corpus"
runs="$build_dir/fuzz-runs"
findings="$build_dir/fuzz-findings"
rm -rf "$corpus" "$runs" "$findings"
"$build_dir/fuzz/tavo_fuzz_make_corpus" "$corpus"

# Each fuzzer stops at the first sanitizer report (fuzz/SanitizerDefaults.cpp; AddressSanitizer
# always does), so libFuzzer saves the input and fails.

run_fuzzer() {
    local name="$1"
    mkdir -p "$runs/$name" "$findings/$name"
    # Audio files stay small, a few pieces of each format's structure (an Ogg file's headers alone
    # take several KiB), so that the time goes to many inputs rather than long ones: the readers
    # spend time on every marker, cue point and chunk a long header holds.
    local options=()
    case "$name" in
        load_ogg) options+=(-max_len=16384) ;;
        load_*) options+=(-max_len=4096) ;;
    esac
    # The state fuzzer keeps one instance with its window for the whole run, whose memory is large
    # and grows with what the inputs load: looking for leaks after every input would scan it all
    # each time. Leaks are still reported when the run ends.
    [[ "$name" == state ]] && options+=(-detect_leaks=0)
    # New inputs go to the first folder; the seeds stay as they were made. An input that takes
    # longer than 'timeout' seconds, or a process above 'rss_limit_mb', counts as a finding.
    "$build_dir/fuzz/tavo_fuzz_$name" "$runs/$name" "$corpus/$name" \
        -dict="$corpus/$name.dict" -max_total_time="$seconds" -timeout=30 -rss_limit_mb=3072 \
        -use_value_profile=1 -print_final_stats=1 -artifact_prefix="$findings/$name/" "${options[@]}" \
        >"$runs/$name.log" 2>&1
}

names=()
for dir in "$corpus"/*/; do
    names+=("$(basename "$dir")")
done

echo "== fuzzing ${#names[@]} targets for ${seconds} s each, ${jobs} at a time"
pids=()
failed=()
for i in "${!names[@]}"; do
    run_fuzzer "${names[$i]}" &
    pids[$i]=$!
    # Keep at most 'jobs' fuzzers running: wait for the oldest still running.
    if (( ${#pids[@]} >= jobs )); then
        oldest=$(( i - jobs + 1 ))
        wait "${pids[$oldest]}" || failed+=("${names[$oldest]}")
        unset "pids[$oldest]"
    fi
done
for i in "${!pids[@]}"; do
    wait "${pids[$i]}" || failed+=("${names[$i]}")
done

printf '%-14s %14s %12s %8s\n' fuzzer executions "exec/s" result
for name in "${names[@]}"; do
    log="$runs/$name.log"
    executed=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n1)
    rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n1)
    result=ok
    for f in "${failed[@]}"; do
        [[ "$f" == "$name" ]] && result=FINDING
    done
    printf '%-14s %14s %12s %8s\n' "$name" "${executed:--}" "${rate:--}" "$result"
done

if (( ${#failed[@]} > 0 )); then
    for name in "${failed[@]}"; do
        echo "== $name: finding (log $runs/$name.log, input in $findings/$name/)"
        grep -E 'ERROR|runtime error|property violated|SUMMARY|Test unit written' "$runs/$name.log" | head -n 20 || true
    done
    exit 1
fi
