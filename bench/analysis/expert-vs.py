#!/usr/bin/env python3
"""Two builds' experts against each other, each move asked of its own kalto-sim.

Games come in pairs: an opening of random plies from the start, played once with each build
as player one. A move is `kalto-sim choose expert SEED POS --time-ms T`, the board is moved on
by the first build's `kalto-sim move`; a position standing for the third time since the last
capture ends the game (the seeds left go to nobody), as kalto-sim play ends it.

usage: expert-vs.py NEW_SIM OLD_SIM [--pairs N] [--time-ms T] [--plies P] [--jobs J]
                    [--tables FILE] [--seed S] [--new-args "..."] [--old-args "..."]
Prints each game and the new build's share of the points (a draw is half a point).
"""
import argparse, random, subprocess, sys
from concurrent.futures import ThreadPoolExecutor

START = [4] * 12 + [0, 0, 1]


def run(cmd):
    out = subprocess.run(cmd, capture_output=True, text=True)
    if out.returncode != 0:
        raise RuntimeError(" ".join(cmd) + ": " + out.stderr.strip())
    return out.stdout


def moves(sim, pos):
    text = run([sim, "moves", " ".join(map(str, pos))]).strip()
    return [] if text == "-" else [int(w.rstrip("*")) for w in text.split()]


def play(sim, pos, hole):
    return [int(w) for w in run([sim, "move", " ".join(map(str, pos)), str(hole)]).split()]


def game(args, opening, new_is_one, seed):
    rng = random.Random(seed)
    pos = list(START)
    for hole in opening:
        pos = play(args.new, pos, hole)
    seen = {}
    plies = 0
    while pos[14] != 0 and plies < 400:
        key = tuple(pos[:12] + [pos[14]])
        seen[key] = seen.get(key, 0) + 1
        if seen[key] >= 3:
            break
        new_moves = (pos[14] == 1) == new_is_one
        sim, extra = (args.new, args.new_args) if new_moves else (args.old, args.old_args)
        cmd = [sim, "choose", "expert", str(rng.randrange(1 << 31)), " ".join(map(str, pos)),
               "--time-ms", str(args.time_ms)] + (["--tables", args.tables] if args.tables else ["--no-tables"]) + extra.split()
        hole = int(run(cmd))
        before = sum(pos[:12])
        pos = play(args.new, pos, hole)
        if sum(pos[:12]) != before:
            seen = {}
        plies += 1
    one, two = pos[12], pos[13]
    new, old = (one, two) if new_is_one else (two, one)
    return new, old, plies


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("new"); ap.add_argument("old")
    ap.add_argument("--pairs", type=int, default=200)
    ap.add_argument("--time-ms", type=int, default=100)
    ap.add_argument("--plies", type=int, default=2)
    ap.add_argument("--jobs", type=int, default=6)
    ap.add_argument("--tables", default="")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--new-args", default="")
    ap.add_argument("--old-args", default="")
    args = ap.parse_args()
    rng = random.Random(args.seed)
    tasks = []
    for p in range(args.pairs):
        pos, opening = list(START), []
        for _ in range(args.plies):
            hole = rng.choice(moves(args.new, pos))
            opening.append(hole)
            pos = play(args.new, pos, hole)
        for side in (True, False):
            tasks.append((opening, side, rng.randrange(1 << 31)))
    points = wins = losses = draws = 0
    with ThreadPoolExecutor(args.jobs) as pool:
        for (opening, side, _), (new, old, plies) in zip(tasks, pool.map(lambda t: game(args, *t), tasks)):
            result = "win" if new > old else "loss" if new < old else "draw"
            wins += result == "win"; losses += result == "loss"; draws += result == "draw"
            print(f"opening {opening} new as {'one' if side else 'two'}: new {new} old {old} in {plies} plies: {result}",
                  flush=True)
    games = wins + losses + draws
    print(f"new against old: {games} games, {wins} wins, {losses} losses, {draws} draws, "
          f"{100.0 * (wins + 0.5 * draws) / games:.1f} % of the points")


if __name__ == "__main__":
    sys.exit(main())
