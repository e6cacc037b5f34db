#!/usr/bin/env bash
# How often snvl_dec reports a WRONG payload, against how often it finds the
# right one or nothing. Marks generated 30 s music clips (SEEDS seeds, payload
# sizes 1 2 4 8 20, mono and stereo), then decodes each after every attack:
# white noise at 8 .. 28 dB SNR, and MP3 at 64 kbit/s, resampling to 32 kHz
# and a 0.1 % speed change, each with noise at 16 and 22 dB on top.
#
# 20-byte clips last 60 s: 30 s hold fewer than the five copies the decoder needs.
#
# Writes OUT/results.tsv, one line per decode: seed, bytes, channels, attack,
# outcome (exact, none, WRONG, error), reported text and percent, and for a
# reported text what the -show_candidates_detailed trace said of it: channel
# and sync candidate (1-based) of its first validation, rank/pool/rows there,
# agreement and final percent, in how many sync candidates the same text was
# validated, how many other texts were validated, and the positions where the
# row differs from candidate 0 ("-" unless DEC is a measuring build that adds
# a line "deb: detail: dist=N ..." after each trace line). Then prints
# exact/none/WRONG counts per attack. With TRACES=1 the decoder's whole output
# of every decode is kept in OUT/traces/. sox runs repeatably (-R): two
# decoders given the same seeds see the same audio.
#
# usage: bench/wrong_payload_rate.sh [build-dir [out-dir]]
#   SEEDS (default 20), FIRST_SEED (default 1), JOBS (default 8),
#   DEC (default build-dir/snvl_dec)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$(mktemp -d)}
export SEEDS=${SEEDS:-20}
export ENC=$build/snvl_enc GEN=$build/snvl_make_sample DEC=${DEC:-$build/snvl_dec}
for tool in "$ENC" "$DEC" "$GEN" "$(command -v sox)" "$(command -v ffmpeg)"; do
  [[ -x $tool ]] || { echo "missing tool ${tool:-sox or ffmpeg}" >&2; exit 1; }
done
mkdir -p "$out/traces"
export OUT=$out

# Prints one result line per attack of one marked clip.
mark_and_attack() {  # seed bytes channels
  local seed=$1 bytes=$2 ch=$3
  local seconds=30 w
  ((bytes < 20)) || seconds=60
  w=$(mktemp -d)
  trap 'rm -rf "$w"' RETURN
  local payload
  payload=$(python3 -c "import random; r = random.Random($seed * 1000 + $bytes); print(''.join(r.choice('0123456789ABCDEF') for _ in range(2 * $bytes)))")
  "$GEN" "$w/o.wav" -kind=music -channels="$ch" -seconds="$seconds" -seed="$seed"
  "$ENC" "$w/o.wav" "$w/m.wav" "$payload" -nosplash -silent
  "$GEN" "$w/n.wav" -kind=noise -channels="$ch" -seconds=$((seconds + 5)) -seed=$((seed + 1000))
  rms() { sox -R "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
  local noise_rms
  noise_rms=$(rms "$w/n.wav")
  add_noise() {  # in snr out
    local gain
    gain=$(awk -v c="$(rms "$1")" -v n="$noise_rms" -v s="$2" 'BEGIN {printf "%.9f", c / n / 10 ^ (s / 20)}')
    sox -R -m -v 1 "$1" -v "$gain" "$w/n.wav" "$3" trim 0 $((seconds - 1))
  }
  ffmpeg -nostdin -loglevel error -y -i "$w/m.wav" -b:a 64k "$w/m.mp3"
  ffmpeg -nostdin -loglevel error -y -i "$w/m.mp3" -c:a pcm_s16le "$w/mp3.wav"
  sox -R "$w/m.wav" "$w/speed.wav" speed 1.001 rate 44100

  local attacks=() snr base
  for snr in 8 10 12 14 16 18 20 22 24 26 28; do attacks+=("noise$snr"); done
  # mp3 and speed: noise on the changed audio
  for base in mp3 rate speed; do attacks+=("${base}+noise16" "${base}+noise22"); done
  local a input
  for a in "${attacks[@]}"; do
    input=$w/$a.wav
    case $a in
      noise*) add_noise "$w/m.wav" "${a#noise}" "$input" ;;
      rate*)  # the noise goes in first: the decoder reads 32 kHz, the noise file is 44.1 kHz
        add_noise "$w/m.wav" "${a##*noise}" "$w/noisy.wav"
        sox -R "$w/noisy.wav" -r 32000 "$input" ;;
      *) add_noise "$w/${a%%+*}.wav" "${a##*noise}" "$input" ;;
    esac
    "$DEC" "$input" "$bytes" -nosplash -show_candidates_detailed >"$w/dec.txt" 2>&1 || true
    [[ ${TRACES:-0} != 1 ]] || cp "$w/dec.txt" "$OUT/traces/${seed}_${bytes}_${ch}_$a.txt"
    awk -v seed="$seed" -v bytes="$bytes" -v ch="$ch" -v attack="$a" -v payload="$payload" '
      /^Processing channel/ { channel = $3 + 0; sync = 0 }
      /^Searching at offset/ { sync++; key = channel "/" sync }
      /^deb: watermark \(solution:/ {
        split($4, s, "/"); hex = $5; pct = $6; gsub(/[()%,]/, "", pct)
        last = hex
        if (!(hex in first)) { first[hex] = channel "\t" sync "\t" s[1] "/" s[2] "/" s[3]+0 "\t" pct; dist[hex] = "-" }
        if (!((hex, key) in seen)) { seen[hex, key] = 1; count[hex]++ }
      }
      /^deb: detail:/ { if (dist[last] == "-") { sub(/dist=/, "", $3); dist[last] = $3 } }
      /^factor:/ && last != "" && !(last in final) { f = $NF; gsub(/[()%]/, "", f); final[last] = f }
      /^Found watermark: 0x/ { found = $3; sub(/^0x/, "", found); fpct = $4; gsub(/[()%]/, "", fpct) }
      /^No watermark detected/ { none = 1 }
      END {
        if (found != "") outcome = found == payload ? "exact" : "WRONG"
        else outcome = none ? "none" : "error"
        others = 0
        for (h in count) if (h != found) others++
        line = seed "\t" bytes "\t" ch "\t" attack "\t" outcome "\t" (found == "" ? "-" : found) "\t" (fpct == "" ? "-" : fpct)
        if (found != "" && found in first)
          line = line "\t" first[found] "\t" final[found] "\t" count[found] "\t" others "\t" dist[found]
        print line
      }' "$w/dec.txt"
  done
}
export -f mark_and_attack

first=${FIRST_SEED:-1}
for ((seed = first; seed < first + SEEDS; seed++)); do
  for bytes in 1 2 4 8 20; do
    for ch in 1 2; do echo "$seed $bytes $ch"; done
  done
done | xargs -P "${JOBS:-8}" -n 3 bash -c 'mark_and_attack "$@"' _ >"$out/results.tsv"

echo "results: $out/results.tsv (seed bytes channels attack outcome text percent channel sync rank/pool/rows" \
  "agreement% final% confirming-syncs other-texts distance)"
awk -F'\t' 'NF >= 5 {n[$4]++; c[$4, $5]++; t[$5]++} END {
  printf "%-16s %6s %6s %6s %6s\n", "attack", "exact", "none", "WRONG", "error"
  for (a in n) printf "%-16s %6d %6d %6d %6d\n", a, c[a, "exact"], c[a, "none"], c[a, "WRONG"], c[a, "error"] | "sort -V"
  close("sort -V")
  printf "%-16s %6d %6d %6d %6d\n", "all", t["exact"], t["none"], t["WRONG"], t["error"]
}' "$out/results.tsv"
