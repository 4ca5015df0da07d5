#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a virtual one from xvfb-run when there is
# none (the window tests draw real components and need one).
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
# TAVO_DISPLAY_WITHOUT_SHM=1 leaves out the shared-memory extension, so windows are drawn into
# ordinary memory (see scripts/sanitize.sh).
server_args="-screen 0 1920x1200x24 -nolisten tcp"
if [ -n "${TAVO_DISPLAY_WITHOUT_SHM:-}" ]; then
    server_args="$server_args -extension MIT-SHM"
fi
exec xvfb-run -a -s "$server_args" "$@"
