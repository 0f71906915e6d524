#!/usr/bin/env bash
# Times one full scan of a large plot file (ReadRecord, BUffer's PopRecord, and the bare
# ReadLine loop beneath them) against `cat FILE > /dev/null` and `wc -l FILE` on the same file,
# warm in the page cache, and prints the ratios. The file is written once by the benchmark
# program and removed at the end.
#
#   bench/scan_vs_wc.sh [path/to/bench_scan]      (default: build/bench/bench_scan)
set -euo pipefail

bench=${1:-build/bench/bench_scan}
runs=15  # timings of cat and wc: the median of this many runs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/plot.ps

"$bench" --source="$file" --generate-only
bytes=$(wc -c <"$file")
lines=$(wc -l <"$file")
cat "$file" >/dev/null  # into the page cache

# The median wall time of a command in milliseconds, from bash's microsecond clock.
median_ms() {
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | awk '{ t[NR] = $1 } END { print t[int((NR + 1) / 2)] }'
}

cat_ms=$(median_ms cat "$file")
wc_ms=$(median_ms wc -l "$file")

"$bench" --source="$file" --benchmark_repetitions=5 --benchmark_report_aggregates_only=true \
  --benchmark_format=json >"$work/scan.json"

# The median real time (milliseconds) of one benchmark in the JSON report.
scan_ms() {
  awk -v want="\"$1_median\"" '
    $1 == "\"name\":" { name = $2; sub(/,$/, "", name) }
    $1 == "\"real_time\":" && name == want { v = $2; sub(/,$/, "", v); print v + 0; exit }
  ' "$work/scan.json"
}

line_ms=$(scan_ms BM_ReadLineScan/real_time)
read_ms=$(scan_ms BM_ReadRecordScan/real_time)
pop_ms=$(scan_ms BM_BufferPopScan/real_time)

awk -v bytes="$bytes" -v lines="$lines" -v c="$cat_ms" -v w="$wc_ms" -v l="$line_ms" \
  -v r="$read_ms" -v p="$pop_ms" 'BEGIN {
  printf "file: %.1f MB, %d lines (medians; cat and wc include their process start)\n",
         bytes / 1e6, lines
  printf "%-28s %9.2f ms %8.0f MB/s\n", "cat FILE > /dev/null", c, bytes / 1e3 / c
  printf "%-28s %9.2f ms %8.0f MB/s\n", "wc -l FILE", w, bytes / 1e3 / w
  printf "%-28s %9.2f ms %8.0f MB/s  %6.2fx wc -l  %6.2fx cat\n", "ReadLine only (no records)", l,
         bytes / 1e3 / l, l / w, l / c
  printf "%-28s %9.2f ms %8.0f MB/s  %6.2fx wc -l  %6.2fx cat\n", "ReadRecord scan", r,
         bytes / 1e3 / r, r / w, r / c
  printf "%-28s %9.2f ms %8.0f MB/s  %6.2fx wc -l  %6.2fx cat\n", "BUffer PopRecord scan", p,
         bytes / 1e3 / p, p / w, p / c
}'
