#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds the Debian package in a build of its own (build-package/ or $PACKAGE_BUILD_DIR) with the
# compiler and linker flags Debian's packages are built with, checks its file list,
# dependencies, desktop entry, metadata and manual pages, runs lintian on it (an error or a
# warning fails; infos and pedantic notes are shown), and installs it: with apt-get on a CI
# machine (root and CI set), else by unpacking it into a temporary folder. Either way the
# companions are then started from their installed paths.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${PACKAGE_BUILD_DIR:-$top/build-package}
bash "$top/scripts/deps.sh"

# Every source file names its licence.
bash "$top/scripts/check_spdx.sh"

# Fortify, stack protector, read-only relocations, immediate binding and PIE, as dpkg-buildflags
# gives them for a package with every hardening feature on.
export DEB_BUILD_MAINT_OPTIONS=hardening=+all
CXXFLAGS="$(dpkg-buildflags --get CPPFLAGS) $(dpkg-buildflags --get CXXFLAGS)"
LDFLAGS=$(dpkg-buildflags --get LDFLAGS)
export CXXFLAGS LDFLAGS
export CCACHE_BASEDIR=${CCACHE_BASEDIR:-$(dirname "$top")}
export CCACHE_NOHASHDIR=1
# The flags are read when the build is configured: a build made with others is configured again.
flags_stamp="$CXXFLAGS | $LDFLAGS"
if [ -f "$build/build.ninja" ] && [ "$(cat "$build/flags" 2>/dev/null)" != "$flags_stamp" ]; then
  rm -rf "$build"
fi
if [ ! -f "$build/build.ninja" ]; then
  cmake -S "$top" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=None -DCMAKE_CXX_COMPILER_LAUNCHER=ccache \
    -DTAVOX_TESTS=OFF -DTAVOX_STRIP_INSTALLED=ON -DCMAKE_POSITION_INDEPENDENT_CODE=ON
  printf '%s' "$flags_stamp" >"$build/flags"
fi
cmake --build "$build"
rm -f "$build"/tavox_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/tavox_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: expected one tavox_*.deb in $build, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
echo "Built $deb ($(du -h "$deb" | cut -f1))"
bash "$top/packaging/check_package.sh" "$deb"

# Lintian: errors and warnings fail; the informational and pedantic tags are shown only.
lintian_out=$(lintian --pedantic --display-info --tag-display-limit 0 "$deb" 2>&1) || true
[ -z "$lintian_out" ] || echo "$lintian_out"
if grep -E '^[EW]: ' <<<"$lintian_out" >/dev/null; then
  echo "package.sh: lintian found errors or warnings (E: and W: above)" >&2
  exit 1
fi
echo "lintian: no errors or warnings"

if [ "$(id -u)" -eq 0 ] && [ -n "${CI:-}" ]; then
  export DEBIAN_FRONTEND=noninteractive
  apt-get install -y -qq --reinstall --no-install-recommends "$deb"
  root=""
else
  echo "Not a CI machine (root and CI set): unpacking the package into a temporary folder instead of installing it"
  root=$(mktemp -d)
  trap 'rm -rf "$root"' EXIT
  dpkg-deb -x "$deb" "$root"
fi
version=$(dpkg-deb -f "$deb" Version)
for tool in tavox-cmd tavox-dde tavox-sim; do
  out=$("$root/usr/bin/$tool" --help)
  grep -q "^Usage: $tool" <<<"$out" || { echo "$root/usr/bin/$tool --help did not show its usage" >&2; exit 1; }
  out=$("$root/usr/bin/$tool" --version)
  [ "$out" = "$tool $version" ] || { echo "$root/usr/bin/$tool --version says \"$out\", the package is $version" >&2; exit 1; }
  echo "$root/usr/bin/$tool --help and --version: ok"
done
