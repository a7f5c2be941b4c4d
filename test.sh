#!/usr/bin/env bash
# Installs what is needed, builds Tarn and runs every test headless, as many
# at once as there are cores; then runs the tests of the engine, the
# many-file library and tarn-cli once more in a build with AddressSanitizer
# and UBSan (which builds only those, without the dialog).
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh

export QT_QPA_PLATFORM=offscreen
export QTWEBENGINE_DISABLE_SANDBOX=1
jobs=$(nproc)

cmake -S . -B build -G Ninja >/dev/null
cmake --build build
ctest --test-dir build -j"$jobs" --output-on-failure

cmake -S . -B build-asan -G Ninja -DTARN_GUI=OFF -DTARN_BENCH=OFF -DTARN_SANITIZE=ON -DCMAKE_BUILD_TYPE=Debug >/dev/null
cmake --build build-asan
ctest --test-dir build-asan -j"$jobs" --output-on-failure
