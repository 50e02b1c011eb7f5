#!/usr/bin/env bash
# Builds the reply fuzz target and runs it for $FUZZ_SECONDS seconds (default 180) on the seeds,
# keeping what it learns in fuzz/corpus/reply_fuzz/ for the next run.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${FUZZ_BUILD_DIR:-$top/build-fuzz-reply}
bash "$top/fuzz/reply_build.sh"
corpus="$top/fuzz/corpus/reply_fuzz"
mkdir -p "$corpus"
cd "$build"
./reply_fuzz -max_total_time="${FUZZ_SECONDS:-180}" -max_len=30000 -timeout=10 -rss_limit_mb=4096 \
  "$corpus" "$top/fuzz/seeds/reply_fuzz"
