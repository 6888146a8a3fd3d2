/*
 * Picks the language of the shown texts and keeps them in one table, with English filling the
 * gaps. The constructor takes English out of the built-in .mo data; KaltoChooseLanguage reads
 * another language's .mo from the pack, and SetTranslation lays it over that English. Both parse
 * through KaltoReadMo, which checks offsets and lengths against the data before using them.
 * KaltoLanguageFromEnvironment only works out an index and changes no text.
 */
#include "game/KaltoCatalog.h"

#include <cstring>
#include <cwchar>
#include <new>

#include "core/Log.h"
#include "game/EmbeddedCatalog.h"
#include "pack/PackLookup.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"

// The place in this table is the language's number, and the name is also part of the pack entry's
// name: index 3 reads "lang.pt.mo".
const char *const g_aszKaltoLanguages[KALTO_LANGUAGES] = {"en", "fr", "es", "pt", "de", "nl"};

namespace
{
// Key and the loops below index this by text id, so the list must run in the order of EKaltoText.
const char *const g_aszKeys[KT_COUNT] = {
#define KALTO_TEXT_KEY(id, key) key,
    KALTO_TEXT_KEYS(KALTO_TEXT_KEY)
#undef KALTO_TEXT_KEY
};

// A catalogue is small; a pack entry far larger is no catalogue of ours.
constexpr uint32_t MAX_CATALOG_SIZE = 1u << 20;

// Put together byte by byte, so neither the alignment of p nor the machine's own byte order
// matters. With bSwap the first byte is the highest.
uint32_t Read32(const uint8_t *p, bool bSwap)
{
    return bSwap ? ((uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3])
                 : ((uint32_t)p[3] << 24 | (uint32_t)p[2] << 16 | (uint32_t)p[1] << 8 | p[0]);
}

// The string of table entry i (length, offset), checked against the data.
bool MoString(const uint8_t *pData, size_t nSize, uint32_t dwTable, uint32_t i, bool bSwap, std::string *pstr)
{
    // Summed in 64 bits: a table offset near the top of 32 bits would otherwise wrap round and
    // pass the check.
    const uint64_t nEntry = (uint64_t)dwTable + 8ull * i;
    if (nEntry + 8 > nSize)
        return false;
    const uint32_t dwLength = Read32(pData + nEntry, bSwap), dwOffset = Read32(pData + nEntry + 4, bSwap);
    // The closing zero is not counted in dwLength but must lie inside the data too, hence >=: a
    // string of 5 bytes at offset 95 needs a file of at least 101.
    if ((uint64_t)dwOffset + dwLength >= nSize || pData[dwOffset + dwLength] != 0)
        return false;
    pstr->assign((const char *)pData + dwOffset, dwLength);
    return true;
}

// The conversions of a printf format, each as its flags, width, precision, length and kind, so
// "%d" and "%5d" differ but "%2$d" and "%d" of the same place do not.
void Conversions(const wchar_t *sz, std::wstring *pstr)
{
    pstr->clear();
    for (const wchar_t *p = sz; *p; ++p)
    {
        if (*p != L'%')
            continue;
        ++p;
        if (*p == L'%')
        {
            *pstr += L"%%";
            continue;
        }
        // A position ("2$") says where the argument comes from, not what it is.
        const wchar_t *q = p;
        while (*q >= L'0' && *q <= L'9')
            ++q;
        if (*q == L'$')
            p = q + 1;
        *pstr += L'%';
        // Copies up to and without the conversion letter, which is added below with a ';'.
        // "%1$5ls" becomes "%5ls;", the same as "%5ls", while "%d %s" against "%2$s %1$d" gives
        // two different orders and does not match.
        while (*p && !wcschr(L"diouxXeEfFgGaAcspnCS", *p))
            *pstr += *p++;
        if (!*p)
            break;
        *pstr += *p;
        *pstr += L';';
    }
}
} // namespace

int KaltoLanguageOfLocale(const char *szLocale)
{
    if (!szLocale)
        return -1;
    // language[_territory][.codeset][@modifier]: the language with its territory, then alone.
    std::string str(szLocale);
    str = str.substr(0, str.find_first_of(".@"));
    // "pt_BR.UTF-8" is cut to "pt_BR", which is not in the table, then to "pt", which gives 3. A
    // name without '_' gets one pass only.
    for (int nPass = 0; nPass < 2 && !str.empty(); ++nPass)
    {
        for (int i = 0; i < KALTO_LANGUAGES; ++i)
            if (str == g_aszKaltoLanguages[i])
                return i;
        const size_t nBar = str.find('_');
        if (nBar == std::string::npos)
            break;
        str.erase(nBar);
    }
    return -1;
}

int KaltoLanguageFromEnvironment(PFN_KALTO_GETENV pfnGetenv)
{
    const char *szLocale = nullptr;
    for (const char *szName : {"LC_ALL", "LC_MESSAGES", "LANG"})
    {
        const char *sz = pfnGetenv(szName);
        // A variable set to an empty string counts as unset, so an empty LC_ALL lets LANG decide.
        if (sz && *sz)
        {
            szLocale = sz;
            break;
        }
    }
    if (!szLocale || !strcmp(szLocale, "C") || !strcmp(szLocale, "POSIX"))
        return 0;
    const char *szList = pfnGetenv("LANGUAGE");
    if (szList && *szList)
    {
        std::string strList(szList);
        size_t nStart = 0;
        // The <= lets a list ending in ':' yield one last empty name, which matches nothing;
        // nStart then passes the size and the loop ends. "it:fr" skips "it" and gives 1.
        while (nStart <= strList.size())
        {
            size_t nEnd = strList.find(':', nStart);
            if (nEnd == std::string::npos)
                nEnd = strList.size();
            const int n = KaltoLanguageOfLocale(strList.substr(nStart, nEnd - nStart).c_str());
            if (n >= 0)
                return n;
            nStart = nEnd + 1;
        }
        // A list that names no known language ends in English; the locale is not tried after it.
        return 0;
    }
    const int n = KaltoLanguageOfLocale(szLocale);
    return n >= 0 ? n : 0;
}

bool KaltoReadMo(const uint8_t *pData, size_t nSize, std::vector<std::pair<std::string, std::string>> *pEntries)
{
    pEntries->clear();
    // 28 bytes are the seven 32-bit words of a .mo header, so the header reads below stay inside
    // the data.
    if (!pData || nSize < 28 || nSize > MAX_CATALOG_SIZE)
        return false;
    // Read as little-endian first: if the magic number comes out reversed, the file is big-endian
    // and its other words are read swapped.
    const uint32_t dwMagic = Read32(pData, false);
    bool bSwap;
    if (dwMagic == 0x950412DEu)
        bSwap = false;
    else if (dwMagic == 0xDE120495u)
        bSwap = true;
    else
        return false;
    // Major revision 0 only (1 adds system-dependent strings, which msgfmt writes for none of ours).
    if (Read32(pData + 4, bSwap) >> 16 != 0)
        return false;
    const uint32_t dwCount = Read32(pData + 8, bSwap);
    const uint32_t dwOriginals = Read32(pData + 12, bSwap), dwTranslations = Read32(pData + 16, bSwap);
    // Each entry takes 8 bytes in each of the two tables. Checked before the reserve, this keeps a
    // false count from asking for huge memory: at most 65536 entries at the size limit.
    if ((uint64_t)dwCount * 16 > nSize)
        return false;
    pEntries->reserve(dwCount);
    // Entries may share their bytes; msgfmt writes none that do, and many entries over one long
    // string would make a small file take gigabytes: entries holding more than the file are refused.
    size_t nBytes = 0;
    for (uint32_t i = 0; i < dwCount; ++i)
    {
        std::pair<std::string, std::string> entry;
        // The sum comes last, so it grows only when both strings were read.
        if (!MoString(pData, nSize, dwOriginals, i, bSwap, &entry.first) ||
            !MoString(pData, nSize, dwTranslations, i, bSwap, &entry.second) ||
            (nBytes += entry.first.size() + entry.second.size()) > nSize)
        {
            pEntries->clear();
            return false;
        }
        pEntries->push_back(std::move(entry));
    }
    return true;
}

bool KaltoSameConversions(const wchar_t *szEnglish, const wchar_t *szText)
{
    std::wstring a, b;
    Conversions(szEnglish, &a);
    Conversions(szText, &b);
    return a == b;
}

CKaltoCatalog::CKaltoCatalog()
{
    std::vector<std::pair<std::string, std::string>> entries;
    KaltoReadMo(g_abEnglishCatalog, g_dwEnglishCatalogSize, &entries);
    int nFound = 0;
    for (const auto &entry : entries)
    {
        // The original is "key\x04English text". The .mo header entry has an empty original and no
        // separator, so it is passed over here.
        const size_t nBar = entry.first.find('\x04');
        if (nBar == std::string::npos)
            continue;
        const std::string strKey = entry.first.substr(0, nBar);
        for (int i = 0; i < KT_COUNT; ++i)
            if (strKey == g_aszKeys[i] && m_astrEnglishUtf8[i].empty())
            {
                // English comes from the original, not the translation, because SetTranslation
                // must rebuild that same original to find a text in other catalogues.
                m_astrEnglishUtf8[i] = entry.first.substr(nBar + 1);
                m_astrEnglish[i] = PlatformFromUtf8(m_astrEnglishUtf8[i].c_str());
                ++nFound;
            }
    }
    // When the built-in data cannot be read there are no entries, so the count falls short and the
    // flag stays false.
    m_bEnglishComplete = nFound == KT_COUNT;
    SetEnglish();
}

void CKaltoCatalog::SetEnglish()
{
    for (int i = 0; i < KT_COUNT; ++i)
        m_astrText[i] = m_astrEnglish[i];
    m_nLanguage = 0;
}

const char *CKaltoCatalog::Key(EKaltoText id) { return id < KT_COUNT ? g_aszKeys[id] : ""; }

bool CKaltoCatalog::SetTranslation(const uint8_t *pData, size_t nSize, int *pnMissing)
{
    std::vector<std::pair<std::string, std::string>> entries;
    // Parsed before any text is touched: on failure the texts stay as they were, and
    // KaltoChooseLanguage calls SetEnglish itself.
    if (!KaltoReadMo(pData, nSize, &entries))
        return false;
    int nMissing = 0;
    for (int i = 0; i < KT_COUNT; ++i)
    {
        const std::string strOriginal = std::string(g_aszKeys[i]) + '\x04' + m_astrEnglishUtf8[i];
        const std::pair<std::string, std::string> *pFound = nullptr;
        for (const auto &entry : entries)
            if (entry.first == strOriginal)
                pFound = &entry;
        std::wstring strText = pFound ? PlatformFromUtf8(pFound->second.c_str()) : std::wstring();
        // A text whose conversions differ would make printf read its arguments wrongly, so English
        // takes its place. A missing text and an empty translation end here as well.
        if (strText.empty() || !KaltoSameConversions(m_astrEnglish[i].c_str(), strText.c_str()))
        {
            strText = m_astrEnglish[i];
            ++nMissing;
        }
        m_astrText[i] = strText;
    }
    if (pnMissing)
        *pnMissing = nMissing;
    return true;
}

CKaltoCatalog &KaltoCatalog()
{
    static CKaltoCatalog s_catalog;
    return s_catalog;
}

bool KaltoChooseLanguage(int nLanguage, const wchar_t *szPackFile, const wchar_t *szLogFile)
{
    CKaltoCatalog &catalog = KaltoCatalog();
    // An index outside the table also sets English but returns false; only 0 is a successful
    // choice of English.
    if (nLanguage <= 0 || nLanguage >= KALTO_LANGUAGES)
    {
        catalog.SetEnglish();
        return nLanguage == 0;
    }
    wchar_t szEntry[32];
    swprintf(szEntry, 32, L"lang.%s.mo", g_aszKaltoLanguages[nLanguage]);
    SPackEntry entry = {};
    std::string strWhy;
    std::vector<uint8_t> data;
    bool bRead = false;
    if (szPackFile && PlatformOpenRegular(szPackFile, &entry.pStream, nullptr, &strWhy) == PLATFORM_OPENED)
    {
        // The size is checked before the buffer is made. Nothing seeks between the lookup and
        // fread, so the stream must stand at the entry's data when PackLookup returns.
        if (!KFailed(PackLookup(szEntry, &entry)) && entry.dwSize <= MAX_CATALOG_SIZE)
        {
            data.resize(entry.dwSize);
            bRead = fread(data.data(), 1, data.size(), entry.pStream) == data.size();
        }
        fclose(entry.pStream);
    }
    int nMissing = 0;
    // An entry of size 0 counts as read, but KaltoReadMo then refuses it for being under 28 bytes.
    if (!bRead || !catalog.SetTranslation(data.data(), data.size(), &nMissing))
    {
        catalog.SetEnglish();
        LogMessage(szLogFile, 1, L"# KaltoChooseLanguage the catalogue \"%ls\" is not in the pack or is damaged: the "
                                 L"texts stay in English\n", szEntry);
        return false;
    }
    // SetTranslation leaves the index alone, so it is set here, once the texts are in place.
    catalog.SetLanguageIndex(nLanguage);
    if (nMissing)
        LogMessage(szLogFile, 1, L"# KaltoChooseLanguage %d texts of \"%ls\" are missing: they show in English\n",
                   nMissing, szEntry);
    return true;
}
