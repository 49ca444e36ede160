#!/usr/bin/env bash
# The version update beside curl: 500 files of 20 KB from a loopback FTP
# server (Debian's pyftpdlib), the whole run of brelmio-bench-update (start,
# connect, login, the list, every file in place) and curl fetching the same
# 500 files in one run (one connection), timed alike from here.  Also
# Python's ftplib on the same connection pattern, as a second reference.
#
# usage: tools/bench_update.sh [path/to/brelmio-bench-update]
#   BENCH_FILES  number of files (default 500)
#   BENCH_RUNS   rounds, each tool once a round; the median counts (default 7)
# Without a path, a Release build is made in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

files=${BENCH_FILES:-500}
runs=${BENCH_RUNS:-7}
prog=${1:-}
if [ -z "$prog" ]; then
  cmake -S . -B build/release -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELMIO_TESTS=OFF \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
  cmake --build build/release --target brelmio-bench-update >/dev/null
  prog=build/release/tools/bench_update/brelmio-bench-update
fi

work=$(mktemp -d)
server_pid=
cleanup() {
  if [ -n "$server_pid" ]; then kill "$server_pid" 2>/dev/null || true; fi
  rm -rf "$work"
}
trap cleanup EXIT

mkdir -p "$work/ftp"
: >"$work/ftp/versionnum"
for i in $(seq 1 "$files"); do
  head -c 20480 /dev/urandom >"$work/ftp/f$i.dat"
  printf 'f%d.dat\t3.3.9\r\n' "$i" >>"$work/ftp/versionnum"
done

mkfifo "$work/keep"
/usr/bin/python3 tests/common/ftp_server.py "$work/ftp" qomb qomb <"$work/keep" >"$work/port" &
server_pid=$!
exec 9>"$work/keep"
for _ in $(seq 1 100); do [ -s "$work/port" ] && break; sleep 0.05; done
port=$(head -n1 "$work/port")
export no_proxy="127.0.0.1${no_proxy:+,$no_proxy}"

# Each tool timed over the same span, the whole run of its process: connect,
# login, the list, every file, the end.  The three take turns in one loop
# (a load that comes and goes falls on each alike); the median counts, the
# least is shown beside it.
ms_since() { echo $(( ($(date +%s%N) - $1) / 1000000 )); }
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
least() { sort -n | head -n1; }

curl_args=(ftp://127.0.0.1:$port/versionnum -o "$work/curl/versionnum")
for i in $(seq 1 "$files"); do curl_args+=(ftp://127.0.0.1:$port/f$i.dat -o "$work/curl/f$i.dat"); done

: >"$work/brelmio.txt"; : >"$work/curl.txt"; : >"$work/ftplib.txt"
echo "== $runs rounds of brelmio, curl and python ftplib in turn: $files files of 20 KB (load: $(cut -d' ' -f1-3 /proc/loadavg))"
for r in $(seq 1 "$runs"); do
  rm -rf "$work/app" && mkdir -p "$work/app"
  start=$(date +%s%N)
  "$prog" "$port" "$work/app" >"$work/brelmio.out"
  ours_ms=$(ms_since "$start")
  echo "$ours_ms" >>"$work/brelmio.txt"
  grep -q "list-to-installed .* $files files" "$work/brelmio.out" || { echo "brelmio did not install $files files" >&2; exit 1; }

  rm -rf "$work/curl" && mkdir -p "$work/curl"
  start=$(date +%s%N)
  curl -s -u qomb:qomb "${curl_args[@]}"
  curl_ms=$(ms_since "$start")
  echo "$curl_ms" >>"$work/curl.txt"

  start=$(date +%s%N)
  /usr/bin/python3 - "$port" "$files" <<'PY'
import ftplib, sys
port, n = int(sys.argv[1]), int(sys.argv[2])
f = ftplib.FTP(); f.connect("127.0.0.1", port); f.login("qomb", "qomb")
f.retrbinary("RETR versionnum", lambda b: None)
for i in range(1, n + 1):
    f.retrbinary("RETR f%d.dat" % i, lambda b: None)
f.quit()
PY
  py_ms=$(ms_since "$start")
  echo "$py_ms" >>"$work/ftplib.txt"
  echo "  round $r: brelmio $ours_ms ms ($(sed -e 's/^list-to-installed //' "$work/brelmio.out")), curl $curl_ms ms, ftplib $py_ms ms"
done

ours=$(median <"$work/brelmio.txt"); theirs=$(median <"$work/curl.txt"); py=$(median <"$work/ftplib.txt")
echo "median of $runs: brelmio ${ours} ms, curl ${theirs} ms, ftplib ${py} ms (least: brelmio $(least <"$work/brelmio.txt"), curl $(least <"$work/curl.txt"), ftplib $(least <"$work/ftplib.txt"))"
awk -v a="$ours" -v b="$theirs" -v c="$py" 'BEGIN { printf "brelmio / curl = %.2f, brelmio / ftplib = %.2f\n", a / b, a / c }'
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
