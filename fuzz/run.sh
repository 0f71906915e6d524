#!/usr/bin/env bash
# Runs both fuzz targets side by side for SECONDS each, from the seed corpus in fuzz/corpus.
#   fuzz/run.sh BUILD_DIR SECONDS
# BUILD_DIR is a build configured with CXX=clang++ -DZELK_FUZZ=ON, its targets built. What the
# runs find is kept in BUILD_DIR/fuzz-run/: the grown corpus of each target (the next run goes
# on from it) and, for a failure, the input that caused it. A failure ends the script non-zero
# after printing that input in base64 and how to replay it.
set -uo pipefail
build=$1
seconds=$2
here=$(cd "$(dirname "$0")" && pwd)
work=$build/fuzz-run
mkdir -p "$work/tmp"

status=0
pids=()
for target in fuzz_scan fuzz_convert; do
  mkdir -p "$work/$target"
  cp -n "$here"/corpus/* "$work/$target/"
  rm -f "$work/$target-"crash-* "$work/$target-"leak-* "$work/$target-"timeout-* \
        "$work/$target-"oom-*
  # A private TMPDIR: fuzz_convert looks there for the temporary files a conversion leaves.
  TMPDIR=$work/tmp "$build/fuzz/$target" -max_total_time="$seconds" -timeout=25 \
    -print_final_stats=1 -artifact_prefix="$work/$target-" "$work/$target" \
    >"$work/$target.log" 2>&1 &
  pids+=($!)
done

i=0
for target in fuzz_scan fuzz_convert; do
  wait "${pids[$i]}"
  rc=$?
  i=$((i + 1))
  if [ $rc -eq 0 ]; then
    echo "$target: no failure in ${seconds} s;" \
      "$(grep -h -E '^stat::(number_of_executed_units|average_exec_per_sec)' "$work/$target.log" |
         tr '\n' ' ')"
    continue
  fi
  status=1
  echo "=== $target FAILED (exit $rc); the end of its output:"
  grep -v -E '^#[0-9]+[[:space:]]+(NEW|REDUCE|pulse|INITED)' "$work/$target.log" | tail -n 80
  for input in "$work/$target-"{crash,leak,timeout,oom}-*; do
    [ -e "$input" ] || continue
    echo "=== the input that failed ($(wc -c <"$input") bytes), in base64:"
    base64 -w 76 "$input"
    echo "=== to replay it: base64 -d > input.ps, then $build/fuzz/$target input.ps"
  done
done
exit $status
