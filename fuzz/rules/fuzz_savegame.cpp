// A saved game that is restored must play on under the rules: the game is run for a while
// from it and every step is checked.
#include "fuzz/rules/FuzzCommon.h"
#include "game/KaltoBoard.h"

namespace
{
int Total(const CKaltoRules &rules)
{
    int n = rules.m_aStores[0].nSeeds + rules.m_aStores[1].nSeeds;
    for (const SHole &hole : rules.m_aHoles)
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
        Check(!bLoaded || flow.m_nScreen == KALTO_SCREEN_MENU);
        return 0;
    }
    Check(bLoaded);
    FuzzAccepted();

    for (int nStep = 0; nStep < 3000 && rules.IsPlayPhase(); ++nStep)
    {
        int nScreen = flow.m_nScreen;
        if (nScreen == KALTO_SCREEN_AWAIT_MOVE && rules.IsPersonTurn())
        {
            bool bChosen = false;
            for (int h = 0; h < KALTO_HOLES && !bChosen; ++h)
                bChosen = rules.SelectHole(h);
            Check(bChosen);   // the player to move always has a hole
            continue;
        }
        rules.StepPhase();
        if (flow.m_nScreen >= KALTO_SCREEN_AWAIT_MOVE && flow.m_nScreen <= KALTO_SCREEN_GAME_OVER)
            Check(Total(rules) == KALTO_SEEDS);
        if (nScreen == KALTO_SCREEN_AWAIT_MOVE && flow.m_nScreen == KALTO_SCREEN_SOWING)
            Check(rules.m_nSelectedHole < KALTO_SIDE_HOLES && rules.m_aHoles[rules.m_nSelectedHole].nSeeds > 0);
    }
    return 0;
}
