#include <cmath>

#include "fuzz/rules/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SRandomState random;
    SeedRandom(random, 1);
    CKaltoRulesHostNull host;
    CKaltoFlow flow;
    CKaltoRules rules(&host, &random, &flow);
    FILE *pFile = OpenInput(pData, nSize);
    const float fBefore = 0.3137f; // a volume no seed holds: a change shows a file taken
    rules.m_fMusicVolume = fBefore;
    rules.LoadOptionsFrom(pFile);
    if (rules.m_fMusicVolume != fBefore)
        FuzzAccepted();
    if (pFile)
        fclose(pFile);
    Check(std::isfinite(rules.m_fMusicVolume) && rules.m_fMusicVolume >= 0.0f && rules.m_fMusicVolume <= 1.0f);
    return 0;
}
