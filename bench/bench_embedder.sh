#!/usr/bin/env bash
# Whole-program timing of snvl_enc: embeds a 4-byte payload into a generated
# 16-bit stereo file at 44100 Hz (180 s unless SECONDS_OF_AUDIO is set), once
# without cache, once with a cold cache and once with a warm cache. Prints CPU
# seconds (user + system), the real-time factor (seconds of audio per CPU
# second), peak resident memory, and peak memory against the input's samples
# as single-precision floats (frames x channels x 4 bytes).
#
# usage: bench/bench_embedder.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
seconds=${SECONDS_OF_AUDIO:-180}
enc=$build/snvl_enc
gen=$build/snvl_make_sample
source bench/require_programs.sh
require_programs "$build" snvl_enc snvl_make_sample

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
"$gen" "$work/in.wav" -seconds="$seconds" -rate=44100 -channels=2 -format=s16 -kind=music -seed=7
float_bytes=$((seconds * 44100 * 2 * 4))
mkdir "$work/cache"

run() {  # name, extra options
  local name=$1
  shift
  /usr/bin/time -v "$enc" "$work/in.wav" "$work/out_$name.wav" 0A1B2C3D -nosplash -silent "$@" 2>"$work/time_$name" \
    || { cat "$work/time_$name" >&2; exit 1; }
  local user sys rss
  user=$(awk -F': ' '/User time/ {print $2}' "$work/time_$name")
  sys=$(awk -F': ' '/System time/ {print $2}' "$work/time_$name")
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time_$name")
  awk -v n="$name" -v u="$user" -v s="$sys" -v r="$rss" -v a="$seconds" -v f="$float_bytes" 'BEGIN {
    cpu = u + s; if (cpu <= 0) cpu = 0.001;
    printf "%-10s cpu %7.3f s   %7.1fx real time   peak %7.1f MB   %.2fx input floats\n",
           n, cpu, a / cpu, r / 1024, r * 1024 / f }'
}

echo "snvl_enc, ${seconds} s of 44100 Hz 16-bit stereo, 4-byte payload"
run no_cache
run cold -cache_dir="$work/cache"
run warm -cache_dir="$work/cache"
cmp -s "$work/out_no_cache.wav" "$work/out_warm.wav" && echo "warm-cache output is byte-identical" \
  || { echo "warm-cache output differs" >&2; exit 1; }
