#!/usr/bin/env bash
# Runs the three fuzz targets side by side for SECONDS each.
#   fuzz/run.sh BUILD_DIR SECONDS
# BUILD_DIR is a build configured with CXX=clang++ -DZELK_FUZZ=ON, its targets and zelk built.
#
# The seeds, each cut to its first 16 KB (a target mutates whole inputs, and a 280 KB plot
# runs a fifth as many executions a second), are made here at every run:
#   fuzz_scan, fuzz_convert  the small plots of fuzz/corpus, and GSAS's own plots from the
#                            folders ZELK_GSAS_REAL and ZELK_GSAS_REAL_2 name (else
#                            shared/gsas-real beside the source tree and gsas-real-2 beside
#                            that, where they are); those stay outside the repository
#   fuzz_picture             the tables of examples/*.ps in both layouts, tab-separated and
#                            CSV, as the build's zelk writes them, each also with a plot's
#                            words after it
# with a dictionary of GSAS's drawing words (fuzz/gsas.dict) or of the tables' words
# (fuzz/table.dict). What the runs find is kept in BUILD_DIR/fuzz-run/: the grown corpus of
# each target (the next run goes on from it) and, for a failure, the input that caused it. A
# failure ends the script non-zero after printing that input in base64 and how to replay it.
set -uo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz-run
seeds=$work/seeds
cut=16384
targets=(fuzz_scan fuzz_convert fuzz_picture)
mkdir -p "$work/tmp"
rm -rf "$seeds"
mkdir -p "$seeds/plots" "$seeds/tables" "$seeds/examples"

# Cuts the plots of a folder of GSAS's own (named by the variable $1, else $2) into the seeds;
# a folder named on purpose must be there, as for the tests.
cut_real_plots() {
  local variable=$1 folder=${!1:-$2} count=0
  if [ -d "$folder" ]; then
    for plot in "$folder"/*.PS "$folder"/*.EPS; do
      [ -e "$plot" ] || continue
      head -c $cut "$plot" >"$seeds/plots/$(basename "$folder")-$(basename "$plot")"
      count=$((count + 1))
    done
    echo "seeds: $count real GSAS plots from $folder, cut to $cut bytes"
  elif [ -n "${!variable:-}" ]; then
    echo "the real GSAS plots are missing: no directory $folder (named by $variable)" >&2
    exit 1
  else
    echo "seeds: no real GSAS plots at $folder ($variable may name the folder)"
  fi
}
first=${ZELK_GSAS_REAL:-$(cd "$here/../.." && pwd)/shared/gsas-real}
cut_real_plots ZELK_GSAS_REAL "$first"
cut_real_plots ZELK_GSAS_REAL_2 "$(dirname "$first")/gsas-real-2"

# The examples' tables in the four forms; the example that is no plot makes none.
cp "$here"/../examples/*.ps "$seeds/examples/"
for layout in xyyy xyxy; do
  for ext in txt csv; do
    options=(-q -f "$layout" --log "$seeds/log.txt")
    [ "$ext" = csv ] && options+=(--csv)
    "$build/zelk" "${options[@]}" "$seeds/examples/"*.ps 2>/dev/null
    for table in "$seeds/examples/"*."$ext"; do
      [ -e "$table" ] || continue
      head -c $cut "$table" >"$seeds/tables/$(basename "$table" ".$ext")-$layout.$ext"
      rm "$table"
    done
  done
done
if [ -z "$(ls "$seeds/tables")" ]; then
  echo "the examples gave no table to seed fuzz_picture with (see $seeds/log.txt)" >&2
  exit 1
fi
# Each table again with a plot's words after a form feed (its title lines, then the X and the
# Y axis's names), a constant-wavelength profile's and a time-of-flight one's, so that
# fuzz_picture reaches the words of the picture, the record and the CIF; the table is cut
# shorter, so that the words stay within the inputs' length.
words_cw=$'garnet   Hist  1\nLambda 1.9090 A, L-S cycle   18          Obsd. and Diff. Profiles'
words_cw+=$'\nScaling: 40.0(  2.0X)  60.0(  4.0X)\n2\\gH, deg\nCounts'
words_tof=$'Nickel   Hist  2\nBank  3, 2-Theta   148.3                 Obsd. and Diff. Profiles'
words_tof+=$'\nTOF, msec\nCounts/\\gmsec.'
for table in "$seeds/tables/"*; do
  for kind in cw tof; do
    words=words_$kind
    { head -c $((cut - 512)) "$table"; printf '\f%s' "${!words}"; } >"$table.$kind-words"
  done
done

status=0
pids=()
for target in "${targets[@]}"; do
  if [ "$target" = fuzz_picture ]; then
    corpus=("$seeds/tables")
    dict=$here/table.dict
  else
    corpus=("$here/corpus" "$seeds/plots")
    dict=$here/gsas.dict
  fi
  mkdir -p "$work/$target"
  rm -f "$work/$target-"crash-* "$work/$target-"leak-* "$work/$target-"timeout-* \
        "$work/$target-"oom-*
  # New inputs go to the first directory only; the seeds stay as they are. A private TMPDIR:
  # fuzz_convert looks there for the temporary files a conversion leaves.
  TMPDIR=$work/tmp "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 \
    -max_len=$cut -dict="$dict" -print_final_stats=1 -artifact_prefix="$work/$target-" \
    "$work/$target" "${corpus[@]}" >"$work/$target.log" 2>&1 &
  pids+=($!)
done

i=0
for target in "${targets[@]}"; do
  wait "${pids[$i]}"
  rc=$?
  i=$((i + 1))
  if [ $rc -eq 0 ]; then
    echo "$target: no failure in ${seconds} s;" \
      "$(grep -h -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/$target.log" |
         tr '\n' ' ')$(grep -h -o -E 'DONE +cov: [0-9]+ ft: [0-9]+' "$work/$target.log" |
         sed -E 's/DONE +/ /')"
    continue
  fi
  status=1
  echo "=== $target FAILED (exit $rc); the end of its output:"
  grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED)' "$work/$target.log" | tail -n 80
  for input in "$work/$target-"{crash,leak,timeout,oom}-*; do
    [ -e "$input" ] || continue
    echo "=== the input that failed ($(wc -c <"$input") bytes), in base64:"
    base64 -w 76 "$input"
    echo "=== to replay it: base64 -d > input, then $build/fuzz/$target input"
  done
done
exit $status
