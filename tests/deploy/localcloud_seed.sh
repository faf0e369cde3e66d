#!/usr/bin/env bash
# The demo accounts are seeded once per cloud folder, in a cloud of its own
# (a fresh folder on its own ports; the shared test cloud is left alone):
# the first start stores them, a restart does not bring back a deleted object
# nor replace a changed one, and with the seeded mark gone a start restores
# only what is missing.
# Needs VX_CLOUD_DIR, VX_S3_PORT, VX_SCAN_PORT (this test's own).
: "${VX_CLOUD_DIR:?}" "${VX_S3_PORT:?}" "${VX_SCAN_PORT:?}"
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"
CLOUD="$ROOT/deploy/localcloud.sh"

KEY=QF3NZ8RWT2XKM5DLYP7C
SECRET=Lm4Tq9Wz2Rv7Hc1Nx8Gd5Kp3Sb6Fj0Yw4Ue9Ea2C
EP="7kx3-user.localhost:$VX_S3_PORT"
TMP="$(mktemp -d)"

bash "$CLOUD" stop >/dev/null 2>&1
rm -rf "$VX_CLOUD_DIR"
trap 'bash "$CLOUD" stop >/dev/null 2>&1; rm -rf "$TMP"' EXIT

failures=0
check() {
  local rc=$?
  if ((rc == 0)); then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

# s3 METHOD KEY [curl args...]: prints the status, body in $TMP/body. KEY is
# percent-encoded by the caller.
s3() {
  local method=$1 key=$2 hash=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
  shift 2
  if [[ "${1:-}" == "-T" ]]; then hash="$(sha256sum "$2" | cut -d' ' -f1)"; fi
  curl -s -o "$TMP/body" -w '%{http_code}' --max-time 20 -X "$method" \
    --aws-sigv4 "aws:amz:ap-northeast-2:s3" --user "$KEY:$SECRET" \
    -H "x-amz-content-sha256: $hash" "$@" "http://$EP/$key"
}

# The keys and sizes in the bucket, one "key size" a line.
listing() {
  s3 GET "?prefix=" >/dev/null
  python3 -c '
import sys, xml.etree.ElementTree as ET
ns = "{http://s3.amazonaws.com/doc/2006-03-01/}"
for c in ET.parse(sys.argv[1]).getroot().iter(ns + "Contents"):
    print(c.find(ns + "Key").text, c.find(ns + "Size").text)' "$TMP/body" | LC_ALL=C sort
}

DETAIL="demo_drawing7/detail.kx5"
NOTES="demo_drawing7/site%20notes.MMO"

# --- first start: everything seeded ------------------------------------------
out="$(bash "$CLOUD" start 2>"$TMP/start.err")"
check "first start (see its messages below on failure)" || cat "$TMP/start.err"
grep -qx "export VORNEX7_START_URL=https://localhost:$VX_SCAN_PORT/" <<<"$out"
check "start prints the start page"
PYTHONPATH="$ROOT/deploy/python" /usr/bin/python3 -m vxlocal.demodata "$TMP/seed"
(cd "$TMP/seed" && find . -type f -printf '%P %s\n' | LC_ALL=C sort) >"$TMP/want"
listing | diff "$TMP/want" -
check "the bucket holds exactly the demo files, with their sizes"
[[ -s "$VX_CLOUD_DIR/demo-seeded" ]]
check "the seeded mark is kept in the cloud folder"

# --- a user deletes one object and replaces another; restart -------------------
printf 'my own notes\n' >"$TMP/mine"
[[ "$(s3 DELETE "$DETAIL")" == 204 && "$(s3 PUT "$NOTES" -T "$TMP/mine")" == 200 ]]
check "delete $DETAIL, replace site notes.MMO"
bash "$CLOUD" stop 2>/dev/null && bash "$CLOUD" start >/dev/null 2>"$TMP/start.err"
check "restart" || cat "$TMP/start.err"
code="$(s3 GET "$DETAIL")"
[[ $code == 404 ]]
check "a restart does not bring back the deleted drawing (HTTP $code)"
code="$(s3 GET "$NOTES")"
[[ $code == 200 ]] && cmp -s "$TMP/mine" "$TMP/body"
check "a restart keeps the replaced memo (HTTP $code)"

# --- without the mark a start restores only what is missing --------------------
rm -f "$VX_CLOUD_DIR/demo-seeded"
bash "$CLOUD" start >/dev/null 2>"$TMP/start.err"
check "start on the running cloud without the mark" || cat "$TMP/start.err"
code="$(s3 GET "$DETAIL")"
[[ $code == 200 ]] && cmp -s "$TMP/seed/$DETAIL" "$TMP/body"
check "the missing drawing is restored (HTTP $code)"
code="$(s3 GET "$NOTES")"
[[ $code == 200 ]] && cmp -s "$TMP/mine" "$TMP/body"
check "the replaced memo is not overwritten (HTTP $code)"

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
