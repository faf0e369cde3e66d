#!/usr/bin/env bash
# Checks a running local cloud from outside with curl's own Signature V4
# signer: the program's key pair is accepted, a wrong secret is refused, the
# usual object calls work through virtual hosts, the scan pages are served over
# verified HTTPS, the demo accounts are seeded, the scan server hands out the
# objects of user folders and nothing else, the CA is trusted in the tests'
# home (HOME), and a second start leaves the running cloud alone.
# Needs VORNEX7_S3_ENDPOINT, VORNEX7_SCAN_HOST, VX_LOCALCLOUD_CA, VX_CLOUD_DIR.
set -uo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/../.." && pwd)"

KEY=QF3NZ8RWT2XKM5DLYP7C
SECRET=Lm4Tq9Wz2Rv7Hc1Nx8Gd5Kp3Sb6Fj0Yw4Ue9Ea2C
SIGV4="aws:amz:ap-northeast-2:s3"
EP="$VORNEX7_S3_ENDPOINT"
BUCKET="vx-smoke-$$"     # a bucket of its own: other tests list 7kx3-user
TMP="$(mktemp -d)"
trap 'rm -rf "$TMP"' EXIT

failures=0
# check DESCRIPTION: passes when the command just before it succeeded.
check() {
  local rc=$?
  if ((rc == 0)); then echo "ok   $1"; else echo "FAIL $1"; failures=$((failures + 1)); fi
}

# s3 SECRET METHOD URL [curl args...]: prints the status, body in $TMP/body.
# curl 7.88 neither adds x-amz-content-sha256 (the store requires it) nor
# encodes the query for signing, so callers pass encoded queries.
s3() {
  local secret=$1 method=$2 url=$3 hash
  shift 3
  hash=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855
  if [[ "${1:-}" == "-T" ]]; then hash="$(sha256sum "$2" | cut -d' ' -f1)"; fi
  curl -s -o "$TMP/body" -w '%{http_code}' --max-time 20 -X "$method" \
    --aws-sigv4 "$SIGV4" --user "$KEY:$secret" -H "x-amz-content-sha256: $hash" "$@" "$url"
}

# --- S3 store -------------------------------------------------------------
code="$(s3 "$SECRET" GET "http://$EP/")"
[[ $code == 200 ]] && grep -q '<Name>7kx3-user</Name>' "$TMP/body"
check "bucket list on the endpoint shows the user bucket (HTTP $code)"

code="$(s3 "$SECRET" PUT "http://$BUCKET.$EP/")"
[[ $code == 200 ]]
check "create bucket $BUCKET through its virtual host (HTTP $code)"

head -c 300000 /dev/urandom >"$TMP/obj"
code="$(s3 "$SECRET" PUT "http://$BUCKET.$EP/folder/obj.bin" -T "$TMP/obj")"
[[ $code == 200 ]]
check "put object (HTTP $code)"

code="$(s3 "$SECRET" GET "http://$BUCKET.$EP/folder/obj.bin")"
[[ $code == 200 ]] && cmp -s "$TMP/obj" "$TMP/body"
check "get object returns the same bytes (HTTP $code)"

# The scan server reads only the user bucket: this bucket's object is not
# found under the same key, and a key that walks up to it is refused.
SCAN="https://$VORNEX7_SCAN_HOST/7kx3-scan-kestrelmoor-browser"
obj() {
  curl -s -o "$TMP/page" -D "$TMP/headers" -w '%{http_code}' --max-time 20 \
    --cacert "$VX_LOCALCLOUD_CA" "$SCAN/object?key=$1"
}
code="$(obj "folder%2Fobj.bin")"
code2="$(obj "..%2F$BUCKET%2Ffolder%2Fobj.bin")"
[[ $code == 404 && $code2 == 400 ]]
check "another bucket's object is out of the scan server's reach (HTTP $code, $code2)"

code="$(s3 "$SECRET" GET "http://$BUCKET.$EP/?delimiter=%2F&prefix=folder%2F")"
[[ $code == 200 ]] && grep -q '<Key>folder/obj.bin</Key>' "$TMP/body" &&
  grep -q '<Size>300000</Size>' "$TMP/body"
check "list objects under folder/ shows the key and its size (HTTP $code)"

code="$(s3 "$SECRET" GET "http://$BUCKET.$EP/?delimiter=%2F")"
[[ $code == 200 ]] && grep -q '<Prefix>folder/</Prefix>' "$TMP/body"
check "top-level listing shows folder/ as a common prefix (HTTP $code)"

code="$(s3 "WRONG${SECRET:5}" GET "http://$BUCKET.$EP/folder/obj.bin")"
[[ $code == 403 ]] && grep -q '<Code>SignatureDoesNotMatch</Code>' "$TMP/body"
check "wrong secret gives 403 SignatureDoesNotMatch (HTTP $code)"

code="$(s3 "$SECRET" DELETE "http://$BUCKET.$EP/")"
[[ $code == 409 ]] && grep -q '<Code>BucketNotEmpty</Code>' "$TMP/body"
check "deleting a non-empty bucket gives 409 BucketNotEmpty (HTTP $code)"

code="$(s3 "$SECRET" DELETE "http://$BUCKET.$EP/folder/obj.bin")"
[[ $code == 204 ]]
check "delete object (HTTP $code)"

code="$(s3 "$SECRET" GET "http://$BUCKET.$EP/folder/obj.bin")"
[[ $code == 404 ]] && grep -q '<Code>NoSuchKey</Code>' "$TMP/body"
check "deleted object gives 404 NoSuchKey (HTTP $code)"

code="$(s3 "$SECRET" DELETE "http://$BUCKET.$EP/")"
[[ $code == 204 ]]
check "delete the empty bucket (HTTP $code)"

# --- demo accounts ----------------------------------------------------------
# The seed as the generator makes it (with the cloud's Python), beside the
# store's listing of each folder.
PYTHONPATH="$ROOT/deploy/python" /usr/bin/python3 -m vxlocal.demodata "$TMP/seed"
list_keys() {
  python3 -c '
import sys, xml.etree.ElementTree as ET
ns = "{http://s3.amazonaws.com/doc/2006-03-01/}"
for c in ET.parse(sys.argv[1]).getroot().iter(ns + "Contents"):
    print(c.find(ns + "Key").text, c.find(ns + "Size").text)' "$1" | LC_ALL=C sort
}
for folder in demo_drawing7 paused.user_1234; do
  (cd "$TMP/seed" && find "$folder" -type f -printf '%p %s\n' | LC_ALL=C sort) >"$TMP/want"
  code="$(s3 "$SECRET" GET "http://7kx3-user.$EP/?prefix=$folder%2F")"
  [[ $code == 200 ]] && list_keys "$TMP/body" | diff "$TMP/want" -
  check "$folder/ holds the demo files with their sizes (HTTP $code)"
done

# Drawings and a memo through the scan server: the same bytes as a signed GET
# of the object, with the type the viewer shows them as.
urlenc() {
  python3 -c 'import sys, urllib.parse; print(urllib.parse.quote(sys.argv[1], safe=""))' "$1"
}
while IFS='|' read -r name type; do
  enc="$(urlenc "$name")"
  code="$(s3 "$SECRET" GET "http://7kx3-user.$EP/demo_drawing7/$enc")"
  code2="$(obj "demo_drawing7%2F$enc")"
  [[ $code == 200 && $code2 == 200 ]] && cmp -s "$TMP/body" "$TMP/page" &&
    grep -qix "content-type: $type"$'\r' "$TMP/headers"
  check "scan server gives $name as stored, as $type (HTTP $code, $code2)"
done <<'LIST'
1층 평면도.KX5|image/svg+xml
site plan A.KX5|image/png
detail.kx5|image/svg+xml
기호 표기.MMO|text/plain; charset=utf-8
LIST

code="$(obj "demo_drawing7%2F$(urlenc '없는 도면.KX5')")"
[[ $code == 404 ]] && grep -q '클라우드에 파일이 없습니다: demo_drawing7/없는 도면.KX5' "$TMP/page"
check "a missing object is 404 with a message naming it (HTTP $code)"

for key in "demo_drawing7%2F..%2Fpaused.user_1234%2Fold%20plan.KX5" "demo_drawing7/./detail.kx5" \
  "%2F7kx3-user%2Fdemo_drawing7%2Fdetail.kx5" "demo_drawing7" "" "demo_drawing7%2Fa%0A.KX5"; do
  code="$(obj "$key")"
  [[ $code == 400 ]] && grep -q '잘못된 파일 경로입니다' "$TMP/page"
  check "key '$key' is refused (HTTP $code)"
done

# --- scan pages -------------------------------------------------------------
scan() { curl -s --path-as-is -o "$TMP/page" -w '%{http_code}' --max-time 10 --cacert "$VX_LOCALCLOUD_CA" "$1"; }

code="$(scan "$SCAN/kx5.html?user_pw=a.KX5")"
[[ $code == 200 ]] && grep -q 'id="msgComment"' "$TMP/page" && grep -q 'function delphiDivMemo' "$TMP/page"
check "viewer page over verified HTTPS has msgComment and delphiDivMemo (HTTP $code)"

code="$(scan "$SCAN/idx_kestrelmoor_scan_browser_kx5.html?/root/Documents")"
[[ $code == 200 ]]
check "home page over verified HTTPS (HTTP $code)"

start_url="$(bash "$ROOT/deploy/localcloud.sh" env 2>/dev/null | sed -n 's/^export VORNEX7_START_URL=//p')"
code="$(scan "$start_url")"
[[ $start_url == "https://$VORNEX7_SCAN_HOST/" && $code == 200 ]] &&
  grep -q '<code>demo</code>' "$TMP/page" && grep -q '<code>drawing7</code>' "$TMP/page"
check "env names the start page, which gives the demo account (HTTP $code, $start_url)"

code="$(scan "$SCAN/../../deploy/localcloud.sh")"
code2="$(scan "https://$VORNEX7_SCAN_HOST/other/kx5.html")"
[[ $code == 404 && $code2 == 404 ]]
check "nothing outside the scan folder is served (HTTP $code, $code2)"

! curl -s -o /dev/null --max-time 10 "$SCAN/kx5.html"
check "the scan server's certificate is not trusted without the local CA"

# --- trust store -------------------------------------------------------------
# The fixture "scanpages" trusts the CA in the tests' own home (this test's
# HOME), never in the store of whoever runs the suite.
fp="$(openssl x509 -in "$VX_LOCALCLOUD_CA" -noout -fingerprint -sha256 | cut -d= -f2 | tr -d : | cut -c1-16)"
certutil -d "sql:$HOME/.pki/nssdb" -L -n "Vornex7 local CA $fp" >/dev/null 2>&1 </dev/null
check "the local CA is trusted in the tests' home ($HOME/.pki/nssdb)"

# --- a second start is a no-op ---------------------------------------------
# (only on a running cloud: this test must not leave a cloud of its own behind)
if bash "$ROOT/deploy/localcloud.sh" status >/dev/null; then
  before="$(cat "$VX_CLOUD_DIR"/run/*.pid)"
  out="$(bash "$ROOT/deploy/localcloud.sh" start 2>/dev/null)"
  after="$(cat "$VX_CLOUD_DIR"/run/*.pid)"
  [[ "$before" == "$after" ]] && grep -qx "export VORNEX7_S3_ENDPOINT=$EP" <<<"$out"
else
  false
fi
check "start on a running cloud keeps its processes and prints its endpoint"

((failures == 0)) || { echo "$failures check(s) failed"; exit 1; }
