#include <cstdlib>
#include <string>
#include <unistd.h>

#include "fuzz/rules/FuzzCommon.h"

namespace
{
// One private folder a run: the table is also read by path, as the game reads it, which keeps a
// damaged table aside before resetting it.
std::string TablePath()
{
    static std::string s_strPath;
    if (s_strPath.empty())
    {
        // In memory where there is a place for it: every save is flushed to the disk.
        char szShm[] = "/dev/shm/fuzz-highscore-XXXXXX";
        char szTmp[] = "/tmp/fuzz-highscore-XXXXXX";
        const char *szDir = mkdtemp(szShm);
        if (!szDir)
            szDir = mkdtemp(szTmp);
        Check(szDir != nullptr);
        s_strPath = std::string(szDir) + "/Kalto.high.score";
        atexit([] {
            unlink(s_strPath.c_str());
            unlink((s_strPath + ".damaged").c_str());
            rmdir(s_strPath.substr(0, s_strPath.rfind('/')).c_str());
        });
    }
    return s_strPath;
}

void CheckTable(const CKaltoRules &rules)
{
    for (const SHighScore &entry : rules.HighScores())
    {
        Check(entry.szName[3] == 0 && entry.nScore <= 48);
        for (int c = 0; c < 3; ++c)
            Check(entry.szName[c] >= 0x20 && entry.szName[c] < 0x7F);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    SRandomState random;
    SeedRandom(random, 1);
    CKaltoRulesHostNull host;
    CKaltoFlow flow;
    CKaltoRules rules(&host, &random, &flow);
    rules.ParseHighScores(pData, nSize);
    CheckTable(rules);
    // A loaded table takes new scores like any other.
    flow.ChooseLevel(KALTO_LEVEL_HARD);
    SKaltoStoredBoard board = rules.StoredBoard();
    board.anStoreSeeds[KALTO_STORE_ONE] = 48;
    rules.RestoreBoard(board);
    rules.AddHighScore();

    const std::string strPath = TablePath();
    FILE *pOut = fopen(strPath.c_str(), "wb");
    Check(pOut != nullptr);
    Check(nSize == 0 || fwrite(pData, 1, nSize, pOut) == nSize);
    fclose(pOut);
    const std::wstring strWide(strPath.begin(), strPath.end());
    CKaltoRules byPath(&host, &random, &flow);
    const EKaltoFileRead eRead = byPath.LoadHighScores(strWide.c_str());
    Check(eRead == KALTO_FILE_READ || eRead == KALTO_FILE_DAMAGED);
    if (eRead == KALTO_FILE_READ)
        FuzzAccepted();
    CheckTable(byPath);
    Check(byPath.SaveHighScores(strWide.c_str()));
    return 0;
}
