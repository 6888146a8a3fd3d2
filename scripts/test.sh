#!/usr/bin/env bash
# Sets everything up, builds and runs every test: the plain build, then the sanitized build,
# then each fuzz harness for a bounded time.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
jobs=$(nproc)

echo "== plain build" >&2
scripts/build.sh build
ctest --test-dir build --output-on-failure -j"$jobs"

echo "== sanitized build (AddressSanitizer + UndefinedBehaviorSanitizer)" >&2
scripts/build.sh build-asan -DKALTO_SANITIZE=ON -DKALTO_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug
# Mesa's shader cache, filled by the plain run, trips the leak checker at exit: run without it.
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 MESA_SHADER_CACHE_DISABLE=true \
  ctest --test-dir build-asan --output-on-failure -j"$jobs" -LE nosan

if command -v clang++ >/dev/null 2>&1; then
  echo "== fuzz harnesses" >&2
  CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKALTO_FUZZ=ON -DKALTO_TESTS=OFF -DKALTO_BENCH=OFF \
    -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  cmake --build build-fuzz -j"$jobs" --target fuzz_all
  secs=${KALTO_FUZZ_SECONDS:-30}
  for f in build-fuzz/bin/fuzz_*; do
    [ -x "$f" ] || continue
    name=$(basename "$f")
    corpus="build-fuzz/corpus/$name"
    mkdir -p "$corpus"
    seeds="fuzz/seeds/${name#fuzz_}"
    args=("$corpus")
    [ -d "$seeds" ] && args+=("$seeds")
    echo "-- $name (${secs}s)" >&2
    "$f" -max_total_time="$secs" -rss_limit_mb=2048 -print_final_stats=0 "${args[@]}" 2>"build-fuzz/$name.log" \
      || { tail -n 40 "build-fuzz/$name.log" >&2; exit 1; }
  done
fi
echo "All tests passed." >&2
