// Cost of one complete move and of each computer level's choice, over positions taken from
// seeded games (so the mix of sowing lengths and captures is a real one).
#include <benchmark/benchmark.h>

#include <vector>

#include "game/CKaltoRules.h"
#include "game/KaltoBoard.h"
#include "game/KaltoLevels.h"

namespace
{
// Pairs a board as it stood just before a move with the hole then played, so a benchmark can
// replay exactly that move.
struct SSample
{
    SKaltoPosition pos;
    int nHole;
};

// Positions of two-person games played with random holes, with the hole then played.
const std::vector<SSample> &Samples()
{
    static std::vector<SSample> s_samples;
    if (!s_samples.empty())
        return s_samples;
    SRandomState random;
    SeedRandom(random, 2024);
    CKaltoRulesHostNull host;
    CKaltoFlow flow;
    CKaltoRules rules(&host, &random, &flow);
    for (int g = 0; g < 200; ++g)
    {
        rules.NewGame();
        for (int nMoves = 0; nMoves < 200 && rules.IsPlayPhase() && rules.Phase() != KALTO_PHASE_GAME_OVER;)
        {
            if (rules.Phase() != KALTO_PHASE_AWAIT_MOVE)
            {
                rules.StepPhase();
                continue;
            }
            int anChoices[KALTO_SIDE_HOLES], n = 0;
            for (int h = 0; h < KALTO_HOLES; ++h)
                if (rules.CanSelectHole(h))
                    anChoices[n++] = h;
            int nHole = anChoices[RandomIndex(random, n)];
            s_samples.push_back({ rules.Position().Get(), nHole });
            rules.SelectHole(nHole);
            ++nMoves;
        }
    }
    return s_samples;
}

// The computer's turns among them, as the level sees the board.
const std::vector<SHole> &ComputerBoards()
{
    static std::vector<SHole> s_boards;
    if (!s_boards.empty())
        return s_boards;
    for (const SSample &sample : Samples())
    {
        if (sample.pos.bTurnPlayerOne)
            continue;
        // Boards lie end to end in one flat vector: board k starts at index k * KALTO_HOLES, and
        // BM_ChooseMove depends on that layout.
        for (int i = 0; i < KALTO_HOLES; ++i)
        {
            SHole hole = {};
            hole.nSeeds = sample.pos.aSeeds[i];
            hole.bPlayable = sample.pos.aPlayable[i];
            hole.bCapturesNothing = sample.pos.aCapturesNothing[i];
            s_boards.push_back(hole);
        }
    }
    return s_boards;
}

// Sowing, captures and the end-of-move evaluation with every flag, as the game computes them.
void BM_CompleteMove(benchmark::State &state)
{
    const std::vector<SSample> &samples = Samples();
    size_t i = 0;
    for (auto _ : state)
    {
        const SSample &sample = samples[i];
        // The move is played on a copy so the shared sample stays intact for the next pass; the
        // copying is part of the measured time.
        SKaltoPosition pos = sample.pos;
        KaltoPlayMove(pos, sample.nHole, true);
        benchmark::DoNotOptimize(pos);
        if (++i == samples.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_CompleteMove);

// The same move through the phase machine: one step per seed, sounds drawn, collection.
void BM_PhaseMachineMove(benchmark::State &state)
{
    const std::vector<SSample> &samples = Samples();
    SRandomState random;
    SeedRandom(random, 7);
    CKaltoRulesHostNull host;
    CKaltoFlow flow;
    CKaltoRules rules(&host, &random, &flow);
    size_t i = 0;
    for (auto _ : state)
    {
        const SSample &sample = samples[i];
        rules.SetPosition(sample.pos, true);
        rules.SelectHole(sample.nHole);
        while (rules.Phase() == KALTO_PHASE_SOWING || rules.Phase() == KALTO_PHASE_COLLECT)
            rules.StepPhase();
        benchmark::DoNotOptimize(rules.Holes());
        if (++i == samples.size())
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
}
BENCHMARK(BM_PhaseMachineMove);

void BM_ChooseMove(benchmark::State &state)
{
    const std::vector<SHole> &boards = ComputerBoards();
    size_t nBoards = boards.size() / KALTO_HOLES;
    int nLevel = (int)state.range(0);
    SRandomState random;
    SeedRandom(random, 11);
    size_t i = 0;
    for (auto _ : state)
    {
        benchmark::DoNotOptimize(ChooseMove(nLevel, &boards[i * KALTO_HOLES], random));
        if (++i == nBoards)
            i = 0;
    }
    state.SetItemsProcessed(state.iterations());
    // The label goes by number: 0 is easy, 1 is medium and any other level reads as hard.
    state.SetLabel(nLevel == 0 ? "easy" : nLevel == 1 ? "medium" : "hard");
}
BENCHMARK(BM_ChooseMove)->Arg(KALTO_LEVEL_EASY)->Arg(KALTO_LEVEL_MEDIUM)->Arg(KALTO_LEVEL_HARD);
} // namespace

BENCHMARK_MAIN();
