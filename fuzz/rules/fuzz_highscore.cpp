#include "fuzz/rules/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SRandomState random;
    SeedRandom(random, 1);
    CKaltoRulesHostNull host;
    CKaltoFlow flow;
    CKaltoRules rules(&host, &random, &flow);
    FILE *pFile = OpenInput(pData, nSize);
    rules.LoadHighScoresFrom(pFile);
    if (pFile)
        fclose(pFile);
    for (const SHighScore &entry : rules.m_aHighScores)
        Check(entry.szName[3] == 0);
    // A loaded table takes new scores like any other.
    flow.m_nDifficulty = KALTO_LEVEL_HARD;
    rules.m_aStores[KALTO_STORE_ONE].nSeeds = 48;
    rules.AddHighScore();
    return 0;
}
