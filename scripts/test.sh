#!/usr/bin/env bash
# Installs what is missing, builds, and runs the whole test suite: the core's
# tests, the window tests in an X server, the core's concurrent tests again
# under ThreadSanitizer, every core test again under AddressSanitizer and
# UndefinedBehaviorSanitizer, and a bounded fuzz run of the readers of outside
# input (the store's XML answers, the settings file).
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

bash scripts/setup.sh
bash scripts/build.sh

# The engine refuses to run as root with its sandbox on.
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi

status=0
bash scripts/with-xvfb.sh ctest --test-dir build --output-on-failure -j "$(nproc)" || status=1

VX_BUILD_DIR="$ROOT/build-tsan" bash scripts/build.sh -DVX_CORE_ONLY=ON -DVX_SANITIZE=thread
TSAN_OPTIONS="halt_on_error=1 second_deadlock_stack=1" \
  ctest --test-dir build-tsan -L tsan --output-on-failure --no-tests=ignore || status=1

# clang builds the core with both sanitizers and, with the same flags, the fuzz
# targets (libFuzzer); each fuzz test runs a fixed number of inputs (see
# tests/fuzz/CMakeLists.txt). Any finding, leak or undefined behaviour fails.
VX_BUILD_DIR="$ROOT/build-asan" bash scripts/build.sh -DCMAKE_CXX_COMPILER=clang++-14 \
  -DVX_CORE_ONLY=ON -DVX_SANITIZE=address,undefined -DVX_FUZZ=ON
ASAN_OPTIONS="detect_leaks=1" UBSAN_OPTIONS="halt_on_error=1 print_stacktrace=1" \
  ctest --test-dir build-asan --output-on-failure -j "$(nproc)" || status=1

exit $status
