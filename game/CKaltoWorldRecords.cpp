// The game in progress saved after every move with its move log, and the records of ended games, kept as text in games/ beside the stored files: each game that
// ends writes one (in the first frame after its end, which may allocate as a screen's first
// frames do), and the oldest go when more are kept than --keep-games allows. A record that
// cannot be written costs the game nothing: the log says so.
#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <cwchar>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "core/Log.h"
#include "engine/text/CFontTTF.h"
#include "game/CKaltoWorld.h"
#include "game/KaltoCatalog.h"
#include "game/KaltoPlaces.h"
#include "game/KaltoRecord.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"

namespace
{
const char *const LEVEL_NAMES[] = {"easy", "medium", "hard", "expert"};
// The line after Ctrl+S: along the board's lower edge, a few seconds.
const float NOTICE_SECONDS = 3.0f;
// (centred a little to the right of the stop arrow)
const float NOTICE_X = 30.0f;
const float NOTICE_Y = 296.0f;
const uint8_t NOTICE_FLAGS = 41;
const uint32_t NOTICE_COLOR = 0xFFD8D800;
const float NOTICE_SIZE = 13.0f;
const float NOTICE_ROOM = 370.0f;

// A record's file name: the time it was kept (YYYYMMDD-HHMMSS), then "-N" when that time was
// taken already, then ".txt". Its order among the records, or -1 for a name of someone else's.
long long RecordOrder(const std::string &strName)
{
    if (strName.size() < 19 || strName.compare(strName.size() - 4, 4, ".txt") != 0 || strName[8] != '-' ||
        (strName.size() > 19 && (strName[15] != '-' || strName.size() > 22)))
        return -1;
    long long nOrder = 0;
    for (size_t i = 0; i + 4 < strName.size(); ++i)
    {
        if (i == 8 || i == 15)
            continue;
        if (!isdigit((unsigned char)strName[i]))
            return -1;
        nOrder = nOrder * 10 + (strName[i] - '0');
    }
    // Without a count the name is the first of its second.
    return strName.size() == 19 ? nOrder * 100 : nOrder;
}

// How the game ended, from its last move: a board emptied by captures, or seeds collected
// because the player to move could not be fed.
const char *Ending(const SKaltoPosition &start, const std::vector<uint8_t> &aMoves)
{
    if (aMoves.empty())
        return "captures";
    SKaltoPosition pos = start;
    for (size_t k = 0; k + 1 < aMoves.size(); ++k)
        KaltoPlayMove(pos, aMoves[k]);
    const bool bMoverOne = pos.bTurnPlayerOne != 0;
    bool bVoid = false;
    KaltoSowAndTake(pos.aSeeds, aMoves.back(), !bMoverOne, bVoid);
    SKaltoEval eval;
    int nOutcome = KaltoEvaluateFeeding(pos.aSeeds, bMoverOne, eval);
    return (nOutcome == KALTO_EVAL_STARVE_ONE || nOutcome == KALTO_EVAL_STARVE_TWO) ? "starvation" : "captures";
}
} // namespace

void CKaltoWorld::NoteGameRecord(const char *szEnding)
{
    const CKaltoHistory &history = m_Rules.History();
    m_bRecordPending = 0;
    m_aRecordMoves.clear();
    if (history.IsEmpty())
        return;
    // Kept in room reserved at the start: the frame in which a game ends allocates nothing.
    m_RecordStart = history.First();
    m_aRecordMoves.assign(history.Played().begin(), history.Played().end());
    // A game ended by a question's answer while a move was being sown ends before that move:
    // its seeds never reached their holes.
    if (szEnding && m_szEndingAnswered && m_aRecordMoves.size() > (size_t)history.Moves())
        m_aRecordMoves.resize((size_t)history.Moves());
    m_szRecordEnding = szEnding;
    // Noted for the end screen's replay in any case; kept in games/ unless none are kept.
    m_bRecordPending = PlatformGetOptions().nKeepGames > 0 && m_szStoredFolder[0];
}

void CKaltoWorld::WriteGameRecord()
{
    if (!m_bRecordPending)
        return;
    m_bRecordPending = 0;
    SKaltoRecord rec;
    rec.start = m_RecordStart;
    rec.aMoves = m_aRecordMoves;
    RecordTags(rec);
    rec.SetTag("Result", std::to_string(m_Rules.Stores()[KALTO_STORE_ONE].nSeeds) + "-" +
                             std::to_string(m_Rules.Stores()[KALTO_STORE_TWO].nSeeds));
    rec.SetTag("Ending", m_szRecordEnding ? m_szRecordEnding : Ending(rec.start, rec.aMoves));
    std::string strName;
    KeepRecord(rec, &strName);
}

void CKaltoWorld::RecordTags(SKaltoRecord &rec) const
{
    // A game from the deal needs no position: its first move says who began.
    rec.bDeal = rec.start.aScores[0] == 0 && rec.start.aScores[1] == 0 &&
                std::all_of(rec.start.aSeeds, rec.start.aSeeds + KALTO_HOLES,
                            [](uint8_t n) { return n == KALTO_SEEDS / KALTO_HOLES; });
    const time_t now = time(nullptr);
    struct tm local = {};
    localtime_r(&now, &local);
    char szDate[16];
    strftime(szDate, sizeof(szDate), "%Y.%m.%d", &local);
    const int nLevel = m_Flow.Difficulty();
    const int nPlace = m_Flow.Place();
    rec.SetTag("Event", "Kalto");
    rec.SetTag("Date", szDate);
    rec.SetTag("Player1", "person");
    rec.SetTag("Player2", !m_Flow.OnePlayer()                                                 ? "person"
                          : (nLevel >= KALTO_LEVEL_EASY && nLevel <= KALTO_LEVEL_EXPERT) ? LEVEL_NAMES[nLevel]
                                                                                         : "computer");
    rec.SetTag("Place", nPlace >= 0 && nPlace < KALTO_PLACE_COUNT ? g_aPlaces[nPlace].szName : "");
    const char *szRules = KaltoRulesName(rec.start.nRules);
    rec.SetTag("Rules", szRules ? szRules : "kalto");
}

bool CKaltoWorld::KeepRecord(const SKaltoRecord &rec, std::string *pstrName)
{
    char szFolder[K_MAX_PATH * 4];
    std::string strWhy = "the folder of the stored files is not known";
    namespace fs = std::filesystem;
    fs::path folder;
    std::error_code ec;
    bool bKept = m_szStoredFolder[0] && PlatformToUtf8(m_szStoredFolder, szFolder, sizeof(szFolder));
    if (bKept)
    {
        folder = fs::path(szFolder) / "games";
        fs::create_directories(folder, ec);
        const time_t now = time(nullptr);
        struct tm local = {};
        localtime_r(&now, &local);
        char szStamp[32];
        strftime(szStamp, sizeof(szStamp), "%Y%m%d-%H%M%S", &local);
        *pstrName = std::string(szStamp) + ".txt";
        for (int n = 2; fs::exists(folder / *pstrName, ec) && n < 100; ++n)
            *pstrName = std::string(szStamp) + "-" + std::to_string(n) + ".txt";
        const std::string strText = KaltoRecordText(rec);
        bKept = PlatformWriteFile((folder / *pstrName).string().c_str(), strText.data(), strText.size(), &strWhy);
    }
    if (!bKept)
    {
        LogMessage(GetContext()->m_szLogFile, 1, L"# CKaltoWorld the game's record is not kept! (%hs)\n",
                   strWhy.c_str());
        return false;
    }

    // The oldest records go first: their names sort by the time they were kept. With none to
    // keep, only a record asked for is written, and it stays.
    const long nKeep = PlatformGetOptions().nKeepGames;
    if (nKeep <= 0)
        return true;
    std::vector<std::pair<long long, std::string>> aRecords;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
    {
        const std::string strFile = it->path().filename().string();
        const long long nOrder = RecordOrder(strFile);
        if (nOrder >= 0 && it->is_regular_file(ec) && !it->is_symlink(ec))
            aRecords.emplace_back(nOrder, strFile);
    }
    std::sort(aRecords.begin(), aRecords.end());
    for (size_t i = 0; i + (size_t)nKeep < aRecords.size(); ++i)
        fs::remove(folder / aRecords[i].second, ec);
    return true;
}

void CKaltoWorld::KeepGameInProgress()
{
    m_bKeepAsked = 0;
    const CKaltoHistory &history = m_Rules.History();
    if (!m_Rules.IsPlayPhase() || m_Rules.Phase() == KALTO_PHASE_GAME_OVER || history.IsEmpty())
        return;
    // The moves played to their end: a move being sown is not yet part of the game.
    SKaltoRecord rec;
    rec.start = history.First();
    const size_t nMoves = std::min(history.Played().size(), (size_t)history.Moves());
    rec.aMoves.assign(history.Played().begin(), history.Played().begin() + (long)nMoves);
    RecordTags(rec);
    rec.SetTag("Result", "*");
    std::string strName;
    if (KeepRecord(rec, &strName))
        swprintf(m_szNotice, K_MAX_PATH, KaltoText(KT_NOTICE_GAME_KEPT), PlatformFromUtf8(strName.c_str()).c_str());
    else
        swprintf(m_szNotice, K_MAX_PATH, L"%ls", KaltoText(KT_NOTICE_GAME_NOT_KEPT));
    m_fNoticeSeconds = NOTICE_SECONDS;
    // A long line (a long language) is drawn smaller, within its room beside the stop arrow.
    m_fNoticeSize = NOTICE_SIZE;
    if (m_pFont)
    {
        float afSize[3] = {0, 0, 0};
        m_pFont->MeasureText(afSize, m_szNotice, NOTICE_SIZE, NOTICE_SIZE);
        if (afSize[0] > NOTICE_ROOM)
            m_fNoticeSize = NOTICE_SIZE * NOTICE_ROOM / afSize[0];
    }
}

void CKaltoWorld::UpdateNotice(float fSeconds)
{
    // The line belongs to the board it was asked on.
    if (!m_Rules.IsPlayPhase() || m_Replay.IsOpen())
        m_fNoticeSeconds = 0.0f;
    else if (m_fNoticeSeconds > 0.0f)
        m_fNoticeSeconds -= fSeconds;
}

void CKaltoWorld::DrawNotice()
{
    if (m_fNoticeSeconds > 0.0f && m_Rules.IsPlayPhase() && !m_Replay.IsOpen())
        Text(m_szNotice, NOTICE_X, NOTICE_Y, NOTICE_FLAGS, NOTICE_COLOR, m_fNoticeSize);
}

void CKaltoWorld::SaveProgress()
{
    if (!m_bStoredFilesRead || !m_bKeepSaveGame || m_Flow.NoGameInProgress() || !m_szSaveGamePath[0])
        return;
    const CKaltoHistory &history = m_Rules.History();
    // Only a board waiting for a move is saved from here: the move log then ends where it stands.
    if (m_Rules.Phase() != KALTO_PHASE_AWAIT_MOVE || history.IsEmpty())
        return;
    uint8_t aGame[CKaltoRules::SAVEGAME_BYTES];
    m_Rules.EncodeGame(aGame, m_Look);
    char aLog[KALTO_RECORD_MOVES * 4 + 512];
    const size_t nMoves = std::min(history.Played().size(), (size_t)history.Moves());
    const size_t nLog = KaltoFormatMoveLog(history.First(), history.Played().data(), nMoves, m_Rules.NoRecord(),
                                           aLog, sizeof(aLog));
    std::string strWhy;
    // The board first: a log that does not match it is passed over at the restore.
    bool bSaved = PlatformReplaceFromFrame(m_szSaveGamePath, aGame, sizeof(aGame), &strWhy);
    if (bSaved && nLog)
        bSaved = PlatformReplaceFromFrame(m_szMovesPath, aLog, nLog, &strWhy);
    if (!bSaved && !m_bProgressNoted)
    {
        m_bProgressNoted = 1;
        NoteNotSaved(m_szMovesFile, strWhy);
    }
}

void CKaltoWorld::ResumeMoveLog()
{
    FILE *pFile = nullptr;
    std::string strWhy;
    if (!m_szMovesPath[0] || PlatformOpenRegular(m_szMovesPath, &pFile, nullptr, &strWhy) != PLATFORM_OPENED)
        return; // a game saved before moves were logged: its board alone
    std::string strText;
    char aBuffer[4096];
    size_t nRead;
    while ((nRead = fread(aBuffer, 1, sizeof(aBuffer), pFile)) > 0 && strText.size() < (1u << 20))
        strText.append(aBuffer, nRead);
    fclose(pFile);
    if (strText.empty())
        return;
    SKaltoRecord rec;
    bool bResumed = KaltoParseRecord(strText, &rec, &strWhy);
    if (bResumed)
        bResumed = m_Rules.ResumeHistory(rec.start, rec.aMoves, (uint8_t)atoi(rec.Tag("NoRecord").c_str()));
    if (!bResumed)
        LogMessage(GetContext()->m_szLogFile, 1,
                   L"# CKaltoWorld the move log \"%ls\" does not belong to the saved game: its board alone is "
                   L"restored\n",
                   m_szMovesFile);
}
