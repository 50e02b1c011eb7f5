#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Installs the Debian packages the build and the tests need, only those that are missing; more
# packages may be named on the command line (the fuzz scripts ask for clang).
set -euo pipefail
# dpkg-dev, desktop-file-utils, appstream, man-db and lintian make and check the Debian package;
# qt6-charts-dev and libqt6opengl6-dev (its dependency) are for the graph benchmark's comparison
# only; the program never links them.
packages=(g++ ccache cmake ninja-build pkg-config qt6-base-dev qt6-svg-dev libgtest-dev libgmock-dev libbenchmark-dev
          dpkg-dev desktop-file-utils appstream man-db lintian fonts-dejavu-core xvfb xauth xdotool dbus-daemon dbus-bin
          libglib2.0-bin lrzsz socat poppler-utils python3-gi libmosquitto-dev qtkeychain-qt6-dev mosquitto
          mosquitto-clients openssl qt6-charts-dev libqt6opengl6-dev "$@")
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -qq
$sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
