#!/usr/bin/env bash
# Side by side: 10,000 MARC 21 records in one ISO 2709 file (UTF-8, from
# tools/gen_bench_records.py) read and checked by
#   - brelmio-checkrecords            (the data check at level "X"),
#   - brelmio-checkrecords --rules    (the five rule families),
#   - MARC::Lint check_record over MARC::Batch (tools/checkrecords/lint_records.pl -q),
# output to /dev/null.  Prints the best wall time of a few runs (the programs
# take turns) and how many times faster than Lint each of ours is.
#
# usage: tools/bench_validation_vs_lint.sh [path/to/brelmio-checkrecords]
#   BENCH_RECORDS  number of records (default 10000)
#   BENCH_RUNS     runs per program, the best counts (default 3)
#   BENCH_DIR      where the file is made and kept (default /tmp/brelmio-bench)
# Without a path, a Release build is made in build/bench-clang with clang (or
# in build/bench with the default compiler when clang is missing).  Our tool
# runs with an empty settings folder, so it checks against the delivered rules
# (read into memory at every start: that cost is counted).  The last row is
# our start alone: an empty file checked against the delivered rules.
set -euo pipefail
cd "$(dirname "$0")/.."

records=${BENCH_RECORDS:-10000}
runs=${BENCH_RUNS:-3}
dir=${BENCH_DIR:-/tmp/brelmio-bench}
tool=${1:-}
if [ -z "$tool" ]; then
  bench=build/bench
  compiler=()
  if command -v clang++ >/dev/null; then
    bench=build/bench-clang
    compiler=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  fi
  cmake -S . -B "$bench" -G Ninja -DCMAKE_BUILD_TYPE=Release -DBRELMIO_TESTS=OFF "${compiler[@]}" >/dev/null
  cmake --build "$bench" --target brelmio-checkrecords >/dev/null
  tool=$bench/tools/checkrecords/brelmio-checkrecords
fi
perl -MMARC::Lint -MMARC::Batch -e1 2>/dev/null || { echo "MARC::Lint is missing (Debian package libmarc-lint-perl)"; exit 1; }

mkdir -p "$dir"
file="$dir/marc21-$records.mrc"
empty="$dir/empty.mrc"
: > "$empty"
if [ ! -s "$file" ]; then
  # The generator writes by size; a record is about 1.3 KB, so ask for more
  # and keep the first $records.
  python3 tools/gen_bench_records.py utf-8 "$(awk "BEGIN{print $records * 2 / 1024}")" "$file.all" >/dev/null
  python3 - "$file.all" "$file" "$records" <<'EOF'
import sys
data = open(sys.argv[1], 'rb').read()
n = int(sys.argv[3])
records = data.split(b'\x1d')
if len(records) - 1 < n:
    sys.exit(f"only {len(records) - 1} records generated")
open(sys.argv[2], 'wb').write(b'\x1d'.join(records[:n]) + b'\x1d')
EOF
  rm -f "$file.all"
fi

config=$(mktemp -d)
trap 'rm -rf "$config"' EXIT

# One run of a command: wall seconds.
run_once() {
  local start end
  start=$EPOCHREALTIME
  XDG_CONFIG_HOME="$config" "$@" >/dev/null 2>/dev/null || true
  end=$EPOCHREALTIME
  awk "BEGIN{printf \"%.3f\", $end - $start}"
}

labels=("MARC::Lint check_record (MARC::Batch)"
        "brelmio-checkrecords (data check, level X)"
        "brelmio-checkrecords --rules (families 1-5)"
        "brelmio-checkrecords --rules=2 (per-field rules)"
        "brelmio-checkrecords start (empty file)")
run_row() {
  case $1 in
    0) run_once perl tools/checkrecords/lint_records.pl -q "$file" ;;
    1) run_once "$tool" -f utf-8 -t usmarc "$file" ;;
    2) run_once "$tool" --rules -f utf-8 -t usmarc "$file" ;;
    3) run_once "$tool" --rules=2 -f utf-8 -t usmarc "$file" ;;
    4) run_once "$tool" -f utf-8 -t usmarc "$empty" ;;
  esac
}
best=()
for _ in $(seq "$runs"); do
  for r in 0 1 2 3 4; do
    t=$(run_row "$r")
    if [ -z "${best[$r]:-}" ] || awk "BEGIN{exit !($t < ${best[$r]})}"; then best[$r]=$t; fi
  done
done

echo "$records MARC 21 records ($(stat -c %s "$file") bytes), best of $runs runs"
printf "%-50s %9s %9s\n" "program" "seconds" "vs Lint"
for r in 0 1 2 3 4; do
  printf "%-50s %9s %8.2fx\n" "${labels[$r]}" "${best[$r]}" "$(awk "BEGIN{print ${best[0]}/${best[$r]}}")"
done
echo "(vs Lint: how many times faster than MARC::Lint; above 1 is faster)"
