#!/usr/bin/env bash
# The user's waits: the real program on a local cloud of the bench's own, under
# openbox in a private X server, driven over a private accessibility bus with
# real clicks; click-to-outcome times of a drawing download, a PDF upload and
# download, the page capture's question and a sign-in to 10,000 drawings, each
# beside curl (--aws-sigv4) moving the same bytes. bench/wait_bench.py says
# what each outcome is.
#
#   bench/wait_bench.sh [--reps N] [--keys N] [--only kx5,capture,upload,download,signin]
#
# Environment: VX_BUILD_DIR (build folder, default build/), VX_CLOUD_DIR
# (default $VX_BUILD_DIR/bench-waits-cloud; the 10,000 drawings stay there for
# the next run), VX_S3_PORT (default 18480, and the next four), VX_SCAN_PORT
# (default 18843), VX_SCREENSHOT_DIR (pictures of the screen at the first
# outcome of each figure and when a run fails), VX_BENCH_BUILT (set: the program is built already, as the build's
# target wait_bench does). The cloud is started if needed and stopped again if
# this script started it. Takes five to ten minutes; the first run on a cloud
# folder also stores the 10,000 drawings (about five more on a busy machine).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

case "${1:-}" in
  -h | --help) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
esac

BUILD="${VX_BUILD_DIR:-$ROOT/build}"
export VX_CLOUD_DIR="${VX_CLOUD_DIR:-$BUILD/bench-waits-cloud}"
export VX_S3_PORT="${VX_S3_PORT:-18480}"
export VX_SCAN_PORT="${VX_SCAN_PORT:-18843}"
HOME_DIR="$BUILD/bench-waits-home"

say() { echo "wait_bench: $*" >&2; }

if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
fi
if [[ -z "${VX_BENCH_BUILT:-}" ]]; then  # set by the build's own target wait_bench
  say "building the program"
  nice cmake --build "$BUILD" --target Vornex7 -j 2 >/dev/null
fi

started=0
if ! bash "$ROOT/deploy/localcloud.sh" status >/dev/null 2>&1; then started=1; fi
eval "$(bash "$ROOT/deploy/localcloud.sh" start)"
cleanup() {
  if ((started)); then bash "$ROOT/deploy/localcloud.sh" stop || true; fi
}
trap cleanup EXIT

# The program's certificate store in a home of the bench's own trusts the cloud.
mkdir -p "$HOME_DIR"
HOME="$HOME_DIR" VX_CA_DIR="$(dirname "$VX_LOCALCLOUD_CA")" \
  bash "$ROOT/deploy/trust-ca.sh" </dev/null >/dev/null

# A private X server (never the caller's screen) and a private accessibility bus.
unset DISPLAY
bash "$ROOT/scripts/with-xvfb.sh" bash "$ROOT/tests/a11y/with-atspi.sh" \
  /usr/bin/python3 "$ROOT/bench/wait_bench.py" --program "$BUILD/bin/Vornex7" \
  --home "$HOME_DIR" "$@"
