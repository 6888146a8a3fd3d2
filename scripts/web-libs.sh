#!/usr/bin/env bash
# Builds the libraries of the browser build from Debian's own source packages with emscripten:
# web-libs.sh PREFIX. zlib, libpng, FreeType, libjpeg-turbo and lib3ds land in PREFIX (include/,
# lib/). A PREFIX that holds a finished build of the same sources is left as it is, so reruns cost
# nothing; emscripten's own cache is frozen and has none of them.
set -euo pipefail
prefix=$1
sources=(zlib libpng1.6 freetype libjpeg-turbo lib3ds)
# What the cache was built from: emscripten's version and the source packages' versions.
cache_key() {
  emcc --version | sed -n 1p
  for s in "${sources[@]}"; do
    apt-cache showsrc --only-source "$s" 2>/dev/null | sed -n 's/^Version: //p' | head -n 1 || true
  done
}
key=$(cache_key | tr '\n' ' ')
if [ -f "$prefix/.built" ] && [ "$(cat "$prefix/.built")" = "$key" ]; then
  exit 0
fi

SUDO=""
[ "$(id -u)" -ne 0 ] && SUDO="sudo"
# apt-get source needs the source lists beside the binary ones.
if ! apt-cache showsrc --only-source zlib 2>/dev/null | grep "^Version:" >/dev/null; then
  echo "web-libs: adding Debian's source lists" >&2
  $SUDO tee /etc/apt/sources.list.d/kalto-web-src.sources >/dev/null <<'EOF'
Types: deb-src
URIs: http://deb.debian.org/debian
Suites: bookworm bookworm-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: http://deb.debian.org/debian-security
Suites: bookworm-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  $SUDO apt-get -o DPkg::Lock::Timeout=600 update -qq >/dev/null
  key=$(cache_key | tr '\n' ' ')
fi

rm -rf "$prefix"
mkdir -p "$prefix/src" "$prefix/include" "$prefix/lib"
work=$prefix/src
jobs=$(nproc)
export NODE_PATH=/usr/share/nodejs
# Quiet: a failing step shows its own log.
run() {
  local name=$1; shift
  if ! "$@" >"$work/$name.log" 2>&1; then
    echo "web-libs: $name failed; its log:" >&2
    tail -n 40 "$work/$name.log" >&2
    exit 1
  fi
}
# Each source package into a folder of its own; the folder of its tree is printed.
fetch() {
  mkdir -p "$work/$1"
  (cd "$work/$1" && apt-get source --only-source -qq "$1" >"$work/fetch-$1.log" 2>&1) || {
    echo "web-libs: apt-get source $1 failed:" >&2
    cat "$work/fetch-$1.log" >&2
    exit 1
  }
}
tree() { find "$work/$1" -maxdepth 1 -mindepth 1 -type d -name "$2*" | head -n 1; }
# Test programs of CMake's checks run under node; this emscripten's output takes a path for an
# address when node has fetch, so fetch is turned off.
cmake_web() {
  emcmake cmake -G Ninja -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
    "-DCMAKE_CROSSCOMPILING_EMULATOR=/usr/bin/node;--no-experimental-fetch" -DCMAKE_PREFIX_PATH="$prefix" \
    -DCMAKE_FIND_ROOT_PATH="$prefix" "$@"
}
# Steps run side by side: most of their time is configure checks run one by one under node.
pids=()
side() { "$@" & pids+=($!); }
join() {
  local failed=0
  for pid in "${pids[@]}"; do wait "$pid" || failed=1; done
  pids=()
  [ "$failed" = 0 ] || exit 1
}

for s in "${sources[@]}"; do side fetch "$s"; done
join

# zlib through its own configure (its CMake fails on Debian's tree); the others need it.
dir=$(tree zlib zlib-)
run zlib-configure bash -c "cd '$dir' && CHOST=wasm32 emconfigure ./configure --static --prefix='$prefix'"
run zlib-make bash -c "cd '$dir' && emmake make -j$jobs libz.a && emmake make install"

png() {
  local dir
  dir=$(tree libpng1.6 libpng1.6-)
  run png-configure cmake_web -S "$dir" -B "$work/png-build" -DPNG_SHARED=OFF -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF \
    -DZLIB_ROOT="$prefix" -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DPNG_HARDWARE_OPTIMIZATIONS=OFF
  run png-build cmake --build "$work/png-build" -j"$jobs" --target install
}
freetype() {
  local dir
  dir=$(tree freetype freetype-)
  run freetype-configure cmake_web -S "$dir" -B "$work/freetype-build" -DBUILD_SHARED_LIBS=OFF \
    -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON \
    -DFT_REQUIRE_ZLIB=ON -DZLIB_INCLUDE_DIR="$prefix/include" -DZLIB_LIBRARY="$prefix/lib/libz.a"
  run freetype-build cmake --build "$work/freetype-build" -j"$jobs" --target install
}
# The library alone (not its programs), and its four headers.
jpeg() {
  local dir
  dir=$(tree libjpeg-turbo libjpeg-turbo-)
  run jpeg-configure cmake_web -S "$dir" -B "$work/jpeg-build" -DENABLE_SHARED=OFF -DWITH_SIMD=OFF -DWITH_TURBOJPEG=OFF \
    -DWITH_JPEG8=OFF
  run jpeg-build cmake --build "$work/jpeg-build" -j"$jobs" --target jpeg-static
  cp "$work/jpeg-build/libjpeg.a" "$work/jpeg-build/jconfig.h" "$dir/jpeglib.h" "$dir/jmorecfg.h" "$dir/jerror.h" "$prefix/"
  mv "$prefix/libjpeg.a" "$prefix/lib/" && mv "$prefix"/j*.h "$prefix/include/"
}
# lib3ds: plain C without a build system of its own worth cross-compiling; its sources are few.
lib3ds() {
  local dir
  dir=$(tree lib3ds lib3ds-)
  mkdir -p "$prefix/include/lib3ds" "$work/3ds-obj"
  cp "$dir"/lib3ds/*.h "$prefix/include/lib3ds/"
  local cpids=()
  for c in "$dir"/lib3ds/*.c; do
    run "3ds-$(basename "$c" .c)" emcc -O2 -I"$dir" -c "$c" -o "$work/3ds-obj/$(basename "$c" .c).o" &
    cpids+=($!)
  done
  for pid in "${cpids[@]}"; do wait "$pid" || exit 1; done
  run 3ds-ar emar rcs "$prefix/lib/lib3ds.a" "$work"/3ds-obj/*.o
}
side png
side freetype
side jpeg
side lib3ds
join

# The libraries' own install may put them under lib64 or share; the build looks in lib/.
for d in lib64; do
  [ -d "$prefix/$d" ] && cp -a "$prefix/$d"/. "$prefix/lib/" || true
done
rm -rf "$work"
echo "$key" >"$prefix/.built"
echo "web-libs: built zlib, libpng, FreeType, libjpeg-turbo and lib3ds into $prefix" >&2
