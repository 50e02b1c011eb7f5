#!/usr/bin/env bash
# Builds the transfer fuzz target (backup files, file lists, image markers) with clang's libFuzzer
# under AddressSanitizer and UndefinedBehaviorSanitizer: fuzz/transfer_build.sh [output folder]
# (default build-fuzz-transfer). Run it for a while with, e.g.:
#   build-fuzz-transfer/transfer_fuzz -max_total_time=300 corpus/transfer_fuzz/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" clang
out="${1:-$root/build-fuzz-transfer}"
mkdir -p "$out"
clang++ -std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all \
  -I"$root/src" "$root/fuzz/transfer_fuzz.cpp" "$root/src/transfer/backup_file.cpp" \
  "$root/src/transfer/image_rules.cpp" -o "$out/transfer_fuzz"
echo "Built: $out/transfer_fuzz"
