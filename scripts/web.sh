#!/usr/bin/env bash
# Builds the game for the browser into build-web/: web.sh [--serve [PORT]] [--debug]
#
# Installs what it needs (Debian's emscripten and Chromium, through scripts/setup.sh), builds the
# libraries from Debian's sources once into a cache (KALTO_WEB_CACHE, default ~/.cache/kalto-web,
# reused by every later run), the game's data in the native build (build/, or KALTO_NATIVE_BUILD)
# and the game with emscripten (build-wasm/), then lays out build-web/: our index.html, kalto.js,
# kalto.wasm, kalto.data (pack, sounds, icon), the music (AfricanFields.light.opus), the
# expert's worker (kalto-search.js, .wasm), the manifest, the icons and the service worker.
# Any static web server can serve that folder; --serve serves it on localhost (default port
# 8030) and prints the address. --debug keeps emscripten's run-time checks and names.
set -euo pipefail
cd "$(dirname "$0")/.."
serve=0
port=8030
debug=OFF
while [ $# -gt 0 ]; do
  case "$1" in
    --serve) serve=1; shift
      if [ $# -gt 0 ] && [[ "$1" =~ ^[0-9]+$ ]]; then port=$1; shift; fi ;;
    --debug) debug=ON; shift ;;
    -h|--help) sed -n '2,11p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    *) echo "usage: scripts/web.sh [--serve [PORT]] [--debug]" >&2; exit 2 ;;
  esac
done

scripts/setup.sh
for tool in emcc emcmake node; do
  if ! command -v "$tool" >/dev/null 2>&1; then
    echo "web.sh: $tool is missing after scripts/setup.sh (Debian's emscripten and nodejs packages): the browser build cannot be made." >&2
    exit 1
  fi
done
# This emscripten's tools find their JavaScript modules here.
export NODE_PATH=/usr/share/nodejs
jobs=$(nproc)

cache=${KALTO_WEB_CACHE:-${XDG_CACHE_HOME:-$HOME/.cache}/kalto-web}
scripts/web-libs.sh "$cache/libs"

native=${KALTO_NATIVE_BUILD:-build}
if [ ! -f "$native/build.ninja" ]; then
  cmake -S . -B "$native" -G Ninja >/dev/null
fi
cmake --build "$native" -j"$jobs" --target kalto_data kalto_icons >/dev/null

emcmake cmake -S . -B build-wasm -G Ninja -DCMAKE_BUILD_TYPE=Release -DKALTO_TESTS=ON -DKALTO_BENCH=OFF \
  -DKALTO_WEB_LIBS="$cache/libs" -DKALTO_WEB_DATA="$(realpath "$native")/bin/Data" -DKALTO_WEB_DEBUG=$debug \
  "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" >/dev/null
cmake --build build-wasm -j"$jobs"

out=build-web
rm -rf "$out"
mkdir -p "$out/icons"
cp build-wasm/bin/kalto.js build-wasm/bin/kalto.wasm build-wasm/bin/kalto.data "$out/"
cp build-wasm/bin/kalto-search.js build-wasm/bin/kalto-search.wasm build-wasm/web/AfricanFields.light.opus "$out/"
cp web/index.html web/kalto-page.js web/manifest.webmanifest web/sw.js "$out/"
icons=$native/tools/assetgen/icons
cp "$icons/kalto.32.png" "$icons/kalto.256.png" "$out/icons/"
# The sizes a phone's home screen and an install ask for, from the largest drawn one.
convert "$icons/kalto.256.png" -filter Lanczos -resize 192x192 "$out/icons/kalto.192.png"
convert "$icons/kalto.256.png" -filter Lanczos -resize 512x512 "$out/icons/kalto.512.png"
# What the service worker keeps, and a version that changes with any of it.
(
  cd "$out"
  files=$(find . -type f ! -name files.js ! -name sw.js | sed 's|^\./||' | sort)
  version=$(cat $files | sha256sum | cut -c1-16)
  {
    echo "// Written by scripts/web.sh: the files the service worker keeps."
    echo "const KALTO_VERSION = '$version';"
    echo "const KALTO_FILES = ['./',"
    for f in $files; do echo "  '$f',"; done
    echo "];"
  } >files.js
)

# The download a player waits for: what a server sends gzipped.
total=0
for f in kalto.wasm kalto.js kalto.data AfricanFields.light.opus kalto-search.wasm kalto-search.js; do
  n=$(gzip -9 -c "$out/$f" | wc -c)
  total=$((total + n))
  printf 'web.sh: %-24s %9d bytes, %9d gzipped\n' "$f" "$(stat -c %s "$out/$f")" "$n" >&2
done
printf 'web.sh: wasm + js + data (the game and its expert) %.2f MB gzipped (at most 4 MB)\n' "$(echo "$total / 1048576" | bc -l)" >&2
echo "web.sh: the game is in $out/; put that folder on any static web server." >&2

if [ "$serve" = 1 ]; then
  exec node tests/web/serve.js "$out" "$port"
fi
