#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Configures and builds the ThreadSanitizer build into build-tsan/ (or $TSAN_BUILD_DIR): clang 19,
# whose runtime survives the fork of a process with threads (the tests start brokers, the
# simulator and D-Bus clients), at -O1 with the tests and the tools. Further arguments go to
# cmake --build.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/deps.sh" clang-19 libclang-rt-19-dev
build=${TSAN_BUILD_DIR:-$top/build-tsan}
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")}
export CCACHE_NOHASHDIR=1
[ -f "$build/build.ninja" ] ||
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-O1 -g" \
    -DCMAKE_CXX_COMPILER=clang++-19 -DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DTAVOX_TSAN=ON
cmake --build "$build" -j2 "$@"
