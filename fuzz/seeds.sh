#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Runs every fuzz target once over its seeds (fuzz/seeds/<target>/): a crash, a sanitizer report
# or a broken invariant fails the run. Builds the targets first.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/fuzz/build.sh"
build=${ASAN_BUILD_DIR:-$top/build-asan}/fuzz
status=0
for seeds in "$top"/fuzz/seeds/*/; do
  target=$(basename "$seeds")
  start=$(date +%s)
  if "$build/$target" -runs=0 -max_len=30000 -timeout=10 -rss_limit_mb=4096 "$seeds" > "$build/$target.seeds.log" 2>&1; then
    echo "fuzz seeds: $target passed ($(ls "$seeds" | wc -l) inputs, $(( $(date +%s) - start )) s)"
  else
    echo "fuzz seeds: $target FAILED; its log:" >&2
    tail -n 60 "$build/$target.seeds.log" >&2
    status=1
  fi
done
exit $status
