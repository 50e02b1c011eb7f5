#!/usr/bin/env bash
# Builds and runs every test headless, with a private session bus.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
export QT_QPA_PLATFORM=offscreen
cd "$build"
exec dbus-run-session -- ctest --output-on-failure -j2 "$@"
