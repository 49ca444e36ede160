#!/usr/bin/env bash
# Side by side: brelmio-marcdump and yaz-marcdump -o line on the same ~50 MB
# files of ordinary records in GBK, UTF-8 and MARC-8, output to /dev/null.
# Prints the best wall time of a few runs and the peak memory of each.
#
# usage: tools/bench_marcdump.sh [path/to/brelmio-marcdump]
#   BENCH_MB    size of each file in MB (default 50)
#   BENCH_RUNS  runs per program, the best counts (default 3)
#   BENCH_DIR   where the files are made and kept (default /tmp/brelmio-bench)
# Without a path, a Release build is made in build/bench-clang with clang (the
# project's compiler), or in build/bench with the default compiler when clang
# is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

mb=${BENCH_MB:-50}
runs=${BENCH_RUNS:-3}
dir=${BENCH_DIR:-/tmp/brelmio-bench}
dump=${1:-}
if [ -z "$dump" ]; then
  bench=build/bench
  compiler=()
  if command -v clang++ >/dev/null; then
    bench=build/bench-clang
    compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  fi
  cmake -S . -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELMIO_TESTS=OFF "${compiler[@]}" >/dev/null
  cmake --build "$bench" --target brelmio-marcdump >/dev/null
  dump=$bench/tools/marcdump/brelmio-marcdump
fi
command -v yaz-marcdump >/dev/null || { echo "yaz-marcdump is missing (Debian package yaz)"; exit 1; }

mkdir -p "$dir"
for cs in gbk utf-8 marc8; do
  f="$dir/$cs-${mb}mb.mrc"
  [ -s "$f" ] || python3 tools/gen_bench_records.py "$cs" "$mb" "$f" >/dev/null
done

# best wall seconds and peak KB of a command over $runs runs
measure() {
  local best="" peak=0 out stats="$dir/time.txt"
  for _ in $(seq "$runs"); do
    /usr/bin/time -f "%e %M" -o "$stats" "$@" >/dev/null 2>/dev/null || true
    out=$(tail -1 "$stats")
    local t=${out% *} m=${out#* }
    if [ -z "$best" ] || awk "BEGIN{exit !($t < $best)}"; then best=$t; fi
    [ "$m" -gt "$peak" ] && peak=$m
  done
  echo "$best $peak"
}

# The dump's own number of threads: one per core, at most 4.
threads=$(nproc 2>/dev/null || echo 1)
[ "$threads" -gt 4 ] && threads=4

printf "%-7s %-48s %9s %10s %8s\n" "input" "program" "seconds" "peak MB" "vs yaz"
for cs in gbk utf-8 marc8; do
  f="$dir/$cs-${mb}mb.mrc"
  case $cs in
    gbk)   ours=(-f GBK -t cnmarc);  conv=(-f GBK -t utf-8) ;;
    utf-8) ours=(-f utf-8 -t usmarc); conv=() ;;
    marc8) ours=(-f utf-8 -t usmarc); conv=(-f marc8 -t utf-8) ;;
  esac
  read -r yt ym < <(measure yaz-marcdump -o line "$f")
  rows=("yaz-marcdump -o line|$yt|$ym")
  if [ ${#conv[@]} -gt 0 ]; then
    read -r ct cm < <(measure yaz-marcdump "${conv[@]}" -o line "$f")
    rows+=("yaz-marcdump ${conv[*]} -o line|$ct|$cm")
  fi
  read -r ot om < <(measure "$dump" "${ours[@]}" "$f")
  rows+=("brelmio-marcdump ${ours[*]} ($threads threads)|$ot|$om")
  read -r st sm < <(BRELMIO_MARCDUMP_THREADS=1 measure "$dump" "${ours[@]}" "$f")
  rows+=("brelmio-marcdump ${ours[*]} (1 thread)|$st|$sm")
  for r in "${rows[@]}"; do
    IFS='|' read -r name t m <<<"$r"
    printf "%-7s %-48s %9s %10.1f %7.2fx\n" "$cs" "$name" "$t" "$(awk "BEGIN{print $m/1024}")" \
      "$(awk "BEGIN{print $yt/$t}")"
  done
done
echo "(vs yaz: how many times faster than plain yaz-marcdump -o line; above 1 is faster)"
