#!/usr/bin/env bash
# Sets everything up, builds and starts the game in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh build -DCMAKE_BUILD_TYPE=Release
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available, so the game window cannot open; run it headless instead: build/bin/kalto --headless --frames 600 --screenshot kalto.png" >&2
  exit 1
fi
exec build/bin/kalto "$@"
