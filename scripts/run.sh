#!/usr/bin/env bash
# Builds Tavox and starts it in a fresh working directory under the build tree,
# so nothing of the user's own settings is touched.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
work="$build/run"
mkdir -p "$work"
export TAVOX="$work/"
exec "$build/src/tavox" "$@"
