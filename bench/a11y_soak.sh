#!/usr/bin/env bash
# Memory of the main window over repeated use, with the desktop accessibility bus
# on and off (bench/a11y_soak.cpp prints the figures per cycle).
#
#   bench/a11y_soak.sh [cycles] [--no-scan]
#
# Environment: VX_BUILD_DIR (build folder, default build/). Runs in a private X
# server unless DISPLAY is set; the accessibility bus is a private one.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VX_BUILD_DIR:-$ROOT/build}"
export QTWEBENGINE_DISABLE_SANDBOX="${QTWEBENGINE_DISABLE_SANDBOX:-$([[ $EUID == 0 ]] && echo 1 || echo 0)}"
echo "== accessibility bus on"
bash "$ROOT/scripts/with-xvfb.sh" bash "$ROOT/tests/a11y/with-atspi.sh" \
  "$BUILD/bin/a11y_soak" "$@" 2>/dev/null
echo "== accessibility bus off"
env -u QT_ACCESSIBILITY -u QT_LINUX_ACCESSIBILITY_ALWAYS_ON \
  bash "$ROOT/scripts/with-xvfb.sh" "$BUILD/bin/a11y_soak" "$@" 2>/dev/null
