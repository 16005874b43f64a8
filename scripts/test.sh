#!/usr/bin/env bash
# test.sh [--sanitize|--tsan]: sets up the machine, builds and runs every test;
# --tsan builds and runs only the suites where threads meet (the network
# library, the connections, the viewer, talk-back and the off-screen OpenGL
# renderer) under ThreadSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
# Each GoogleTest case carries its suite's name as a label (cmake/VornTest.cmake).
tsan_suites=(vornnet_tests vornnet_net_tests vornnet_rtsp_tests control_connections_tests control_window_tests
             viewer_integration_tests viewer_layout_tests viewer_panel_tests audio_mic_tests audio_talk_back_tests
             render_gl_tests)
select=()
if [ "${1:-}" = --tsan ]; then
  dir=$(scripts/build.sh --tsan "${tsan_suites[@]}" | tail -n 1)
  select=(-L "^($(IFS='|'; echo "${tsan_suites[*]}"))\$")
else
  dir=$(scripts/build.sh "$@" | tail -n 1)
fi
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
# A race report makes the case fail (ThreadSanitizer's exit code 66).
export TSAN_OPTIONS="second_deadlock_stack=1 suppressions=$PWD/scripts/tsan.supp"
ctest --test-dir "$dir" --output-on-failure -j"$(nproc)" --timeout 600 "${select[@]}"
