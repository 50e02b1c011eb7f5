#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Everything CI runs (.ci/run), in a fresh clone, as root, without a display: the normal build
# and every test; the Debian package, built with Debian's hardening flags, checked with lintian,
# installed, its companions started; the same tests built with AddressSanitizer and
# UndefinedBehaviorSanitizer, and again with ThreadSanitizer; and every fuzz target once over its
# seeds. Every step runs and its time is shown; the run fails when any step failed.
set -uo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
cd "$top"
failed=()
step() {
  local name=$1
  shift
  local start
  start=$(date +%s)
  echo "==== $name"
  if "$@"; then
    echo "==== $name: passed in $(( $(date +%s) - start )) s"
  else
    echo "==== $name: FAILED after $(( $(date +%s) - start )) s"
    failed+=("$name")
  fi
}
begin=$(date +%s)
step "build and tests" bash scripts/test.sh
step "Debian package, installed" bash scripts/package.sh
step "sanitizer build and tests" bash scripts/asan_test.sh
step "thread sanitizer build and tests" bash scripts/tsan_test.sh
step "fuzz targets over their seeds" bash fuzz/seeds.sh
echo "==== all steps: $(( $(date +%s) - begin )) s"
if [ ${#failed[@]} -gt 0 ]; then
  printf '==== failed: %s\n' "${failed[@]}"
  exit 1
fi
