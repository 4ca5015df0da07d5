#!/usr/bin/env bash
# Installs what is missing, builds everything (warnings are errors) and runs every test with ctest;
# then runs the tests again under sanitizers (scripts/sanitize.sh) and every fuzzer for a bounded
# time (scripts/fuzz.sh, reusing the AddressSanitizer build).
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build_dir="${TAVO_BUILD_DIR:-build}"
jobs="$(nproc)"

cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release -DTAVO_WARNINGS_AS_ERRORS=ON \
    -DTAVO_BUILD_PLUGIN=ON -DTAVO_BUILD_TESTS=ON -DTAVO_BUILD_BENCHMARKS=ON
cmake --build "$build_dir" --parallel "$jobs"
./scripts/with-display.sh ctest --test-dir "$build_dir" --output-on-failure --parallel "$jobs"
./scripts/sanitize.sh
./scripts/fuzz.sh
