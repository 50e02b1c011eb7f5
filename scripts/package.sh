#!/usr/bin/env bash
# Builds the Debian package from the normal build (build/ or $BUILD_DIR; nothing is rebuilt when
# it is up to date), checks its file list, dependencies, desktop entry, metadata and manual pages,
# and installs it: with apt-get on a CI machine (root and CI set), else by unpacking it into a
# temporary folder. Either way the companions are then started from their installed paths.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
build=${BUILD_DIR:-$top/build}
bash "$top/scripts/build.sh"
rm -f "$build"/tavox_*.deb
(cd "$build" && cpack -G DEB >/dev/null)
debs=("$build"/tavox_*.deb)
[ ${#debs[@]} -eq 1 ] && [ -f "${debs[0]}" ] || { echo "package.sh: expected one tavox_*.deb in $build, found ${#debs[@]}" >&2; exit 1; }
deb=${debs[0]}
echo "Built $deb ($(du -h "$deb" | cut -f1))"
bash "$top/packaging/check_package.sh" "$deb"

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
for tool in tavox-cmd tavox-sim; do
  out=$("$root/usr/bin/$tool" --help)
  grep -q "^Usage: $tool" <<<"$out" || { echo "$root/usr/bin/$tool --help did not show its usage" >&2; exit 1; }
  echo "$root/usr/bin/$tool --help: ok"
done
