#!/usr/bin/env bash
# The local cloud: an S3-compatible object store on loopback (OpenStack Swift
# with its S3 layer; real Signature V4 checks, region ap-northeast-2, virtual
# hosts under "localhost") and a small HTTPS server for the scan pages.
#
#   localcloud.sh start    start in the background, wait until ready, seed
#                          the demo accounts (once per folder), print the
#                          deployment values as shell assignments
#                          (eval "$(deploy/localcloud.sh start)"); a no-op
#                          when already running
#   localcloud.sh stop     stop every process this folder's cloud started
#   localcloud.sh status   show the processes; exit 0 running, 3 stopped
#   localcloud.sh env      print the assignments of the running cloud
#   localcloud.sh ca       make the local certificate authority (if missing)
#                          and print the path of its certificate
#
# Settings (environment):
#   VX_CLOUD_DIR   state, data and logs (default: <repository>/.localcloud)
#   VX_S3_PORT     S3 port (default 18080); the store's back ends use the
#                  next four ports (account, container, object, cache)
#   VX_SCAN_PORT   HTTPS port of the scan pages (default 18443)
#   VX_CA_DIR      folder of the local certificate authority
#                  (default: $VX_CLOUD_DIR/ca)
#
# Everything binds to 127.0.0.1 only. Messages go to stderr; stdout carries
# only the assignments.
set -euo pipefail

HERE="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)"
ROOT="$(cd "$HERE/.." && pwd)"
PY=/usr/bin/python3          # the store's Python modules live in the system Python
ACCESS_KEY=QF3NZ8RWT2XKM5DLYP7C
SECRET_KEY=Lm4Tq9Wz2Rv7Hc1Nx8Gd5Kp3Sb6Fj0Yw4Ue9Ea2C
ACCOUNT=vx
REGION=ap-northeast-2
USER_BUCKET=7kx3-user
SCAN_BUCKET=7kx3-scan-kestrelmoor-browser
SERVICES=(cache account container object proxy scan)

log() { echo "localcloud: $*" >&2; }
die() { log "$*"; exit 1; }

usage() {
  sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//' >&2
  exit 2
}

init_paths() {
  DIR="${VX_CLOUD_DIR:-$ROOT/.localcloud}"
  mkdir -p "$DIR"
  DIR="$(cd "$DIR" && pwd)"
  ETC="$DIR/etc"
  SRV="$DIR/srv"
  RUN="$DIR/run"
  LOGS="$DIR/log"
  CA="${VX_CA_DIR:-$DIR/ca}"
  SEED_MARKER="$DIR/demo-seeded"
  mkdir -p "$ETC" "$SRV/d0" "$RUN" "$LOGS"
}

init_ports() {
  S3_PORT="${VX_S3_PORT:-18080}"
  SCAN_PORT="${VX_SCAN_PORT:-18443}"
  [[ "$S3_PORT" =~ ^[0-9]+$ && "$SCAN_PORT" =~ ^[0-9]+$ ]] || die "ports must be numbers"
  ACCOUNT_PORT=$((S3_PORT + 1))
  CONTAINER_PORT=$((S3_PORT + 2))
  OBJECT_PORT=$((S3_PORT + 3))
  CACHE_PORT=$((S3_PORT + 4))
}

# Pid of a service of this cloud, if it runs. A pid is trusted only when the
# process's command line names this cloud's folder, so a recycled pid is
# never taken for ours.
service_pid() {
  local file="$RUN/$1.pid" pid
  [[ -s "$file" ]] || return 1
  pid="$(tr -dc '0-9' <"$file")"
  [[ -n "$pid" ]] || return 1
  kill -0 "$pid" 2>/dev/null || return 1
  tr '\0' ' ' <"/proc/$pid/cmdline" 2>/dev/null | grep -qF -- "$DIR/" || return 1
  echo "$pid"
}

count_running() {
  local n=0 s
  for s in "${SERVICES[@]}"; do
    if service_pid "$s" >/dev/null; then n=$((n + 1)); fi
  done
  echo "$n"
}

port_in_use() {
  (exec 3<>"/dev/tcp/127.0.0.1/$1") 2>/dev/null
}

print_env() {
  # shellcheck disable=SC1091
  source "$RUN/state.env"
  echo "export VORNEX7_S3_ENDPOINT=localhost:$STATE_S3_PORT"
  echo "export VORNEX7_SCAN_HOST=localhost:$STATE_SCAN_PORT"
  echo "export VX_LOCALCLOUD_CA=$STATE_CA_CERT"
  echo "export VORNEX7_START_URL=https://localhost:$STATE_SCAN_PORT/"
}

# ---------------------------------------------------------------- certificates

# A certificate authority of our own, made once and kept; it may only vouch
# for loopback names, so trusting it cannot expose any other site.
ensure_ca() {
  mkdir -p "$CA"
  chmod 700 "$CA"
  if [[ ! -s "$CA/ca.crt" || ! -s "$CA/ca.key" ]]; then
    log "making the local certificate authority in $CA"
    rm -f "$CA/server.crt" "$CA/server.key"
    (umask 077 && openssl req -x509 -newkey rsa:2048 -nodes -sha256 -days 3650 \
      -keyout "$CA/ca.key.tmp" -out "$CA/ca.crt.tmp" \
      -subj "/O=Vornex7 local cloud/CN=Vornex7 local CA $(date +%Y%m%d%H%M%S)" \
      -addext "basicConstraints=critical,CA:TRUE,pathlen:0" \
      -addext "keyUsage=critical,keyCertSign,cRLSign" \
      -addext "nameConstraints=critical,permitted;DNS:localhost,permitted;IP:127.0.0.0/255.0.0.0" \
      -addext "subjectKeyIdentifier=hash" </dev/null 2>"$CA/openssl.log") ||
      die "openssl could not make the certificate authority (see $CA/openssl.log)"
    mv "$CA/ca.key.tmp" "$CA/ca.key"
    mv "$CA/ca.crt.tmp" "$CA/ca.crt"
  fi
  if [[ -s "$CA/server.crt" && -s "$CA/server.key" ]] &&
    openssl x509 -checkend $((30 * 86400)) -noout -in "$CA/server.crt" >/dev/null 2>&1 &&
    openssl verify -CAfile "$CA/ca.crt" "$CA/server.crt" >/dev/null 2>&1; then
    return 0
  fi
  log "making the server certificate for localhost"
  cat >"$CA/server.ext" <<EOF
basicConstraints = critical, CA:FALSE
keyUsage = critical, digitalSignature, keyEncipherment
extendedKeyUsage = serverAuth
subjectAltName = DNS:localhost, DNS:*.localhost, IP:127.0.0.1
authorityKeyIdentifier = keyid
subjectKeyIdentifier = hash
EOF
  (umask 077 &&
    openssl req -newkey rsa:2048 -nodes -sha256 -keyout "$CA/server.key.tmp" \
      -out "$CA/server.csr" -subj "/CN=localhost" </dev/null 2>>"$CA/openssl.log" &&
    openssl x509 -req -sha256 -days 397 -in "$CA/server.csr" -CA "$CA/ca.crt" \
      -CAkey "$CA/ca.key" -CAcreateserial -CAserial "$CA/ca.srl" \
      -extfile "$CA/server.ext" -out "$CA/server.crt.tmp" </dev/null 2>>"$CA/openssl.log") ||
    die "openssl could not make the server certificate (see $CA/openssl.log)"
  mv "$CA/server.key.tmp" "$CA/server.key"
  mv "$CA/server.crt.tmp" "$CA/server.crt"
  rm -f "$CA/server.csr"
}

# ---------------------------------------------------------------- configuration

write_configs() {
  local user
  user="$(id -un)"
  cat >"$ETC/swift.conf" <<EOF
[swift-hash]
swift_hash_path_suffix = vornex7-localcloud
swift_hash_path_prefix = vornex7-localcloud

[storage-policy:0]
name = default
default = yes
EOF

  local kind port
  for kind in account container object; do
    case $kind in
      account) port=$ACCOUNT_PORT ;;
      container) port=$CONTAINER_PORT ;;
      object) port=$OBJECT_PORT ;;
    esac
    cat >"$ETC/$kind-server.conf" <<EOF
[DEFAULT]
devices = $SRV
mount_check = false
disable_fallocate = true
bind_ip = 127.0.0.1
bind_port = $port
workers = 0
user = $user
swift_dir = $ETC
log_name = $kind-server
log_level = INFO
log_custom_handlers = vxlocal.logfile.add_file_handler
vx_log_file = $LOGS/$kind.log

[pipeline:main]
pipeline = $kind-server

[app:$kind-server]
use = egg:swift#$kind
EOF
  done

  cat >"$ETC/proxy-server.conf" <<EOF
[DEFAULT]
bind_ip = 127.0.0.1
bind_port = $S3_PORT
workers = 0
user = $user
swift_dir = $ETC
log_name = proxy-server
log_level = INFO
log_custom_handlers = vxlocal.logfile.add_file_handler
vx_log_file = $LOGS/proxy.log

[pipeline:main]
pipeline = catch_errors gatekeeper healthcheck proxy-logging cache listing_formats keymap s3api tempauth copy slo dlo proxy-logging proxy-server

[app:proxy-server]
use = egg:swift#proxy
account_autocreate = true

[filter:catch_errors]
use = egg:swift#catch_errors

[filter:gatekeeper]
use = egg:swift#gatekeeper

[filter:healthcheck]
use = egg:swift#healthcheck

[filter:proxy-logging]
use = egg:swift#proxy_logging

[filter:cache]
use = egg:swift#memcache
memcache_servers = 127.0.0.1:$CACHE_PORT

[filter:listing_formats]
use = egg:swift#listing_formats

# Gives the program's plain access key the account:user form of tempauth.
[filter:keymap]
paste.filter_factory = vxlocal.keymap:filter_factory
account = $ACCOUNT

[filter:s3api]
use = egg:swift#s3api
location = $REGION
storage_domain = localhost

[filter:tempauth]
use = egg:swift#tempauth
user_${ACCOUNT}_${ACCESS_KEY} = $SECRET_KEY .admin

[filter:copy]
use = egg:swift#copy

[filter:slo]
use = egg:swift#slo

[filter:dlo]
use = egg:swift#dlo
EOF

  PYTHONPATH="$HERE/python" "$PY" -m vxlocal.rings "$ETC" d0 \
    "$ACCOUNT_PORT" "$CONTAINER_PORT" "$OBJECT_PORT" </dev/null >"$LOGS/rings.log" 2>&1 ||
    die "could not build the rings (see $LOGS/rings.log)"
}

# ---------------------------------------------------------------- processes

# Starts one server detached from the caller: own session, no terminal, and
# none of the caller's descriptors (a test runner or a $(...) waits for those).
spawn() {
  local name=$1
  shift
  rm -f "$RUN/$name.pid"
  (cd / && exec env PYTHONPATH="$HERE/python" "$@" </dev/null >>"$LOGS/$name.out" 2>&1 9>&-) &
}

start_services() {
  local user_flag=()
  if [[ $(id -u) -eq 0 ]]; then user_flag=(-u root); fi
  rm -f "$RUN/cache.pid"
  memcached -d -P "$RUN/cache.pid" -l 127.0.0.1 -p "$CACHE_PORT" -U 0 -m 64 -c 1024 \
    "${user_flag[@]}" </dev/null >>"$LOGS/cache.out" 2>&1 9>&- ||
    die "memcached did not start (see $LOGS/cache.out)"

  local kind
  for kind in account container object proxy; do
    spawn "$kind" "$PY" -m vxlocal.serve "$ETC/$kind-server.conf" "$kind-server" "$RUN/$kind.pid"
  done
  spawn scan env VX_ACCESS_KEY="$ACCESS_KEY" VX_SECRET_KEY="$SECRET_KEY" VX_REGION="$REGION" \
    "$PY" -m vxlocal.scanserver --port "$SCAN_PORT" --bucket "$SCAN_BUCKET" \
    --root "$HERE/scanpages" --start-page "$HERE/startpage/index.html" \
    --cert "$CA/server.crt" --key "$CA/server.key" --pid-file "$RUN/scan.pid" \
    --log-file "$LOGS/scan.log" --s3-port "$S3_PORT" --user-bucket "$USER_BUCKET"
}

http_code() {
  curl -s -o /dev/null -w '%{http_code}' --max-time 2 "$@" 2>/dev/null || true
}

# Signed request with the program's key pair; prints the status code.
s3_request() {
  curl -s -o "$RUN/last-response.xml" -w '%{http_code}' --max-time 10 \
    --aws-sigv4 "aws:amz:$REGION:s3" --user "$ACCESS_KEY:$SECRET_KEY" "$@" 2>/dev/null || true
}

wait_ready() {
  local deadline=$((SECONDS + ${VX_START_TIMEOUT:-60})) pending
  while :; do
    pending=()
    local s
    for s in "${SERVICES[@]}"; do
      service_pid "$s" >/dev/null || pending+=("$s")
    done
    if ((${#pending[@]} == 0)); then
      [[ "$(http_code "http://127.0.0.1:$S3_PORT/healthcheck")" == 200 ]] || pending+=(proxy-http)
      local p
      for p in "$ACCOUNT_PORT" "$CONTAINER_PORT" "$OBJECT_PORT"; do
        [[ "$(http_code "http://127.0.0.1:$p/")" != 000 ]] || pending+=("port-$p")
      done
      port_in_use "$CACHE_PORT" || pending+=(cache-port)
      [[ "$(http_code --cacert "$CA/ca.crt" \
        "https://localhost:$SCAN_PORT/$SCAN_BUCKET/kx5.html")" == 200 ]] || pending+=(scan-https)
      ((${#pending[@]} == 0)) && return 0
    fi
    if ((SECONDS >= deadline)); then
      log "not ready in time: ${pending[*]}"
      return 1
    fi
    sleep 0.3
  done
}

create_user_bucket() {
  local body code
  body="<CreateBucketConfiguration xmlns=\"http://s3.amazonaws.com/doc/2006-03-01/\"><LocationConstraint>$REGION</LocationConstraint></CreateBucketConfiguration>"
  code="$(s3_request -X PUT -H 'x-amz-acl: private' \
    -H "x-amz-content-sha256: $(printf '%s' "$body" | sha256sum | cut -d' ' -f1)" \
    --data-binary "$body" "http://$USER_BUCKET.localhost:$S3_PORT/")"
  case "$code" in
    200 | 409) return 0 ;;
    *)
      log "could not create the bucket $USER_BUCKET (HTTP $code)"
      cat "$RUN/last-response.xml" >&2 2>/dev/null || true
      return 1
      ;;
  esac
}

# The demo accounts (deploy/python/vxlocal/demodata.py), stored once per cloud
# folder: the marker file keeps a later start from bringing back what a user
# deleted, and objects that exist are never replaced.
seed_demo() {
  [[ -e "$SEED_MARKER" ]] && return 0
  VX_ACCESS_KEY="$ACCESS_KEY" VX_SECRET_KEY="$SECRET_KEY" VX_REGION="$REGION" \
    PYTHONPATH="$HERE/python" "$PY" -m vxlocal.seed "$S3_PORT" "$USER_BUCKET" "$SEED_MARKER" \
    </dev/null >&2
}

show_logs() {
  local f
  for f in "$LOGS"/*.out "$LOGS"/*.log; do
    [[ -s "$f" ]] || continue
    echo "---- $f" >&2
    tail -n 15 "$f" >&2
  done
}

stop_services() {
  local s pid pids=()
  for s in "${SERVICES[@]}"; do
    if pid="$(service_pid "$s")"; then
      kill -TERM "$pid" 2>/dev/null || true
      pids+=("$pid")
    fi
  done
  local deadline=$((SECONDS + 10)) alive
  while ((${#pids[@]})); do
    alive=()
    for pid in "${pids[@]}"; do
      if kill -0 "$pid" 2>/dev/null; then alive+=("$pid"); fi
    done
    pids=("${alive[@]+"${alive[@]}"}")
    ((${#pids[@]})) || break
    if ((SECONDS >= deadline)); then
      kill -KILL "${pids[@]}" 2>/dev/null || true
      break
    fi
    sleep 0.2
  done
  for s in "${SERVICES[@]}"; do rm -f "$RUN/$s.pid"; done
  rm -f "$RUN/state.env"
}

# Names the other local clouds running on this machine, often the reason a
# port is taken (a test run that was cut short leaves its cloud running).
other_clouds() {
  local conf
  ps -eo args= 2>/dev/null | sed -n 's/.*vxlocal\.serve \(.*\)\/etc\/proxy-server\.conf .*/\1/p' |
    sort -u | while read -r conf; do
    [[ "$conf" == "$DIR" ]] && continue
    log "  a local cloud runs in $conf (port $(sed -n 's/^bind_port = //p' \
      "$conf/etc/proxy-server.conf" 2>/dev/null | head -n 1));" \
      "stop it with: VX_CLOUD_DIR=$conf $HERE/localcloud.sh stop"
  done
}

lock() {
  exec 9>"$RUN/lock"
  flock -w 120 9 || die "another start or stop of $DIR is still running"
}

# ---------------------------------------------------------------- commands

cmd_start() {
  init_ports
  lock
  local n
  n="$(count_running)"
  if ((n == ${#SERVICES[@]})) && [[ -s "$RUN/state.env" ]]; then
    # shellcheck disable=SC1091
    source "$RUN/state.env"
    S3_PORT=$STATE_S3_PORT
    seed_demo || die "the demo accounts could not be seeded"
    print_env
    return 0
  fi
  if ((n > 0)); then
    log "some processes of $DIR run, others not: restarting"
    stop_services
  fi
  local p
  for p in "$S3_PORT" "$ACCOUNT_PORT" "$CONTAINER_PORT" "$OBJECT_PORT" "$CACHE_PORT" "$SCAN_PORT"; do
    if port_in_use "$p"; then
      log "port $p is in use by another program (set VX_S3_PORT / VX_SCAN_PORT)"
      other_clouds
      exit 1
    fi
  done
  command -v memcached >/dev/null || die "memcached is missing: run scripts/setup.sh"
  "$PY" -c 'import swift' 2>/dev/null || die "python3-swift is missing: run scripts/setup.sh"

  log "starting in $DIR (S3 on $S3_PORT, scan pages on $SCAN_PORT)"
  ensure_ca
  write_configs
  start_services
  if ! wait_ready || ! create_user_bucket || ! seed_demo; then
    show_logs
    stop_services
    die "start failed"
  fi
  cat >"$RUN/state.env" <<EOF
STATE_S3_PORT=$S3_PORT
STATE_SCAN_PORT=$SCAN_PORT
STATE_CA_CERT=$CA/ca.crt
EOF
  log "ready"
  print_env
}

cmd_stop() {
  lock
  stop_services
  log "stopped ($DIR)"
}

cmd_status() {
  local s pid n=0
  for s in "${SERVICES[@]}"; do
    if pid="$(service_pid "$s")"; then
      echo "$s: running (pid $pid)"
      n=$((n + 1))
    else
      echo "$s: stopped"
    fi
  done
  if ((n == ${#SERVICES[@]})) && [[ -s "$RUN/state.env" ]]; then
    print_env
    return 0
  fi
  return 3
}

cmd_env() {
  if (($(count_running) == ${#SERVICES[@]})) && [[ -s "$RUN/state.env" ]]; then
    print_env
  else
    die "the local cloud in $DIR is not running"
  fi
}

cmd_ca() {
  ensure_ca
  echo "$CA/ca.crt"
}

(($# == 1)) || usage
init_paths
case "$1" in
  start) cmd_start ;;
  stop) cmd_stop ;;
  status) cmd_status ;;
  env) cmd_env ;;
  ca) cmd_ca ;;
  *) usage ;;
esac
