// Game records and move logs, as kalto-sim review and a restored game read them: a record that
// is accepted replays to a position of 48 seeds, and writing it again reads back the same moves.
#include <string>

#include "fuzz/rules/FuzzCommon.h"
#include "game/KaltoRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    const std::string strText(reinterpret_cast<const char *>(pData), nSize);
    (void)KaltoLooksLikeRecord(strText);
    SKaltoRecord rec;
    SKaltoPosition end;
    std::string strWhy;
    if (!KaltoParseRecord(strText, &rec, &strWhy, &end))
        return 0;
    int nTotal = end.aScores[0] + end.aScores[1];
    for (int i = 0; i < KALTO_HOLES; ++i)
        nTotal += end.aSeeds[i];
    Check(nTotal == KALTO_SEEDS);
    FuzzAccepted();
    SKaltoRecord again;
    Check(KaltoParseRecord(KaltoRecordText(rec), &again, &strWhy) && again.aMoves == rec.aMoves);
    return 0;
}
