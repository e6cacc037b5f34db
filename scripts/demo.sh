#!/usr/bin/env bash
# The main job on a sample the project makes itself: build, generate 30 s of
# music-like stereo audio, embed a payload, decode it and print the result.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release >/dev/null
cmake --build build -j "$(nproc)" --target snvl_enc snvl_dec snvl_make_sample
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
payload=${1:-0x5EC0DE42}
./build/snvl_make_sample "$work/sample.wav" -seconds=30 -rate=44100 -channels=2
./build/snvl_enc "$work/sample.wav" "$work/marked.wav" "$payload" -nosplash
echo
digits=${payload#0x}
./build/snvl_dec "$work/marked.wav" $(( ${#digits} / 2 )) -nosplash
