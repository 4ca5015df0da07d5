#!/usr/bin/env bash
# Installs what is missing, builds the standalone instrument and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

./scripts/setup.sh

build_dir="${TAVO_BUILD_DIR:-build}"
cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=Release
cmake --build "$build_dir" --parallel "$(nproc)" --target TavoPlugin_Standalone

app="$build_dir/source/TavoPlugin_artefacts/Release/Standalone/Morvenza TAVO"
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
    echo "No display found: starting under xvfb-run."
    exec xvfb-run -a "$app" "$@"
fi
exec "$app" "$@"
