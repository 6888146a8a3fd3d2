#include <cmath>

#include "fuzz/rules/FuzzCommon.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const float fBefore = 0.3137f; // a volume no seed holds: a change shows a file taken
    SKaltoOptions options;
    options.fMusicVolume = fBefore;
    CKaltoRules::ParseOptions(pData, nSize, options);
    if (options.fMusicVolume != fBefore)
        FuzzAccepted();
    Check(std::isfinite(options.fMusicVolume) && options.fMusicVolume >= 0.0f && options.fMusicVolume <= 1.0f);
    return 0;
}
