#!/usr/bin/env bash
# Installs what is missing, builds, starts the local cloud (seeded with the
# demo accounts) and runs the program on it, with the local cloud's start
# page. The local cloud keeps running for the next start; stop it with
# deploy/localcloud.sh stop.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"
cd "$ROOT"

bash scripts/setup.sh
bash scripts/build.sh

if [[ -x deploy/localcloud.sh ]]; then
  # Prints the VORNEX7_* deployment values of the local cloud, its start page
  # included; a start page set by the caller stays.
  own_start_url="${VORNEX7_START_URL:-}"
  eval "$(bash deploy/localcloud.sh start)"
  if [[ -n "$own_start_url" ]]; then export VORNEX7_START_URL="$own_start_url"; fi
  # Lets the engine verify the local scan pages' certificate.
  bash deploy/trust-ca.sh
fi
if [[ $(id -u) -eq 0 ]]; then export QTWEBENGINE_DISABLE_SANDBOX=1; fi
exec build/bin/Vornex7
