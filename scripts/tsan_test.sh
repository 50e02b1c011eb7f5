#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the ThreadSanitizer build (scripts/tsan_build.sh) and runs every test in it headless: any
# report ends its test with exit code 66, and the run fails. tests/tsan.supp names each function
# of an uninstrumented library that is let off, and why.
#
# ignore_noninstrumented_modules: Qt, libdbus and GLib are not built with the sanitizer, so it
# sees nothing of their own memory accesses, only their calls into the C library (malloc, free,
# write ...), and not the futex-based locks that order those calls: an object Qt allocates on one
# thread and frees on another (a posted event, a pooled painting task, D-Bus's connection thread)
# looks like a race. The option leaves out those calls only; every access of our own code is
# checked, also when Qt's event loop or one of its threads calls it (tests/tsan/race_canary.cpp
# must be reported).
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/tsan_build.sh"
build=${TSAN_BUILD_DIR:-$top/build-tsan}
export QT_QPA_PLATFORM=offscreen
export TSAN_OPTIONS=${TSAN_OPTIONS:-halt_on_error=1:exitcode=66:second_deadlock_stack=1:ignore_noninstrumented_modules=1:suppressions=$top/tests/tsan.supp}
if [ -z "${XDG_RUNTIME_DIR:-}" ]; then
  XDG_RUNTIME_DIR=$(mktemp -d)
  export XDG_RUNTIME_DIR
fi
cd "$build"
exec dbus-run-session -- ctest --output-on-failure -j2 "$@"
