#!/usr/bin/env bash
# Whole-program timing of snvl_enc: embeds a 4-byte payload into a generated
# 16-bit stereo file at 44100 Hz (180 s unless SECONDS_OF_AUDIO is set),
# without cache, with a cold cache and with a warm cache, RUNS times each
# (default 5). Prints the median CPU seconds (user + system), the real-time
# factor (seconds of audio per CPU second), peak resident memory, and peak
# memory against the input's samples as single-precision floats (frames x
# channels x 4 bytes). The first run's CPU time is printed beside the median:
# on a virtual machine that hands freed memory back to its host, a run just
# after another process pays extra system time to get that memory again.
#
# usage: bench/bench_embedder.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${SECONDS_OF_AUDIO:-180}
runs=${RUNS:-5}
enc=$build/snvl_enc
gen=$build/snvl_make_sample
source bench/require_programs.sh
require_programs "$build" snvl_enc snvl_make_sample

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" "$work/in.wav" -seconds="$seconds" -rate=44100 -channels=2 -format=s16 -kind=music -seed=7
float_bytes=$((seconds * 44100 * 2 * 4))

measure() {  # name, extra options; a cold run starts from an empty cache
  local name=$1 times=() peak=0
  shift
  for ((i = 0; i < runs; i++)); do
    [[ $name == cold ]] && { rm -rf "$work/cache"; mkdir "$work/cache"; }
    /usr/bin/time -v "$enc" "$work/in.wav" "$work/out_$name.wav" 0A1B2C3D -nosplash -silent "$@" \
      2>"$work/time" || { cat "$work/time" >&2; exit 1; }
    times+=("$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {print u + s}' "$work/time")")
    local r
    r=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    ((r > peak)) && peak=$r
  done
  local median
  median=$(printf '%s\n' "${times[@]}" | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}')
  awk -v n="$name" -v c="$median" -v first="${times[0]}" -v r="$peak" -v a="$seconds" -v f="$float_bytes" 'BEGIN {
    if (c <= 0) c = 0.001;
    printf "%-10s cpu %7.3f s (first run %.3f s)   %7.1fx real time   peak %7.1f MB   %.2fx input floats\n",
           n, c, first, a / c, r / 1024, r * 1024 / f }'
}

echo "snvl_enc, ${seconds} s of 44100 Hz 16-bit stereo, 4-byte payload, median of $runs runs"
measure no_cache
measure cold -cache_dir="$work/cache"
measure warm -cache_dir="$work/cache"
cmp -s "$work/out_no_cache.wav" "$work/out_warm.wav" && echo "warm-cache output is byte-identical" \
  || { echo "warm-cache output differs" >&2; exit 1; }
