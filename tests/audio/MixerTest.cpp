// The mixing audio engine, heard through its own mixing function: the music and an effect found
// in the output at their volumes, silence after Stop, the loop, the replacing of effects, and a
// mix that never clips.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <sys/stat.h>
#include <string>
#include <vector>

#include "audio/CAudioEngineMix.h"
#include "audio/CAudioMixer.h"
#include "core/CWorldContext.h"
#include "platform/Platform.h"
#include "tests/support/HeadlessTest.h"
#include "tests/support/TempFiles.h"

namespace
{
const auto *g_pHeadless = AddHeadlessEnvironment(720, 480, false);
const double PI = 3.14159265358979323846;

void Put(std::string *p, uint32_t v, int nBytes)
{
    for (int i = 0; i < nBytes; ++i)
        p->push_back((char)(v >> (8 * i)));
}

// A tone of fAmplitude (of full scale) at fFrequency, as a 16-bit WAV file.
void WriteTone(const std::string &strPath, int nRate, int nChannels, double dSeconds, double dFrequency,
               double dAmplitude)
{
    const uint32_t nFrames = (uint32_t)(nRate * dSeconds);
    const uint32_t nData = nFrames * 2 * (uint32_t)nChannels;
    std::string s = "RIFF";
    Put(&s, 36 + nData, 4);
    s += "WAVEfmt ";
    Put(&s, 16, 4);
    Put(&s, 1, 2);
    Put(&s, (uint32_t)nChannels, 2);
    Put(&s, (uint32_t)nRate, 4);
    Put(&s, (uint32_t)(nRate * 2 * nChannels), 4);
    Put(&s, (uint32_t)(2 * nChannels), 2);
    Put(&s, 16, 2);
    s += "data";
    Put(&s, nData, 4);
    for (uint32_t i = 0; i < nFrames; ++i)
    {
        const double d = dAmplitude * std::sin(2.0 * PI * dFrequency * i / nRate);
        for (int c = 0; c < nChannels; ++c)
            Put(&s, (uint32_t)(int16_t)std::lround(d * 32767.0), 2);
    }
    FILE *pFile = fopen(strPath.c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    fwrite(s.data(), 1, s.size(), pFile);
    fclose(pFile);
}

class MixerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_context = std::make_unique<CWorldContext>();
        memset(m_context.get(), 0, sizeof(CWorldContext));
        m_strDir = ::testing::TempDir() + "mixer_" + ::testing::UnitTest::GetInstance()->current_test_info()->name();
        mkdir(m_strDir.c_str(), 0755);
        wcscpy(m_context->m_szLogFile, Widen(m_strDir + "/Kalto.log").c_str());
        ASSERT_TRUE(AudioEngineMixAvailable());
        m_pEngine = static_cast<CAudioEngineMix *>(static_cast<CAudioEngine *>(AudioEngineMixCreate()));
        ASSERT_NE(nullptr, m_pEngine);
        ASSERT_EQ(K_OK, m_pEngine->Load(m_context.get(), nullptr));
        m_nRate = m_pEngine->GetRate();
        PlatformClearSoundRequests();
    }
    void TearDown() override
    {
        if (m_pEngine)
        {
            m_pEngine->Unload();
            AudioEngineMixDestroy(m_pEngine);
        }
    }

    // A sound of the engine loaded from a tone file.
    CSound *Tone(uint32_t dwFlags, const char *szName, int nRate, int nChannels, double dSeconds, double dFrequency,
                 double dAmplitude)
    {
        const std::string strPath = m_strDir + "/" + szName;
        WriteTone(strPath, nRate, nChannels, dSeconds, dFrequency, dAmplitude);
        CSound *pSound = m_pEngine->CreateSound(dwFlags, dwFlags & SOUND_MUSIC ? 1 : 0);
        EXPECT_NE(nullptr, pSound);
        if (pSound)
        {
            EXPECT_EQ(K_OK, pSound->LoadAudioFromFile(Widen(strPath).c_str()));
        }
        return pSound;
    }

    std::vector<int16_t> Render(double dSeconds)
    {
        std::vector<int16_t> a((size_t)(m_nRate * dSeconds) * 2);
        m_pEngine->GetMixer()->Mix(a.data(), (int)(a.size() / 2));
        return a;
    }

    // The amplitude (of full scale) of the tone at dFrequency in the left channel.
    double Amplitude(const std::vector<int16_t> &a, double dFrequency) const
    {
        const size_t n = a.size() / 2;
        double dRe = 0, dIm = 0;
        for (size_t i = 0; i < n; ++i)
        {
            const double w = 2.0 * PI * dFrequency * (double)i / m_nRate;
            dRe += a[2 * i] / 32768.0 * std::cos(w);
            dIm += a[2 * i] / 32768.0 * std::sin(w);
        }
        return 2.0 * std::sqrt(dRe * dRe + dIm * dIm) / (double)n;
    }

    static int Peak(const std::vector<int16_t> &a)
    {
        int n = 0;
        for (int16_t s : a)
            n = std::max(n, std::abs((int)s));
        return n;
    }

    std::unique_ptr<CWorldContext> m_context;
    std::string m_strDir;
    CAudioEngineMix *m_pEngine = nullptr;
    int m_nRate = 0;
};
} // namespace

TEST_F(MixerTest, MusicAndEffectAreHeardAtTheirVolumesAndStopToSilence)
{
    // The music at the rate the generator writes, the effect at the effects' own.
    CSound *pMusic = Tone(SOUND_MUSIC, "music.wav", 22050, 2, 2.0, 440.0, 0.5);
    CSound *pEffect = Tone(0, "effect.wav", 44100, 1, 1.0, 2000.0, 0.4);
    ASSERT_TRUE(pMusic && pEffect);
    pMusic->SetVolume(0.5f);
    EXPECT_EQ(1, pMusic->Play());
    EXPECT_EQ(1, pEffect->Play());
    Render(0.05); // the music's rise
    const std::vector<int16_t> a = Render(0.5);
    EXPECT_NEAR(0.5 * MusicGainForVolume(0.5f), Amplitude(a, 440.0), 0.005);
    EXPECT_NEAR(0.4, Amplitude(a, 2000.0), 0.005);

    // A new volume is reached within the gain's ramp.
    pMusic->SetVolume(1.0f);
    Render(0.05);
    EXPECT_NEAR(0.5, Amplitude(Render(0.2), 440.0), 0.005);

    // The effect's stop leaves the music; the music's stop leaves nothing.
    pEffect->Stop();
    Render(0.02);
    const std::vector<int16_t> b = Render(0.2);
    EXPECT_LT(Amplitude(b, 2000.0), 0.001);
    EXPECT_NEAR(0.5, Amplitude(b, 440.0), 0.005);
    pMusic->Stop();
    EXPECT_EQ(0, pMusic->IsPlaying());
    Render(0.02);
    EXPECT_EQ(0, Peak(Render(0.2)));

    // What a player would have heard, in the headless record.
    const auto &requests = PlatformSoundRequests();
    ASSERT_EQ(4u, requests.size());
    EXPECT_NE(std::wstring::npos, requests[0].strPath.find(L"music.wav"));
    EXPECT_TRUE(requests[0].bLoop); // the music loops without SOUND_LOOP
    EXPECT_NE(std::wstring::npos, requests[1].strPath.find(L"effect.wav"));
    EXPECT_FALSE(requests[1].bLoop);
    EXPECT_TRUE(requests[2].strPath.empty() && requests[3].strPath.empty());
}

TEST_F(MixerTest, TheMusicLoopsAndAnEffectEnds)
{
    // At half the mixer's rate: the join is read across as well.
    CSound *pMusic = Tone(SOUND_MUSIC, "music.wav", 22050, 2, 0.2, 400.0, 0.5);
    CSound *pEffect = Tone(0, "effect.wav", 44100, 1, 0.1, 2000.0, 0.4);
    ASSERT_TRUE(pMusic && pEffect);
    pMusic->SetVolume(1.0f);
    pMusic->Play();
    pEffect->Play();
    Render(1.05); // five times round the music, long past the effect
    const std::vector<int16_t> a = Render(0.2);
    EXPECT_NEAR(0.5, Amplitude(a, 400.0), 0.005);
    EXPECT_LT(Amplitude(a, 2000.0), 0.001);
    EXPECT_TRUE(m_pEngine->GetMixer()->IsPlaying(MIX_MUSIC));
    EXPECT_FALSE(m_pEngine->GetMixer()->IsPlaying(MIX_EFFECT));
    // A whole number of periods fits the loop: the join is as smooth as the tone itself.
    int nStep = 0;
    for (size_t i = 2; i < a.size(); i += 2)
        nStep = std::max(nStep, std::abs(a[i] - a[i - 2]));
    EXPECT_LE(nStep, (int)(0.5 * 32767 * 2 * PI * 400.0 / m_nRate) + 2);
}

TEST_F(MixerTest, OneEffectAtATimeAndTheMixNeverClips)
{
    CSound *pMusic = Tone(SOUND_MUSIC, "music.wav", 44100, 2, 1.0, 300.0, 1.0);
    CSound *pFirst = Tone(0, "first.wav", 44100, 1, 1.0, 1000.0, 1.0);
    CSound *pSecond = Tone(0, "second.wav", 44100, 1, 1.0, 3000.0, 0.6);
    ASSERT_TRUE(pMusic && pFirst && pSecond);
    pMusic->SetVolume(1.0f);
    pMusic->Play();
    pFirst->Play();
    // Two full-scale tones together would pass full scale twice over.
    const std::vector<int16_t> a = Render(0.5);
    EXPECT_LE(Peak(a), (int)(CAudioMixer::LIMIT * 32767.0f) + 1);
    EXPECT_GT(Peak(a), 30000);
    // The second effect replaces the first.
    pSecond->Play();
    Render(0.2);
    const std::vector<int16_t> b = Render(0.2);
    EXPECT_LT(Amplitude(b, 1000.0), 0.002);
    EXPECT_GT(Amplitude(b, 3000.0), 0.3);
    // A sound deleted while it plays is silenced before its frames go.
    EXPECT_EQ(K_OK, m_pEngine->DeleteSound(pSecond));
    EXPECT_EQ(nullptr, m_pEngine->GetMixer()->Source(MIX_EFFECT));
    Render(0.2);
    EXPECT_LT(Amplitude(Render(0.2), 3000.0), 0.001);
}

TEST_F(MixerTest, UnreadableFiles)
{
    // Music that cannot be read fails, so the game knows it has none; an effect loads and plays
    // nothing, as with the system sound player.
    CSound *pMusic = m_pEngine->CreateSound(SOUND_MUSIC, 1);
    CSound *pEffect = m_pEngine->CreateSound(0, 0);
    ASSERT_TRUE(pMusic && pEffect);
    EXPECT_EQ(K_FAIL, pMusic->LoadAudioFromFile(Widen(m_strDir + "/missing.wav").c_str()));
    const std::string strBroken = m_strDir + "/broken.wav";
    FILE *pFile = fopen(strBroken.c_str(), "wb");
    ASSERT_NE(nullptr, pFile);
    fputs("RIFF....WAVEfmt not a sound", pFile);
    fclose(pFile);
    EXPECT_EQ(K_FAIL, pMusic->LoadAudioFromFile(Widen(strBroken).c_str()));
    EXPECT_EQ(K_OK, pEffect->LoadAudioFromFile(Widen(m_strDir + "/missing.wav").c_str()));
    EXPECT_EQ(0, pEffect->Play());
    EXPECT_EQ(0, Peak(Render(0.1)));
    ASSERT_EQ(1u, PlatformSoundRequests().size());
    EXPECT_FALSE(PlatformSoundRequests()[0].bPlayed);
}
