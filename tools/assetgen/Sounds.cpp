// The game's sounds, synthesised: seeds dropping into a wooden cup and onto
// other seeds, a handful taken, and the short figures for a won or lost game.
#include "AssetGen.h"

#include <algorithm>
#include <cstdio>

namespace
{
    const float RATE = 44100.0f;
    const float TWO_PI = 6.2831853f;

    typedef std::vector<float> CBuffer;

    CBuffer Silence(float fSeconds) { return CBuffer(size_t(fSeconds * RATE), 0.0f); }

    // An exponentially damped partial starting at fAt.
    void Mode(CBuffer& a, float fAt, float fFreq, float fAmp, float fDecay, float fPhase = 0.0f)
    {
        size_t n0 = size_t(fAt * RATE);
        for (size_t i = n0; i < a.size(); ++i)
        {
            float t = float(i - n0) / RATE;
            float e = std::exp(-t / fDecay);
            // The envelope falls steadily, so the rest can be dropped: it passes 0.0001 after
            // about 9.2 * fDecay seconds, 0.28 s for a decay of 0.030.
            if (e < 1e-4f)
                break;
            // Added to what is there, so that calls can be layered in one buffer; the sum may pass
            // 1 until Finish scales it.
            a[i] += fAmp * e * std::sin(TWO_PI * fFreq * t + fPhase);
        }
    }

    // A short bright tick: differentiated noise with a very fast decay.
    void Tick(CBuffer& a, float fAt, float fAmp, float fDecay, CRand& rnd)
    {
        size_t n0 = size_t(fAt * RATE);
        float fPrev = 0.0f;
        for (size_t i = n0; i < a.size(); ++i)
        {
            float t = float(i - n0) / RATE;
            float e = std::exp(-t / fDecay);
            if (e < 1e-4f)
                break;
            float n = rnd.Range(-1.0f, 1.0f);
            // Taking the difference of neighbouring noise samples favours the high frequencies. It
            // spans -2 to 2, so the half keeps the tick within fAmp.
            a[i] += fAmp * e * (n - fPrev) * 0.5f;
            fPrev = n;
        }
    }

    // A seed striking wood: a tick and the cup's few ringing modes.
    void WoodHit(CBuffer& a, float fAt, float fAmp, float fPitch, float fBright, CRand& rnd)
    {
        Tick(a, fAt, fAmp * 0.9f * fBright, 0.0009f, rnd);
        static const float s_afFreq[4] = { 790.0f, 1340.0f, 2110.0f, 3280.0f };
        static const float s_afAmp[4] = { 1.0f, 0.55f, 0.38f, 0.22f };
        static const float s_afDecay[4] = { 0.030f, 0.019f, 0.012f, 0.007f };
        // The lowest mode ignores fBright, so a duller hit loses some of its upper modes and its
        // tick but keeps its body.
        for (int k = 0; k < 4; ++k)
            Mode(a, fAt, s_afFreq[k] * fPitch * rnd.Range(0.98f, 1.02f), fAmp * s_afAmp[k] * (k ? fBright : 1.0f),
                 s_afDecay[k], rnd.Range(0.0f, TWO_PI));
        Mode(a, fAt, 5200.0f * fPitch, fAmp * 0.25f * fBright, 0.0025f);
    }

    // A seed striking another seed: hard, high and short.
    void SeedClick(CBuffer& a, float fAt, float fAmp, float fPitch, CRand& rnd)
    {
        Tick(a, fAt, fAmp * 0.8f, 0.0006f, rnd);
        Mode(a, fAt, 2500.0f * fPitch * rnd.Range(0.95f, 1.05f), fAmp * 0.7f, 0.006f, rnd.Range(0.0f, TWO_PI));
        Mode(a, fAt, 3900.0f * fPitch * rnd.Range(0.95f, 1.05f), fAmp * 0.45f, 0.004f, rnd.Range(0.0f, TWO_PI));
        Mode(a, fAt, 6100.0f * fPitch * rnd.Range(0.95f, 1.05f), fAmp * 0.25f, 0.0025f, rnd.Range(0.0f, TWO_PI));
    }

    // A marimba-like note: fundamental, the bar's fourth and tenth partials, a mallet tick.
    void Bar(CBuffer& a, float fAt, float fFreq, float fAmp, float fDecay, CRand& rnd)
    {
        // Higher partials get shorter decays, so the note starts bright and mellows: at fDecay
        // 0.42 the 3.93 partial has 0.092 and the 9.9 one 0.029.
        Mode(a, fAt, fFreq, fAmp, fDecay);
        Mode(a, fAt, fFreq * 3.93f, fAmp * 0.22f, fDecay * 0.22f);
        Mode(a, fAt, fFreq * 9.9f, fAmp * 0.06f, fDecay * 0.07f);
        Mode(a, fAt, fFreq * 2.0f, fAmp * 0.08f, fDecay * 0.5f);
        Tick(a, fAt, fAmp * 0.12f, 0.0008f, rnd);
    }

    // Peak at -3 dBFS, and a few milliseconds of fade at both ends so nothing clicks.
    void Finish(CBuffer& a)
    {
        float fPeak = 0.0f;
        for (float f : a)
            fPeak = std::max(fPeak, std::fabs(f));
        // 0.7079458 is 10 to the power of -3 / 20. A silent buffer gets gain 0 instead of a
        // division by zero.
        float fGain = fPeak > 0.0f ? 0.7079458f / fPeak : 0.0f;
        size_t nIn = size_t(0.003f * RATE), nOut = size_t(0.006f * RATE);
        for (size_t i = 0; i < a.size(); ++i)
        {
            float g = fGain;
            if (i < nIn)
                g *= 0.5f - 0.5f * std::cos(3.14159265f * float(i) / nIn);
            // Written as a sum because a.size() - nOut would wrap round for a buffer shorter than
            // the 264 fade samples. The last sample comes out as 0.
            if (i + nOut >= a.size())
                g *= 0.5f - 0.5f * std::cos(3.14159265f * float(a.size() - 1 - i) / nOut);
            a[i] *= g;
        }
    }

    // Scales and fades the buffer in place before writing, so a buffer is to be saved once, after
    // its last sound is mixed in: a second pass would fade the ends again.
    bool Save(CBuffer& a, const std::string& szDir, const char* szName)
    {
        Finish(a);
        return WriteWav(a, szDir + "/" + szName);
    }
}

// Every take has its own generator with a fixed start value, so changing one take leaves the
// others' random draws as they were. Each file is written as soon as it is mixed, and the first
// failed write ends the run with false.
bool MakeSounds(const std::string& szDir)
{
    char szName[64];
    static const float s_afPitch[6] = { 1.0f, 0.91f, 1.09f, 0.96f, 1.14f, 0.86f };
    static const float s_afBright[6] = { 1.0f, 0.8f, 1.15f, 0.9f, 1.2f, 0.75f };
    for (int k = 0; k < 6; ++k)
    {
        CRand rnd(100u + uint32_t(k));
        CBuffer a = Silence(0.21f);
        const float t0 = 0.004f;
        WoodHit(a, t0, 1.0f, s_afPitch[k], s_afBright[k], rnd);
        // The seed bounces once or twice before it settles.
        float fBounce = t0 + rnd.Range(0.045f, 0.07f);
        WoodHit(a, fBounce, 0.28f, s_afPitch[k] * 1.03f, s_afBright[k], rnd);
        // Even k, files 01, 03 and 05, get a second, fainter bounce.
        if (k % 2 == 0)
            WoodHit(a, fBounce + rnd.Range(0.022f, 0.032f), 0.09f, s_afPitch[k] * 1.05f, s_afBright[k], rnd);
        std::snprintf(szName, sizeof(szName), "drop.one.grain.%02d.wav", k + 1);
        if (!Save(a, szDir, szName))
            return false;
    }
    for (int k = 0; k < 6; ++k)
    {
        CRand rnd(200u + uint32_t(k));
        CBuffer a = Silence(0.2f);
        float t = 0.004f;
        int nClicks = 2 + (k % 2);
        float fAmp = 1.0f;
        for (int c = 0; c < nClicks; ++c)
        {
            SeedClick(a, t, fAmp, s_afPitch[k] * rnd.Range(0.9f, 1.1f), rnd);
            // Three clicks start no later than 0.004 + 2 * 0.042 = 0.088 s, which leaves them room
            // to ring out in the 0.2 s buffer.
            t += rnd.Range(0.018f, 0.042f);
            fAmp *= rnd.Range(0.45f, 0.65f);
        }
        // A faint knock of the cup under the seeds.
        Mode(a, 0.006f, 640.0f * s_afPitch[k], 0.18f, 0.018f);
        std::snprintf(szName, sizeof(szName), "drop.grains.%02d.wav", k + 1);
        if (!Save(a, szDir, szName))
            return false;
    }
    for (int k = 0; k < 3; ++k)
    {
        CRand rnd(300u + uint32_t(k));
        const float fLen = 0.62f + 0.05f * k;
        CBuffer a = Silence(fLen + 0.05f);
        // The scoop: a short rustle of seeds against the cup.
        float fLow = 0.0f, fBand = 0.0f;
        for (size_t i = 0; i < size_t(0.16f * RATE); ++i)
        {
            float t = float(i) / RATE;
            float e = SmoothStep(0.0f, 0.03f, t) * (1.0f - SmoothStep(0.08f, 0.16f, t));
            float n = rnd.Range(-1.0f, 1.0f);
            // fLow follows the slow part of the noise; taking it away and smoothing the rest
            // leaves a middle band. Both carry over from sample to sample, and fBand needs the
            // fLow just updated.
            fLow += 0.35f * (n - fLow);
            fBand += 0.5f * ((n - fLow) - fBand);
            a[i] += 0.22f * e * fBand;
        }
        for (int c = 0; c < 12; ++c)
            SeedClick(a, rnd.Range(0.01f, 0.14f), rnd.Range(0.1f, 0.35f), rnd.Range(0.8f, 1.3f), rnd);
        // The pour: clicks thicken, then thin out as the last seeds fall.
        const int nPour = 70 + 10 * k;
        for (int c = 0; c < nPour; ++c)
        {
            float u = rnd.Unit();
            // For a u between 0 and 1 the clicks start between 0.18 and fLen - 0.06 s: 0.18 to
            // 0.56 for the first take, whose buffer lasts 0.67 s.
            float t = 0.18f + (fLen - 0.24f) * (0.5f - 0.5f * std::cos(3.14159265f * std::pow(u, 0.8f)));
            // Loudest halfway, at 1.0; a click at 0.18 s gets 0.35 and one at 0.56 s in the first
            // take about 0.62.
            float fEnv = 0.35f + 0.65f * std::sin(3.14159265f * (t - 0.18f) / (fLen - 0.18f));
            SeedClick(a, t, fEnv * rnd.Range(0.15f, 0.6f), rnd.Range(0.75f, 1.35f), rnd);
        }
        std::snprintf(szName, sizeof(szName), "take.grains.%02d.wav", k + 1);
        if (!Save(a, szDir, szName))
            return false;
    }
    {
        CRand rnd(400u);
        CBuffer a = Silence(1.05f);
        static const float s_afWin[5] = { 523.25f, 659.26f, 783.99f, 1046.50f, 1318.51f };
        for (int k = 0; k < 5; ++k)
            Bar(a, 0.004f + 0.095f * k, s_afWin[k], k == 4 ? 0.9f : 0.7f, k == 4 ? 0.42f : 0.22f, rnd);
        // 0.38 is 4 * 0.095, so these two start together with the last note and make it a chord.
        Bar(a, 0.004f + 0.38f, 783.99f, 0.35f, 0.4f, rnd);
        Bar(a, 0.004f + 0.38f, 1046.50f, 0.35f, 0.4f, rnd);
        if (!Save(a, szDir, "win.wav"))
            return false;
    }
    {
        CRand rnd(500u);
        CBuffer a = Silence(1.15f);
        static const float s_afLose[4] = { 392.00f, 349.23f, 311.13f, 261.63f };
        for (int k = 0; k < 4; ++k)
            Bar(a, 0.004f + 0.17f * k, s_afLose[k], 0.7f, k == 3 ? 0.45f : 0.2f, rnd);
        // 0.51 is 3 * 0.17: this low note sounds under the last one.
        Bar(a, 0.004f + 0.51f, 196.00f, 0.35f, 0.5f, rnd);
        if (!Save(a, szDir, "lose.wav"))
            return false;
    }
    return true;
}
