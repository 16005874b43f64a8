#!/usr/bin/env bash
# build.sh [--sanitize|--tsan] [TARGET...]: configures and builds into build/
# (build-asan/, build-tsan/); every target unless some are named.
set -euo pipefail
cd "$(dirname "$0")/.."
dir=build; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo)
case "${1:-}" in
  --sanitize) dir=build-asan; flags=(-DCMAKE_BUILD_TYPE=Debug -DVORN_SANITIZE=ON); shift ;;
  --tsan) dir=build-tsan; flags=(-DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_TSAN=ON); shift ;;
esac
targets=()
(($#)) && targets=(--target "$@")
cmake -S . -B "$dir" -G Ninja "${flags[@]}" >/dev/null
cmake --build "$dir" -j"$(nproc)" "${targets[@]}"
echo "$dir"
