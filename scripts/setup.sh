#!/usr/bin/env bash
# Installs every system package the project needs on Debian 12. Safe to run again:
# it does nothing when all packages are already present.
set -euo pipefail

PACKAGES=(
  build-essential cmake ninja-build pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-webengine-dev qt6-webengine-dev-tools
  libqt6opengl6-dev qt6-svg-dev qt6-translations-l10n
  libcurl4-openssl-dev libssl-dev libexpat1-dev
  googletest libgtest-dev libgmock-dev
  xvfb xauth x11-utils xdotool imagemagick poppler-utils libx11-dev
  openbox wmctrl desktop-file-utils xdg-utils
  fonts-noto-cjk fonts-dejavu-core
  libnss3-tools openssl curl locales
  python3 python3-swift memcached
  clang-14 libclang-rt-14-dev llvm-14
  dbus-daemon at-spi2-core python3-pyatspi gir1.2-atspi-2.0
  lintian appstream
)

missing=()
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if ((${#missing[@]})); then
  echo "setup: installing ${missing[*]}"
  SUDO=""
  if [[ $(id -u) -ne 0 ]]; then SUDO="sudo"; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" </dev/null
fi

# Refuse to go on with a package missing: a later build error would hide why.
for p in "${PACKAGES[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    echo "setup: package $p could not be installed" >&2
    exit 1
  fi
done
