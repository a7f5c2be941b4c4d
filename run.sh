#!/usr/bin/env bash
# Installs what is needed, builds Tarn and starts its dialog.
set -euo pipefail
cd "$(dirname "$0")"

scripts/install-deps.sh
cmake -S . -B build -G Ninja >/dev/null
cmake --build build --target tarn tarn-cli

if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display to show the dialog on; use the command line instead: build/cli/tarn-cli --help"
  exit 0
fi
exec build/app/tarn "$@"
