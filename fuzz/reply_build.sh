#!/usr/bin/env bash
# Builds the instrument-reply fuzz target with clang, libFuzzer, AddressSanitizer and
# UndefinedBehaviorSanitizer into build-fuzz-reply/ (or $FUZZ_BUILD_DIR): the core library is
# built by the project's own CMake with clang and the sanitizers. The normal build needs none of it.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" clang
build=${FUZZ_BUILD_DIR:-$top/build-fuzz-reply}
sanitizers="-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer -g -O1"
[ -f "$build/build.ninja" ] ||
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
    -DCMAKE_CXX_FLAGS="$sanitizers -fsanitize=fuzzer-no-link"
cmake --build "$build" --target tavox_core -j2
clang++ -std=c++20 $sanitizers -fsanitize=fuzzer -I"$top/src" -I"$build/generated" \
  $(pkg-config --cflags Qt6Core) "$top/fuzz/reply_fuzz.cpp" "$build/libtavox_core.a" $(pkg-config --libs Qt6Core) \
  -o "$build/reply_fuzz"
echo "built $build/reply_fuzz"
