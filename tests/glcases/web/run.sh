#!/usr/bin/env bash
# The GL case table in the browser: compiled to WebAssembly, drawn by headless Chromium through
# WebGL (SwiftShader), and compared case by case with GLES 1.1 drawn natively.
#   tests/glcases/web/run.sh NATIVE_BUILD_DIR OUT_DIR
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../../.." && pwd)
native=$(cd "$1" && pwd)
mkdir -p "$2"
out=$(cd "$2" && pwd)

fail() { echo "glcases: $*" >&2; exit 1; }
command -v em++ >/dev/null || fail "emscripten (em++) is not installed: scripts/setup.sh installs it"
[ -x /usr/bin/chromium ] || fail "Chromium is not installed: scripts/setup.sh installs it"
[ -d "$root/tests/web/node_modules/puppeteer-core" ] || fail "puppeteer-core is missing: npm ci --prefix tests/web"
[ -x "$native/bin/kalto-glcases" ] || fail "no $native/bin/kalto-glcases: build the native tree first"

export NODE_PATH=/usr/share/nodejs
em++ -std=c++17 -O2 -DKALTO_GL_SHADERS_ONLY -I"$root" \
  "$root"/tests/glcases/GLCases.cpp "$root"/tests/glcases/GLCaseContext.cpp "$root"/tests/glcases/GLCaseMain.cpp \
  "$root"/engine/gles/C3DFixedGLES2.cpp "$root"/engine/gles/C3DFixedGLES2Shader.cpp \
  -sENVIRONMENT=web -sALLOW_MEMORY_GROWTH=1 -o "$out/glcases.js"
cp "$here/index.html" "$out/index.html"
EGL_PLATFORM=surfaceless "$native/bin/kalto-glcases" --out "$out/native.txt" >/dev/null
node "$here/run.js" "$out" "$out/browser.txt"
"$native/bin/kalto-glcases" --compare "$out/native.txt" "$out/browser.txt"
