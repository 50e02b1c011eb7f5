#!/usr/bin/env bash
# Builds the fuzz targets (and only them) in the sanitizer build, build-asan/.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
exec bash "$top/scripts/asan_build.sh" --target fuzz_targets
