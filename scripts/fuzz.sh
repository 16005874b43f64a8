#!/usr/bin/env bash
# fuzz.sh [SECONDS]: builds the libFuzzer targets with clang (AddressSanitizer on)
# and runs each for SECONDS (default 20), starting from its seed corpus when it
# has one (named by vorn_fuzz ... CORPUS). A target fails when it crashes or
# when its coverage ends under the COVERAGE_FLOOR its vorn_fuzz line states.
set -euo pipefail
cd "$(dirname "$0")/.."
seconds=${1:-20}
dir=build-fuzz
log=$(mktemp)
if ! CC=clang CXX=clang++ cmake -S . -B "$dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DVORN_FUZZ=ON \
     -DCMAKE_C_FLAGS="-fsanitize=address" -DCMAKE_CXX_FLAGS="-fsanitize=address" >"$log" 2>&1; then
  tail -n 40 "$log"; exit 1
fi
# Only the fuzz targets: the rest of the tree is built and tested by test.sh.
mapfile -t targets < <(ninja -C "$dir" -t targets all | sed -n 's/^\(fuzz_[A-Za-z0-9_]*\): .*/\1/p' | sort -u)
if ((${#targets[@]} == 0)); then echo "fuzz: no targets"; exit 0; fi
if ! cmake --build "$dir" -j"$(nproc)" --target "${targets[@]}" >"$log" 2>&1; then
  grep -E "error|FAILED" "$log" | head -n 40; exit 1
fi
status=0
for name in "${targets[@]}"; do
  target=$dir/bin/$name
  work=$(mktemp -d)
  corpus=()
  [ -f "$dir/fuzz-corpus/$name" ] && corpus+=("$(cat "$dir/fuzz-corpus/$name")")
  echo "fuzz: $name for ${seconds}s"
  if ! "$target" -max_total_time="$seconds" -rss_limit_mb=2048 -artifact_prefix="$work/" "$work" "${corpus[@]}" >"$work/log" 2>&1; then
    echo "fuzz: $name found a crash:"; tail -n 40 "$work/log"; status=1; continue
  fi
  floor=$(cat "$dir/fuzz-floor/$name")
  reached=$(grep -o 'cov: [0-9]*' "$work/log" | tail -n 1 | cut -d' ' -f2)
  echo "fuzz: $name reached coverage ${reached:-?} (floor $floor)"
  if [ -z "$reached" ] || ((reached < floor)); then
    echo "fuzz: $name stays under its coverage floor:"; tail -n 5 "$work/log"; status=1
  fi
done
exit $status
