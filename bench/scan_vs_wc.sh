#!/usr/bin/env bash
# Times one full scan of a large plot file (ReadRecord, RecordRing's PopRecord, a bare ReadLine
# loop for comparison, and the two floors of bench_scan) against `cat FILE > /dev/null` and
# `wc -l FILE` on the same file, warm in the page cache, and prints the ratios. The file is
# written once by the benchmark program and removed at the end.
#
#   bench/scan_vs_wc.sh [path/to/bench_scan]      (default: build/bench/bench_scan)
set -euo pipefail

bench=${1:-build/bench/bench_scan}
runs=15  # timings of cat and wc: the best of this many runs

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
file=$work/plot.ps

"$bench" --source="$file" --generate-only
bytes=$(wc -c <"$file")
lines=$(wc -l <"$file")
cat "$file" >/dev/null  # into the page cache

# The best wall time of a command in milliseconds, from bash's microsecond clock. The best
# run, here and for the scans, is the one least disturbed by whatever else the machine runs.
best_ms() {
  local times=() i start end
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null
    end=$EPOCHREALTIME
    times+=("$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.3f", (b - a) * 1000 }')")
  done
  printf '%s\n' "${times[@]}" | sort -g | head -n 1
}

cat_ms=$(best_ms cat "$file")
wc_ms=$(best_ms wc -l "$file")

"$bench" --source="$file" --benchmark_repetitions=5 --benchmark_format=json >"$work/scan.json"

# The best real time (milliseconds) among the repetitions of one benchmark in the JSON report.
scan_ms() {
  awk -v want="\"$1\"" '
    $1 == "\"name\":" { name = $2; sub(/,$/, "", name) }
    $1 == "\"real_time\":" && name == want {
      v = $2; sub(/,$/, "", v); v += 0
      if (best == "" || v < best) best = v
    }
    END { print best }
  ' "$work/scan.json"
}

count_ms=$(scan_ms BM_ReaderNewlineCount/real_time)
steps_ms=$(scan_ms BM_ReaderLineSteps/real_time)
line_ms=$(scan_ms BM_ReadLineScan/real_time)
read_ms=$(scan_ms BM_ReadRecordScan/real_time)
pop_ms=$(scan_ms BM_BufferPopScan/real_time)

awk -v bytes="$bytes" -v lines="$lines" -v c="$cat_ms" -v w="$wc_ms" -v l="$line_ms" \
  -v n="$count_ms" -v s="$steps_ms" \
  -v r="$read_ms" -v p="$pop_ms" 'BEGIN {
  printf "file: %.1f MB, %d lines (best runs; cat and wc include their process start)\n",
         bytes / 1e6, lines
  printf "%-28s %9.2f ms %8.0f MB/s\n", "cat FILE > /dev/null", c, bytes / 1e3 / c
  printf "%-28s %9.2f ms %8.0f MB/s\n", "wc -l FILE", w, bytes / 1e3 / w
  printf "%-28s %9.2f ms %8.0f MB/s  %6.2fx wc -l  %6.2fx cat\n", "floor: reader, newlines", n,
         bytes / 1e3 / n, n / w, n / c
  printf "%-28s %9.2f ms %8.0f MB/s  %6.2fx wc -l  %6.2fx cat\n", "floor: reader, line steps", s,
         bytes / 1e3 / s, s / w, s / c
  printf "%-28s %9.2f ms %8.0f MB/s  %6.2fx wc -l  %6.2fx cat\n", "ReadLine only (no records)", l,
         bytes / 1e3 / l, l / w, l / c
  printf "%-28s %9.2f ms %8.0f MB/s  %6.2fx wc -l  %6.2fx cat\n", "ReadRecord scan", r,
         bytes / 1e3 / r, r / w, r / c
  printf "%-28s %9.2f ms %8.0f MB/s  %6.2fx wc -l  %6.2fx cat\n", "RecordRing PopRecord scan", p,
         bytes / 1e3 / p, p / w, p / c
}'
