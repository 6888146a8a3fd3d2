// Input: [section length][key length][section][key][text]; every getter is asked
// for that section and key and for a few fixed ones.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "params/CParameterText.h"

namespace
{

void Widen(const uint8_t *p, size_t n, wchar_t *sz)
{
    for (size_t i = 0; i < n; ++i)
        sz[i] = (wchar_t)(uint16_t)(int16_t)(int8_t)p[i];
    sz[n] = 0;
}

void AskAll(CParameterText &reader, const wchar_t *szSection, const wchar_t *szKey)
{
    static const std::wstring s_strPrefix(240, L'p');
    wchar_t szOut[K_PARAM_BUFFER];
    reader.GetBool(szSection, szKey, 1);
    reader.GetByte(szSection, szKey, 2);
    reader.GetWord(szSection, szKey, 3);
    reader.GetLong(szSection, szKey, 4);
    reader.GetFloat(szSection, szKey, 5.0f);
    reader.GetDouble(szSection, szKey, 6.0);
    reader.GetString(szSection, szKey, L"default", szOut);
    if (wcslen(szOut) >= K_PARAM_BUFFER)
        __builtin_trap();
    reader.GetPrefixedString(szSection, szKey, L"default", szOut, 0, s_strPrefix.c_str());
    if (wcslen(szOut) >= K_PARAM_BUFFER)
        __builtin_trap();
    reader.SetLong(szSection, szKey, 7);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize < 2)
        return 0;
    const size_t nSection = pData[0] % 17, nKey = pData[1] % 17;
    if (nSize < 2 + nSection + nKey)
        return 0;
    wchar_t szSection[18], szKey[18];
    Widen(pData + 2, nSection, szSection);
    Widen(pData + 2 + nSection, nKey, szKey);

    // The text in a block of its exact size, so any read past it is caught.
    const size_t nText = nSize - 2 - nSection - nKey;
    std::vector<char> aText(pData + 2 + nSection + nKey, pData + nSize);
    CParameterText reader(nText ? aText.data() : nullptr, (uint32_t)nText);

    AskAll(reader, szSection, szKey);
    AskAll(reader, L"WORLD", L"COLOR_DEPTH");
    AskAll(reader, L"LIGHT", L"LIGHT_1_TYPE");
    AskAll(reader, L"", L"");
    return 0;
}
