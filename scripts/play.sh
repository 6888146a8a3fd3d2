#!/usr/bin/env bash
# Sets everything up, builds the game and its data (nothing else: tests and benchmarks wait for
# scripts/test.sh) and starts it in a window.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE=Release >/dev/null
# The program, its pack and sounds (the program depends on them) and the window's icon.
cmake --build build -j"$(nproc)" --target kalto kalto_icons
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ]; then
  echo "No display is available, so the game window cannot open; run it headless instead: build/bin/kalto --headless --frames 600 --screenshot kalto.png" >&2
  exit 1
fi
exec build/bin/kalto "$@"
