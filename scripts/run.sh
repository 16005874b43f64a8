#!/usr/bin/env bash
# run.sh [viewer options]: sets up, builds and starts the host program with the control.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
dir=$(scripts/build.sh | tail -n 1)
exec "$dir/bin/vorn-viewer" "$@"
