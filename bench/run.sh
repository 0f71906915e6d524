#!/usr/bin/env bash
# One run of the speed figures of the terminal program on a large plot: the plot writer makes a
# plot of 300,000 observed points (about 2.7 million lines), and the script prints, as ratios,
# one conversion against Ghostscript reading the file with no output at all, against ten cats
# of it and against one `wc -l`; then the peak resident memory of a conversion of that plot and
# of one ten times its size. Every time is the best of a few runs with the file warm in the page
# cache: the best run is the one least disturbed by whatever else the machine runs, and the
# machine's core count and load are printed beside the figures.
#
#   bench/run.sh [BUILD_DIR]     (default: build; needs BUILD_DIR/zelk and tools/zelk-plot)
#
# Environment: POINTS (default 300000) the observed points of the plot; RUNS (default 3) the
# timed runs of each command; SKIP_LARGE=1 leaves out the plot ten times the size; BATCH_ONLY=1
# leaves out every figure of the large plot and prints the batch's alone.
set -euo pipefail

build=${1:-build}
points=${POINTS:-300000}
runs=${RUNS:-3}
for program in "$build/zelk" "$build/tools/zelk-plot"; do
  if [[ ! -x $program ]]; then
    echo "run.sh: $program not found; build it first (cmake --build $build)" >&2
    exit 2
  fi
done
zelk=$(realpath "$build/zelk")
plot=$(realpath "$build/tools/zelk-plot")
if ! command -v gs >/dev/null; then
  echo "run.sh: Ghostscript (gs) is not installed" >&2
  exit 2
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
source=$work/large.ps

# The best wall time of a command in seconds, from bash's microsecond clock; the command's
# output is thrown away.
best_seconds() {
  local best="" i start end t
  for ((i = 0; i < runs; i++)); do
    start=$EPOCHREALTIME
    "$@" >/dev/null 2>&1
    end=$EPOCHREALTIME
    t=$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')
    if [[ -z $best ]] || awk -v t="$t" -v b="$best" 'BEGIN { exit !(t < b) }'; then
      best=$t
    fi
  done
  echo "$best"
}

# The table and the log go beside the source, into the temporary directory.
convert() { (cd "$work" && "$zelk" -q "$(basename "$1")"); }
ghostscript() { gs -q -dSAFER -dBATCH -dNOPAUSE -sDEVICE=nullpage "$1"; }
ten_cats() {
  local i
  for ((i = 0; i < 10; i++)); do
    cat "$1" >/dev/null
  done
}
lines() { wc -l "$1"; }

# The peak resident set of one conversion, from /usr/bin/time -v, in KiB.
peak_kib() {
  (cd "$work" && /usr/bin/time -v "$zelk" -q "$(basename "$1")" 2>&1 >/dev/null) |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }'
}

ratio() { awk -v a="$1" -v b="$2" 'BEGIN { printf "%.2f", a / b }'; }

load() { cut -d' ' -f1-3 /proc/loadavg; }

echo "machine: $(nproc) cores, load average $(load) before the runs"
if [[ ${BATCH_ONLY:-0} != 1 ]]; then
  "$plot" --large "$points" "$source"
  bytes=$(wc -c <"$source")
  line_count=$(wc -l <"$source")
  cat "$source" >/dev/null  # into the page cache
  convert "$source" >/dev/null || {
    echo "run.sh: the plot did not convert" >&2
    exit 1
  }

  printf 'plot: %d observed points, %d lines, %.1f MB\n' "$points" "$line_count" \
    "$(awk -v b="$bytes" 'BEGIN { print b / 1e6 }')"
  t_zelk=$(best_seconds convert "$source")
  t_gs=$(best_seconds ghostscript "$source")
  t_cats=$(best_seconds ten_cats "$source")
  t_wc=$(best_seconds lines "$source")
  printf 'best of %d runs, seconds: zelk %s, gs nullpage %s, ten cats %s, wc -l %s\n' \
    "$runs" "$t_zelk" "$t_gs" "$t_cats" "$t_wc"
  echo "zelk / gs nullpage:  $(ratio "$t_zelk" "$t_gs")    (target at most 1.0)"
  echo "zelk / ten cats:     $(ratio "$t_zelk" "$t_cats")    (target at most 12)"
  echo "zelk / wc -l:        $(ratio "$t_zelk" "$t_wc")"

  echo "peak RSS, 1x:        $(peak_kib "$source") KiB    (target under 10240)"
  if [[ ${SKIP_LARGE:-0} != 1 ]]; then
    large10=$work/large10.ps
    "$plot" --large $((points * 10)) "$large10"
    rm -f "$source" "${source%.ps}.txt"  # room on a small temporary disk
    echo "peak RSS, 10x:       $(peak_kib "$large10") KiB    (target under 10240)"
    rm -f "$large10" "${large10%.ps}.txt"
  fi
fi

# ---- Batch figures: files per second at -j 1, -j 4 and -j (all cores) -----------------------
# 500 copies of an example in one batch; printed only by a program that converts several files
# at once. The peak resident set is that of the whole batch at -j 4.
if "$zelk" --help 2>&1 | grep -q -- '--jobs'; then
  example=$(dirname "$(realpath "$0")")/../examples/quartz.ps
  batch=$work/batch
  mkdir -p "$batch"
  for ((i = 0; i < 500; i++)); do
    cp "$example" "$batch/copy$i.ps"
  done
  run_batch() { (cd "$batch" && "$zelk" -q "$@" copy*.ps); }
  # Every timed run replaces the tables of the run before it, and none waits for the disk to
  # write out the copies just made or the large plots just deleted.
  run_batch -j 1 >/dev/null
  sync
  # The three are timed in turn within each round, so that a change in what else the machine
  # runs falls on all three alike; each keeps its best round.
  t_j1="" t_j4="" t_all=""
  keep_best() { # keep_best BEST NEW: the smaller of the two
    if [[ -z $1 ]] || awk -v t="$2" -v b="$1" 'BEGIN { exit !(t < b) }'; then echo "$2"; else echo "$1"; fi
  }
  for ((round = 0; round < runs; round++)); do
    saved=$runs
    runs=1
    t_j1=$(keep_best "$t_j1" "$(best_seconds run_batch -j 1)")
    t_j4=$(keep_best "$t_j4" "$(best_seconds run_batch -j 4)")
    t_all=$(keep_best "$t_all" "$(best_seconds run_batch)")
    runs=$saved
  done
  # What the machine itself gives: copies of a loop that only computes, one alone, four at
  # once and one per core, timed in turn like the batch. No program can scale past this.
  spin() { awk 'BEGIN { for (i = 0; i < 4000000; i++) x += i % 7; exit x < 0 }'; }
  spins() { # spins N: N copies at once
    local k
    for ((k = 0; k < $1; k++)); do spin & done
    wait
  }
  s_1="" s_4="" s_all=""
  for ((round = 0; round < runs; round++)); do
    saved=$runs
    runs=1
    s_1=$(keep_best "$s_1" "$(best_seconds spins 1)")
    s_4=$(keep_best "$s_4" "$(best_seconds spins 4)")
    s_all=$(keep_best "$s_all" "$(best_seconds spins "$(nproc)")")
    runs=$saved
  done
  rate() { awk -v t="$1" 'BEGIN { printf "%.0f", 500 / t }'; }
  echo "batch of 500, files per second: -j 1 $(rate "$t_j1"), -j 4 $(rate "$t_j4"), -j (all $(nproc) cores) $(rate "$t_all")"
  echo "-j 4 / -j 1:         $(ratio "$t_j1" "$t_j4")    (target at least 3)"
  echo "-j / -j 1:           $(ratio "$t_j1" "$t_all")    (target at least 6 on 8 or more cores)"
  echo "the machine's own: a computing loop run 4 at once does $(ratio "$(awk -v s="$s_1" 'BEGIN { print 4 * s }')" "$s_4") times one's work, on all cores $(ratio "$(awk -v s="$s_1" -v n="$(nproc)" 'BEGIN { print n * s }')" "$s_all") times"
  peak=$( (cd "$batch" && /usr/bin/time -v "$zelk" -q -j 4 copy*.ps 2>&1 >/dev/null) |
    awk -F: '/Maximum resident set size/ { gsub(/ /, "", $2); print $2 }')
  echo "peak RSS, -j 4 batch: $peak KiB    (target under $((10240 + 4 * 2048)))"
fi
# ---- end of the batch figures -----------------------------------------------------------------

echo "load average after the runs: $(load)"
