#!/usr/bin/env bash
# How often snvl_dec reports a WRONG payload, against how often it finds the
# right one or nothing. Marks 30 s clips (SEEDS seeds, payload sizes 1 2 4 8
# 20, mono and stereo): generated music for even seeds, speech that espeak-ng
# makes for odd seeds (voice, speed and pitch drawn from the seed). Then
# decodes each clip after every attack:
#   noise8 .. noise28   white noise at 8 .. 28 dB SNR
#   mp3/rate/speed+noiseN  MP3 at 64 kbit/s, resampling to 32 kHz or a 0.1 %
#                       speed change, with noise at 16 or 22 dB on top
#   phone               300-3400 Hz band at 8 kHz, mono, back to 44.1 kHz
#   opus32, mp3_32      Opus (libopus) and MP3 at 32 kbit/s
#   hall                sox reverb 80 50 100
#   echo                sox echo 0.8 0.88 60 0.4 (one echo after 60 ms)
#
# 20-byte clips last 60 s: 30 s hold fewer than the five copies the decoder needs.
#
# With MUSIC_DIR set, every seed is real music instead (mono and stereo): an
# excerpt of one of the directory's tracks (any format FFmpeg reads) that are
# long enough, taken from the sorted list of its files (TRACKS=even or odd:
# only the files at even or odd positions of that list, so that one half can
# be kept out of tuning).
# Seed s takes track s mod n of the n selected ones, at 20 + 40 k seconds for
# k = s div n (held within the track).
#
# Each decode is weighed twice: the line "Found watermark" gives the verdict
# of the decoder itself (the guarded rule), and a decoder built with
# -DSNVL_TRIAL_VERDICTS=ON also prints what the result selection without the
# doubt weighing would have reported on the same decode ("-" when DEC is an
# ordinary build). bench/build_trial_decoder.sh makes such a build.
#
# Writes OUT/results.tsv, one line per decode: seed, bytes, channels, kind,
# attack, then outcome (exact, none, WRONG, error) and text of the guarded and
# of the unguarded rule. Prints exact/none/WRONG of both rules per attack and
# per kind. With TRACES=1 the decoder's whole -show_candidates_detailed output
# of every decode is kept in OUT/traces/. sox runs repeatably (-R): two
# decoders given the same seeds see the same audio.
#
# usage: bench/wrong_payload_rate.sh [build-dir [out-dir]]
#   SEEDS (default 20), FIRST_SEED (default 1), JOBS (default 6),
#   DEC (default build-dir/snvl_dec), SIZES (default "1 2 4 8 20"), SIZES_PER_SEED,
#   MUSIC_DIR and TRACKS (real music, see above)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
out=${2:-$(mktemp -d)}
export ENC=$build/snvl_enc GEN=$build/snvl_make_sample DEC=${DEC:-$build/snvl_dec}
for tool in "$ENC" "$DEC" "$GEN" "$(command -v sox)" "$(command -v ffmpeg)" "$(command -v espeak-ng)"; do
  [[ -x $tool ]] || { echo "missing tool ${tool:-sox, ffmpeg or espeak-ng}" >&2; exit 1; }
done
mkdir -p "$out/traces"
export OUT=$out

# Speech of the given length, 44.1 kHz, ch channels: random words of a small
# list spoken by one of several voices.
make_speech() {  # seed seconds ch out
  local seed=$1 seconds=$2 ch=$3 target=$4 w
  w=$(dirname "$target")
  python3 - "$seed" "$seconds" >"$w/speech.txt" <<'EOF'
import random, sys
r = random.Random(int(sys.argv[1]))
words = ("the a river stone morning light over under quickly never window garden seven eleven "
         "market station between music people again winter summer yellow broken silver table "
         "listen remember today tomorrow because nothing little mountain paper letter voice").split()
print(" ".join(r.choice(words) + ("." if r.random() < 0.12 else "") for _ in range(4 * int(sys.argv[2]))))
EOF
  local voices=(en-us de es it nl pl pt sv) speed pitch
  speed=$((120 + seed * 37 % 80))
  pitch=$((25 + seed * 13 % 50))
  espeak-ng -v "${voices[seed % ${#voices[@]}]}" -s "$speed" -p "$pitch" -f "$w/speech.txt" -w "$w/speech.wav"
  sox -R -V1 "$w/speech.wav" -r 44100 -c "$ch" -b 16 "$target" gain -n -3 pad 0 "$seconds" trim 0 "$seconds"
}

# A real-music excerpt for the seed (see MUSIC_DIR above), 44.1 kHz, ch channels.
excerpt() {  # seed seconds ch out
  local seed=$1 seconds=$2 ch=$3 target=$4
  local tracks=() i=0 f length
  for f in "$MUSIC_DIR"/*; do
    length=$(ffprobe -v error -show_entries format=duration -of csv=p=0 "$f" 2>/dev/null || echo 0)
    case ${TRACKS:-all} in even) ((i % 2 == 0)) ;; odd) ((i % 2 == 1)) ;; *) true ;; esac &&
      awk -v l="$length" -v s="$seconds" 'BEGIN {exit !(l >= s + 2)}' && tracks+=("$f:$length")
    i=$((i + 1))
  done
  ((${#tracks[@]} > 0)) || { echo "no track of at least $((seconds + 2)) s in $MUSIC_DIR" >&2; return 1; }
  local n=${#tracks[@]} pick start
  pick=${tracks[seed % n]}
  start=$(awk -v k=$((seed / n)) -v l="${pick##*:}" -v s="$seconds" 'BEGIN {t = 20 + 40 * k; r = l - s - 1; print (t > r ? t % int(r) : t)}')
  ffmpeg -nostdin -hide_banner -loglevel error -y -ss "$start" -t "$seconds" -i "${pick%:*}" -ar 44100 -ac "$ch" \
    -sample_fmt s16 "$target"
}

# Prints one result line per attack of one marked clip.
mark_and_attack() {  # seed bytes channels
  local seed=$1 bytes=$2 ch=$3
  local seconds=30 w kind=music
  ((bytes < 20)) || seconds=60
  ((seed % 2 == 0)) || kind=speech
  w=$(mktemp -d)
  trap 'rm -rf "$w"' RETURN
  local payload
  payload=$(python3 -c "import random; r = random.Random($seed * 1000 + $bytes); print(''.join(r.choice('0123456789ABCDEF') for _ in range(2 * $bytes)))")
  if [[ -n ${MUSIC_DIR:-} ]]; then
    kind=music
    excerpt "$seed" "$seconds" "$ch" "$w/o.wav"
  elif [[ $kind == music ]]; then
    "$GEN" "$w/o.wav" -kind=music -channels="$ch" -seconds="$seconds" -seed="$seed"
  else
    make_speech "$seed" "$seconds" "$ch" "$w/o.wav"
  fi
  "$ENC" "$w/o.wav" "$w/m.wav" "$payload" -nosplash -silent >/dev/null
  "$GEN" "$w/n.wav" -kind=noise -channels="$ch" -seconds=$((seconds + 5)) -seed=$((seed + 1000))
  rms() { sox -R "$1" -n stat 2>&1 | awk '/RMS +amplitude/ {print $3}'; }
  local noise_rms
  noise_rms=$(rms "$w/n.wav")
  add_noise() {  # in snr out
    local gain
    gain=$(awk -v c="$(rms "$1")" -v n="$noise_rms" -v s="$2" 'BEGIN {printf "%.9f", c / n / 10 ^ (s / 20)}')
    sox -R -m -v 1 "$1" -v "$gain" "$w/n.wav" "$3" trim 0 $((seconds - 1))
  }
  codec() {  # extension bit-rate encoder out
    ffmpeg -nostdin -loglevel error -y -i "$w/m.wav" -c:a "$3" -b:a "$2" "$w/coded.$1"
    ffmpeg -nostdin -loglevel error -y -i "$w/coded.$1" -ar 44100 -c:a pcm_s16le "$4"
  }
  codec mp3 64k libmp3lame "$w/mp3.wav"
  sox -R "$w/m.wav" "$w/speed.wav" speed 1.001 rate 44100

  local attacks=() snr base
  for snr in 8 10 12 14 16 18 20 22 24 26 28; do attacks+=("noise$snr"); done
  # mp3 and speed: noise on the changed audio
  for base in mp3 rate speed; do attacks+=("${base}+noise16" "${base}+noise22"); done
  attacks+=(phone opus32 mp3_32 hall echo)
  local a input
  for a in "${attacks[@]}"; do
    input=$w/$a.wav
    case $a in
      noise*) add_noise "$w/m.wav" "${a#noise}" "$input" ;;
      rate*)  # the noise goes in first: the decoder reads 32 kHz, the noise file is 44.1 kHz
        add_noise "$w/m.wav" "${a##*noise}" "$w/noisy.wav"
        sox -R "$w/noisy.wav" -r 32000 "$input" ;;
      phone)
        sox -R "$w/m.wav" "$w/phone8k.wav" remix - sinc 300-3400 rate 8000
        sox -R "$w/phone8k.wav" "$input" rate 44100 ;;
      opus32) codec opus 32k libopus "$input" ;;
      mp3_32) codec mp3 32k libmp3lame "$input" ;;
      hall) sox -R "$w/m.wav" "$input" reverb 80 50 100 ;;
      echo) sox -R "$w/m.wav" "$input" echo 0.8 0.88 60 0.4 ;;
      *) add_noise "$w/${a%%+*}.wav" "${a##*noise}" "$input" ;;
    esac
    "$DEC" "$input" "$bytes" -nosplash -show_candidates_detailed >"$w/dec.txt" 2>&1 || true
    [[ ${TRACES:-0} != 1 ]] || cp "$w/dec.txt" "$OUT/traces/${seed}_${bytes}_${ch}_$a.txt"
    awk -v seed="$seed" -v bytes="$bytes" -v ch="$ch" -v kind="$kind" -v attack="$a" -v payload="$payload" '
      function outcome(text) { return text == "" ? (none ? "none" : "error") : text == payload ? "exact" : "WRONG" }
      /^Found watermark: 0x/ { found = $3; sub(/^0x/, "", found) }
      /^No watermark detected/ { none = 1 }
      /^trial: unguarded/ { trial = 1; if ($3 != "none" && plain == "") { plain = $3; sub(/^0x/, "", plain) } }
      END {
        print seed "\t" bytes "\t" ch "\t" kind "\t" attack "\t" outcome(found) "\t" (found == "" ? "-" : found) \
          "\t" (trial ? outcome(plain) : "-") "\t" (plain == "" ? "-" : plain)
      }' "$w/dec.txt"
  done
}
export -f mark_and_attack make_speech excerpt

# Speech is mono only: its stereo clip would hold the same channel twice.
export MUSIC_DIR TRACKS
first=${FIRST_SEED:-1}
sizes=(${SIZES:-1 2 4 8 20})
per_seed=${SIZES_PER_SEED:-${#sizes[@]}}
for ((seed = first; seed < first + ${SEEDS:-20}; seed++)); do
  for ((k = 0; k < per_seed; k++)); do
    bytes=${sizes[(seed + k) % ${#sizes[@]}]}
    echo "$seed $bytes 1"
    ((seed % 2 == 1)) && [[ -z ${MUSIC_DIR:-} ]] || echo "$seed $bytes 2"
  done
done | xargs -P "${JOBS:-6}" -n 3 bash -c 'mark_and_attack "$@"' _ >"$out/results.tsv"

echo "results: $out/results.tsv (seed bytes channels kind attack guarded-outcome text unguarded-outcome text)"
summary() {  # key-column
  awk -F'\t' -v key="$1" 'NF >= 9 {
    k = $key; n[k]++; g[k, $6]++; u[k, $8]++; tg[$6]++; tu[$8]++
  } END {
    printf "%-16s %27s   %27s\n", "", "guarded (decoder)", "unguarded"
    printf "%-16s %6s %6s %6s %6s   %6s %6s %6s %6s\n", key == 5 ? "attack" : "kind", "exact", "none", "WRONG", "error", "exact", "none", "WRONG", "error"
    for (k in n) printf "%-16s %6d %6d %6d %6d   %6d %6d %6d %6d\n", k, g[k, "exact"], g[k, "none"], g[k, "WRONG"], g[k, "error"], u[k, "exact"], u[k, "none"], u[k, "WRONG"], u[k, "error"] | "sort -V"
    close("sort -V")
    printf "%-16s %6d %6d %6d %6d   %6d %6d %6d %6d\n", "all", tg["exact"], tg["none"], tg["WRONG"], tg["error"], tu["exact"], tu["none"], tu["WRONG"], tu["error"]
  }' "$out/results.tsv"
}
summary 5
echo
summary 4
