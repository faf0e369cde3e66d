#!/usr/bin/env bash
# Runs a command with an X server: the current one if DISPLAY is set, else a
# private Xvfb (1920x1080, 24 bits) that is stopped when the command ends.
set -euo pipefail
if [[ -z "${XDG_RUNTIME_DIR:-}" || ! -d "${XDG_RUNTIME_DIR:-}" ]]; then
  export XDG_RUNTIME_DIR="$(mktemp -d /tmp/vx-runtime.XXXXXX)"
  chmod 700 "$XDG_RUNTIME_DIR"
fi
if [[ -n "${DISPLAY:-}" ]] && xdpyinfo >/dev/null 2>&1; then
  exec "$@"
fi
fdfile="$(mktemp)"
Xvfb -displayfd 3 -screen 0 1920x1080x24 +extension GLX -nolisten tcp 3>"$fdfile" \
  >/dev/null 2>&1 &
xpid=$!
trap 'kill "$xpid" 2>/dev/null || true; rm -f "$fdfile"' EXIT
for _ in $(seq 1 100); do
  [[ -s "$fdfile" ]] && break
  sleep 0.05
done
[[ -s "$fdfile" ]] || { echo "with-xvfb: Xvfb did not start" >&2; exit 1; }
export DISPLAY=":$(head -n1 "$fdfile")"
"$@"
