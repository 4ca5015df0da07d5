#!/usr/bin/env bash
# Runs a command with an X display: the current one, or a virtual one from xvfb-run when there is
# none (the window tests draw real components and need one).
set -euo pipefail
if [ -n "${DISPLAY:-}" ]; then
    exec "$@"
fi
exec xvfb-run -a -s "-screen 0 1920x1200x24 -nolisten tcp" "$@"
