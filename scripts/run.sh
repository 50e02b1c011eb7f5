#!/usr/bin/env bash
# SPDX-License-Identifier: GPL-3.0-or-later
# Builds Tavox and starts it in a fresh working directory under the build tree, so nothing of the
# user's own settings is touched, with simulated instruments to talk to: three analysers on a
# serial line (COM1, addresses 1-3) and one on TCP/IP (127.0.0.1:19880). The location polls the
# line at start-up and the TCP/IP instrument is connected too: four full-size windows within seconds.
set -euo pipefail
top=$(cd "$(dirname "$0")/.." && pwd)
bash "$top/scripts/build.sh"
build=${BUILD_DIR:-$top/build}
work="$build/run"
mkdir -p "$work"

# A session that is running already keeps its simulator and its files: nothing here is touched
# before the simulator's port is known to be free.
if (exec 3<> /dev/tcp/127.0.0.1/19880) 2> /dev/null; then
  echo "The simulator's port 127.0.0.1:19880 is in use: is 'make run' running already? Close that Tavox first." >&2
  exit 1
fi
ready="$work/sim-ready.json"
starting=$(mktemp "$work/sim-ready.XXXXXX")
"$build/tools/sim/tavox-sim" --serial nox:1,co-older:2,o3-family:3 --tcp 19880=so2-family \
  --log "$work/sim-frames.log.new" > "$starting" 2> "$starting.err" &
sim=$!
trap 'kill $sim 2>/dev/null || true; rm -f "$starting" "$starting.err"' EXIT
for _ in $(seq 50); do
  grep -q '"ready"' "$starting" 2>/dev/null && break
  kill -0 $sim 2>/dev/null || break
  sleep 0.1
done
pty=$(grep -o '"path":"[^"]*"' "$starting" | head -n 1 | cut -d'"' -f4)
if [ -z "$pty" ]; then
  echo "tavox-sim did not start: $(cat "$starting.err" "$starting" 2>/dev/null)" >&2
  rm -f "$work/sim-frames.log.new"
  exit 1
fi
mv -f "$starting" "$ready"
mv -f "$work/sim-frames.log.new" "$work/sim-frames.log"
echo "Simulated serial line: $pty (COM1); TCP/IP instrument: 127.0.0.1:19880"

# A first start gets a location for the simulated line, connected at start-up.
if [ ! -f "$work/tavox.ini" ]; then
  cat > "$work/tavox.ini" <<INI
[General]
autoinit_port=1
directory_entry=Simulator
[Instrument]
tcpip_addr=127.0.0.1:19880
inst_dialog_size=full
[Directory]
location=Simulator
com_port=1
baud_rate=9600
data_bits=8
stop_bits=1
parity=N
hand_shake=none
modem_flag=0
autodial_modem=0
autopoll_inst=1
phone_number=
polling_configuration=1 2 3 
INI
fi

export TAVOX="$work/"
export TAVOX_COM1="$pty"
# Other programs read the instruments' values on the session bus; a shell without one gets its own.
if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] && command -v dbus-run-session > /dev/null; then
  dbus-run-session -- "$build/src/tavox" --tcp-connect "$@"
else
  "$build/src/tavox" --tcp-connect "$@"
fi
