// The catalogues of the texts: every key in every language, a damaged or unfit catalogue leaving
// English, the locale choosing the language as gettext does, and every screen and question of
// every language drawn with each text inside its room.
#include <cstring>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "engine/text/CFontTTF.h"
#include "engine/text/EmbeddedFont.h"
#include "engine/text/FontAtlas.h"
#include "engine/ui/CMessageBox.h"
#include "core/Helpers.h"
#include "game/KaltoCatalog.h"
#include "platform/Platform.h"
#include "tests/game/GameFixture.h"

namespace
{
std::vector<uint8_t> ReadAll(const std::string &strPath)
{
    // A file that cannot be opened gives an empty vector rather than an error, so the callers
    // check the size or the result of loading it.
    std::ifstream in(strPath, std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<uint8_t> Catalog(int nLanguage)
{
    // Index 1 is "fr" and reads lang.fr.mo. Index 0 is English, which the tests take from the
    // program and never ask for here.
    return ReadAll(std::string(KALTO_CATALOG_DIR) + "/lang." + g_aszKaltoLanguages[nLanguage] + ".mo");
}

// A .mo file of the given (original, translation) pairs, as msgfmt lays one out (no hash table).
std::vector<uint8_t> MakeMo(const std::vector<std::pair<std::string, std::string>> &entries)
{
    const uint32_t n = (uint32_t)entries.size();
    // Seven words make the 28-byte header: magic, revision, count, offsets of the two tables, then
    // size and offset of the empty hash table. Each table takes 8 bytes an entry, so three entries
    // put the tables at 28 and 52 and the strings at 76.
    std::vector<uint32_t> head = {0x950412DEu, 0, n, 28, 28 + 8 * n, 0, 28 + 16 * n};
    std::string strData;
    std::vector<uint32_t> originals, translations;
    const uint32_t dwBase = 28 + 16 * n;
    for (const auto &e : entries)
    {
        originals.push_back((uint32_t)e.first.size());
        // The offset is taken before the string is appended, so it points at the string's start.
        // The length before it leaves out the closing zero, as the format wants.
        originals.push_back(dwBase + (uint32_t)strData.size());
        strData += e.first + '\0';
    }
    for (const auto &e : entries)
    {
        translations.push_back((uint32_t)e.second.size());
        translations.push_back(dwBase + (uint32_t)strData.size());
        strData += e.second + '\0';
    }
    std::vector<uint8_t> out;
    // The words are written low byte first whatever the machine, in the order that the header's
    // offsets assume: header, originals, translations, then the strings.
    for (const auto *p : {&head, &originals, &translations})
        for (uint32_t w : *p)
            for (int i = 0; i < 4; ++i)
                out.push_back((uint8_t)(w >> (8 * i)));
    out.insert(out.end(), strData.begin(), strData.end());
    return out;
}
} // namespace

// The game's own check of the template against each language (msgfmt --check has passed in
// the build): every key of kalto.pot is in the program's English and translated in every
// language with the same conversions, and every character of every text is in the font.
TEST(Catalog, EveryKeyOfTheTemplateIsInEveryLanguageAndItsFont)
{
    std::ifstream pot(std::string(KALTO_CATALOG_DIR) + "/kalto.pot");
    ASSERT_TRUE(pot.good());
    std::stringstream text;
    text << pot.rdbuf();
    // The regex iterators point into this string, so it has to be a named object that outlives the
    // loop.
    const std::string strPot = text.str();
    std::set<std::string> keys;
    // The leading newline ties the match to the start of a line, so a commented-out entry does not
    // count as a key.
    const std::regex context("\nmsgctxt \"([^\"]+)\"");
    for (auto it = std::sregex_iterator(strPot.begin(), strPot.end(), context); it != std::sregex_iterator(); ++it)
        keys.insert((*it)[1]);
    std::set<std::string> code;
    for (int i = 0; i < KT_COUNT; ++i)
        code.insert(CKaltoCatalog::Key((EKaltoText)i));
    // Comparing whole sets catches a key missing on either side; a context repeated in the
    // template counts once.
    EXPECT_EQ(code, keys) << "the program's keys and the template's differ";

    CKaltoCatalog catalog;
    EXPECT_TRUE(catalog.IsEnglishComplete());
    SFontAtlas atlas;
    ASSERT_EQ(K_OK, BuildFontAtlas(g_abEmbeddedFont, g_dwEmbeddedFontSize, 32, 3, &atlas));
    for (int n = 0; n < KALTO_LANGUAGES; ++n)
    {
        SCOPED_TRACE(g_aszKaltoLanguages[n]);
        // Language 0 is the English that a new catalogue already holds, so it is checked as it
        // stands.
        if (n > 0)
        {
            // These bytes are freed at the end of the block, before the texts are read below, so
            // the catalogue must not keep pointers into them.
            const std::vector<uint8_t> mo = Catalog(n);
            // Starting at -1 shows that the call really stores the count: an untouched variable
            // would fail the check for 0.
            int nMissing = -1;
            ASSERT_TRUE(catalog.SetTranslation(mo.data(), mo.size(), &nMissing));
            EXPECT_EQ(0, nMissing);
        }
        for (int i = 0; i < KT_COUNT; ++i)
            for (const wchar_t *p = catalog.Get((EKaltoText)i); *p; ++p)
            {
                // A line break is layout and needs no glyph. Spaces are not skipped, so they too
                // need an entry with some width.
                if (*p == L'\n')
                    continue;
                // The range test comes first because it guards the table index. An entry without
                // width counts as a character the font does not have.
                const bool bInFont = (uint32_t)*p < FONT_GLYPH_ENTRIES &&
                                     atlas.aGlyphs[*p].fRight > atlas.aGlyphs[*p].fLeft;
                EXPECT_TRUE(bInFont) << CKaltoCatalog::Key((EKaltoText)i) << ": U+" << std::hex << (uint32_t)*p;
            }
    }
    FreeFontAtlas(&atlas);
}

TEST(Catalog, ADamagedOrUnfitCatalogueLeavesEnglish)
{
    CKaltoCatalog catalog;
    // Kept as a copy, since the pointer from Get need not survive the SetTranslation calls that
    // follow.
    const std::wstring strEnglish = catalog.Get(KT_SCORE_YOU);
    std::vector<uint8_t> fr = Catalog(1);
    ASSERT_GT(fr.size(), 100u);
    // Not a catalogue at all, one cut short, and one whose offsets point past its end.
    std::vector<uint8_t> cut(fr.begin(), fr.begin() + fr.size() / 2);
    std::vector<uint8_t> wild = fr;
    // Bytes 12 to 15 of the header hold the offset of the originals' table, low byte first. The
    // top byte is widened before its shift so that it cannot run into the sign bit of an int.
    const uint32_t dwTable = wild[12] | wild[13] << 8 | wild[14] << 16 | (uint32_t)wild[15] << 24;
    ASSERT_LT(dwTable + 8, wild.size());
    // An entry is a 4-byte length and a 4-byte offset, so byte 7 is the top byte of the offset,
    // which becomes at least 0x7F000000, about 2.1 billion.
    wild[dwTable + 7] = 0x7F; // the first original's offset, far out
    for (const std::vector<uint8_t> *p : {&cut, &wild})
    {
        EXPECT_FALSE(catalog.SetTranslation(p->data(), p->size(), nullptr));
        EXPECT_EQ(strEnglish, catalog.Get(KT_SCORE_YOU));
    }
    // Forty bytes are more than a header takes, so it is the content and not the size that must be
    // refused.
    const uint8_t abNoise[40] = {1, 2, 3};
    EXPECT_FALSE(catalog.SetTranslation(abNoise, sizeof(abNoise), nullptr));

    // A translation whose conversions differ from the English ones (a %s for a %d would read a
    // number as a string) stays English; one of an older English text is not used either.
    std::string strKey = CKaltoCatalog::Key(KT_SCORE_YOU);
    // An original is stored as context, byte 4 and English text. A hex escape takes in every hex
    // digit after it, so a text starting with 0-9, a-f or A-F would need its literal split after
    // the escape; y, Y and N end it.
    const std::vector<uint8_t> mo = MakeMo({{strKey + "\x04you : %d", "vous : %s"},
                                           {std::string(CKaltoCatalog::Key(KT_BUTTON_YES)) + "\x04YES", "OUI"},
                                           {std::string(CKaltoCatalog::Key(KT_BUTTON_NO)) + "\x04No", "NON"}});
    int nMissing = 0;
    // The catalogue itself is well formed, so it is accepted; unfit entries are dropped one by one
    // and counted as missing.
    ASSERT_TRUE(catalog.SetTranslation(mo.data(), mo.size(), &nMissing));
    // Only YES is taken. The score line fails on its conversions, "No" is not the present "NO",
    // and the other keys have no entry at all.
    EXPECT_EQ(KT_COUNT - 1, nMissing);
    EXPECT_EQ(strEnglish, catalog.Get(KT_SCORE_YOU));
    EXPECT_STREQ(L"OUI", catalog.Get(KT_BUTTON_YES));
    EXPECT_STREQ(L"NO", catalog.Get(KT_BUTTON_NO));
}

TEST(Catalog, TheLocaleChoosesTheLanguageAsGettextDoes)
{
    // Static, so that the lambda below can read it without a capture. The pointers it returns stay
    // valid until the next case replaces the list.
    static std::vector<std::pair<std::string, std::string>> s_env;
    const struct
    {
        const char *szCase;
        std::vector<std::pair<std::string, std::string>> env;
        // The expected code. In "sv:it_IT:de:fr", for instance, neither sv nor it is spoken, so de
        // wins although fr follows and is also the locale.
        const char *szLanguage;
    } aCases[] = {
        {"nothing set", {}, "en"},
        {"LANG", {{"LANG", "fr_FR.UTF-8"}}, "fr"},
        {"a territory the game does not name", {{"LANG", "pt_BR.UTF-8"}}, "pt"},
        {"a modifier", {{"LANG", "de_DE@euro"}}, "de"},
        {"LC_MESSAGES over LANG", {{"LANG", "fr_FR.UTF-8"}, {"LC_MESSAGES", "es_ES.UTF-8"}}, "es"},
        {"LC_ALL over both", {{"LANG", "fr_FR"}, {"LC_MESSAGES", "es_ES"}, {"LC_ALL", "nl_NL.UTF-8"}}, "nl"},
        {"an empty LC_ALL is not set", {{"LC_ALL", ""}, {"LANG", "de_AT.UTF-8"}}, "de"},
        {"LANGUAGE over the locale", {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "nl"}}, "nl"},
        {"LANGUAGE's first spoken entry", {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "sv:it_IT:de:fr"}}, "de"},
        {"LANGUAGE with nothing spoken: untranslated", {{"LANG", "fr_FR.UTF-8"}, {"LANGUAGE", "sv:it"}}, "en"},
        {"LANGUAGE is ignored in the C locale", {{"LANG", "C"}, {"LANGUAGE", "fr"}}, "en"},
        {"and in POSIX", {{"LC_ALL", "POSIX"}, {"LANGUAGE", "fr"}}, "en"},
        {"C.UTF-8 is no C locale", {{"LANG", "C.UTF-8"}, {"LANGUAGE", "es"}}, "es"},
        {"LANGUAGE without a locale", {{"LANGUAGE", "fr"}}, "en"},
        {"a language the game does not speak", {{"LANG", "sv_SE.UTF-8"}}, "en"},
        {"English itself", {{"LANG", "en_GB.UTF-8"}}, "en"},
    };
    for (const auto &c : aCases)
    {
        s_env = c.env;
        // A variable that is not set gives null and one set to nothing gives an empty string, as
        // getenv does; the case of the empty LC_ALL depends on the difference.
        const int n = KaltoLanguageFromEnvironment([](const char *szName) -> const char * {
            for (const auto &e : s_env)
                if (e.first == szName)
                    return e.second.c_str();
            return nullptr;
        });
        // The result is used as an index next, so it must not be negative: here an unspoken
        // language gives English, index 0, unlike KaltoLanguageOfLocale, which gives -1.
        ASSERT_GE(n, 0) << c.szCase;
        EXPECT_STREQ(c.szLanguage, g_aszKaltoLanguages[n]) << c.szCase;
    }
    // --lang takes a code or a locale name; what the game does not speak is -1 (English, logged).
    EXPECT_EQ(1, KaltoLanguageOfLocale("fr"));
    EXPECT_EQ(3, KaltoLanguageOfLocale("pt_BR"));
    EXPECT_EQ(-1, KaltoLanguageOfLocale("xx"));
    EXPECT_EQ(-1, KaltoLanguageOfLocale(""));
}

class CatalogScreens : public CGameFixture
{
protected:
    void TearDown() override
    {
        // The catalogue is shared by the whole process, so the last language chosen would
        // otherwise stay for the tests that run after this one.
        KaltoCatalog().SetEnglish();
        CGameFixture::TearDown();
    }
    // Every text of the screen's table, as drawn: its landscape box inside the screen and its
    // room, at a size still readable; the levels' tabs apart from each other.
    void ExpectTextsFit(int nLayout, const char *szScreen)
    {
        const SKaltoScreen &screen = g_aKaltoScreens[nLayout];
        // Far enough left for the first tab to pass the gap check, as it has no neighbour.
        float fLastTabRight = -1000.0f;
        for (int i = 0; i < screen.nItems; ++i)
        {
            const SKaltoScreenItem &item = screen.pItems[i];
            if (item.byKind == KALTO_ITEM_SPRITE_BUTTON)
                continue;
            float fSize = 0;
            // The size comes back after any shrinking to fit, so the measurement below is of the
            // text as drawn and not at the table's nominal size.
            const wchar_t *szText = m_pWorld->FittedText(item, &fSize);
            float afSize[3];
            m_pWorld->GetFont()->MeasureText(afSize, szText, fSize, fSize);
            float fLeft = item.x, fTop = item.y;
            // For aligned items the table's position is an offset from the aligned place: a text
            // 200 wide with x = 0 starts at 140 when centred and at 280 when set right.
            if (item.byFlags & TEXT_CENTER_H)
                fLeft += (480.0f - afSize[0]) * 0.5f;
            else if (item.byFlags & TEXT_RIGHT)
                fLeft += 480.0f - afSize[0];
            if (item.byFlags & TEXT_CENTER_V)
                fTop += (320.0f - afSize[1]) * 0.5f;
            // The default width leaves 20 of the screen's 480 free; places and the rules pages
            // have tighter rooms of their own.
            float fRoomWidth = 460.0f, fRoomHeight = 320.0f;
            if (item.byAction == KALTO_ACT_PLACE)
                fRoomWidth = KALTO_PLACE_ROOM_WIDTH;
            if (item.byText == KALTO_TEXT_RULES_PAGE)
                fRoomHeight = KALTO_RULES_ROOM_HEIGHT;
            const std::wstring strText(szText);
            SCOPED_TRACE(std::string(szScreen) + " item " + std::to_string(i));
            // The hundredth of slack here and below only absorbs float rounding.
            EXPECT_GE(fLeft, -0.01f);
            EXPECT_LE(fLeft + afSize[0], 480.01f);
            EXPECT_GE(fTop, -0.01f);
            EXPECT_LE(fTop + afSize[1], 320.01f);
            EXPECT_LE(afSize[0], fRoomWidth + 0.01f);
            EXPECT_LE(afSize[1], fRoomHeight + 0.01f);
            // Shrinking alone could make any text fit, so there is a floor: a nominal size of 30
            // may not fall below 18.
            EXPECT_GE(fSize, item.fSize * 0.6f) << "drawn too small to read";
            if (item.byAction == KALTO_ACT_TAB)
            {
                // This relies on the tabs standing in the table from left to right, since each is
                // compared with the one before it.
                EXPECT_GE(fLeft, fLastTabRight + KALTO_TAB_GAP - 0.01f) << "a tab runs into the one before";
                fLastTabRight = fLeft + afSize[0];
            }
        }
    }
    void ExpectBoxFits(const CMessageBox *pBox, const char *szBox)
    {
        SCOPED_TRACE(szBox);
        // A fatal failure leaves only this helper, so the null box is not read but the calling
        // test goes on.
        ASSERT_NE(nullptr, pBox);
        EXPECT_LE(pBox->GetBoxWidth(), 480.0f);
        EXPECT_LE(pBox->GetBoxHeight(), 320.0f);
        // A box that was never laid out could pass both upper limits with a size of zero.
        EXPECT_GT(pBox->GetBoxWidth(), 0.0f);
    }
};

// Each language in turn: every screen drawn, every text inside its room; the questions' boxes
// inside the screen. The pictures are kept with KALTO_TEST_SHOTS.
TEST_F(CatalogScreens, EveryScreenAndQuestionFitsInEveryLanguage)
{
    wchar_t szFolder[K_MAX_PATH], szPack[K_MAX_PATH];
    ASSERT_TRUE(GetProgramFolder(szFolder, K_MAX_PATH));
    swprintf(szPack, K_MAX_PATH, L"%ls/Data/Kalto.res.pak", szFolder);
    for (int n = 0; n < KALTO_LANGUAGES; ++n)
    {
        const std::string strLang = g_aszKaltoLanguages[n];
        SCOPED_TRACE(strLang);
        // The language is set before the world starts, and each language gets a world of its own,
        // so nothing measured for the last one is carried over.
        ASSERT_TRUE(KaltoChooseLanguage(n, szPack, nullptr));
        ASSERT_EQ(K_OK, StartWorld("", true));
        const struct
        {
            int nScreen, nLayout;
            const char *szName;
        } aScreens[] = {
            {KALTO_SCREEN_MENU, KALTO_LAYOUT_MENU, "menu"},
            {KALTO_SCREEN_DIFFICULTY, KALTO_LAYOUT_DIFFICULTY, "difficulty"},
            {KALTO_SCREEN_PLACE, KALTO_LAYOUT_PLACE, "place"},
            {KALTO_SCREEN_HIGH_SCORE, KALTO_LAYOUT_HIGH_SCORE, "highscore"},
        };
        for (const auto &s : aScreens)
        {
            // The screen is set directly instead of by taps, so one that cannot be reached does
            // not hide the others.
            SetScreen(Flow(), s.nScreen);
            Frames(2);
            Shot(strLang + "-" + s.szName);
            ExpectTextsFit(s.nLayout, s.szName);
        }
        SetScreen(Flow(), KALTO_SCREEN_RULES);
        for (int nPage = 0; nPage < KALTO_RULES_PAGES; ++nPage)
        {
            Frames(1);
            Shot(strLang + "-rules" + std::to_string(nPage + 1));
            ExpectTextsFit(KALTO_LAYOUT_RULES, ("rules page " + std::to_string(nPage + 1)).c_str());
            // The page shown is state of the running game, so the tap is what moves the next check
            // on. The tap after the last page does no harm, as the menu is set directly
            // afterwards.
            Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
        }
        SetScreen(Flow(), KALTO_SCREEN_MENU);
        Frames(1);
        Tap(Taps::MUSIC_VOLUME[0], Taps::MUSIC_VOLUME[1]);
        Frames(40);
        Shot(strLang + "-volume");
        EXPECT_TRUE(m_pWorld->IsVolumeDialogOpen());
        ExpectBoxFits(m_pWorld->GetVolumeDialog(), "volume");
        // Return closes the volume box; it has to be gone before the next tap can reach the menu
        // and open the quit question.
        Key(VK_RETURN);
        Frames(40);
        Tap(Taps::FORWARD[0], Taps::FORWARD[1]);
        Frames(40);
        Shot(strLang + "-quit");
        EXPECT_EQ(KALTO_DIALOG_QUIT, m_pWorld->GetDialog());
        ExpectBoxFits(m_pWorld->GetMessageBox(), "quit");
        // Answer 1 declines to quit, so the same world can go on to a game.
        Answer(1);

        // The longest question, the remaining seeds against the computer, then the end screens.
        StartGame(true, 0, 0);
        // The board is edited only once the game waits for a person's move, so no sowing or
        // computer turn is under way to change it.
        ASSERT_TRUE(RunUntil([&] { return Rules().Phase() == KALTO_PHASE_AWAIT_MOVE && Rules().IsPersonTurn(); }));
        Frames(2);
        ExpectTextsFit(KALTO_LAYOUT_BOARD, "board");
        // Hole 0 gets 3 seeds, holes 1 to 10 one each and hole 11 none: 13 on the board, which
        // with the stores of 10 and 25 makes 48.
        for (int h = 0; h < 12; ++h)
            EditBoard(Rules(), [&](SKaltoStoredBoard &b) { b.anSeeds[h] = h == 0 ? 3 : (h < 11 ? 1 : 0); });
        SetStoreSeeds(Rules(), KALTO_STORE_ONE, 10);
        SetStoreSeeds(Rules(), KALTO_STORE_TWO, 25);
        // The edits bypass the normal moves, so the rules have to be told to judge the board, and
        // only after the holes and both stores are set.
        Rules().EvaluateBoard();
        Frames(40);
        Shot(strLang + "-remaining");
        ASSERT_EQ(KALTO_DIALOG_REMAINING, m_pWorld->GetDialog());
        ExpectBoxFits(m_pWorld->GetMessageBox(), "remaining seeds");
        // Here answer 1 leads on to the end screen, which the next line waits for.
        Answer(1);
        ASSERT_TRUE(RunUntil([&] { return Flow().Screen() == KALTO_SCREEN_END; }));
        Frames(2);
        Shot(strLang + "-result");
        ExpectTextsFit(KALTO_LAYOUT_RESULT, "result");
        // The check reads the layout's table, so the name entry can be measured here whichever of
        // the two layouts the end screen is showing.
        ExpectTextsFit(KALTO_LAYOUT_NAME_ENTRY, "name entry");
        StopWorld();
    }
}
