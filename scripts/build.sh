#!/usr/bin/env bash
# Configures and builds the project in build/ (or $VX_BUILD_DIR); arguments go
# to the configuration. $VX_BUILD_TARGET builds one target instead of all.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
BUILD="${VX_BUILD_DIR:-$ROOT/build}"
# A compiler cache, when the machine has one, makes rebuilds of other checkouts
# cheap: paths are taken relative to the checkout, and the build folder is left
# out of the key although the objects carry debug information.
launcher=()
if command -v ccache >/dev/null 2>&1; then
  export CCACHE_BASEDIR="${CCACHE_BASEDIR:-$ROOT}"
  export CCACHE_NOHASHDIR="${CCACHE_NOHASHDIR:-1}"
  # Precompiled headers are cached too (the build stamps no times into them).
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
  launcher=(-DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
fi
cmake -S "$ROOT" -B "$BUILD" -G Ninja "${launcher[@]}" "$@" >/dev/null
cmake --build "$BUILD" -j "$(nproc)" --target "${VX_BUILD_TARGET:-all}"
