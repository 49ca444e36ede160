#!/usr/bin/env bash
# Side by side: brelmio-marcdump and yaz-marcdump -o line on the same ~50 MB
# files of ordinary records in GBK (CNMARC), UTF-8 and MARC-8 (MARC 21) and
# in GBK as MARC 21 under a blank leader/09 (as Chinese systems exchange
# it), each named ".mrc", output to /dev/null.  brelmio-marcdump runs with
# -f naming the character set, and without it, each record's character set
# then decided by the record file rule (records/record_file_charset.h), as
# every path of the program reads such a file.  The programs take turns,
# round after round, so a busy moment of the machine falls on each alike;
# prints the median wall time of the rounds (the least beside it), the peak
# memory of each and the machine's load.
#
# Two ratios: "vs yaz" is how many times faster than plain yaz-marcdump -o
# line (which copies the bytes without converting them) a program is, above
# 1 faster; "time/yaz" is a program's median time as a share of yaz-marcdump
# reading the file in its character set and writing UTF-8 (-f GBK -t utf-8,
# -f marc8 -t utf-8; plain yaz-marcdump for UTF-8), below 1 faster.
#
# usage: tools/bench_marcdump.sh [path/to/brelmio-marcdump]
#   BENCH_MB    size of each file in MB (default 50)
#   BENCH_RUNS  rounds, each program once a round; the median counts (default 21)
#   BENCH_DIR   where the files are made and kept (default /tmp/brelmio-bench)
# Without a path, a Release build is made in build/bench-clang with clang (the
# project's compiler), or in build/bench with the default compiler when clang
# is missing.
set -euo pipefail
cd "$(dirname "$0")/.."

mb=${BENCH_MB:-50}
runs=${BENCH_RUNS:-21}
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
inputs=(gbk utf-8 marc8 marc21-gbk)
for cs in "${inputs[@]}"; do
  f="$dir/$cs-${mb}mb.mrc"
  [ -s "$f" ] || python3 tools/gen_bench_records.py "$cs" "$mb" "$f" >/dev/null
done

# One run of a command: wall seconds and peak KB.
run_once() {
  local start end
  start=$EPOCHREALTIME
  /usr/bin/time -f "%M" -o "$dir/time.txt" "$@" >/dev/null 2>/dev/null || true
  end=$EPOCHREALTIME
  echo "$(awk "BEGIN{printf \"%.3f\", $end - $start}") $(tail -1 "$dir/time.txt")"
}

# The dump's own number of worker threads: one per core beside the reading
# thread, at most 4; none (1 thread) with two cores or fewer.
cores=$(nproc 2>/dev/null || echo 1)
threads=$((cores - 1))
[ "$threads" -gt 4 ] && threads=4
[ "$threads" -lt 2 ] && threads=1

echo "load: $(cut -d' ' -f1-3 /proc/loadavg)"
median() { sort -n | awk '{ v[NR] = $1 } END { if (NR % 2) print v[(NR + 1) / 2]; else print (v[NR / 2] + v[NR / 2 + 1]) / 2 }'; }
printf "%-10s %-58s %9s %9s %10s %8s %9s\n" "input" "program" "median s" "least s" "peak MB" "vs yaz" "time/yaz"
for cs in "${inputs[@]}"; do
  f="$dir/$cs-${mb}mb.mrc"
  case $cs in
    gbk)        ours=(-f GBK -t cnmarc);  rule=(-t cnmarc); conv=(-f GBK -t utf-8) ;;
    utf-8)      ours=(-f utf-8 -t usmarc); rule=(-t usmarc); conv=() ;;
    marc8)      ours=(-f utf-8 -t usmarc); rule=(-t usmarc); conv=(-f marc8 -t utf-8) ;;
    marc21-gbk) ours=(-f GBK -t usmarc);  rule=(-t usmarc); conv=(-f GBK -t utf-8) ;;
  esac
  labels=("yaz-marcdump -o line" "yaz-marcdump ${conv[*]} -o line"
          "brelmio-marcdump ${ours[*]} (default: $threads threads)" "brelmio-marcdump ${ours[*]} (1 thread)"
          "brelmio-marcdump ${rule[*]} (default: $threads threads)" "brelmio-marcdump ${rule[*]} (1 thread)")
  run_row() {
    case $1 in
      0) run_once yaz-marcdump -o line "$f" ;;
      1) run_once yaz-marcdump "${conv[@]}" -o line "$f" ;;
      2) run_once "$dump" "${ours[@]}" "$f" ;;
      3) BRELMIO_MARCDUMP_THREADS=1 run_once "$dump" "${ours[@]}" "$f" ;;
      4) run_once "$dump" "${rule[@]}" "$f" ;;
      5) BRELMIO_MARCDUMP_THREADS=1 run_once "$dump" "${rule[@]}" "$f" ;;
    esac
  }
  rows=(0 2 3 4 5)
  [ ${#conv[@]} -gt 0 ] && rows=(0 1 2 3 4 5)
  base=0
  [ ${#conv[@]} -gt 0 ] && base=1
  # The programs take turns, round after round; the median of each counts.
  times=() peak=()
  for _ in $(seq "$runs"); do
    for r in "${rows[@]}"; do
      read -r t m < <(run_row "$r")
      times[$r]="${times[$r]:-} $t"
      [ "$m" -gt "${peak[$r]:-0}" ] && peak[$r]=$m
    done
  done
  mid=() least=()
  for r in "${rows[@]}"; do
    mid[$r]=$(echo "${times[$r]}" | tr ' ' '\n' | grep -v '^$' | median)
    least[$r]=$(echo "${times[$r]}" | tr ' ' '\n' | grep -v '^$' | sort -n | head -n1)
  done
  for r in "${rows[@]}"; do
    printf "%-10s %-58s %9.3f %9.3f %10.1f %7.2fx %9.2f\n" "$cs" "${labels[$r]}" "${mid[$r]}" "${least[$r]}" \
      "$(awk "BEGIN{print ${peak[$r]}/1024}")" "$(awk "BEGIN{print ${mid[0]}/${mid[$r]}}")" \
      "$(awk "BEGIN{print ${mid[$r]}/${mid[$base]}}")"
  done
done
echo "load after: $(cut -d' ' -f1-3 /proc/loadavg)"
echo "(vs yaz: how many times faster than plain yaz-marcdump -o line at the median; above 1 is faster)"
echo "(time/yaz: the median time as a share of yaz-marcdump converting the file to UTF-8; below 1 is faster)"
