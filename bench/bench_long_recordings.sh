#!/usr/bin/env bash
# Memory and CPU time of snvl_dec on long recordings: one hour of 44100 Hz
# 16-bit stereo music and ten hours of 8000 Hz 16-bit mono music, each with a
# 4-byte payload in its first minutes, decoded whole and by slices (60 s
# slices with -stop_on_found for the hour, 600 s slices over all ten hours).
# Prints the CPU seconds (user + system) and the peak resident memory of each
# decode (one run each: they are long), then the goals: sliced, the hour under
# 0.8 GB and the ten hours under 3 GB; every sliced run finds the payload in
# its first slice.
#
# The recordings (about 1.2 GB) are written to a folder under the build
# folder and removed at the end. Set CASES to a subset of
# "hour-whole hour-sliced ten-whole ten-sliced" to run fewer.
#
# usage: bench/bench_long_recordings.sh [build-dir]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cases=${CASES:-hour-whole hour-sliced ten-whole ten-sliced}
enc=$build/snvl_enc
dec=$build/snvl_dec
gen=$build/snvl_make_sample
source bench/require_programs.sh
require_programs "$build" snvl_enc snvl_dec snvl_make_sample

work=$(mktemp -d "$build/long_recordings.XXXXXX")
trap 'rm -rf "$work"' EXIT
payload=5EA1F00D
declare -A peak_kb

# Little-endian bytes of a number: le <bytes> <value>.
le() { local i; for ((i = 0; i < $1; i++)); do printf '\\x%02x' $(($2 >> 8 * i & 255)); done; }

# A long recording whose first marked_seconds carry the payload: hours of
# generated music (each of its own seed, made one at a time to spare memory)
# joined into one file, its start overwritten by a marked clip. Every file
# here has the 44-byte header of 16-bit PCM with up to two channels.
make_recording() {  # name, hours, marked seconds, rate, channels
  local name=$1 hours=$2 marked=$3 rate=$4 channels=$5 h
  local data=$((hours * 3600 * rate * channels * 2))
  printf "RIFF$(le 4 $((data + 36)))WAVEfmt $(le 4 16)$(le 2 1)$(le 2 "$channels")$(le 4 "$rate")$(le 4 \
    $((rate * channels * 2)))$(le 2 $((channels * 2)))$(le 2 16)data$(le 4 "$data")" >"$work/$name.wav"
  for ((h = 0; h < hours; h++)); do
    "$gen" "$work/part.wav" -seconds=3600 -rate="$rate" -channels="$channels" -format=s16 -seed=$((5 + h))
    tail -c +45 "$work/part.wav" >>"$work/$name.wav"
  done
  "$gen" "$work/clip.wav" -seconds="$marked" -rate="$rate" -channels="$channels" -format=s16 -seed=4
  "$enc" "$work/clip.wav" "$work/marked.wav" "$payload" -nosplash -silent
  dd if="$work/marked.wav" of="$work/$name.wav" bs=1M iflag=skip_bytes,count_bytes oflag=seek_bytes \
    skip=44 seek=44 count=$((marked * rate * channels * 2)) conv=notrunc status=none
  rm -f "$work/part.wav" "$work/clip.wav" "$work/marked.wav"
}

measure() {  # case name, file, expect (found|any), decoder options
  local name=$1 file=$2 expect=$3
  shift 3
  /usr/bin/time -v "$dec" "$file" 4 -nosplash -silent "$@" >"$work/out" 2>"$work/time" \
    || { cat "$work/out" "$work/time" >&2; exit 1; }
  if [[ $expect == found ]]; then
    grep -q "Found watermark: 0x$payload " "$work/out" \
      || { echo "$name: payload not found:" >&2; head -c 2000 "$work/out" >&2; exit 1; }
  fi
  local cpu peak result
  cpu=$(awk -F': ' '/User time/ {u = $2} /System time/ {s = $2} END {print u + s}' "$work/time")
  peak=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$work/time")
  peak_kb[$name]=$peak
  result=$(grep -m1 -o "Found watermark: 0x[0-9A-F]*\|No watermark detected" "$work/out" || echo "-")
  awk -v n="$name" -v c="$cpu" -v r="$peak" -v t="$result" 'BEGIN {
    printf "%-12s cpu %8.2f s   peak %8.1f MB   %s\n", n, c, r / 1024, t }'
}

wanted() { [[ " $cases " == *" $1 "* ]]; }

echo "snvl_dec on long recordings, 16-bit music, 4-byte payload in the first minutes, one run each"
if wanted hour-whole || wanted hour-sliced; then
  make_recording hour 1 120 44100 2
  wanted hour-whole && measure hour-whole "$work/hour.wav" any
  wanted hour-sliced && measure hour-sliced "$work/hour.wav" found -slice_length=60 -slice_step=60 -stop_on_found
  rm -f "$work/hour.wav"
fi
if wanted ten-whole || wanted ten-sliced; then
  make_recording ten 10 1200 8000 1
  wanted ten-whole && measure ten-whole "$work/ten.wav" any
  wanted ten-sliced && measure ten-sliced "$work/ten.wav" found -slice_length=600 -slice_step=600
  rm -f "$work/ten.wav"
fi

goal() {  # text, case, limit in MB
  [[ -n ${peak_kb[$2]:-} ]] || return 0
  if ((peak_kb[$2] < $3 * 1024)); then echo "met     $1 ($((peak_kb[$2] / 1024)) MB)"; else
    echo "MISSED  $1 ($((peak_kb[$2] / 1024)) MB)"; fi
}
echo
goal "one hour of 44.1 kHz stereo by 60 s slices under 0.8 GB" hour-sliced 800
goal "ten hours of 8 kHz mono by 600 s slices under 3 GB" ten-sliced 3000
