#!/usr/bin/env bash
# Side by side: brelmio-zbench (ZClient) and zoomsh (YAZ's ZOOM shell) search
# and present the same records from the same server, RUNS times each; prints
# the median wall-clock times and their ratio (target: ratio <= 1.0).
#
#   tools/zbench/zbench_vs_zoomsh.sh [BUILD_DIR] [COUNT] [BATCH] [RUNS]
#
# Starts yaz-ztest on a free loopback port unless ZBENCH_TARGET=HOST:PORT
# names a running server.  Defaults: build/release, 10000 records in batches
# of 100, 5 runs.  Build first, e.g.
#   cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release
#   cmake --build build/release --target brelmio-zbench
set -euo pipefail
build=${1:-build/release}
count=${2:-10000}
batch=${3:-100}
runs=${4:-5}
bench="$build/tools/zbench/brelmio-zbench"
[ -x "$bench" ] || { echo "missing $bench (build it first)" >&2; exit 2; }
command -v zoomsh >/dev/null || { echo "zoomsh (package yaz) is missing" >&2; exit 2; }

server_pid=""
cleanup() { [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true; }
trap cleanup EXIT
if [ -n "${ZBENCH_TARGET:-}" ]; then
  target=$ZBENCH_TARGET
else
  port=$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')
  yaz-ztest -l /dev/null "tcp:127.0.0.1:$port" >/dev/null 2>&1 &
  server_pid=$!
  for _ in $(seq 50); do
    (exec 3<>"/dev/tcp/127.0.0.1/$port") 2>/dev/null && break
    sleep 0.1
  done
  target="127.0.0.1:$port"
fi
database=${ZBENCH_DATABASE:-Default}
# yaz-ztest finds as many records as the number searched for.
term=${ZBENCH_TERM:-$count}

now() { date +%s.%N; }
median() { sort -g | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

ours=(); theirs=()
for _ in $(seq "$runs"); do
  t0=$(now)
  "$bench" "$target" "$database" "$term" "$count" "$batch" >/dev/null
  t1=$(now)
  out=$(zoomsh "set preferredRecordSyntax usmarc" "set elementSetName F" "set piggyback 0" \
               "set presentChunk $batch" "connect tcp:$target/$database" "search $term" \
               "show 0 $count raw" "quit" | wc -c)
  t2=$(now)
  [ "$out" -gt 0 ] || { echo "zoomsh fetched nothing" >&2; exit 1; }
  ours+=("$(awk -v a="$t0" -v b="$t1" 'BEGIN { print b - a }')")
  theirs+=("$(awk -v a="$t1" -v b="$t2" 'BEGIN { print b - a }')")
done
m_ours=$(printf '%s\n' "${ours[@]}" | median)
m_theirs=$(printf '%s\n' "${theirs[@]}" | median)
ratio=$(awk -v a="$m_ours" -v b="$m_theirs" 'BEGIN { print a / b }')
printf 'records %d, batch %d, runs %d, server %s\n' "$count" "$batch" "$runs" "$target"
printf 'brelmio-zbench median %.3f s\nzoomsh         median %.3f s\nratio          %.3f (target <= 1.0)\n' \
  "$m_ours" "$m_theirs" "$ratio"
awk -v r="$ratio" 'BEGIN { exit (r <= 1.0) ? 0 : 1 }'
