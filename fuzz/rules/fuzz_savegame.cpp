// A saved game that is restored must play on under the rules: the game is run for a while
// from it and every step is checked.
#include "fuzz/rules/FuzzCommon.h"
#include "game/KaltoBoard.h"

namespace
{
int Total(const CKaltoRules &rules)
{
    int n = rules.Stores()[0].nSeeds + rules.Stores()[1].nSeeds;
    for (const SHole &hole : rules.Holes())
    {
        Check(hole.nSeeds <= KALTO_SEEDS);
        n += hole.nSeeds;
    }
    return n;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SRandomState random;
    SeedRandom(random, 1);
    CKaltoRulesHostNull host;
    CKaltoFlow flow;
    CKaltoRules rules(&host, &random, &flow);
    bool bResumable = rules.IsResumableGame(pData, nSize);
    SKaltoBoardLook look = {};
    bool bLoaded = rules.ParseGame(pData, nSize, look);
    if (!bResumable)
    {
        Check(!bLoaded || flow.Screen() == KALTO_SCREEN_MENU);
        return 0;
    }
    Check(bLoaded);
    FuzzAccepted();

    for (int nStep = 0; nStep < 3000 && rules.IsPlayPhase(); ++nStep)
    {
        int nScreen = rules.Phase();
        if (nScreen == KALTO_PHASE_AWAIT_MOVE && rules.IsPersonTurn())
        {
            bool bChosen = false;
            for (int h = 0; h < KALTO_HOLES && !bChosen; ++h)
                bChosen = rules.SelectHole(h);
            Check(bChosen);   // the player to move always has a hole
            continue;
        }
        rules.StepPhase();
        if (rules.Phase() >= KALTO_PHASE_AWAIT_MOVE && rules.Phase() <= KALTO_PHASE_GAME_OVER)
            Check(Total(rules) == KALTO_SEEDS);
        if (nScreen == KALTO_PHASE_AWAIT_MOVE && rules.Phase() == KALTO_PHASE_SOWING)
            Check(rules.SelectedHole() < KALTO_SIDE_HOLES && rules.Holes()[rules.SelectedHole()].nSeeds > 0);
    }
    return 0;
}
