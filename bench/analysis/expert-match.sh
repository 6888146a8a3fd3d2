#!/usr/bin/env bash
# The expert's strength at its default budget (100 ms a move) with tables of 16 seeds:
# matches against the reference alphabeta:10 and against hard, with the expert on either side
# (the coin toss of each game picks who begins), and the rate of its search from the start.
# Usage: expert-match.sh BUILD_DIR [GAMES_AGAINST_ALPHABETA] [GAMES_AGAINST_HARD] [JOBS]
# Prints each match's figures and whether the targets are met: against alphabeta:10 no loss
# and at least 95 % wins, against hard no loss and every game finished, at least 1.5 million
# nodes a second.
set -euo pipefail
build=$(cd "$1" && pwd); games_ab=${2:-200}; games_hard=${3:-100}; jobs=${4:-5}
sim="$build/bin/kalto-sim"
work=$(mktemp -d "${TMPDIR:-/tmp}/kalto-expert-match.XXXXXX")
trap 'rm -rf "$work"' EXIT
export XDG_DATA_HOME="$work/data"   # nothing of the user's

"$sim" tables --seeds 16 --threads 4 --out "$work/endgame-16.tbl" 2>/dev/null >/dev/null
test -s "$work/endgame-16.tbl" || { echo "expert-match: no tables were built" >&2; exit 1; }

# match NAME OPPONENT GAMES: half the games with the expert as player one, half as player two,
# in JOBS runs of their own seeds.
match() {
    local name=$1 opponent=$2 games=$3 runs=$jobs
    local per=$(( (games + runs - 1) / runs ))
    for ((r = 0; r < runs; ++r)); do
        if (( r % 2 == 0 )); then sides=(--one expert --two "$opponent"); else sides=(--one "$opponent" --two expert); fi
        "$sim" play --games "$per" --seed $((1000 + r)) "${sides[@]}" --threads 1 --tables "$work/endgame-16.tbl" \
            > "$work/$name.$r" 2>/dev/null &
    done
    wait
    python3 - "$name" "$opponent" "$work/$name".* <<'PY'
import re, sys
name, opponent, files = sys.argv[1], sys.argv[2], sys.argv[3:]
wins = losses = draws = unfinished = moves = 0
ahead = behind = 0   # unfinished games: the expert's score against the opponent's
repetitions = 0
for path in files:
    text = open(path).read()
    expert_one = "one (expert)" in text
    for m in re.finditer(r"game \d+: one (\d+) two (\d+) moves (\d+) (.*)", text):
        a, b = int(m.group(1)), int(m.group(2))
        mine, theirs = (a, b) if expert_one else (b, a)
        if "unfinished" in m.group(4):
            unfinished += 1
            ahead += mine > theirs
            behind += mine < theirs
        elif mine > theirs:
            wins += 1
        elif mine < theirs:
            losses += 1
        else:
            draws += 1
        moves += int(m.group(3))
        repetitions += "(repetition)" in m.group(4)
games = wins + losses + draws + unfinished
print(f"{name}: expert against {opponent}: {games} games, {wins} wins ({100.0 * wins / games:.1f} %), "
      f"{losses} losses, {draws} draws, {unfinished} unfinished ({ahead} ahead, {behind} behind), "
      f"{repetitions} ended by repetition, {moves / games:.1f} moves a game")
open(sys.argv[3] + ".figures", "w").write(f"{games} {wins} {losses} {draws} {unfinished}\n")
PY
}

start=$(date +%s)
match alphabeta alphabeta:10 "$games_ab"
match hard hard "$games_hard"
read -r n_ab w_ab l_ab _ _ < "$work/alphabeta.0.figures"
read -r _ _ l_hard _ u_hard < "$work/hard.0.figures"
"$sim" analyse "4 4 4 4 4 4 4 4 4 4 4 4 0 0 1" --tables "$work/endgame-16.tbl" | tail -1 > "$work/analyse"
read -r _ depth _ nodes _ nps < "$work/analyse"
echo "analyse from the start: depth $depth, $nodes nodes, $nps nodes a second"
echo "matches took $(( $(date +%s) - start )) s"

ok=1
(( l_ab == 0 && w_ab * 100 >= 95 * n_ab )) || { echo "target missed: against alphabeta:10 no loss and 95 % wins"; ok=0; }
(( l_hard == 0 && u_hard == 0 )) || { echo "target missed: against hard no loss and every game finished"; ok=0; }
(( nps >= 1500000 )) || { echo "target missed: 1.5 million nodes a second"; ok=0; }
(( ok )) && echo "targets met"
