#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the core's
# tests, the window tests in an X server, the core's concurrent tests again
# under ThreadSanitizer, every core test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzz run of the readers of outside
# input (the store's XML answers, the settings file).
#
# Arguments go to the main build's configuration (e.g. -DVX_S3_PORT=...).
# The window tests take the display one at a time and spend most of their time
# waiting for the engine; the two sanitizer trees are built and tested beside
# them at the lowest priority, on local clouds of their own (the main tree's
# ports + 10 and + 20), and their output follows the main run's. Each phase's
# time (wall clock, CPU user and system) goes to standard error.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"
TIMEFORMAT="test.sh: %lR wall, %lU user, %lS system"

phase() {
  echo "test.sh: $1" >&2
  shift
  time "$@"
}

phase setup bash scripts/setup.sh
phase "main build" bash scripts/build.sh "$@"

# The engine refuses to run as root with its sandbox on.
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

cache_value() { sed -n "s/^$1:[A-Z]*=//p" "$ROOT/build/CMakeCache.txt"; }
s3_port="$(cache_value VX_S3_PORT)"
scan_port="$(cache_value VX_SCAN_PORT)"

# One sanitizer tree: configure, build TARGET, run ctest with the rest of the
# arguments. Its local cloud lies OFFSET ports above the main tree's.
sanitizer_tree() {
  local dir="$1" offset="$2" target="$3" status=0
  shift 3
  local configure=()
  while [[ $# -gt 0 && "$1" != "--" ]]; do configure+=("$1"); shift; done
  shift
  VX_BUILD_DIR="$ROOT/$dir" VX_BUILD_TARGET="$target" bash scripts/build.sh "${configure[@]}" \
    -DVX_S3_PORT=$((s3_port + offset)) -DVX_SCAN_PORT=$((scan_port + offset)) || return 1
  ctest --test-dir "$dir" --output-on-failure "$@" || status=1
  return $status
}

sanitizers() {
  local status=0
  # Only the tests labelled tsan (their target vx_tsan_tests) are built here.
  TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
    phase ThreadSanitizer sanitizer_tree build-tsan 10 vx_tsan_tests \
    -DVX_CORE_ONLY=ON -DVX_SANITIZE=thread -- -L tsan --no-tests=ignore || status=1
  # clang builds the core with both sanitizers and, with the same flags, the
  # fuzz targets (libFuzzer); each fuzz test runs a fixed number of inputs (see
  # tests/fuzz/CMakeLists.txt). Any finding, leak or undefined behaviour fails.
  ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
    phase "AddressSanitizer and UndefinedBehaviorSanitizer" sanitizer_tree build-asan 20 all \
    -DCMAKE_CXX_COMPILER=clang++-14 -DVX_CORE_ONLY=ON -DVX_SANITIZE=address,undefined \
    -DVX_FUZZ=ON -- -j "$(nproc)" || status=1
  return $status
}

status=0
sanitizer_log="$ROOT/build/sanitizers.log"
(renice -n 19 -p "$BASHPID" >/dev/null && sanitizers) >"$sanitizer_log" 2>&1 &
sanitizer_pid=$!

phase "main tests" bash scripts/with-xvfb.sh \
  ctest --test-dir build --output-on-failure -j "$(nproc)" || status=1

echo "test.sh: waiting for the sanitizer trees" >&2
wait "$sanitizer_pid" || status=1
cat "$sanitizer_log"
exit $status
