#!/usr/bin/env bash
# Installs the Debian 12 packages that building (also for Windows and 32-bit
# Linux), testing, benchmarking and the demo need. Safe to run again: it
# installs only what is missing.
set -euo pipefail
packages=(build-essential cmake pkg-config libgtest-dev libgmock-dev libbenchmark-dev libfftw3-dev
          qt6-base-dev ffmpeg sox xvfb xauth clang python3 time
          g++-mingw-w64-x86-64-posix g++-mingw-w64-i686-posix wine64 gcc-multilib g++-multilib)
missing=()
for p in "${packages[@]}"; do
  dpkg -s "$p" >/dev/null 2>&1 || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get update -q
$sudo apt-get install -y -q --no-install-recommends "${missing[@]}"
