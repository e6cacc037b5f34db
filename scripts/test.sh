#!/usr/bin/env bash
# Builds everything and runs all tests: the release build (with the
# command-line tests also run against the Windows and 32-bit Linux builds of
# scripts/cross_build.sh), then the unit tests again under AddressSanitizer
# and UndefinedBehaviorSanitizer.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
jobs=$(nproc)

bash scripts/cross_build.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DSNVL_BENCH=ON \
      -DSNVL_WINDOWS_BUILD="$PWD/build-cross/win64" -DSNVL_LINUX32_BUILD="$PWD/build-cross/linux32"
cmake --build build -j "$jobs"
(cd build && ctest --output-on-failure -j "$jobs" -LE win64)
# wine itself now and then fails to start a program on a loaded machine (the
# program never runs and prints nothing); the Windows tests get one more try.
(cd build && ctest --output-on-failure -j "$jobs" -L win64 --repeat until-pass:2)

cmake -S . -B build-sanitize -DCMAKE_BUILD_TYPE=RelWithDebInfo -DSNVL_SANITIZE=ON -DSNVL_GUI=OFF
cmake --build build-sanitize -j "$jobs"
(cd build-sanitize && ctest --output-on-failure -j "$jobs" -LE e2e)
