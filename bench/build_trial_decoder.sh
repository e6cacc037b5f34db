#!/usr/bin/env bash
# Builds the programs into build-trial with -DSNVL_TRIAL_VERDICTS=ON: that
# snvl_dec also prints, at the end of each analysis, what the result selection
# without the doubt weighing reports on the same decode ("trial: unguarded
# 0x<text>" or "trial: unguarded none"), for bench/wrong_payload_rate.sh and
# bench/robustness_report.py. Never a build to ship.
#
# usage: bench/build_trial_decoder.sh [build-dir]   (default: build-trial)
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build-trial}
cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DSNVL_GUI=OFF -DSNVL_TESTS=OFF -DSNVL_TRIAL_VERDICTS=ON >/dev/null
cmake --build "$build" -j "$(nproc)" --target snvl_dec snvl_enc snvl_make_sample
