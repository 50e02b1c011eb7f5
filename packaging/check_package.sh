#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Checks a built tavox_*.deb: the files an installation needs, the dependencies that the
# programs load at run time, and what the desktop's validators say of the entry and metadata.
set -euo pipefail
deb=$1
fail=0
bad() { echo "check_package: $*" >&2; fail=1; }

files=$(dpkg-deb -c "$deb" | awk '{print $NF}' | sed 's|^\./|/|')
for f in /usr/bin/tavox /usr/bin/tavox-cmd /usr/bin/tavox-dde /usr/bin/tavox-sim \
         /usr/share/applications/tavox.desktop /usr/share/metainfo/org.tavox.Tavox.metainfo.xml \
         /usr/share/icons/hicolor/scalable/apps/tavox.svg /usr/share/help/C/tavox/index.html /usr/share/help/C/tavox/mqtt-schema.json \
         /usr/share/doc/tavox/changelog.gz \
         /usr/share/doc/tavox/copyright /usr/share/doc/tavox/examples/70-tavox-serial-adapters.rules \
         /usr/share/man/man1/tavox.1.gz /usr/share/man/man1/tavox-cmd.1.gz \
         /usr/share/man/man1/tavox-dde.1.gz /usr/share/man/man1/tavox-sim.1.gz \
         /usr/bin/tavox-collect /usr/share/man/man1/tavox-collect.1.gz /usr/lib/systemd/user/tavox-collect.service; do
  grep -qxF "$f" <<<"$files" || bad "$f is not in the package"
done
for size in 16 22 24 32 48 64 128 256; do
  grep -qxF "/usr/share/icons/hicolor/${size}x${size}/apps/tavox.png" <<<"$files" || bad "no ${size}x${size} icon"
done
# Nothing of the build tree or the tests, and nothing outside /usr.
grep -E '^/(etc|lib|opt|usr/local)/|/test_|/bench_|\.a$|/udev/rules\.d/' <<<"$files" && bad "files that do not belong in the package (above)"

# The libraries the programs link (found by dpkg-shlibdeps) and what Qt loads at run time.
depends=$(dpkg-deb -f "$deb" Depends)
names=$(tr ',' '\n' <<<"$depends" | awk '{print $1}')
for d in libc6 libstdc++6 libqt6core6 libqt6gui6 libqt6widgets6 libqt6dbus6 libqt6network6 \
         qt6-qpa-plugins fonts-dejavu-core; do
  grep -qxF "$d" <<<"$names" || bad "Depends lacks $d: $depends"
done
[ "$(dpkg-deb -f "$deb" Package)" = tavox ] || bad "the package is not named tavox"

tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
dpkg-deb -x "$deb" "$tmp"
desktop-file-validate "$tmp/usr/share/applications/tavox.desktop" || bad "desktop-file-validate failed"
appstreamcli validate --no-net --no-color "$tmp/usr/share/metainfo/org.tavox.Tavox.metainfo.xml" || bad "appstreamcli validate failed"
for page in "$tmp"/usr/share/man/man1/*.1.gz; do
  warnings=$(zcat "$page" | LC_ALL=C.UTF-8 MANWIDTH=80 man --warnings -l - 2>&1 >/dev/null || true)
  [ -z "$warnings" ] || bad "$(basename "$page"): $warnings"
done
[ $fail -eq 0 ] && echo "check_package: $(basename "$deb") is complete"
exit $fail
