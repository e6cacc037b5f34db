#!/usr/bin/env bash
# Takes the README's picture of the front-end, docs/snvl_gui.png, from a real window under Xvfb.
# Run again whenever the window changes: bash scripts/screenshot_gui.sh [build-dir]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target snvl_gui

# A private copy of the program folder, so that the picture shows sample settings and the
# build's own snvl_gui.ini stays untouched.
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cp "$build"/gui/snvl_gui "$build"/gui/snvl_enc_linux_* "$build"/gui/snvl_dec_linux_* "$work"/
cat >"$work/snvl_gui.ini" <<'INI'
[General]
ShowDetails=true
Density=1
Aggressiveness=1.5
HighCapacity=false

[MainWindow]
x=0
y=0
width=640
height=720

[Encoder]
InputFile=/home/me/music/concert.wav
OutputFile=/home/me/music/concert-out.wav
Watermark=C0FFEE42
CacheDir=/tmp/snvl_cache
INI

mkdir -p docs
xvfb-run -a -s "-screen 0 800x800x24" bash -c '
  "$1/snvl_gui" & gui=$!
  sleep 3
  ffmpeg -loglevel error -y -f x11grab -draw_mouse 0 -video_size 640x720 -i "$DISPLAY+0,0" -frames:v 1 "$2"
  kill "$gui"' _ "$work" docs/snvl_gui.png
echo "wrote docs/snvl_gui.png"
