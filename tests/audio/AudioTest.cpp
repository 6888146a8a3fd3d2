// The "Default OS Audio" engine and its sounds, against the headless sound player's record.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "audio/CAudioEngine.h"
#include "audio/CSound.h"
#include "platform/Platform.h"
#include "tests/support/HeadlessTest.h"
#include "tests/support/TempFiles.h"
#include "core/CWorldContext.h"

namespace
{
// The platform's sound player; the sounds need no window.
const auto *g_pHeadless = AddHeadlessEnvironment(720, 480, false);

// Gives each case its own loaded engine, context and log, and an emptied list of player requests.
// The engine pointer is raw: TearDown, not a destructor, unloads and destroys it.
class AudioTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_context = std::make_unique<CWorldContext>();
        // Must come before the log path is copied in, or it would wipe that path out.
        memset(m_context.get(), 0, sizeof(CWorldContext));
        // One log per test: ctest runs the cases side by side.
        m_strLog = ::testing::TempDir() + "audio_" +
                   ::testing::UnitTest::GetInstance()->current_test_info()->name() + ".log";
        // A log left by an earlier run could hold a leak report that the last test would take for
        // its own.
        remove(m_strLog.c_str());
        wcscpy(m_context->m_szLogFile, Widen(m_strLog).c_str());
        m_pEngine = static_cast<CAudioEngine *>(AudioEngineOSCreate());
        ASSERT_NE(nullptr, m_pEngine);
        ASSERT_EQ(K_OK, m_pEngine->Load(m_context.get(), nullptr));
        // The request list is shared by the whole process, so it is emptied here for the cases to
        // count from zero.
        PlatformClearSoundRequests();
    }
    void TearDown() override
    {
        // googletest runs TearDown even after a failed ASSERT in SetUp, so the engine may still be
        // null.
        if (m_pEngine)
        {
            m_pEngine->Unload();
            AudioEngineOSDestroy(m_pEngine);
        }
    }
    std::string Log() const { return ReadWholeFile(m_strLog); }

    // Load gets the raw pointer. The fixture's members are destroyed only after TearDown, so the
    // context outlives Unload.
    std::unique_ptr<CWorldContext> m_context;
    std::string m_strLog;
    CAudioEngine *m_pEngine = nullptr;
};
} // namespace

TEST_F(AudioTest, DriverDescription)
{
    SDeviceInfo info = {};
    EXPECT_EQ(K_OK, AudioEngineOSDescribe(&info));
    EXPECT_STREQ(L"Default OS Audio", info.szName);
    EXPECT_EQ(0x02010000u, info.dwFlags);
    EXPECT_NE(0, info.szBuild[0]);
    AudioEngineOSDestroy(nullptr); // ignored
}

TEST_F(AudioTest, MusicKindIsRefusedAndOnlyFlagged)
{
    CSound *pMusic = m_pEngine->CreateSound(SOUND_MUSIC, 1);
    ASSERT_NE(nullptr, pMusic);
    EXPECT_EQ(1u, pMusic->m_dwValue);
    // No data is needed, as only the name matters here: the part after the backslash,
    // "before.wav", is what the refused load below must leave in place.
    ASSERT_EQ(K_OK, pMusic->LoadAudioFromMemory(nullptr, 0, L"x\\before.wav"));
    EXPECT_EQ(K_FAIL, pMusic->LoadAudioFromFile(L"/data/AfricanFields.light.wav"));
    EXPECT_STREQ(L"before.wav", pMusic->m_szName); // unchanged by the refusal
    // Play reports success and sets the playing flag although no request is made.
    EXPECT_EQ(1, pMusic->Play());
    EXPECT_EQ(1, pMusic->IsPlaying());
    EXPECT_EQ(0, pMusic->Stop());
    EXPECT_EQ(0, pMusic->IsPlaying());
    EXPECT_TRUE(PlatformSoundRequests().empty()); // nothing reached the player
    EXPECT_EQ(K_OK, m_pEngine->DeleteSound(pMusic));
}

TEST_F(AudioTest, EffectsAndLoopsReachThePlayer)
{
    std::string strWav = ::testing::TempDir() + "win.wav";
    std::wstring strWavW = Widen(strWav);
    CSound *pEffect = m_pEngine->CreateSound(0, 0);
    CSound *pLoop = m_pEngine->CreateSound(SOUND_LOOP, 0);
    ASSERT_NE(nullptr, pEffect);
    ASSERT_NE(nullptr, pLoop);
    ASSERT_EQ(K_OK, pEffect->LoadAudioFromFile(strWavW.c_str()));
    EXPECT_EQ(strWavW, pEffect->m_szName); // the whole path
    // Neither file is written by this test. Loading an effect only takes the path, so even a
    // folder that does not exist gives K_OK.
    ASSERT_EQ(K_OK, pLoop->LoadAudioFromFile(L"/nowhere/drop.wav"));
    EXPECT_EQ(0, pEffect->IsLooping());
    EXPECT_EQ(1, pLoop->IsLooping());

    pEffect->Play();
    EXPECT_EQ(1, pEffect->IsPlaying());
    pLoop->Play();
    // Stop is itself a request, one with an empty path, which makes it the third entry after the
    // two plays.
    pEffect->Stop();
    EXPECT_EQ(0, pEffect->IsPlaying());
    EXPECT_EQ(1, pLoop->IsPlaying()); // the flag is not cleared by another sound's stop

    const auto &requests = PlatformSoundRequests();
    ASSERT_EQ(3u, requests.size());
    EXPECT_EQ(strWavW, requests[0].strPath);
    EXPECT_FALSE(requests[0].bLoop);
    EXPECT_EQ(L"/nowhere/drop.wav", requests[1].strPath);
    EXPECT_TRUE(requests[1].bLoop);
    EXPECT_TRUE(requests[2].strPath.empty()); // the stop
}

TEST_F(AudioTest, MissingFileIsAFailedPlay)
{
    CSound *pSound = m_pEngine->CreateSound(0, 0);
    ASSERT_NE(nullptr, pSound);
    ASSERT_EQ(K_OK, pSound->LoadAudioFromFile(L"/nowhere/lose.wav"));
    // The missing file shows up only now, as a 0 from Play; the playing flag is set all the same.
    EXPECT_EQ(0, pSound->Play());
    EXPECT_EQ(1, pSound->IsPlaying());
}

TEST_F(AudioTest, Naming)
{
    CSound *pSound = m_pEngine->CreateSound(0, 0);
    ASSERT_NE(nullptr, pSound);
    // The name starts after the last separator of either kind: "a/b\c.wav" is cut at the
    // backslash, "a/b/c.wav" at the second slash, and "c.wav" is kept whole.
    struct
    {
        const wchar_t *szGiven;
        const wchar_t *szName;
    } aMemory[] = {{L"a/b\\c.wav", L"c.wav"}, {L"a/b/c.wav", L"c.wav"}, {L"c.wav", L"c.wav"}};
    for (const auto &c : aMemory)
    {
        ASSERT_EQ(K_OK, pSound->LoadAudioFromMemory(nullptr, 0, c.szGiven));
        EXPECT_STREQ(c.szName, pSound->m_szName);
    }
    SPackEntry entry = {};
    wcscpy(entry.szName, L"take.grains.01.wav");
    ASSERT_EQ(K_OK, pSound->LoadAudioFromPacker(&entry));
    // A packed entry's name is taken as it stands, inner dots included.
    EXPECT_STREQ(L"take.grains.01.wav", pSound->m_szName);

    // A path that does not fit the name is refused whole, never cut into another file's name.
    std::wstring strLong = L"/" + std::wstring(300, L'x') + L".wav";
    // The path is 1 + 300 + 4 = 305 characters long.
    EXPECT_EQ(K_FAIL, pSound->LoadAudioFromFile(strLong.c_str()));
    EXPECT_STREQ(L"take.grains.01.wav", pSound->m_szName);
    EXPECT_EQ(K_FAIL, pSound->Reserved22());
}

TEST_F(AudioTest, DeleteAndUnloadReleaseEverySound)
{
    EXPECT_EQ(K_FAIL, m_pEngine->DeleteSound(nullptr));
    CSound *pA = m_pEngine->CreateSound(0, 0);
    CSound *pB = m_pEngine->CreateSound(SOUND_LOOP, 0);
    CSound *pC = m_pEngine->CreateSound(SOUND_MUSIC, 1);
    ASSERT_TRUE(pA && pB && pC);
    // Listed in creation order, each with its loop flag.
    ASSERT_EQ(pA, m_pEngine->m_listSounds.GetFirst());
    // GetFlag reads the entry that the last GetFirst or GetNext stopped at, so the order of these
    // calls matters.
    EXPECT_EQ(0u, m_pEngine->m_listSounds.GetFlag());
    ASSERT_EQ(pB, m_pEngine->m_listSounds.GetNext());
    EXPECT_EQ(1u, m_pEngine->m_listSounds.GetFlag());

    // A second reference keeps the sound alive through one delete.
    m_pEngine->m_listSounds.GetFirst();
    // AddRefCurrent acts on the current entry, so the walk has to stop at pB first.
    ASSERT_EQ(pB, m_pEngine->m_listSounds.GetNext());
    m_pEngine->m_listSounds.AddRefCurrent();
    // K_OK here means one reference was dropped; pB stays second in the list, as the next two
    // checks show.
    EXPECT_EQ(K_OK, m_pEngine->DeleteSound(pB));
    EXPECT_EQ(pA, m_pEngine->m_listSounds.GetFirst());
    EXPECT_EQ(pB, m_pEngine->m_listSounds.GetNext());

    EXPECT_EQ(K_OK, m_pEngine->DeleteSound(pA));
    // pA had a single reference, so one delete removes it and pB moves to the front. pB and pC are
    // left for Unload.
    EXPECT_EQ(pB, m_pEngine->m_listSounds.GetFirst());

    // Unload deletes what is left (the sanitizer build sees any leak) and reports none.
    EXPECT_EQ(K_OK, m_pEngine->Unload());
    // The engine object itself outlives Unload, so its list can still be read. TearDown then calls
    // Unload a second time, on an empty list.
    EXPECT_EQ(nullptr, m_pEngine->m_listSounds.GetFirst());
    EXPECT_EQ(std::string::npos, Log().find("detected memory leaks"));
}
