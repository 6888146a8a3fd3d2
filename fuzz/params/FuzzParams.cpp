// Input: [section length][key length][section][key][text]; every getter is asked
// for that section and key and for a few fixed ones, of a reader over the text in a block of its
// exact size and of a reader over the same length of a block that goes on with more text (as the
// parameter texts held in the program lie next to each other): the answers must be the same, so
// the reader never looks past its length.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include "fuzz/FuzzSupport.h"
#include "params/CParameterText.h"

namespace
{

void Widen(const uint8_t *p, size_t n, wchar_t *sz)
{
    for (size_t i = 0; i < n; ++i)
        sz[i] = (wchar_t)(uint16_t)(int16_t)(int8_t)p[i];
    sz[n] = 0;
}

// Every answer, as bits, in order.
typedef std::vector<uint64_t> Answers;

void Put(Answers *p, double d)
{
    uint64_t q;
    memcpy(&q, &d, sizeof(q));
    p->push_back(q);
}

void PutString(Answers *p, const wchar_t *sz)
{
    const size_t n = wcslen(sz);
    FuzzCheck(n < K_PARAM_BUFFER, "a string answer does not fit its buffer");
    p->push_back(n);
    for (size_t i = 0; i < n; ++i)
        p->push_back((uint64_t)(uint32_t)sz[i]);
}

void AskAll(CParameterText &reader, const wchar_t *szSection, const wchar_t *szKey, Answers *p)
{
    static const std::wstring s_strPrefix(240, L'p');
    wchar_t szOut[K_PARAM_BUFFER];
    p->push_back(reader.GetBool(szSection, szKey, 1));
    p->push_back(reader.GetByte(szSection, szKey, 2));
    p->push_back(reader.GetWord(szSection, szKey, 3));
    p->push_back((uint32_t)reader.GetLong(szSection, szKey, 4));
    Put(p, reader.GetFloat(szSection, szKey, 5.0f));
    Put(p, reader.GetDouble(szSection, szKey, 6.0));
    p->push_back((uint32_t)reader.GetString(szSection, szKey, L"default", szOut));
    PutString(p, szOut);
    p->push_back((uint32_t)reader.GetPrefixedString(szSection, szKey, L"default", szOut, 0, s_strPrefix.c_str()));
    PutString(p, szOut);
    p->push_back((uint32_t)reader.SetLong(szSection, szKey, 7));
}

// A few getters for a fixed key: every getter reads the text the same way, so the fuzzed key's
// full set covers the conversions and these the keys of the real texts (each getter costs a walk
// over the text, the bulk of each run).
void AskSome(CParameterText &reader, const wchar_t *szSection, const wchar_t *szKey, Answers *p)
{
    wchar_t szOut[K_PARAM_BUFFER];
    p->push_back((uint32_t)reader.GetLong(szSection, szKey, 4));
    Put(p, reader.GetDouble(szSection, szKey, 6.0));
    p->push_back((uint32_t)reader.GetString(szSection, szKey, L"default", szOut));
    PutString(p, szOut);
}

Answers AskEverything(CParameterText &reader, const wchar_t *szSection, const wchar_t *szKey)
{
    Answers a;
    AskAll(reader, szSection, szKey, &a);
    AskSome(reader, L"WORLD", L"COLOR_DEPTH", &a);
    AskSome(reader, L"LIGHT", L"LIGHT_1_TYPE", &a);
    AskSome(reader, L"", L"", &a);
    return a;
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
    const char *pText = (const char *)pData + 2 + nSection + nKey;
    std::vector<char> aText(pText, pText + nText);
    CParameterText reader(nText ? aText.data() : nullptr, (uint32_t)nText);
    const Answers exact = AskEverything(reader, szSection, szKey);

    // The same length of a longer block: what follows would change the answers if it were read
    // (it goes on with the last line and holds every key asked for).
    std::string strLonger(pText, nText);
    strLonger += "9.5x\n[WORLD]\nCOLOR_DEPTH = 99\n[LIGHT]\nLIGHT_1_TYPE = 3\n[";
    strLonger.append((const char *)pData + 2, nSection);
    strLonger += "]\n";
    strLonger.append((const char *)pData + 2 + nSection, nKey);
    strLonger += " = 12345\n";
    CParameterText longer(nText ? strLonger.data() : nullptr, (uint32_t)nText);
    FuzzCheck(AskEverything(longer, szSection, szKey) == exact, "the reader looked past its text's length");
    FuzzAccepted(); // every text is a parameter text
    return 0;
}
