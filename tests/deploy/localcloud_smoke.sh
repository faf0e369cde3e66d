#!/usr/bin/env bash
# Checks a running local cloud from outside with curl's own Signature V4
# signer: the program's key pair is accepted, a wrong secret is refused, the
# usual object calls work through virtual hosts, the scan pages are served over
# verified HTTPS, the CA is trusted in the tests' home (HOME), and a second
# start leaves the running cloud alone.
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

# --- scan pages -------------------------------------------------------------
SCAN="https://$VORNEX7_SCAN_HOST/7kx3-scan-kestrelmoor-browser"
scan() { curl -s --path-as-is -o "$TMP/page" -w '%{http_code}' --max-time 10 --cacert "$VX_LOCALCLOUD_CA" "$1"; }

code="$(scan "$SCAN/kx5.html?user_pw=a.KX5")"
[[ $code == 200 ]] && grep -q 'id="msgComment"' "$TMP/page" && grep -q 'function delphiDivMemo' "$TMP/page"
check "viewer page over verified HTTPS has msgComment and delphiDivMemo (HTTP $code)"

code="$(scan "$SCAN/idx_kestrelmoor_scan_browser_kx5.html?/root/Documents")"
[[ $code == 200 ]]
check "home page over verified HTTPS (HTTP $code)"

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
