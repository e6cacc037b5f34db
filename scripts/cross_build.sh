#!/usr/bin/env bash
# Builds the console programs for the other platforms that the front-end
# runs them on: 64-bit and 32-bit Windows (MinGW-w64, statically linked, so
# the .exe files need no DLLs) and 32-bit Linux (multilib, statically linked).
# Each build lands in build-cross/<target>; build-cross/bin gets copies under
# the names that the front-end looks for beside itself.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

targets=(win64:mingw-x86_64 win32:mingw-i686 linux32:linux-i686)
for target in "${targets[@]}"; do
  dir=build-cross/${target%%:*}
  cmake -S . -B "$dir" -DCMAKE_TOOLCHAIN_FILE="$PWD/cmake/${target#*:}.cmake" -DCMAKE_BUILD_TYPE=Release \
        -DSNVL_GUI=OFF -DSNVL_TESTS=OFF
  cmake --build "$dir" -j "$jobs" --target snvl_enc snvl_dec snvl_test_converter
done

mkdir -p build-cross/bin
for program in snvl_enc snvl_dec; do
  cp build-cross/win64/$program.exe build-cross/bin/${program}_x64.exe
  cp build-cross/win32/$program.exe build-cross/bin/$program.exe
  cp build-cross/linux32/$program build-cross/bin/${program}_linux_x86
done
