/*
 * Picks a move by negamax with alpha-beta cuts. KaltoPlainChoose scores each root move on the
 * board as the mover sees it and draws among equals, while Plain values what follows as seeds
 * gained less what the opponent then gets.
 */
#include "tools/kalto-sim/KaltoPlain.h"

#include <vector>

#include "game/KaltoAnalysis.h"
#include "game/KaltoLevels.h"

namespace
{
const int INF = 1000;

int Plain(const uint8_t aBoard[KALTO_HOLES], int nDepth, int nAlpha, int nBeta, int nRules)
{
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(aBoard, aLines, nTerminal, nRules);
    if (nLines == 0)
        return nTerminal;
    if (nDepth <= 0)
        return 0;
    int nBest = -INF;
    for (int i = 0; i < nLines && nBest < nBeta; ++i)
    {
        const SKaltoLine &line = aLines[i];
        // The child's value is subtracted, so the window turns round: with gain 2, alpha 0 and
        // beta 5 the child is searched from -3 to 2.
        int v = line.bEnds ? line.nGain
                           : line.nGain - Plain(line.aChild, nDepth - 1, line.nGain - nBeta,
                                                line.nGain - (nBest > nAlpha ? nBest : nAlpha), nRules);
        if (v > nBest)
            nBest = v;
    }
    return nBest;
}
} // namespace

int KaltoPlainChoose(const SKaltoPosition &pos, int nDepth, SRandomState &random)
{
    uint8_t aView[KALTO_HOLES];
    KaltoViewOf(pos, aView);
    SKaltoLine aLines[KALTO_SIDE_HOLES];
    int nTerminal;
    int nLines = KaltoLines(aView, aLines, nTerminal, pos.nRules);
    // Each move is searched with a window just below the best so far, so ties are seen.
    std::vector<int> best;
    int nBest = -INF;
    for (int i = 0; i < nLines; ++i)
    {
        const SKaltoLine &line = aLines[i];
        // With best 3 and gain 1 the child's upper bound is -1, so a move cut off there scores at
        // most 2 and cannot pass for a tie.
        int v = line.bEnds ? line.nGain : line.nGain - Plain(line.aChild, nDepth - 1, -INF, line.nGain - (nBest - 1), pos.nRules);
        if (v > nBest)
        {
            nBest = v;
            best.clear();
        }
        if (v == nBest)
            best.push_back(line.nHole);
    }
    if (best.empty())
        return KALTO_NO_HOLE;
    return KaltoGameHole(pos, best[RandomIndex(random, (int)best.size())]);
}
