// The stored files: options (5 bytes), the game in progress (138 bytes), the high-score tables
// (241 bytes) and the expert's table (61 bytes), little-endian without padding. A saved game is restored only
// when every field is in range and its seeds and flags could have come from a real game, so a
// damaged or hostile file can neither crash the game nor leave the board in a state the rules
// cannot handle. The readers and writers work on the files' bytes; the files themselves are
// read whole and replaced whole through the platform's file paths.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "game/CKaltoRules.h"
#include "platform/PlatformFiles.h"

namespace
{
enum
{
    OPTIONS_SIZE = 5,
    SAVEGAME_SIZE = CKaltoRules::SAVEGAME_BYTES,
    HIGHSCORE_SIZE = 241,
    HIGHSCORE_ENTRY_SIZE = 12,
    OPTIONS_VERSION = 1,
    SAVEGAME_VERSION = 1,
    HIGHSCORE_VERSION = 3,
    EXPERT_SCORE_VERSION = 1,
    NARROW_PATH = 4 * 260 + 8
};

// Wide path to the C library's narrow form: the locale's encoding, else UTF-8.
bool NarrowPath(const wchar_t *szPath, char *szOut, size_t nOut)
{
    if (!szPath || !szPath[0])
        return false;
    size_t n = wcstombs(szOut, szPath, nOut);
    if (n != (size_t)-1 && n < nOut)
        return true;
    size_t o = 0;
    for (const wchar_t *p = szPath; *p; ++p)
    {
        uint32_t c = (uint32_t)*p;
        char aBytes[4];
        size_t nBytes;
        if (c < 0x80)
        {
            aBytes[0] = (char)c;
            nBytes = 1;
        }
        else if (c < 0x800)
        {
            aBytes[0] = (char)(0xC0 | (c >> 6));
            aBytes[1] = (char)(0x80 | (c & 0x3F));
            nBytes = 2;
        }
        else if (c < 0x10000)
        {
            aBytes[0] = (char)(0xE0 | (c >> 12));
            aBytes[1] = (char)(0x80 | ((c >> 6) & 0x3F));
            aBytes[2] = (char)(0x80 | (c & 0x3F));
            nBytes = 3;
        }
        else if (c < 0x110000)
        {
            aBytes[0] = (char)(0xF0 | (c >> 18));
            aBytes[1] = (char)(0x80 | ((c >> 12) & 0x3F));
            aBytes[2] = (char)(0x80 | ((c >> 6) & 0x3F));
            aBytes[3] = (char)(0x80 | (c & 0x3F));
            nBytes = 4;
        }
        else
            return false;
        if (o + nBytes >= nOut)
            return false;
        memcpy(szOut + o, aBytes, nBytes);
        o += nBytes;
    }
    szOut[o] = 0;
    return true;
}

// Reads a stored file whole into aData (nCapacity bytes at most: *pbLonger says whether there
// was more). Only regular files are opened: a FIFO, a device or a folder in its place is never
// opened for good (it would hold the start), and counts as a file that cannot be read; nor is
// a file that failed part-way, whatever came before the failure.
EKaltoFileRead ReadStored(const wchar_t *szPath, uint8_t *aData, size_t nCapacity, size_t *pnRead, bool *pbLonger,
                          std::string *pstrWhy)
{
    char szNarrow[NARROW_PATH];
    FILE *pFile = nullptr;
    *pnRead = 0;
    if (pbLonger)
        *pbLonger = false;
    if (!NarrowPath(szPath, szNarrow, sizeof(szNarrow)))
        return KALTO_FILE_MISSING;
    switch (PlatformOpenRegular(szNarrow, &pFile, nullptr, pstrWhy))
    {
    case PLATFORM_OPENED:
        break;
    case PLATFORM_MISSING:
        return KALTO_FILE_MISSING;
    default:
        return KALTO_FILE_UNREADABLE;
    }
    *pnRead = fread(aData, 1, nCapacity, pFile);
    if (pbLonger && *pnRead == nCapacity)
        *pbLonger = fgetc(pFile) != EOF;
    const bool bFailed = ferror(pFile) != 0;
    const int nErrno = errno;
    fclose(pFile);
    if (!bFailed)
        return KALTO_FILE_READ;
    if (pstrWhy)
        *pstrWhy = strerror(nErrno ? nErrno : EIO);
    return KALTO_FILE_UNREADABLE;
}

// The whole of a buffer as the file at szPath, through the platform's replacing writer (a
// temporary file renamed over the old one).
bool WriteReplacing(const wchar_t *szPath, const uint8_t *pData, size_t nSize, std::string *pstrWhy)
{
    char szNarrow[NARROW_PATH];
    if (!NarrowPath(szPath, szNarrow, sizeof(szNarrow)))
    {
        if (pstrWhy)
            *pstrWhy = "the path cannot be written as a file name";
        return false;
    }
    return PlatformWriteFile(szNarrow, pData, nSize, pstrWhy);
}

uint32_t GetU32(const uint8_t *p)
{
    return (uint32_t)p[0] | ((uint32_t)p[1] << 8) | ((uint32_t)p[2] << 16) | ((uint32_t)p[3] << 24);
}

float GetF32(const uint8_t *p)
{
    uint32_t dw = GetU32(p);
    float f;
    memcpy(&f, &dw, sizeof(f));
    return f;
}

void PutU32(uint8_t *p, uint32_t dw)
{
    p[0] = (uint8_t)dw;
    p[1] = (uint8_t)(dw >> 8);
    p[2] = (uint8_t)(dw >> 16);
    p[3] = (uint8_t)(dw >> 24);
}

void PutF32(uint8_t *p, float f)
{
    uint32_t dw;
    memcpy(&dw, &f, sizeof(dw));
    PutU32(p, dw);
}

// The saved game as the file lays it out; fields a short file lacks keep what the game
// would have after NewGame (or, for the first group, before it).
struct SGameRecord
{
    uint32_t dwVersion;
    uint8_t bNoGameInProgress;
    int32_t nScreen;
    uint8_t bOnePlayer;
    int32_t nDifficulty;
    int32_t nPlace;
    float fStepTimer;
    float fHighlightAngle;
    uint8_t bRemainingAsked;
    float afStoreAngle[2];
    float afAngle[KALTO_HOLES];
    SKaltoStoredBoard board;       // the phase is nScreen
    uint8_t nRules;
    size_t nBytes;                 // how much of the file was there
};

// Offsets of the fields.
enum
{
    AT_NO_GAME = 4, AT_SCREEN = 5, AT_ONE_PLAYER = 9, AT_DIFFICULTY = 10, AT_PLACE = 14,
    AT_SOW_OFFSET = 18, AT_STEP_TIMER = 19, AT_HIGHLIGHT = 23, AT_TURN = 27, AT_SELECTED = 28,
    AT_REMAINING = 29, AT_STORE_ONE = 30, AT_STORE_TWO = 36, AT_HOLES = 42, HOLE_SIZE = 8,
    // A game under abapa rules carries one byte more, its rule set; a file without it is ours.
    AT_RULES = SAVEGAME_SIZE, SAVEGAME_RULES_SIZE = SAVEGAME_SIZE + 1
};

bool Has(const SGameRecord &rec, size_t nAt, size_t nSize)
{
    return rec.nBytes >= nAt + nSize;
}

// The screen as the file keeps it: on the board, the phase of the game there.
int32_t StoredScreen(const CKaltoFlow &flow, int32_t nPhase)
{
    return flow.IsOnBoard() ? nPhase : flow.Screen();
}

void DecodeGame(const uint8_t *pData, size_t nBytes, const CKaltoFlow &flow, int32_t nPhase, float fHighlightAngle,
                SGameRecord &rec)
{
    rec.nBytes = nBytes;
    rec.dwVersion = Has(rec, 0, 4) ? GetU32(pData) : 0;
    rec.bNoGameInProgress = Has(rec, AT_NO_GAME, 1) ? pData[AT_NO_GAME] : flow.NoGameInProgress();
    rec.nScreen = Has(rec, AT_SCREEN, 4) ? (int32_t)GetU32(pData + AT_SCREEN) : StoredScreen(flow, nPhase);
    rec.bOnePlayer = Has(rec, AT_ONE_PLAYER, 1) ? pData[AT_ONE_PLAYER] : flow.OnePlayer();
    rec.nDifficulty = Has(rec, AT_DIFFICULTY, 4) ? (int32_t)GetU32(pData + AT_DIFFICULTY) : flow.Difficulty();
    rec.nPlace = Has(rec, AT_PLACE, 4) ? (int32_t)GetU32(pData + AT_PLACE) : flow.Place();
    // From here on the defaults are NewGame's (its random angles and coin toss are stood in
    // for by 0: no check below depends on them when they are missing).
    rec.board.nSowOffset = Has(rec, AT_SOW_OFFSET, 1) ? pData[AT_SOW_OFFSET] : 0;
    rec.fStepTimer = Has(rec, AT_STEP_TIMER, 4) ? GetF32(pData + AT_STEP_TIMER) : 0.0f;
    rec.fHighlightAngle = Has(rec, AT_HIGHLIGHT, 4) ? GetF32(pData + AT_HIGHLIGHT) : fHighlightAngle;
    rec.board.bTurnPlayerOne = Has(rec, AT_TURN, 1) ? pData[AT_TURN] : 0;
    rec.board.nSelectedHole = Has(rec, AT_SELECTED, 1) ? pData[AT_SELECTED] : (uint8_t)KALTO_NO_HOLE;
    rec.bRemainingAsked = Has(rec, AT_REMAINING, 1) ? pData[AT_REMAINING] : 0;
    for (int k = 0; k < 2; ++k)
    {
        size_t at = k ? AT_STORE_TWO : AT_STORE_ONE;
        rec.board.anStoreSeeds[k] = Has(rec, at, 1) ? pData[at] : 0;
        rec.board.abSideEmpty[k] = Has(rec, at + 1, 1) ? pData[at + 1] : 0;
        rec.afStoreAngle[k] = Has(rec, at + 2, 4) ? GetF32(pData + at + 2) : 0.0f;
    }
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        size_t at = AT_HOLES + (size_t)i * HOLE_SIZE;
        rec.board.anSeeds[i] = Has(rec, at, 1) ? pData[at] : 0;
        rec.board.abTaken[i] = Has(rec, at + 1, 1) ? pData[at + 1] : 0;
        rec.board.abPlayable[i] = Has(rec, at + 2, 1) ? pData[at + 2] : 1;
        rec.board.abCapturesNothing[i] = Has(rec, at + 3, 1) ? pData[at + 3] : 0;
        rec.afAngle[i] = Has(rec, at + 4, 4) ? GetF32(pData + at + 4) : 0.0f;
    }
    rec.nRules = Has(rec, AT_RULES, 1) ? pData[AT_RULES] : (uint8_t)KALTO_RULES_KALTO;
}

bool IsFlag(uint8_t by)
{
    return by <= 1;
}

// The fields' ranges; the board itself is the rules' to judge.
bool ValidateGame(SGameRecord &rec)
{
    if (rec.nScreen < KALTO_SCREEN_MENU || rec.nScreen > KALTO_SCREEN_END)
        return false;
    if (rec.nPlace < 0 || rec.nPlace > 4 || rec.nDifficulty < KALTO_LEVEL_EASY || rec.nDifficulty > KALTO_LEVEL_EXPERT)
        return false;
    if (!IsFlag(rec.bNoGameInProgress) || !IsFlag(rec.bOnePlayer) || !IsFlag(rec.bRemainingAsked) ||
        rec.nRules >= KALTO_RULES_COUNT)
        return false;
    if (!std::isfinite(rec.fStepTimer) || !std::isfinite(rec.fHighlightAngle) ||
        !std::isfinite(rec.afStoreAngle[0]) || !std::isfinite(rec.afStoreAngle[1]))
        return false;
    // The timer is reset whenever it runs over 1.
    if (!(rec.fStepTimer >= 0.0f && rec.fStepTimer <= 1.0f))
        return false;
    for (int i = 0; i < KALTO_HOLES; ++i)
        if (!std::isfinite(rec.afAngle[i]))
            return false;
    rec.board.nPhase = rec.nScreen;
    return CKaltoRules::ValidateStoredBoard(rec.board);
}

bool ReadGameRecord(const uint8_t *pData, size_t nSize, const CKaltoFlow &flow, int32_t nPhase,
                    float fHighlightAngle, SGameRecord &rec)
{
    // Only the record's own bytes count: anything after them is not looked at.
    const size_t nRecord = nSize < (size_t)SAVEGAME_RULES_SIZE ? nSize : (size_t)SAVEGAME_RULES_SIZE;
    DecodeGame(pData, nRecord, flow, nPhase, fHighlightAngle, rec);
    return nSize >= 4;
}

// Only a game whose board is dealt (or being dealt) and that has not ended is a game to
// resume: earlier builds also saved a level or a place chosen and left.
bool IsResumable(SGameRecord &rec)
{
    return Has(rec, AT_SCREEN, 4) && rec.dwVersion == SAVEGAME_VERSION && rec.bNoGameInProgress == 0 &&
           rec.nScreen >= KALTO_PHASE_DEAL && rec.nScreen <= KALTO_PHASE_COLLECT && ValidateGame(rec);
}
} // namespace

void CKaltoRules::ParseOptions(const uint8_t *pData, size_t nSize, SKaltoOptions &options)
{
    // A sixth byte 1 keeps the game silent; a file without it is one that never was.
    if (nSize < OPTIONS_SIZE || pData[0] != OPTIONS_VERSION)
        return;
    options.bMute = nSize > OPTIONS_SIZE && pData[OPTIONS_SIZE] == 1;
    // A damaged volume must not reach the music: a non-finite one is ignored, one outside
    // 0-1 is brought back into range.
    float fVolume = GetF32(pData + 1);
    if (!std::isfinite(fVolume))
        return;
    options.fMusicVolume = fVolume < 0.0f ? 0.0f : (fVolume > 1.0f ? 1.0f : fVolume);
}

std::vector<uint8_t> CKaltoRules::OptionsBytes(const SKaltoOptions &options)
{
    std::vector<uint8_t> aData(options.bMute ? OPTIONS_SIZE + 1 : OPTIONS_SIZE);
    aData[0] = OPTIONS_VERSION;
    PutF32(aData.data() + 1, options.fMusicVolume);
    if (options.bMute)
        aData[OPTIONS_SIZE] = 1;
    return aData;
}

EKaltoFileRead CKaltoRules::LoadOptions(const wchar_t *szPath, SKaltoOptions &options, std::string *pstrWhy)
{
    uint8_t aData[OPTIONS_SIZE + 1];
    size_t nRead;
    const EKaltoFileRead eRead = ReadStored(szPath, aData, sizeof(aData), &nRead, nullptr, pstrWhy);
    if (eRead == KALTO_FILE_READ)
        ParseOptions(aData, nRead, options);
    return eRead;
}

bool CKaltoRules::SaveOptions(const wchar_t *szPath, const SKaltoOptions &options, std::string *pstrWhy)
{
    const std::vector<uint8_t> aData = OptionsBytes(options);
    return WriteReplacing(szPath, aData.data(), aData.size(), pstrWhy);
}

bool CKaltoRules::ParseScores(const uint8_t *pData, size_t nSize, int nFirst, int nCount, uint8_t byVersion)
{
    if (nSize < 1 + (size_t)nCount * HIGHSCORE_ENTRY_SIZE || pData[0] != byVersion)
    {
        ResetHighScores(nFirst, nCount);
        return false;
    }
    for (int i = 0; i < nCount; ++i)
    {
        const uint8_t *p = pData + 1 + i * HIGHSCORE_ENTRY_SIZE;
        SHighScore &entry = m_aHighScores[nFirst + i];
        // No game scores more than every seed, and a name is shown as one line of plain text.
        const uint32_t dwScore = GetU32(p);
        entry.nScore = dwScore > (uint32_t)KALTO_SEEDS ? (uint32_t)KALTO_SEEDS : dwScore;
        for (int c = 0; c < 3; ++c)
        {
            const wchar_t ch = (wchar_t)(p[4 + 2 * c] | (p[5 + 2 * c] << 8));
            entry.szName[c] = ch >= 0x20 && ch < 0x7F ? ch : L'?';
        }
        entry.szName[3] = 0;
    }
    return true;
}

bool CKaltoRules::ParseHighScores(const uint8_t *pData, size_t nSize)
{
    return ParseScores(pData, nSize, 0, KALTO_HIGH_SCORE_COUNT, HIGHSCORE_VERSION);
}

bool CKaltoRules::ParseExpertScores(const uint8_t *pData, size_t nSize)
{
    return ParseScores(pData, nSize, KALTO_EXPERT_TABLE * KALTO_HIGH_SCORE_ENTRIES, KALTO_HIGH_SCORE_ENTRIES,
                       EXPERT_SCORE_VERSION);
}

EKaltoFileRead CKaltoRules::LoadHighScores(const wchar_t *szPath, std::string *pstrWhy)
{
    return LoadScores(szPath, pstrWhy, 0, KALTO_HIGH_SCORE_COUNT, HIGHSCORE_VERSION);
}

EKaltoFileRead CKaltoRules::LoadExpertScores(const wchar_t *szPath, std::string *pstrWhy)
{
    return LoadScores(szPath, pstrWhy, KALTO_EXPERT_TABLE * KALTO_HIGH_SCORE_ENTRIES, KALTO_HIGH_SCORE_ENTRIES,
                      EXPERT_SCORE_VERSION);
}

EKaltoFileRead CKaltoRules::LoadScores(const wchar_t *szPath, std::string *pstrWhy, int nFirst, int nCount,
                                       uint8_t byVersion)
{
    // The file's bytes, also kept aside as they are when the table is damaged, before the reset
    // table is written over it.
    uint8_t aData[4096];
    size_t nRead;
    bool bTooLarge;
    const EKaltoFileRead eRead = ReadStored(szPath, aData, sizeof(aData), &nRead, &bTooLarge, pstrWhy);
    if (eRead != KALTO_FILE_READ)
        return eRead;
    SHighScore aKept[KALTO_HIGH_SCORE_HELD];
    memcpy(aKept, m_aHighScores, sizeof(aKept));
    if (ParseScores(aData, nRead, nFirst, nCount, byVersion))
        return KALTO_FILE_READ;
    if (bTooLarge)
    {
        // A file far larger than a table is no table of ours: it is left whole, not cut to a copy.
        if (pstrWhy)
            *pstrWhy = "far larger than a high-score table: left as it is";
        memcpy(m_aHighScores, aKept, sizeof(aKept));
        return KALTO_FILE_UNREADABLE;
    }
    char szNarrow[NARROW_PATH];
    std::string strCopy, strWhy;
    if (NarrowPath(szPath, szNarrow, sizeof(szNarrow)))
        strCopy = std::string(szNarrow) + ".damaged";
    // Without its copy the damaged file is all the player has: it is then left as it is.
    if (!strCopy.empty() && PlatformWriteFile(strCopy.c_str(), aData, nRead, &strWhy))
    {
        if (pstrWhy)
            *pstrWhy = "damaged (too short or of another version): reset, a copy is kept in \"" + strCopy + "\"";
        return KALTO_FILE_DAMAGED;
    }
    if (pstrWhy)
        *pstrWhy = "damaged (too short or of another version), and no copy of it can be kept: " + strWhy;
    return KALTO_FILE_UNREADABLE;
}

std::vector<uint8_t> CKaltoRules::ScoresBytes(int nFirst, int nCount, uint8_t byVersion) const
{
    std::vector<uint8_t> aData(1 + (size_t)nCount * HIGHSCORE_ENTRY_SIZE);
    aData[0] = byVersion;
    for (int i = 0; i < nCount; ++i)
    {
        uint8_t *p = aData.data() + 1 + i * HIGHSCORE_ENTRY_SIZE;
        const SHighScore &entry = m_aHighScores[nFirst + i];
        PutU32(p, entry.nScore);
        for (int c = 0; c < 4; ++c)
        {
            uint32_t ch = c < 3 ? (uint32_t)entry.szName[c] : 0;
            if (ch > 0xFFFF)
                ch = L'?';
            p[4 + 2 * c] = (uint8_t)ch;
            p[5 + 2 * c] = (uint8_t)(ch >> 8);
        }
    }
    return aData;
}

std::vector<uint8_t> CKaltoRules::HighScoreBytes() const
{
    return ScoresBytes(0, KALTO_HIGH_SCORE_COUNT, HIGHSCORE_VERSION);
}

std::vector<uint8_t> CKaltoRules::ExpertScoreBytes() const
{
    return ScoresBytes(KALTO_EXPERT_TABLE * KALTO_HIGH_SCORE_ENTRIES, KALTO_HIGH_SCORE_ENTRIES, EXPERT_SCORE_VERSION);
}

bool CKaltoRules::SaveHighScores(const wchar_t *szPath, std::string *pstrWhy) const
{
    const std::vector<uint8_t> aData = HighScoreBytes();
    return WriteReplacing(szPath, aData.data(), aData.size(), pstrWhy);
}

bool CKaltoRules::SaveExpertScores(const wchar_t *szPath, std::string *pstrWhy) const
{
    const std::vector<uint8_t> aData = ExpertScoreBytes();
    return WriteReplacing(szPath, aData.data(), aData.size(), pstrWhy);
}

bool CKaltoRules::IsResumableGame(const uint8_t *pData, size_t nSize) const
{
    SGameRecord rec;
    return ReadGameRecord(pData, nSize, *m_pFlow, m_nPhase, 0.0f, rec) && IsResumable(rec);
}

bool CKaltoRules::HasResumableGame(const wchar_t *szPath, EKaltoFileRead *pRead, std::string *pstrWhy) const
{
    uint8_t aData[SAVEGAME_RULES_SIZE];
    size_t nRead;
    const EKaltoFileRead eRead = ReadStored(szPath, aData, sizeof(aData), &nRead, nullptr, pstrWhy);
    if (pRead)
        *pRead = eRead;
    return eRead == KALTO_FILE_READ && IsResumableGame(aData, nRead);
}

bool CKaltoRules::ParseGame(const uint8_t *pData, size_t nSize, SKaltoBoardLook &look)
{
    SGameRecord rec;
    if (!ReadGameRecord(pData, nSize, *m_pFlow, m_nPhase, look.fHighlightAngle, rec))
        return false;
    if (rec.dwVersion != SAVEGAME_VERSION)
        return true;
    // Only a game that could be offered is restored.
    if (!IsResumable(rec))
        return false;

    // The screen's place holds the phase of the game on the board.
    m_pFlow->Restore(rec.bNoGameInProgress, KALTO_SCREEN_BOARD, rec.bOnePlayer, rec.nDifficulty, rec.nPlace);
    NewGame();
    m_nPhase = rec.nScreen;
    m_nRules = rec.nRules;
    if (Has(rec, AT_SOW_OFFSET, 1)) m_nSowOffset = rec.board.nSowOffset;
    if (Has(rec, AT_STEP_TIMER, 4)) m_fStepTimer = rec.fStepTimer;
    if (Has(rec, AT_HIGHLIGHT, 4)) look.fHighlightAngle = rec.fHighlightAngle;
    if (Has(rec, AT_TURN, 1)) m_bTurnPlayerOne = rec.board.bTurnPlayerOne;
    if (Has(rec, AT_SELECTED, 1)) m_nSelectedHole = rec.board.nSelectedHole;
    if (Has(rec, AT_REMAINING, 1)) m_bRemainingAsked = rec.bRemainingAsked;
    for (int k = 0; k < 2; ++k)
    {
        size_t at = k ? AT_STORE_TWO : AT_STORE_ONE;
        if (Has(rec, at, 1)) m_aStores[k].nSeeds = rec.board.anStoreSeeds[k];
        m_aStores[k].bSideEmpty = rec.board.abSideEmpty[k];
        if (Has(rec, at + 2, 4)) look.afStoreAngle[k] = rec.afStoreAngle[k];
    }
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        size_t at = AT_HOLES + (size_t)i * HOLE_SIZE;
        SHole &hole = m_aHoles[i];
        hole.nSeeds = rec.board.anSeeds[i];
        hole.bTaken = rec.board.abTaken[i];
        hole.bPlayable = rec.board.abPlayable[i];
        hole.bCapturesNothing = rec.board.abCapturesNothing[i];
        if (Has(rec, at + 4, 4)) look.afHoleAngle[i] = rec.afAngle[i];
    }
    // Repetitions are counted afresh; a move still being sown starts the count when it ends.
    TakeBoard();
    if (m_nPhase == KALTO_PHASE_AWAIT_MOVE)
        m_History.Start(Position().Get(), m_bRemainingAsked != 0);
    return true;
}

bool CKaltoRules::LoadGame(const wchar_t *szPath, SKaltoBoardLook &look)
{
    uint8_t aData[SAVEGAME_RULES_SIZE];
    size_t nRead;
    return ReadStored(szPath, aData, sizeof(aData), &nRead, nullptr, nullptr) == KALTO_FILE_READ &&
           ParseGame(aData, nRead, look);
}

void CKaltoRules::EncodeGame(uint8_t aData[SAVEGAME_BYTES], const SKaltoBoardLook &look) const
{
    PutU32(aData, SAVEGAME_VERSION);
    aData[AT_NO_GAME] = m_pFlow->NoGameInProgress();
    PutU32(aData + AT_SCREEN, (uint32_t)StoredScreen(*m_pFlow, m_nPhase));
    aData[AT_ONE_PLAYER] = m_pFlow->OnePlayer();
    PutU32(aData + AT_DIFFICULTY, (uint32_t)m_pFlow->Difficulty());
    PutU32(aData + AT_PLACE, (uint32_t)m_pFlow->Place());
    aData[AT_SOW_OFFSET] = m_nSowOffset;
    PutF32(aData + AT_STEP_TIMER, m_fStepTimer);
    PutF32(aData + AT_HIGHLIGHT, look.fHighlightAngle);
    aData[AT_TURN] = m_bTurnPlayerOne;
    aData[AT_SELECTED] = m_nSelectedHole;
    aData[AT_REMAINING] = m_bRemainingAsked;
    for (int k = 0; k < 2; ++k)
    {
        uint8_t *p = aData + (k ? AT_STORE_TWO : AT_STORE_ONE);
        p[0] = m_aStores[k].nSeeds;
        p[1] = m_aStores[k].bSideEmpty;
        PutF32(p + 2, look.afStoreAngle[k]);
    }
    for (int i = 0; i < KALTO_HOLES; ++i)
    {
        uint8_t *p = aData + AT_HOLES + i * HOLE_SIZE;
        p[0] = m_aHoles[i].nSeeds;
        p[1] = m_aHoles[i].bTaken;
        p[2] = m_aHoles[i].bPlayable;
        p[3] = m_aHoles[i].bCapturesNothing;
        PutF32(p + 4, look.afHoleAngle[i]);
    }
}

std::vector<uint8_t> CKaltoRules::GameBytes(const SKaltoBoardLook &look) const
{
    std::vector<uint8_t> aData(m_nRules == KALTO_RULES_KALTO ? (size_t)SAVEGAME_SIZE : (size_t)SAVEGAME_RULES_SIZE);
    EncodeGame(aData.data(), look);
    if (aData.size() > AT_RULES)
        aData[AT_RULES] = m_nRules;
    return aData;
}

bool CKaltoRules::SaveGame(const wchar_t *szPath, const SKaltoBoardLook &look, std::string *pstrWhy) const
{
    const std::vector<uint8_t> aData = GameBytes(look);
    return WriteReplacing(szPath, aData.data(), aData.size(), pstrWhy);
}

bool CKaltoRules::ClearSavedGame(const wchar_t *szPath, std::string *pstrWhy) const
{
    // Emptied where it is, allocating nothing: a game that ends within a frame calls this.
    char szNarrow[NARROW_PATH];
    if (!NarrowPath(szPath, szNarrow, sizeof(szNarrow)))
        return false;
    return PlatformEmptyInPlace(szNarrow, pstrWhy);
}
