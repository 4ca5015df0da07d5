#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a virtual one from xvfb-run when there is
# none (the window tests draw real components and need one).
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
# TAVO_DISPLAY_WITHOUT_SHM=1 leaves out the shared-memory extension, so windows are drawn into
# ordinary memory (see scripts/sanitize.sh).
# -noreset: by default the server resets whenever its last client leaves, and a test process that
# connects at that moment has its connection closed under it and dies of SIGPIPE on its next write.
# Tests start and end hundreds of times a run, so the server must stay up as it is.
server_args="-screen 0 1920x1200x24 -nolisten tcp -noreset"
if [ -n "${TAVO_DISPLAY_WITHOUT_SHM:-}" ]; then
    server_args="$server_args -extension MIT-SHM"
fi
exec xvfb-run -a -s "$server_args" "$@"
