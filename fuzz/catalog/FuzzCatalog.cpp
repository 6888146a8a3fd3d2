// Input: a .mo catalogue. The reader either refuses it or gives entries that lie within it; a
// catalogue laid over English leaves every text whole, with the English conversions.
#include <cstddef>
#include <cstdint>
#include <cwchar>
#include <string>
#include <utility>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "game/KaltoCatalog.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    std::vector<std::pair<std::string, std::string>> entries;
    if (!KaltoReadMo(pData, nSize, &entries))
    {
        FuzzCheck(entries.empty(), "a refused catalogue leaves entries");
        return 0;
    }
    FuzzAccepted();
    size_t nBytes = 0;
    for (const auto &e : entries)
        nBytes += e.first.size() + e.second.size();
    FuzzCheck(nBytes <= nSize, "the entries hold more bytes than the catalogue");

    static CKaltoCatalog s_catalog;
    int nMissing = -1;
    FuzzCheck(s_catalog.SetTranslation(pData, nSize, &nMissing), "a catalogue read once is refused the next time");
    FuzzCheck(nMissing >= 0 && nMissing <= KT_COUNT, "the count of missing texts is out of range");
    for (int i = 0; i < KT_COUNT; ++i)
    {
        const wchar_t *sz = s_catalog.Get((EKaltoText)i);
        FuzzCheck(sz && *sz, "a text is empty");
        FuzzCheck(KaltoSameConversions(s_catalog.English((EKaltoText)i), sz), "a text takes other conversions");
    }
    return 0;
}
