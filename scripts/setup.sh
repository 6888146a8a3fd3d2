#!/usr/bin/env bash
# Installs the Debian 12 packages that the build, the tests and CI need. Idempotent and quiet:
# apt-get update runs only when something is missing.
set -euo pipefail
packages=(
  cmake ninja-build g++ pkg-config
  libsdl2-dev libegl-dev libgles-dev libegl-mesa0 libgl1-mesa-dri
  libpng-dev libjpeg62-turbo-dev zlib1g-dev libfreetype-dev lib3ds-dev fonts-dejavu-core
  libcairo2-dev
  # The catalogues of the texts: msgfmt, msgen, msgcmp (gettext tools).
  gettext
  googletest libgtest-dev libgmock-dev libbenchmark-dev clang libclang-rt-14-dev
  libx11-dev xvfb xdotool mingw-w64 wine64 wine imagemagick
  # The install and package tests: the desktop's validators and the Debian package tools.
  desktop-file-utils appstream dpkg-dev
  # desktop-setup is a 32-bit Windows program: its test runs in a 32-bit Wine prefix.
  wine32:i386
  # The browser build (scripts/web.sh) and its tests in a real browser; bc adds its sizes,
  # opusenc makes its music.
  emscripten chromium bc opus-tools
)
missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
# npm may come with a Node.js from elsewhere; with Debian's nodejs it is a package of its own.
command -v npm >/dev/null 2>&1 || missing+=(npm)
[ ${#missing[@]} -eq 0 ] && exit 0
SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
echo "Installing: ${missing[*]}" >&2
export DEBIAN_FRONTEND=noninteractive
# wine32:i386 is found only once dpkg knows the architecture, and apt-get update then reads its lists.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $SUDO dpkg --add-architecture i386
fi
$SUDO apt-get update -qq >/dev/null
$SUDO apt-get install -y -qq "${missing[@]}" >/dev/null
