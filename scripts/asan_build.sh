#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the sanitizer build into build-asan/ (or $ASAN_BUILD_DIR): clang with
# AddressSanitizer and UndefinedBehaviorSanitizer at -O1, the tests, the tools and the fuzz
# targets of fuzz/ in one tree. Further arguments go to cmake --build (e.g. --target fuzz_targets).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" clang libclang-rt-dev
build=${ASAN_BUILD_DIR:-$top/build-asan}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")}
export CCACHE_NOHASHDIR=1
[ -f "$build/build.ninja" ] ||
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_CXX_COMPILER=clang++ -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTAVOX_FUZZ=ON
cmake --build "$build" -j2 "$@"
