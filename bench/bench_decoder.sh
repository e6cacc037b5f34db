#!/usr/bin/env bash
# Whole-program timing of snvl_dec: marks generated 16-bit stereo music of
# 30 s and 180 s at 44100 Hz with a 4-byte payload, then decodes each at the
# defaults, with -fast_scan and with -time_stretch=1.5. Every decode must find
# the payload. Prints the median CPU seconds (user + system) of RUNS runs
# (default 3), the real-time factor (seconds of audio per CPU second) and the
# peak resident memory, then the goals: 30 s at defaults under 0.5 CPU s,
# -time_stretch=1.5 under 3 CPU s, -fast_scan at least twice as fast as the
# defaults, 180 s peak memory under 200 MB.
#
# usage: bench/bench_decoder.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
runs=${RUNS:-3}
enc=$build/snvl_enc
dec=$build/snvl_dec
gen=$build/snvl_make_sample
source bench/require_programs.sh
require_programs "$build" snvl_enc snvl_dec snvl_make_sample

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
payload=5EA1F00D
declare -A cpu rss

measure() {  # name, seconds, extra decoder options
  local name=$1 seconds=$2
  shift 2
  local file=$work/marked_$seconds.wav times=() peak=0
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -v "$dec" "$file" 4 -nosplash -silent "$@" >"$work/out" 2>"$work/time" \
      || { cat "$work/out" "$work/time" >&2; exit 1; }
    grep -q "^Found watermark: 0x$payload " "$work/out" \
      || { echo "$name: payload not found:" >&2; cat "$work/out" >&2; exit 1; }
    times+=("$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {print u + s}' "$work/time")")
    local r
    r=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
    ((r > peak)) && peak=$r
  done
  cpu[$name]=$(printf '%s\n' "${times[@]}" | sort -g | awk '{a[NR] = $1} END {print a[int((NR + 1) / 2)]}')
  rss[$name]=$peak
  awk -v n="$name" -v c="${cpu[$name]}" -v r="$peak" -v a="$seconds" 'BEGIN {
    if (c <= 0) c = 0.001;
    printf "%-22s cpu %7.3f s   %8.1fx real time   peak %7.1f MB\n", n, c, a / c, r / 1024 }'
}

for seconds in 30 180; do
  "$gen" "$work/in_$seconds.wav" -seconds="$seconds" -rate=44100 -channels=2 -format=s16 -kind=music -seed=5
  "$enc" "$work/in_$seconds.wav" "$work/marked_$seconds.wav" "$payload" -nosplash -silent
done

echo "snvl_dec, 44100 Hz 16-bit stereo music, 4-byte payload, median of $runs runs"
for seconds in 30 180; do
  measure "${seconds}s defaults" "$seconds"
  measure "${seconds}s -fast_scan" "$seconds" -fast_scan
  measure "${seconds}s -time_stretch=1.5" "$seconds" -time_stretch=1.5
done

goal() {  # text, awk condition over a and b, a, b
  if awk -v a="$3" -v b="$4" "BEGIN {exit !($2)}"; then echo "met     $1"; else echo "MISSED  $1"; fi
}
echo
goal "30 s at defaults under 0.5 CPU s (${cpu[30s defaults]} s)" "a < 0.5" "${cpu[30s defaults]}" 0
goal "30 s with -time_stretch=1.5 under 3 CPU s (${cpu[30s -time_stretch=1.5]} s)" "a < 3" \
  "${cpu[30s -time_stretch=1.5]}" 0
for seconds in 30 180; do
  goal "$seconds s -fast_scan at least 2x faster than defaults (${cpu[${seconds}s defaults]} / ${cpu[${seconds}s -fast_scan]} s)" \
    "b <= 0 || a / b >= 2" "${cpu[${seconds}s defaults]}" "${cpu[${seconds}s -fast_scan]}"
done
max180=0
for name in "180s defaults" "180s -fast_scan" "180s -time_stretch=1.5"; do
  ((rss[$name] > max180)) && max180=${rss[$name]}
done
goal "180 s peak memory under 200 MB ($((max180 / 1024)) MB)" "a < 200 * 1024" "$max180" 0
