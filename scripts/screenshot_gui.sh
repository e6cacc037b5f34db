#!/usr/bin/env bash
# Takes the README's picture of the front-end, docs/snvl_gui.png, from a real window under Xvfb.
# Run again whenever the window changes: bash scripts/screenshot_gui.sh [build-dir]
#
# The window shows the path of the console programs in its command lines, so the picture is taken
# from an installation in a fixed, readable folder ($SNVL_SHOT_PREFIX, default /opt/sonaveil),
# as a user's own installation would look. The folder must not exist yet: it is made for the
# picture and removed afterwards.
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
prefix=${SNVL_SHOT_PREFIX:-/opt/sonaveil}
if [ -e "$prefix" ]; then
  echo "$prefix exists; set SNVL_SHOT_PREFIX to a folder that does not" >&2
  exit 1
fi
cmake -S . -B "$build" >/dev/null
cmake --build "$build" -j "$(nproc)" --target snvl_gui

mkdir -p "$prefix"
trap 'rm -rf "$prefix"' EXIT
cmake --install "$build" --prefix "$prefix" >/dev/null
bin=$prefix/bin
# Sample settings beside the installed front-end, where it keeps its settings file.
cat >"$bin/snvl_gui.ini" <<'INI'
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
  kill "$gui"' _ "$bin" docs/snvl_gui.png
echo "wrote docs/snvl_gui.png"
