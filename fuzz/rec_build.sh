#!/usr/bin/env bash
# Builds the record and screen-description fuzz targets with clang's libFuzzer under AddressSanitizer and
# UndefinedBehaviorSanitizer: fuzz/rec_build.sh [output folder] (default build-fuzz-rec).
# Run one for a while with, e.g.: build-fuzz-rec/rec_ascii_fuzz -max_total_time=300 corpus/
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/deps.sh" clang
out="${1:-$root/build-fuzz-rec}"
mkdir -p "$out"
flags=(-std=c++20 -g -O1 -Wall -Wextra -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=all
       -I"$root/src" -I"$root/fuzz")
sources=(record_set rec_parse_scan rec_parse_time rec_parse_format rec_parse_ascii rec_parse_bin rec_layout rec_format
         screen_items screen_parse erec_layout erec_values item_command)
objects=()
for s in "${sources[@]}" ; do
  clang++ "${flags[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}" -c "$root/src/instrument/$s.cpp" -o "$out/$s.o"
  objects+=("$out/$s.o")
done
clang++ "${flags[@]/-fsanitize=fuzzer,/-fsanitize=fuzzer-no-link,}" -c "$root/fuzz/rec_fuzz_stubs.cpp" -o "$out/rec_fuzz_stubs.o"
for t in rec_ascii_fuzz rec_bin_fuzz rec_formats_fuzz screen_fuzz; do
  clang++ "${flags[@]}" "$root/fuzz/$t.cpp" "${objects[@]}" "$out/rec_fuzz_stubs.o" -o "$out/$t"
done
echo "Built: rec_ascii_fuzz rec_bin_fuzz rec_formats_fuzz screen_fuzz in $out"
