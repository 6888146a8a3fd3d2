/*
 * Answers typed lookups of a section and key in a settings text held in memory. Each getter calls
 * FindValue, which reads the text from its start with ReadLine, looks for the section header and
 * then for the first matching key line; the value found is converted, and without one the caller's
 * default is used. No position is kept between calls, so lookups may come in any order. The
 * CParameters methods are the fallback behaviour: getters return the default and setters fail.
 */
#include "params/CParameterText.h"

#include <climits>
#include <cstdlib>
#include <cwchar>
#include <locale.h>

namespace
{

inline bool IsBlank(wchar_t c) { return c == L' ' || c == L'\t'; }
// Zero counts as a line end, so the scanning loops below stop at a string's terminator with this
// same test.
inline bool IsLineEnd(wchar_t c) { return c == 0 || c == L'\n' || c == L'\r'; }

// Texts are 8-bit; characters widen as 16-bit with sign extension (0x80 -> 0xFF80).
inline wchar_t Widen(char c) { return (wchar_t)(uint16_t)(int16_t)(signed char)c; }

// Appends szFrom to szOut (holding *pnUsed characters) without passing K_PARAM_BUFFER.
void Append(wchar_t *szOut, uint32_t *pnUsed, const wchar_t *szFrom)
{
    if (!szFrom)
        return;
    // One place is held back for the terminating zero; text that does not fit is dropped without
    // an error.
    while (*szFrom && *pnUsed < K_PARAM_BUFFER - 1)
        szOut[(*pnUsed)++] = *szFrom++;
    szOut[*pnUsed] = 0;
}

// "[ NAME ]" with blanks anywhere; the name must equal szSection exactly.
bool IsHeaderFor(const wchar_t *szLine, uint32_t nLength, const wchar_t *szSection)
{
    // nLength includes the line end that ReadLine keeps.
    if (nLength <= 2)
        return false;
    const wchar_t *p = szLine;
    while (IsBlank(*p))
        ++p;
    if (*p != L'[')
        return false;
    const wchar_t *s = szSection;
    for (++p;; ++p)
    {
        const wchar_t c = *p;
        // Blanks in the line are skipped even inside the name: "[ MY GAME ]" matches the section
        // MYGAME. A szSection that itself contains a blank therefore never matches.
        if (IsBlank(c))
            continue;
        if (IsLineEnd(c))
            return false;
        if (c == L']')
            return *s == 0;
        // This also guards the end of szSection: its zero cannot equal c, which is no line end
        // here, so s never runs past the terminator.
        if (*s != c)
            return false;
        ++s;
    }
}

// "KEY = value" with blanks anywhere before the "="; returns what follows the "=",
// or nullptr when the line is not a key line for szKey.
const wchar_t *MatchKey(const wchar_t *szLine, const wchar_t *szKey)
{
    const wchar_t *k = szKey;
    for (const wchar_t *p = szLine;; ++p)
    {
        const wchar_t c = *p;
        if (IsBlank(c))
            continue;
        // A slash or semicolon before the "=" rules the line out, which is how comment lines are
        // passed over. After the "=" they belong to the value: "SPEED = 3 ; fast" reads as 3
        // through GetLong, but GetString returns "3 ; fast".
        if (IsLineEnd(c) || c == L'/' || c == L';')
            return nullptr;
        // The key must be used up exactly here: VOLUME does not match "VOL = 7", and VOL already
        // fails at the U of "VOLUME = 7".
        if (c == L'=')
            return *k == 0 ? p + 1 : nullptr;
        if (*k != c)
            return nullptr;
        ++k;
    }
}

int32_t ToLong(const wchar_t *szValue)
{
    // Values are 32-bit: saturate as a 32-bit long would.
    const long n = wcstol(szValue, nullptr, 10);
    // Where long has 64 bits, 3000000000 arrives whole and becomes 2147483647. Text without a
    // leading number gives 0.
    if (n > INT32_MAX)
        return INT32_MAX;
    if (n < INT32_MIN)
        return INT32_MIN;
    return (int32_t)n;
}

// Decimal text to double, the same whatever locale the process runs under; only
// the decimal form is taken (no hexadecimal, no "inf" or "nan").
double ToDouble(const wchar_t *szValue)
{
    char sz[K_PARAM_BUFFER];
    uint32_t n = 0;
    const wchar_t *p = szValue;
    while (*p == L' ' || (*p >= L'\t' && *p <= L'\r'))
        ++p;
    auto take = [&](wchar_t c) { sz[n++] = (char)(c & 0xFF); };
    if (*p == L'+' || *p == L'-')
        take(*p++);
    uint32_t nDigits = 0;
    while (*p >= L'0' && *p <= L'9' && n < K_PARAM_BUFFER - 1)
        take(*p++), ++nDigits;
    if (*p == L'.' && n < K_PARAM_BUFFER - 1)
    {
        take(*p++);
        while (*p >= L'0' && *p <= L'9' && n < K_PARAM_BUFFER - 1)
            take(*p++), ++nDigits;
    }
    // A sign or point alone, or a word, has no digits and counts as 0, not as a missing value.
    if (nDigits == 0)
        return 0.0;
    // The bound leaves room for the letter, a sign, one digit and the terminating zero. The
    // exponent is copied only if a digit follows, so "2.5e+" reads as 2.5.
    if ((*p == L'e' || *p == L'E') && n < K_PARAM_BUFFER - 3)
    {
        const wchar_t *q = p + 1;
        if (*q == L'+' || *q == L'-')
            ++q;
        if (*q >= L'0' && *q <= L'9')
        {
            while (p < q)
                take(*p++);
            while (*p >= L'0' && *p <= L'9' && n < K_PARAM_BUFFER - 1)
                take(*p++);
        }
    }
    sz[n] = 0;
    // Created on the first call and kept for the life of the process. Plain strtod follows the
    // process locale, where a decimal comma would make "0.5" read as 0; it serves only if the
    // locale cannot be created.
    static locale_t s_locC = newlocale(LC_ALL_MASK, "C", (locale_t)0);
    return s_locC ? strtod_l(sz, nullptr, s_locC) : strtod(sz, nullptr);
}

} // namespace

// ---------------------------------------------------------------------------
// CParameters: the do-nothing reader.

CParameters::~CParameters() = default;

uint8_t CParameters::GetBool(const wchar_t *, const wchar_t *, uint8_t bDefault) { return bDefault; }
KRESULT CParameters::SetBool(const wchar_t *, const wchar_t *, uint8_t) { return K_FAIL; }
uint8_t CParameters::GetByte(const wchar_t *, const wchar_t *, uint8_t byDefault) { return byDefault; }
KRESULT CParameters::SetByte(const wchar_t *, const wchar_t *, uint8_t) { return K_FAIL; }
uint16_t CParameters::GetWord(const wchar_t *, const wchar_t *, uint16_t wDefault) { return wDefault; }
KRESULT CParameters::SetWord(const wchar_t *, const wchar_t *, uint16_t) { return K_FAIL; }
int32_t CParameters::GetLong(const wchar_t *, const wchar_t *, int32_t nDefault) { return nDefault; }
KRESULT CParameters::SetLong(const wchar_t *, const wchar_t *, int32_t) { return K_FAIL; }
float CParameters::GetFloat(const wchar_t *, const wchar_t *, float fDefault) { return fDefault; }
KRESULT CParameters::SetFloat(const wchar_t *, const wchar_t *, float) { return K_FAIL; }
double CParameters::GetDouble(const wchar_t *, const wchar_t *, double dDefault) { return dDefault; }
KRESULT CParameters::SetDouble(const wchar_t *, const wchar_t *, double) { return K_FAIL; }
// The output is not touched here, whereas CParameterText writes the default into it before
// failing.
KRESULT CParameters::GetString(const wchar_t *, const wchar_t *, const wchar_t *, wchar_t *) { return K_FAIL; }
KRESULT CParameters::GetPrefixedString(const wchar_t *, const wchar_t *, const wchar_t *, wchar_t *, uint32_t,
                                       const wchar_t *)
{
    return K_FAIL;
}
KRESULT CParameters::SetString(const wchar_t *, const wchar_t *, const wchar_t *) { return K_FAIL; }

// ---------------------------------------------------------------------------
// CParameterText

CParameterText::CParameterText(const char *szText, uint32_t dwLength)
    : m_szText(szText), m_dwLength(szText ? dwLength : 0)
{
}

CParameterText::~CParameterText() = default;

// Returns one line together with its line end and moves the cursor past it; false means the text
// is used up. "A\r\n" comes back as "A\r" and then as a lone "\n", which FindValue skips. szLine
// needs room for K_PARAM_LINE_MAX + 2 characters: the text, the line end and the zero.
bool CParameterText::ReadLine(uint32_t *pdwCursor, wchar_t *szLine, uint32_t *pnLength) const
{
    uint32_t dwPos = *pdwCursor;
    if (dwPos >= m_dwLength)
        return false;
    uint32_t n = 0;
    while (dwPos < m_dwLength)
    {
        const wchar_t c = Widen(m_szText[dwPos++]);
        if (IsLineEnd(c))
        {
            szLine[n++] = c;
            break;
        }
        // Past the limit the rest of the line is dropped, so it never starts a line of its own.
        if (n < K_PARAM_LINE_MAX)
            szLine[n++] = c;
    }
    szLine[n] = 0;
    *pnLength = n;
    *pdwCursor = dwPos;
    return true;
}

bool CParameterText::FindValue(const wchar_t *szSection, const wchar_t *szKey, wchar_t *szValue) const
{
    if (!szSection || !szKey)
        return false;
    wchar_t szLine[K_PARAM_BUFFER];
    uint32_t dwCursor = 0;
    uint32_t nLength = 0;
    bool bSectionFound = false;
    while (ReadLine(&dwCursor, szLine, &nLength))
    {
        if (szLine[0] == L'\n' || szLine[0] == L'\r')
            continue;
        if (!bSectionFound)
        {
            // The header line itself is used up here, so a key written after the bracket is not
            // seen.
            bSectionFound = IsHeaderFor(szLine, nLength, szSection);
            continue;
        }
        // From the section on, headers are not looked at: later sections answer too.
        const wchar_t *p = MatchKey(szLine, szKey);
        if (!p)
            continue;
        // Blanks are removed only in front of the value; those behind it stay.
        while (IsBlank(*p))
            ++p;
        uint32_t n = 0;
        while (!IsLineEnd(*p) && n < K_PARAM_BUFFER - 1)
            szValue[n++] = *p++;
        szValue[n] = 0;
        // The first match wins and later duplicates are ignored. An empty value, as in "KEY =",
        // also counts as found, so the numeric getters then give 0 and not the default.
        return true;
    }
    return false;
}

uint8_t CParameterText::GetBool(const wchar_t *szSection, const wchar_t *szKey, uint8_t bDefault)
{
    wchar_t szValue[K_PARAM_BUFFER];
    if (!FindValue(szSection, szKey, szValue))
        return bDefault;
    // Only numbers count: "2" gives 1, while "true" converts to 0.
    return ToLong(szValue) != 0 ? 1 : 0;
}

uint8_t CParameterText::GetByte(const wchar_t *szSection, const wchar_t *szKey, uint8_t byDefault)
{
    wchar_t szValue[K_PARAM_BUFFER];
    if (!FindValue(szSection, szKey, szValue))
        return byDefault;
    // Keeps the low 8 bits without a range check: 300 gives 44 and -1 gives 255.
    return (uint8_t)(uint32_t)ToLong(szValue);
}

uint16_t CParameterText::GetWord(const wchar_t *szSection, const wchar_t *szKey, uint16_t wDefault)
{
    wchar_t szValue[K_PARAM_BUFFER];
    if (!FindValue(szSection, szKey, szValue))
        return wDefault;
    // Wraps in the same way at 16 bits: 70000 gives 4464.
    return (uint16_t)(uint32_t)ToLong(szValue);
}

int32_t CParameterText::GetLong(const wchar_t *szSection, const wchar_t *szKey, int32_t nDefault)
{
    wchar_t szValue[K_PARAM_BUFFER];
    if (!FindValue(szSection, szKey, szValue))
        return nDefault;
    return ToLong(szValue);
}

float CParameterText::GetFloat(const wchar_t *szSection, const wchar_t *szKey, float fDefault)
{
    wchar_t szValue[K_PARAM_BUFFER];
    if (!FindValue(szSection, szKey, szValue))
        return fDefault;
    return (float)ToDouble(szValue);
}

double CParameterText::GetDouble(const wchar_t *szSection, const wchar_t *szKey, double dDefault)
{
    wchar_t szValue[K_PARAM_BUFFER];
    if (!FindValue(szSection, szKey, szValue))
        return dDefault;
    return ToDouble(szValue);
}

KRESULT CParameterText::GetString(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault,
                                  wchar_t *szOut)
{
    return GetPrefixedString(szSection, szKey, szDefault, szOut, 0, nullptr);
}

KRESULT CParameterText::GetPrefixedString(const wchar_t *szSection, const wchar_t *szKey, const wchar_t *szDefault,
                                          wchar_t *szOut, uint32_t, const wchar_t *szPrefix)
{
    if (!szOut)
        return K_FAIL;
    wchar_t szValue[K_PARAM_BUFFER];
    const bool bFound = FindValue(szSection, szKey, szValue);
    // Built aside first: the default or the prefix may be szOut itself.
    wchar_t szResult[K_PARAM_BUFFER];
    uint32_t nUsed = 0;
    szResult[0] = 0;
    Append(szResult, &nUsed, szPrefix);
    Append(szResult, &nUsed, bFound ? szValue : szDefault);
    // The unnamed size argument is not consulted, so szOut must have room for up to K_PARAM_BUFFER
    // characters, including the zero.
    wmemcpy(szOut, szResult, nUsed + 1);
    // K_FAIL still comes with usable text: with prefix "data/" and default "a.txt", a missing key
    // leaves "data/a.txt" in szOut.
    return bFound ? K_OK : K_FAIL;
}
