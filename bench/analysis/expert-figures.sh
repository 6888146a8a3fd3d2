#!/usr/bin/env bash
# The expert's figures against an older build of itself: the match of the two experts, the depth
# and the nodes a second in 100 ms, the endgame accuracy, and a match against plain alphabeta:12.
# The older build is made from its commit in a private folder (git archive), its benchmarks from
# today's sources over its libraries.
# Usage: expert-figures.sh BUILD_DIR OLD_COMMIT [PAIRS] [JOBS] [ALPHABETA_GAMES]
#   (defaults 200 pairs, 6 jobs, 200 games); EXACT_TABLES=FILE (tables of 20 seeds, kalto-sim
#   tables --seeds 20) adds the endgame accuracy, which needs them.
# Prints each figure; bench/analysis/expert-figures.md keeps the last ones measured.
set -euo pipefail
build=$(cd "$1" && pwd); old_commit=$2; pairs=${3:-200}; jobs=${4:-6}; ab_games=${5:-200}
here=$(cd "$(dirname "$0")" && pwd); repo=$(cd "$here/../.." && pwd)
sim="$build/bin/kalto-sim"
work=$(mktemp -d "${TMPDIR:-/tmp}/kalto-expert-figures.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"   # nothing of the user's

echo "== the older build ($old_commit) in $work/old" >&2
mkdir -p "$work/old"
git -C "$repo" archive "$old_commit" | tar -x -C "$work/old"
cmake -S "$work/old" -B "$work/old/build" -G Ninja -DKALTO_TESTS=OFF -DKALTO_BENCH=OFF >/dev/null
nice cmake --build "$work/old/build" -j"$jobs" --target kalto-sim >/dev/null
old_sim="$work/old/build/bin/kalto-sim"
old_libs=()
for lib in game/libkalto_search.a game/libkalto_rules.a world/libkalto_services.a platform/libkalto_platform.a; do
    old_libs+=("$work/old/build/$lib")
done
# Its search had no threads: the depth benchmark's thread count is left out there.
sed 's/limits.nThreads = nThreads;/(void)nThreads;/' "$here/ExpertDepth.cpp" > "$work/ExpertDepthOld.cpp"
if ! grep -q nThreads "$work/old/game/KaltoSearch.h"; then depth_src="$work/ExpertDepthOld.cpp"; else depth_src="$here/ExpertDepth.cpp"; fi
g++ -O2 -std=c++17 -I"$work/old" -o "$work/old_depth" "$depth_src" "${old_libs[@]}" -lpthread
g++ -O2 -std=c++17 -I"$work/old" -o "$work/old_accuracy" "$here/EndgameAccuracy.cpp" "${old_libs[@]}" -lpthread

echo "== tables of 16 seeds" >&2
"$sim" tables --seeds 16 --threads 4 --out "$work/endgame-16.tbl" >/dev/null 2>&1
tables="$work/endgame-16.tbl"

echo "== new against old: $pairs pairs, 100 ms a move, tables on both sides" >&2
nice python3 "$here/expert-vs.py" "$sim" "$old_sim" --pairs "$pairs" --time-ms 100 --jobs "$jobs" --tables "$tables" \
    --seed 31 --new-args "--threads 1" | tail -n 1

echo "== depth and nodes a second in 100 ms, 20 middle-game positions" >&2
for t in 1 4; do echo -n "new: "; nice "$build/bin/bench_expert_depth" --time-ms 100 --positions 20 --tables "$tables" --threads $t | tail -n 1; done
echo -n "old: "; nice "$work/old_depth" --time-ms 100 --positions 20 --tables "$tables" | tail -n 1

if [ -n "${EXACT_TABLES:-}" ]; then
    echo "== endgame accuracy: 2000 positions of 17-20 seeds" >&2
    echo -n "new: "; nice "$build/bin/bench_endgame_accuracy" "$EXACT_TABLES" "$tables" --positions 2000 --time-ms 100
    echo -n "old: "; nice "$work/old_accuracy" "$EXACT_TABLES" "$tables" --positions 2000 --time-ms 100
else
    echo "endgame accuracy: left out (EXACT_TABLES names no tables of 20 seeds)"
fi

echo "== the expert against alphabeta:12: $ab_games games, 100 ms a move" >&2
per=$(( (ab_games + jobs - 1) / jobs ))
for ((r = 0; r < jobs; ++r)); do
    if (( r % 2 == 0 )); then sides=(--one expert --two alphabeta:12); else sides=(--one alphabeta:12 --two expert); fi
    nice "$sim" play --games "$per" --seed $((1200 + r)) "${sides[@]}" --threads 1 --tables "$tables" > "$work/ab.$r" 2>/dev/null &
done
wait
python3 - "$work"/ab.* <<'PY'
import re, sys
wins = losses = draws = unfinished = 0
for path in sys.argv[1:]:
    text = open(path).read()
    expert_one = "one (expert)" in text
    for m in re.finditer(r"game \d+: one (\d+) two (\d+) moves \d+ (.*)", text):
        a, b = int(m.group(1)), int(m.group(2))
        mine, theirs = (a, b) if expert_one else (b, a)
        if "unfinished" in m.group(3):
            unfinished += 1
        elif mine > theirs:
            wins += 1
        elif mine < theirs:
            losses += 1
        else:
            draws += 1
games = wins + losses + draws + unfinished
print(f"expert against alphabeta:12: {games} games, {wins} wins, {losses} losses, {draws} draws, {unfinished} unfinished")
PY
