#!/usr/bin/env bash
# A fuzz campaign on demand: fuzz.sh [NAME] [--minutes M] [--jobs N]
#
# Builds the harnesses (build-fuzz, as the test script does), then runs one harness (NAME, with or
# without its "fuzz_" prefix) or all of them for M minutes each (default 10), N at a time (default:
# the machine's cores), each over its seed folder fuzz/seeds/NAME and its kept corpus
# build-fuzz/corpus/NAME, which grows from run to run. Findings (crash-, leak-, timeout-, oom-
# files) go to build-fuzz/findings/NAME, logs to build-fuzz/logs/NAME.log. At the end a table
# gives each harness's executions, executions per second, coverage (libFuzzer's cov and ft),
# corpus size and findings. Exits 1 when anything was found, 2 on bad usage.
set -euo pipefail
cd "$(dirname "$0")/.."

usage() {
  echo "usage: scripts/fuzz.sh [NAME] [--minutes M] [--jobs N]" >&2
  exit 2
}

name=""
minutes=10
jobs=$(nproc)
while [ $# -gt 0 ]; do
  case "$1" in
    --minutes) [ $# -ge 2 ] || usage; minutes=$2; shift 2 ;;
    --minutes=*) minutes=${1#*=}; shift ;;
    --jobs) [ $# -ge 2 ] || usage; jobs=$2; shift 2 ;;
    --jobs=*) jobs=${1#*=}; shift ;;
    -h|--help) sed -n '2,10p' "$0" | sed 's/^# \{0,1\}//'; exit 0 ;;
    -*) usage ;;
    *) [ -z "$name" ] || usage; name=$1; shift ;;
  esac
done
[[ "$minutes" =~ ^[0-9]+([.][0-9]+)?$ ]] || usage
[[ "$jobs" =~ ^[1-9][0-9]*$ ]] || usage
seconds=$(awk -v m="$minutes" 'BEGIN { s = int(m * 60 + 0.5); print (s < 1 ? 1 : s) }')

if ! command -v clang++ >/dev/null 2>&1; then
  scripts/setup.sh
fi
CC=clang CXX=clang++ cmake -S . -B build-fuzz -G Ninja -DKALTO_FUZZ=ON -DKALTO_TESTS=OFF -DKALTO_BENCH=OFF \
  -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build build-fuzz -j"$(nproc)" --target fuzz_all >/dev/null

harnesses=()
if [ -n "$name" ]; then
  name=fuzz_${name#fuzz_}
  [ -x "build-fuzz/bin/$name" ] || { echo "fuzz.sh: no harness $name (see build-fuzz/bin/fuzz_*)" >&2; exit 2; }
  harnesses=("$name")
else
  for f in build-fuzz/bin/fuzz_*; do
    [ -x "$f" ] && harnesses+=("$(basename "$f")")
  done
fi
mkdir -p build-fuzz/logs

run_one() {
  local h=$1
  local corpus="build-fuzz/corpus/$h" findings="build-fuzz/findings/$h" seeds="fuzz/seeds/${h#fuzz_}"
  mkdir -p "$corpus" "$findings"
  touch "$findings/.campaign"
  local args=("$corpus")
  [ -d "$seeds" ] && args+=("$seeds")
  # -print_final_stats gives the counts for the table, also after a finding.
  "build-fuzz/bin/$h" -max_total_time="$seconds" -rss_limit_mb=2048 -timeout=25 -print_final_stats=1 \
    -artifact_prefix="$findings/" "${args[@]}" >"build-fuzz/logs/$h.log" 2>&1 || true
}

echo "fuzz.sh: ${#harnesses[@]} harness(es), ${seconds}s each, $jobs at a time" >&2
running=0
for h in "${harnesses[@]}"; do
  if [ "$running" -ge "$jobs" ]; then
    wait -n || true
    running=$((running - 1))
  fi
  run_one "$h" &
  running=$((running + 1))
done
wait || true

# One row per harness, from its log and its findings folder.
found=0
printf '%-18s %12s %9s %7s %8s %8s %s\n' harness executions exec/s cov ft corpus findings
for h in "${harnesses[@]}"; do
  log="build-fuzz/logs/$h.log"
  runs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log" | tail -n 1)
  rate=$(sed -n 's/^stat::average_exec_per_sec: *//p' "$log" | tail -n 1)
  status=$(grep -E '^#[0-9]+' "$log" | grep -E 'cov: ' | tail -n 1 || true)
  cov=$(sed -n 's/.* cov: \([0-9]*\).*/\1/p' <<<"$status")
  ft=$(sed -n 's/.* ft: \([0-9]*\).*/\1/p' <<<"$status")
  corp=$(find "build-fuzz/corpus/$h" -type f | wc -l)
  # Findings of this campaign: the artifacts written since it began.
  list=$(find "build-fuzz/findings/$h" -type f -newer "build-fuzz/findings/$h/.campaign" \
    \( -name 'crash-*' -o -name 'leak-*' -o -name 'timeout-*' -o -name 'oom-*' \) | wc -l)
  what="none"
  if [ "$list" -gt 0 ]; then
    what="$list: $(grep -m1 -E '^==[0-9]+==ERROR|^FUZZ CHECK FAILED|ERROR: libFuzzer' "$log" | cut -c1-60)"
    found=1
  fi
  printf '%-18s %12s %9s %7s %8s %8s %s\n' "$h" "${runs:-?}" "${rate:-?}" "${cov:-?}" "${ft:-?}" "$corp" "$what"
done
exit "$found"
