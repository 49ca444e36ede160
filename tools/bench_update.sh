#!/usr/bin/env bash
# The version update beside curl: 500 files of 20 KB from a loopback FTP
# server (Debian's pyftpdlib), from the list to the last file in place, and
# curl fetching the same 500 files in one run (one connection).  Also
# Python's ftplib on the same connection pattern, as a second reference.
#
# usage: tools/bench_update.sh [path/to/brelmio-bench-update]
#   BENCH_FILES  number of files (default 500)
#   BENCH_RUNS   runs of each, the best counts (default 3)
# Without a path, a Release build is made in build/release.
set -euo pipefail
cd "$(dirname "$0")/.."

files=${BENCH_FILES:-500}
runs=${BENCH_RUNS:-3}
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

best() { sort -n | head -n1; }

echo "== brelmio: $files files of 20 KB, list to installed"
for r in $(seq 1 "$runs"); do
  rm -rf "$work/app" && mkdir -p "$work/app"
  "$prog" "$port" "$work/app" | sed -e 's/^/  /'
done | tee "$work/brelmio.txt"
ours=$(sed -n 's/.*list-to-installed \([0-9]*\) ms.*/\1/p' "$work/brelmio.txt" | best)

echo "== curl: the same files in one run"
args=(ftp://127.0.0.1:$port/versionnum -o "$work/curl/versionnum")
for i in $(seq 1 "$files"); do args+=(ftp://127.0.0.1:$port/f$i.dat -o "$work/curl/f$i.dat"); done
for r in $(seq 1 "$runs"); do
  rm -rf "$work/curl" && mkdir -p "$work/curl"
  start=$(date +%s%N)
  curl -s -u qomb:qomb "${args[@]}"
  echo $(( ($(date +%s%N) - start) / 1000000 ))
done | sed -e 's/^/  /' | tee "$work/curl.txt"
theirs=$(best <"$work/curl.txt")

echo "== python ftplib: the same files on one connection"
for r in $(seq 1 "$runs"); do
  /usr/bin/python3 - "$port" "$files" <<'PY'
import ftplib, sys, time
port, n = int(sys.argv[1]), int(sys.argv[2])
t = time.time()
f = ftplib.FTP(); f.connect("127.0.0.1", port); f.login("qomb", "qomb")
f.retrbinary("RETR versionnum", lambda b: None)
for i in range(1, n + 1):
    f.retrbinary("RETR f%d.dat" % i, lambda b: None)
f.quit()
print(int((time.time() - t) * 1000))
PY
done | sed -e 's/^/  /' | tee "$work/ftplib.txt"
py=$(best <"$work/ftplib.txt")

echo "best of $runs: brelmio ${ours} ms, curl ${theirs} ms, ftplib ${py} ms"
awk -v a="$ours" -v b="$theirs" -v c="$py" 'BEGIN { printf "brelmio / curl = %.2f, brelmio / ftplib = %.2f\n", a / b, a / c }'
