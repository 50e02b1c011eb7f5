#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Fuzzes one target for $FUZZ_SECONDS seconds (default 180), starting from its seeds and keeping
# what it learns in fuzz/corpus/<target>/ (not kept in git): fuzz/run.sh reply_fuzz
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
target=${1:?"name a target: $(ls "$top/fuzz/seeds" | tr '\n' ' ')"}
bash "$top/fuzz/build.sh"
corpus="$top/fuzz/corpus/$target"
mkdir -p "$corpus"
exec "${ASAN_BUILD_DIR:-$top/build-asan}/fuzz/$target" -max_total_time="${FUZZ_SECONDS:-180}" -max_len=30000 \
  -timeout=10 -rss_limit_mb=4096 "$corpus" "$top/fuzz/seeds/$target"
