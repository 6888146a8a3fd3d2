// The catalogue of the shown texts. English is built into the program (compiled from po/en.po);
// the other languages are gettext catalogues (.mo, compiled from po/xx.po) in the resource pack,
// under "lang.<code>.mo". A text is found in a language's catalogue by its key (the entry's
// context) and its English text, as gettext finds it: a text the language lacks, or one whose
// English has changed since it was translated, shows in English.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "game/KaltoTexts.h"

// The languages the game speaks, English first (indices into this table).
constexpr int KALTO_LANGUAGES = 6;
extern const char *const g_aszKaltoLanguages[KALTO_LANGUAGES];

// The language of a locale name as gettext reads one ("pt_BR.UTF-8@euro": "pt_BR", then "pt"),
// or -1 when the game does not speak it.
int KaltoLanguageOfLocale(const char *szLocale);
// The language gettext would choose from the environment: the locale is the first of LC_ALL,
// LC_MESSAGES and LANG that is set and not empty; in the "C" (or "POSIX") locale, or with none,
// English. Otherwise LANGUAGE, a list of locale names with ':' between them, wins when set: its
// first name the game speaks, English when it speaks none. Without LANGUAGE, the locale's
// language, English when the game does not speak it.
typedef const char *(*PFN_KALTO_GETENV)(const char *szName);
int KaltoLanguageFromEnvironment(PFN_KALTO_GETENV pfnGetenv);

// The entries of a .mo file as (original, translation), UTF-8, the original of a text with a
// context being "context\x04text". False, and no entries, when the data is not a whole catalogue
// (or its entries would hold more bytes than it does).
bool KaltoReadMo(const uint8_t *pData, size_t nSize, std::vector<std::pair<std::string, std::string>> *pEntries);

// Whether a translation takes the same printf conversions, in the same order, as its English.
bool KaltoSameConversions(const wchar_t *szEnglish, const wchar_t *szText);

class CKaltoCatalog
{
public:
    // English, from the catalogue held in the program.
    CKaltoCatalog();
    // Lays a language's catalogue over English. Each text it lacks, or whose conversions differ
    // from the English ones, stays English and is counted in *pnMissing. False when the data
    // is not a catalogue (English stays).
    bool SetTranslation(const uint8_t *pData, size_t nSize, int *pnMissing);
    void SetEnglish();
    const wchar_t *Get(EKaltoText id) const { return id < KT_COUNT ? m_astrText[id].c_str() : L""; }
    const wchar_t *English(EKaltoText id) const { return id < KT_COUNT ? m_astrEnglish[id].c_str() : L""; }
    static const char *Key(EKaltoText id);
    // Whether every key had its English text in the program's catalogue.
    bool IsEnglishComplete() const { return m_bEnglishComplete; }
    int GetLanguage() const { return m_nLanguage; }
    void SetLanguageIndex(int nLanguage) { m_nLanguage = nLanguage; }

private:
    std::string m_astrEnglishUtf8[KT_COUNT];
    std::wstring m_astrEnglish[KT_COUNT];
    std::wstring m_astrText[KT_COUNT];
    bool m_bEnglishComplete = false;
    int m_nLanguage = 0;
};

// The game's catalogue: English until a language is chosen.
CKaltoCatalog &KaltoCatalog();
inline const wchar_t *KaltoText(EKaltoText id) { return KaltoCatalog().Get(id); }

// Chooses the game's language (an index of g_aszKaltoLanguages): its catalogue is read from the
// pack at szPackFile. When it is not there or is damaged, the texts stay English and the log says
// so once. English needs no pack.
bool KaltoChooseLanguage(int nLanguage, const wchar_t *szPackFile, const wchar_t *szLogFile);
