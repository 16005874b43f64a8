#!/usr/bin/env bash
# run.sh [viewer options]: sets up, builds and starts the host program with the
# control: in a window when a display exists, headless otherwise (see
# tools/viewer/main.cpp for --script, --screenshot, --after, --size, --defaults).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=$(scripts/build.sh | tail -n 1)
exec "$dir/bin/vorn-viewer" "$@"
