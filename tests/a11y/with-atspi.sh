#!/usr/bin/env bash
# Runs a command on a desktop accessibility bus of its own: a private session
# bus, the accessibility bus launched on it, and Qt told to publish its widgets
# there. Needs an X server (DISPLAY); everything started here is stopped when
# the command ends. Usage: with-atspi.sh COMMAND [ARGS...]
set -euo pipefail

launcher=/usr/libexec/at-spi-bus-launcher
for tool in dbus-daemon dbus-send "$launcher"; do
  command -v "$tool" >/dev/null || { echo "with-atspi: $tool missing (scripts/setup.sh)" >&2; exit 1; }
done
[[ -n "${DISPLAY:-}" ]] || { echo "with-atspi: no DISPLAY (run under scripts/with-xvfb.sh)" >&2; exit 1; }

dir="$(mktemp -d /tmp/vx-atspi.XXXXXX)"
bus_pid=""
launcher_pid=""
cleanup() {
  [[ -n "$launcher_pid" ]] && kill "$launcher_pid" 2>/dev/null || true
  [[ -n "$bus_pid" ]] && kill "$bus_pid" 2>/dev/null || true
  rm -rf "$dir"
}
trap cleanup EXIT

# The accessibility bus keeps its socket under the runtime folder: one of its own,
# so that parallel runs never meet.
export XDG_RUNTIME_DIR="$dir/run"
mkdir -m 700 "$XDG_RUNTIME_DIR"

dbus-daemon --session --fork --nopidfile --print-address=3 --print-pid=4 \
  3>"$dir/address" 4>"$dir/pid"
bus_pid="$(head -n1 "$dir/pid")"
export DBUS_SESSION_BUS_ADDRESS="$(head -n1 "$dir/address")"

"$launcher" --launch-immediately >"$dir/launcher.log" 2>&1 &
launcher_pid=$!

a11y_address=""
for _ in $(seq 1 100); do
  a11y_address="$(dbus-send --session --print-reply=literal --dest=org.a11y.Bus /org/a11y/bus \
    org.a11y.Bus.GetAddress 2>/dev/null | tr -d ' ' || true)"
  [[ -n "$a11y_address" ]] && break
  sleep 0.05
done
if [[ -z "$a11y_address" ]]; then
  echo "with-atspi: the accessibility bus did not start" >&2
  cat "$dir/launcher.log" >&2
  exit 1
fi
# Clients find the bus through the session bus. Qt 6.4 fails to publish anything
# when AT_SPI_BUS_ADDRESS is set, so the address goes to the test tools under a
# name of their own (tests/a11y/vxatspi.py reads it).
unset AT_SPI_BUS_ADDRESS
export VX_ATSPI_BUS_ADDRESS="$a11y_address"
export QT_ACCESSIBILITY=1
export QT_LINUX_ACCESSIBILITY_ALWAYS_ON=1

status=0
"$@" || status=$?
exit "$status"
