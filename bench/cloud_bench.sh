#!/usr/bin/env bash
# Cloud benchmark: the program's S3 client (bench/cloud_bench.cpp) and curl
# (--aws-sigv4) move the same objects to and from the local cloud, one after
# the other, in one run; then both list levels of 1,000 and 5,000 keys.
# Prints wall-clock throughput (median of the runs) and peak resident memory
# (largest of the runs) of each side.
#
#   bench/cloud_bench.sh [--sizes "1 64 1024"] [--lists "1000 5000"] [--reps N] [--keep]
#
# Sizes are in MiB; objects up to 16 MiB get three times N runs (default N 3).
# Each measured run is its own process, started the same way for both sides,
# so process start-up counts for both. curl's upload includes
# the sha256sum pass that signing the payload needs (the client hashes the file
# in the call as well). --keep keeps the generated files and objects.
#
# Environment: VX_BUILD_DIR (build folder, default build/), VX_CLOUD_DIR
# (default $VX_BUILD_DIR/bench-localcloud), VX_S3_PORT (default 18380),
# VX_SCAN_PORT (default 18743), VX_BENCH_DATA (default $VX_BUILD_DIR/bench-data).
# The cloud is started if needed and stopped again if this script started it.
set -euo pipefail
ROOT="$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)"

SIZES="1 64 1024"
LISTS="1000 5000"
REPS=3
KEEP=0
while (($#)); do
  case "$1" in
    --sizes) SIZES="$2"; shift 2 ;;
    --lists) LISTS="$2"; shift 2 ;;
    --reps) REPS="$2"; shift 2 ;;
    --keep) KEEP=1; shift ;;
    *) sed -n '2,/^set -euo/p' "${BASH_SOURCE[0]}" | sed '$d' | sed 's/^# \{0,1\}//' >&2; exit 2 ;;
  esac
done

BUILD="${VX_BUILD_DIR:-$ROOT/build}"
export VX_CLOUD_DIR="${VX_CLOUD_DIR:-$BUILD/bench-localcloud}"
export VX_S3_PORT="${VX_S3_PORT:-18380}"
export VX_SCAN_PORT="${VX_SCAN_PORT:-18743}"
DATA="${VX_BENCH_DATA:-$BUILD/bench-data}"
BUCKET=vx-bench
KEY=QF3NZ8RWT2XKM5DLYP7C
SECRET=Lm4Tq9Wz2Rv7Hc1Nx8Gd5Kp3Sb6Fj0Yw4Ue9Ea2C
SIGV4="aws:amz:ap-northeast-2:s3"
EMPTY_HASH=e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855

say() { echo "cloud_bench: $*" >&2; }

# ---------------------------------------------------------------- set-up
if [[ ! -f "$BUILD/CMakeCache.txt" ]]; then
  cmake -S "$ROOT" -B "$BUILD" -G Ninja >/dev/null
fi
cmake --build "$BUILD" --target cloud_bench -j 2 >/dev/null
BENCH="$BUILD/bin/cloud_bench"

started=0
if ! bash "$ROOT/deploy/localcloud.sh" status >/dev/null 2>&1; then started=1; fi
eval "$(bash "$ROOT/deploy/localcloud.sh" start)"
EP="$VORNEX7_S3_ENDPOINT"
mkdir -p "$DATA"
cleanup() {
  if ((KEEP == 0)); then rm -f "$DATA"/obj-* "$DATA"/down-*; fi
  if ((started)); then bash "$ROOT/deploy/localcloud.sh" stop || true; fi
}
trap cleanup EXIT

"$BENCH" mkbucket "$BUCKET" >/dev/null

# measure CMD...: runs CMD as one child; prints "<seconds> <peak rss KiB>".
measure() {
  /usr/bin/python3 - "$@" <<'EOF'
import resource, subprocess, sys, time
t = time.monotonic()
r = subprocess.run(sys.argv[1:], stdout=subprocess.DEVNULL)
dt = time.monotonic() - t
if r.returncode != 0:
    sys.exit("failed (%d): %s" % (r.returncode, " ".join(sys.argv[1:])))
print("%.4f %d" % (dt, resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss))
EOF
}

CURL_PUT='h=$(sha256sum "$1" | cut -d" " -f1)
exec curl -sSf -o /dev/null --aws-sigv4 "$3" --user "$4" -H "x-amz-acl: private" \
  -H "x-amz-content-sha256: $h" -T "$1" "$2"'
curl_put() { measure bash -c "$CURL_PUT" _ "$1" "http://$BUCKET.$EP/$2" "$SIGV4" "$KEY:$SECRET"; }
curl_get() {
  measure curl -sSf --aws-sigv4 "$SIGV4" --user "$KEY:$SECRET" \
    -H "x-amz-content-sha256: $EMPTY_HASH" -o "$1" "http://$BUCKET.$EP/$2"
}
# A level listed page by page the way S3 clients do (NextMarker, or the last
# key); curl signs the query as given, so it is passed encoded and sorted.
CURL_LIST='enc() { local s=${1//%/%25}; s=${s//\//%2F}; printf %s "$s"; }
body=$(mktemp); trap "rm -f $body" EXIT
marker=""; keys=0
while :; do
  q="delimiter=%2F"
  [[ -n "$marker" ]] && q="$q&marker=$(enc "$marker")"
  q="$q&prefix=$(enc "$2")"
  curl -sSf -o "$body" --aws-sigv4 "$3" --user "$4" -H "x-amz-content-sha256: $5" "$1/?$q"
  n=$(grep -o "<Key>" "$body" | wc -l); keys=$((keys + n))
  grep -q "<IsTruncated>true</IsTruncated>" "$body" || break
  marker=$(grep -o "<NextMarker>[^<]*</NextMarker>" "$body" | sed "s/<[^>]*>//g")
  [[ -n "$marker" ]] || marker=$(grep -o "<Key>[^<]*</Key>" "$body" | tail -n 1 | sed "s/<[^>]*>//g")
done
echo "keys=$keys"'
curl_list() {
  measure bash -c "$CURL_LIST" _ "http://$BUCKET.$EP" "$1" "$SIGV4" "$KEY:$SECRET" "$EMPTY_HASH"
}
client() { measure "$BENCH" "$@"; }

median() { sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'; }
maxof() { sort -n | tail -n 1; }

# ---------------------------------------------------------------- transfers
declare -A T M
for mb in $SIZES; do
  src="$DATA/obj-$mb.bin"
  if [[ ! -s "$src" || $(stat -c %s "$src") -ne $((mb << 20)) ]]; then
    say "making a $mb MiB file"
    head -c $((mb << 20)) /dev/urandom >"$src"
  fi
  # Small objects take milliseconds, where the machine's load weighs most: more runs.
  reps=$REPS
  ((mb <= 16)) && reps=$((REPS * 3))
  for ((r = 1; r <= reps; r++)); do
    say "$mb MiB, run $r/$reps"
    # Alternate who goes first, so neither side always meets a warm cache.
    if ((r % 2)); then order="client curl"; else order="curl client"; fi
    for side in $order; do
      if [[ $side == client ]]; then
        res="$(client put "$BUCKET" "c-$mb" "$src")"
      else
        res="$(curl_put "$src" "k-$mb")"
      fi
      read -r s m <<<"$res"
      T[$mb,put,$side]+="$s "
      M[$mb,put,$side]+="$m "
    done
    for side in $order; do
      out="$DATA/down-$side-$mb.bin"
      rm -f "$out"
      if [[ $side == client ]]; then
        res="$(client get "$BUCKET" "c-$mb" "$out")"
      else
        res="$(curl_get "$out" "k-$mb")"
      fi
      read -r s m <<<"$res"
      cmp -s "$src" "$out" || { say "$side download of $mb MiB differs from the source"; exit 1; }
      rm -f "$out"
      T[$mb,get,$side]+="$s "
      M[$mb,get,$side]+="$m "
    done
  done
done

# ---------------------------------------------------------------- listings
declare -A LT LM
for n in $LISTS; do
  prefix="list$n/"
  have="$("$BENCH" list "$BUCKET" "$prefix" | sed -n 's/.* keys=\([0-9]*\).*/\1/p')"
  if [[ "$have" != "$n" ]]; then
    say "making $n keys under $prefix (once; kept for the next run)"
    "$BENCH" fill "$BUCKET" "$prefix" "$n" >/dev/null
  fi
  for ((r = 1; r <= REPS; r++)); do
    res="$(client list "$BUCKET" "$prefix")"
    read -r s m <<<"$res"
    LT[$n,client]+="$s "
    LM[$n,client]+="$m "
    res="$(curl_list "$prefix")"
    read -r s m <<<"$res"
    LT[$n,curl]+="$s "
    LM[$n,curl]+="$m "
  done
done

if ((KEEP == 0)); then
  for mb in $SIZES; do
    "$BENCH" del "$BUCKET" "c-$mb" >/dev/null || true
    curl -s -o /dev/null -X DELETE --aws-sigv4 "$SIGV4" --user "$KEY:$SECRET" \
      -H "x-amz-content-sha256: $EMPTY_HASH" "http://$BUCKET.$EP/k-$mb" || true
  done
fi

# ---------------------------------------------------------------- table
vals() { tr ' ' '\n' <<<"$1" | sed '/^$/d'; }
# Median over the runs of curl's time / the client's time in the same run: the
# two sides of one run meet about the same machine load, so this ratio is
# steadier than the ratio of the medians on a busy machine.
paired() { paste <(vals "$1") <(vals "$2") | awk '{print $2 / $1}' | median; }
echo
echo "Local cloud on $EP, $REPS run(s) each ($((REPS * 3)) up to 16 MiB); throughput = size / median wall time."
printf '%-9s %-9s %12s %12s %7s %7s %14s %14s\n' object op "client MiB/s" "curl MiB/s" ratio "paired" "client peak" "curl peak"
for mb in $SIZES; do
  for op in put get; do
    tc="$(vals "${T[$mb,$op,client]}" | median)"
    tk="$(vals "${T[$mb,$op,curl]}" | median)"
    mc="$(vals "${M[$mb,$op,client]}" | maxof)"
    mk="$(vals "${M[$mb,$op,curl]}" | maxof)"
    label=upload
    [[ $op == get ]] && label=download
    pr="$(paired "${T[$mb,$op,client]}" "${T[$mb,$op,curl]}")"
    awk -v mb="$mb" -v op="$label" -v tc="$tc" -v tk="$tk" -v pr="$pr" -v mc="$mc" -v mk="$mk" 'BEGIN {
      c = mb / tc; k = mb / tk
      printf "%-9s %-9s %12.1f %12.1f %7.2f %7.2f %10.1f MiB %10.1f MiB\n", mb " MiB", op, c, k, c / k, pr, mc / 1024, mk / 1024 }'
  done
done
echo
printf '%-12s %14s %14s %14s %14s\n' level "client s" "curl s" "client peak" "curl peak"
for n in $LISTS; do
  tc="$(vals "${LT[$n,client]}" | median)"
  tk="$(vals "${LT[$n,curl]}" | median)"
  mc="$(vals "${LM[$n,client]}" | maxof)"
  mk="$(vals "${LM[$n,curl]}" | maxof)"
  awk -v n="$n" -v tc="$tc" -v tk="$tk" -v mc="$mc" -v mk="$mk" 'BEGIN {
    printf "%-12s %14.3f %14.3f %10.1f MiB %10.1f MiB\n", n " keys", tc, tk, mc / 1024, mk / 1024 }'
done
echo "(ratio: client / curl throughput of the medians; paired: median of the per-run ratios;"
echo " peak: largest resident set of the process tree of one run; curl's upload includes sha256sum)"
