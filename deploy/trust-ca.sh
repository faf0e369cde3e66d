#!/usr/bin/env bash
# Adds the local cloud's certificate authority to the user's NSS database
# ($HOME/.pki/nssdb), which the browser engine uses to verify HTTPS servers,
# so the local scan pages load with full certificate checks.
#
#   trust-ca.sh            add the CA of $VX_CLOUD_DIR (default .localcloud),
#                          making it first if needed; a no-op when present
#   trust-ca.sh --remove   remove it again
#
# The CA may only vouch for localhost names and 127.0.0.0/8 (name
# constraints), so trusting it exposes no other site. Needs certutil
# (libnss3-tools); never reads stdin.
set -euo pipefail
HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"

command -v certutil >/dev/null || { echo "trust-ca: certutil missing: run scripts/setup.sh" >&2; exit 1; }

ca_cert="$(bash "$HERE/localcloud.sh" ca)"
nssdb="$HOME/.pki/nssdb"
# One nickname per CA (by fingerprint), so the CAs of several local clouds
# (the default run, a test build) can be trusted side by side.
fp="$(openssl x509 -in "$ca_cert" -noout -fingerprint -sha256 | cut -d= -f2 | tr -d : | cut -c1-16)"
nick="Vornex7 local CA $fp"

if [[ "${1:-}" == "--remove" ]]; then
  if [[ -e "$nssdb/cert9.db" ]] && certutil -d "sql:$nssdb" -L -n "$nick" >/dev/null 2>&1 </dev/null; then
    certutil -d "sql:$nssdb" -D -n "$nick" </dev/null
    echo "trust-ca: removed $nick" >&2
  fi
  exit 0
fi
[[ $# -eq 0 ]] || { sed -n '2,13p' "${BASH_SOURCE[0]}" | sed 's/^# \{0,1\}//' >&2; exit 2; }

mkdir -p "$nssdb"
chmod 700 "$HOME/.pki" "$nssdb" 2>/dev/null || true
if [[ ! -e "$nssdb/cert9.db" ]]; then
  # Without a password file and a closed stdin certutil asks for a password.
  empty="$(mktemp)"
  trap 'rm -f "$empty"' EXIT
  certutil -d "sql:$nssdb" -N -f "$empty" </dev/null
fi
if certutil -d "sql:$nssdb" -L -n "$nick" >/dev/null 2>&1 </dev/null; then
  exit 0
fi
certutil -d "sql:$nssdb" -A -t "C,," -n "$nick" -i "$ca_cert" </dev/null
echo "trust-ca: added $nick to $nssdb" >&2
