// The game's music, synthesised: a calm piece in 12/8 on a D major pentatonic scale for balafon
// (wooden bars over gourds whose membranes buzz), mbira (thumb piano), shakers, a wood block
// on the bell's pattern and two hand drums. It is one loop of 32 bars: a note that rings past
// the end goes on at the start, and the room's echo and the filters run twice round, so the
// end joins the start without a seam. Its loudness is set to -20 LUFS, well under the effects.
#include "AssetGen.h"
#include "Loudness.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace
{
    const int RATE = 22050;
    const int PULSE = 4410;                 // an eighth of the 12/8 bar, 0.2 s: 100 beats a minute
    const int PULSES = 12;                  // a bar
    const int BARS = 32;
    const size_t FRAMES = size_t(PULSE) * PULSES * BARS;   // 76.8 s
    const double PI = 3.14159265358979323846;
    const double TARGET_LUFS = -20.0;
    const double PEAK_LIMIT = 0.8414;       // -1.5 dBFS: room for what resampling adds between samples

    struct SLoop
    {
        std::vector<float> afL, afR;
        SLoop() : afL(FRAMES, 0.0f), afR(FRAMES, 0.0f) {}
    };

    // Equal-power pan: 0 left, 0.5 centre, 1 right.
    void PanGains(float fPan, float* pL, float* pR)
    {
        *pL = float(std::cos(fPan * PI * 0.5));
        *pR = float(std::sin(fPan * PI * 0.5));
    }

    // Where a note starts: the pulse plus a little human unevenness, taken round the loop.
    size_t At(int nBar, double dPulse, CRand& rnd)
    {
        double d = (double(nBar) * PULSES + dPulse) * PULSE + rnd.Range(-0.004f, 0.004f) * RATE;
        long n = std::lround(d);
        n %= long(FRAMES);
        if (n < 0)
            n += long(FRAMES);
        return size_t(n);
    }

    // An exponentially damped partial, rising over a few samples so that it does not click.
    void Partial(SLoop& loop, size_t nStart, float fPan, double dFreq, double dAmp, double dDecay, double dPhase)
    {
        if (dFreq <= 0 || dFreq > 0.45 * RATE || dAmp <= 0)
            return;
        const double w = 2.0 * PI * dFreq / RATE;
        const double r = std::exp(-1.0 / (dDecay * RATE));
        const double cr = r * std::cos(w), ci = r * std::sin(w);
        double zr = std::cos(dPhase), zi = std::sin(dPhase);
        // Until it is 60 dB down.
        const size_t nLength = std::min(FRAMES, size_t(dDecay * RATE * 6.9));
        const size_t nRise = size_t(0.0015 * RATE);
        float gl, gr;
        PanGains(fPan, &gl, &gr);
        size_t i = nStart;
        for (size_t n = 0; n < nLength; ++n)
        {
            double v = dAmp * zi;
            if (n < nRise)
                v *= double(n) / double(nRise);
            loop.afL[i] += gl * float(v);
            loop.afR[i] += gr * float(v);
            const double t = zr * cr - zi * ci;
            zi = zr * ci + zi * cr;
            zr = t;
            if (++i == FRAMES)
                i = 0;
        }
    }

    // Noise through a resonant band-pass, under an envelope that rises in fRise and falls with
    // fDecay: the shakers, the mallets' and thumbs' touch, the gourds' buzz.
    void NoiseBurst(SLoop& loop, size_t nStart, float fPan, double dCentre, double dQ, double dAmp, double dRise,
                    double dDecay, CRand& rnd)
    {
        const double w = 2.0 * PI * std::min(dCentre, 0.45 * RATE) / RATE;
        const double alpha = std::sin(w) / (2.0 * dQ);
        const double a0 = 1.0 + alpha;
        const double b0 = alpha / a0, a1 = -2.0 * std::cos(w) / a0, a2 = (1.0 - alpha) / a0;
        const size_t nLength = std::min(FRAMES, size_t((dRise + dDecay * 6.9) * RATE));
        float gl, gr;
        PanGains(fPan, &gl, &gr);
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0;
        size_t i = nStart;
        for (size_t n = 0; n < nLength; ++n)
        {
            const double t = double(n) / RATE;
            const double e = (1.0 - std::exp(-t / dRise)) * std::exp(-t / dDecay);
            const double x = rnd.Range(-1.0f, 1.0f);
            const double y = b0 * x - b0 * x2 - a1 * y1 - a2 * y2;
            x2 = x1;
            x1 = x;
            y2 = y1;
            y1 = y;
            const float v = float(dAmp * e * y);
            loop.afL[i] += gl * v;
            loop.afR[i] += gr * v;
            if (++i == FRAMES)
                i = 0;
        }
    }

    // A drum: a membrane whose pitch falls from dHigh to dLow as the stroke's tension goes.
    void Drum(SLoop& loop, size_t nStart, float fPan, double dHigh, double dLow, double dAmp, double dDecay, CRand& rnd)
    {
        const size_t nLength = size_t(dDecay * RATE * 6.9);
        float gl, gr;
        PanGains(fPan, &gl, &gr);
        double dPhase = 0;
        size_t i = nStart;
        for (size_t n = 0; n < nLength; ++n)
        {
            const double t = double(n) / RATE;
            const double f = dLow + (dHigh - dLow) * std::exp(-t / 0.035);
            dPhase += 2.0 * PI * f / RATE;
            const double e = std::min(1.0, t / 0.002) * std::exp(-t / dDecay);
            // The second mode of the membrane, a little above 1.5 times the first.
            const float v = float(dAmp * e * (std::sin(dPhase) + 0.3 * std::exp(-t / 0.05) * std::sin(1.59 * dPhase)));
            loop.afL[i] += gl * v;
            loop.afR[i] += gr * v;
            if (++i == FRAMES)
                i = 0;
        }
        NoiseBurst(loop, nStart, fPan, 1800.0, 0.8, dAmp * 0.25, 0.0005, 0.008, rnd);
    }

    double Midi(int nNote) { return 440.0 * std::pow(2.0, (nNote - 69) / 12.0); }

    // Degree d of the pentatonic scale (D E F# A B), from D3 upwards; five degrees an octave.
    int ScaleNote(int d)
    {
        static const int s_anSteps[5] = { 0, 2, 4, 7, 9 };
        int nOctave = d >= 0 ? d / 5 : (d - 4) / 5;
        return 50 + 12 * nOctave + s_anSteps[d - 5 * nOctave];
    }

    // A balafon bar: the fundamental that the gourd strengthens, the bar's partials near 3.9
    // and 9.9 times it, the mallet's touch and the membrane's buzz.
    void Balafon(SLoop& loop, size_t nAt, int nDegree, float fAmp, float fPan, CRand& rnd)
    {
        const double f = Midi(ScaleNote(nDegree));
        const double dDecay = std::clamp(0.55 - (f - 150.0) * 0.0004, 0.22, 0.55);
        Partial(loop, nAt, fPan, f, fAmp, dDecay, 0.0);
        Partial(loop, nAt, fPan, f * 3.93, fAmp * 0.22, dDecay * 0.2, 0.0);
        Partial(loop, nAt, fPan, f * 9.9, fAmp * 0.05, dDecay * 0.06, 0.0);
        Partial(loop, nAt, fPan, f * 2.0, fAmp * 0.05, dDecay * 0.4, 0.0);
        NoiseBurst(loop, nAt, fPan, 3200.0, 1.2, fAmp * 0.18, 0.0003, 0.003, rnd);
        NoiseBurst(loop, nAt, fPan, f * 4.0, 6.0, fAmp * 0.10, 0.004, dDecay * 0.35, rnd);
    }

    // An mbira tine: a round fundamental, its weak octave, the tine's high bending modes and the
    // thumb's touch.
    void Mbira(SLoop& loop, size_t nAt, int nDegree, float fAmp, float fPan, CRand& rnd)
    {
        const double f = Midi(ScaleNote(nDegree));
        Partial(loop, nAt, fPan, f, fAmp, 0.7, rnd.Range(0.0f, 6.2831853f));
        Partial(loop, nAt, fPan, f * 2.01, fAmp * 0.12, 0.35, rnd.Range(0.0f, 6.2831853f));
        Partial(loop, nAt, fPan, f * 5.8, fAmp * 0.16, 0.09, rnd.Range(0.0f, 6.2831853f));
        Partial(loop, nAt, fPan, f * 12.3, fAmp * 0.05, 0.03, rnd.Range(0.0f, 6.2831853f));
        NoiseBurst(loop, nAt, fPan, 2500.0, 1.0, fAmp * 0.08, 0.0004, 0.004, rnd);
    }

    // A stroke of the shaker: seeds against a gourd, a short hiss high up.
    void Shaker(SLoop& loop, size_t nAt, float fAmp, float fPan, CRand& rnd)
    {
        NoiseBurst(loop, nAt, fPan, 7000.0, 0.9, fAmp, 0.006, 0.028, rnd);
    }

    void WoodBlock(SLoop& loop, size_t nAt, float fAmp, float fPan, CRand& rnd)
    {
        Partial(loop, nAt, fPan, 1480.0, fAmp, 0.045, 0.0);
        Partial(loop, nAt, fPan, 2390.0, fAmp * 0.4, 0.025, 0.0);
        NoiseBurst(loop, nAt, fPan, 4000.0, 1.0, fAmp * 0.2, 0.0003, 0.002, rnd);
    }

    // The harmony turns every bar through four roots (D, B, E, A as degrees 0, 4, 1, 3).
    int Root(int nBar)
    {
        static const int s_anRoots[4] = { 0, 4, 1, 3 };
        return s_anRoots[nBar % 4];
    }

    // The mbira's figure over a bar, degrees above the root (-1 rests): the left thumb on the
    // beats, the right one between them.
    void MbiraBar(SLoop& loop, int nBar, float fLevel, CRand& rnd)
    {
        static const int s_anLow[PULSES] = { 0, -1, -1, 3, -1, -1, 0, -1, -1, 3, -1, 5 };
        static const int s_anHigh[PULSES] = { -1, 7, 10, -1, 8, 7, -1, 10, 8, -1, 7, -1 };
        const int r = Root(nBar);
        for (int p = 0; p < PULSES; ++p)
        {
            if (s_anLow[p] >= 0)
                Mbira(loop, At(nBar, p, rnd), r + s_anLow[p], fLevel * rnd.Range(0.85f, 1.0f), 0.3f, rnd);
            if (s_anHigh[p] >= 0)
                Mbira(loop, At(nBar, p, rnd), r + s_anHigh[p], fLevel * 0.7f * rnd.Range(0.8f, 1.0f), 0.22f, rnd);
        }
    }

    void PercussionBar(SLoop& loop, int nBar, bool bFull, CRand& rnd)
    {
        for (int p = 0; p < PULSES; ++p)
            Shaker(loop, At(nBar, p, rnd), (p % 3 == 0 ? 0.11f : 0.06f) * rnd.Range(0.85f, 1.1f), 0.72f, rnd);
        // The bell's pattern of the 12/8, on a wood block.
        static const int s_anBell[7] = { 0, 2, 4, 5, 7, 9, 11 };
        if (bFull)
            for (int p : s_anBell)
                WoodBlock(loop, At(nBar, p, rnd), (p == 0 ? 0.075f : 0.055f) * rnd.Range(0.85f, 1.0f), 0.62f, rnd);
        Drum(loop, At(nBar, 0, rnd), 0.5f, 118.0, 68.0, 0.42, 0.22, rnd);
        Drum(loop, At(nBar, 7, rnd), 0.5f, 112.0, 66.0, 0.30, 0.2, rnd);
        if (bFull)
        {
            Drum(loop, At(nBar, 5, rnd), 0.42f, 260.0, 205.0, 0.16, 0.09, rnd);
            Drum(loop, At(nBar, 10, rnd), 0.42f, 260.0, 205.0, 0.13, 0.09, rnd);
        }
        // Every fourth bar a short roll on the high drum turns the phrase.
        if (nBar % 4 == 3)
            for (int k = 0; k < 3; ++k)
                Drum(loop, At(nBar, 9 + k, rnd), 0.46f, 290.0, 225.0, 0.08 + 0.03 * k, 0.07, rnd);
    }

    // A two-bar melodic phrase: onsets on pulses of a rhythm, each a degree of the scale.
    struct SPhrase
    {
        int anPulse[12];
        int anDegree[12];
        int nNotes;
    };

    // The phrases of the melody, in degrees from D3 (10 is D5).
    const SPhrase g_aPhrases[4] = {
        { { 0, 3, 5, 6, 9, 12, 15, 17, 18 }, { 12, 11, 10, 11, 13, 12, 10, 9, 10 }, 9 },
        { { 0, 2, 3, 6, 9, 11, 12, 18, 21 }, { 13, 12, 11, 12, 10, 9, 8, 9, 10 }, 9 },
        { { 0, 3, 4, 6, 9, 12, 14, 15, 18, 21 }, { 14, 13, 12, 13, 15, 14, 12, 11, 12, 10 }, 10 },
        { { 0, 3, 6, 8, 9, 12, 18 }, { 11, 10, 9, 10, 8, 7, 5 }, 7 },
    };

    void Phrase(SLoop& loop, int nBar, const SPhrase& phrase, int nShift, float fLevel, bool bOctaves, CRand& rnd)
    {
        for (int k = 0; k < phrase.nNotes; ++k)
        {
            const int p = phrase.anPulse[k];
            const size_t nAt = At(nBar + p / PULSES, p % PULSES, rnd);
            // The beats are struck a little harder.
            const float fAmp = fLevel * (p % 3 == 0 ? 1.0f : 0.8f) * rnd.Range(0.9f, 1.0f);
            Balafon(loop, nAt, phrase.anDegree[k] + nShift, fAmp, 0.58f, rnd);
            if (bOctaves)
                Balafon(loop, At(nBar + p / PULSES, p % PULSES, rnd), phrase.anDegree[k] + nShift - 5, fAmp * 0.55f,
                        0.68f, rnd);
        }
    }

    // The room, one side of it: four damped combs and two all-passes (Schroeder's), run twice
    // round the loop so that its tail at the end is what sounds at the start.
    void Room(std::vector<float>& afIn, int nSpread, float fWet)
    {
        struct SComb
        {
            std::vector<float> af;
            size_t n = 0;
            float fLow = 0;
        };
        struct SAllPass
        {
            std::vector<float> af;
            size_t n = 0;
        };
        {
            static const int s_anComb[4] = { 558, 594, 639, 678 };
            static const int s_anAll[2] = { 278, 220 };
            SComb aComb[4];
            SAllPass aAll[2];
            for (int k = 0; k < 4; ++k)
                aComb[k].af.assign(size_t(s_anComb[k] + nSpread), 0.0f);
            for (int k = 0; k < 2; ++k)
                aAll[k].af.assign(size_t(s_anAll[k] + nSpread / 2), 0.0f);
            std::vector<float> afOut(FRAMES);
            for (int nPass = 0; nPass < 2; ++nPass)
                for (size_t i = 0; i < FRAMES; ++i)
                {
                    const float x = afIn[i] * 0.12f;
                    float y = 0.0f;
                    for (SComb& c : aComb)
                    {
                        const float d = c.af[c.n];
                        c.fLow = d * 0.6f + c.fLow * 0.4f;
                        c.af[c.n] = x + c.fLow * 0.8f;
                        if (++c.n == c.af.size())
                            c.n = 0;
                        y += d;
                    }
                    for (SAllPass& a : aAll)
                    {
                        const float d = a.af[a.n];
                        a.af[a.n] = y + d * 0.5f;
                        y = d - y * 0.5f;
                        if (++a.n == a.af.size())
                            a.n = 0;
                    }
                    if (nPass == 1)
                        afOut[i] = y;
                }
            for (size_t i = 0; i < FRAMES; ++i)
                afIn[i] += fWet * afOut[i];
        }
    }

    // A gentle high-pass at 30 Hz that keeps the loop free of any offset; twice round, too.
    void HighPass(std::vector<float>& af)
    {
        const double a = std::exp(-2.0 * PI * 30.0 / RATE);
        double x1 = 0, y1 = 0;
        for (int nPass = 0; nPass < 2; ++nPass)
            for (size_t i = 0; i < FRAMES; ++i)
            {
                const double x = af[i];
                const double y = a * (y1 + x - x1);
                x1 = x;
                y1 = y;
                if (nPass == 1)
                    af[i] = float(y);
            }
    }
}

bool MakeMusic(const std::string& szDir)
{
    // The players each on a loop of their own, side by side, then all together in the room.
    std::vector<SLoop> aParts(3);
    std::vector<std::function<bool()>> aPlayers;
    aPlayers.push_back([&]() {
        CRand rnd(600u);
        // The first four bars and the last two are quieter: only the shaker and the low drums
        // under the mbira, which lead round the loop into the start.
        for (int nBar = 0; nBar < BARS; ++nBar)
            PercussionBar(aParts[0], nBar, nBar >= 4 && nBar < 30, rnd);
        return true;
    });
    aPlayers.push_back([&]() {
        CRand rnd(601u);
        for (int nBar = 0; nBar < BARS; ++nBar)
        {
            MbiraBar(aParts[1], nBar, nBar < 4 ? 0.22f : 0.26f, rnd);
            // Low balafon on the roots while the melody answers above.
            if (nBar >= 16 && nBar < 24)
                for (int p : { 0, 6, 9 })
                    Balafon(aParts[1], At(nBar, p, rnd), Root(nBar) + (p == 9 ? 3 : 0), p == 0 ? 0.3f : 0.2f, 0.45f, rnd);
        }
        return true;
    });
    aPlayers.push_back([&]() {
        CRand rnd(602u);
        // The melody: bars 8 to 15 the first tune (a a' b a''), 16 to 23 its answer an octave
        // doubled, 24 to 29 the first tune again, sparser.
        static const int s_anFirst[4] = { 0, 1, 2, 3 };
        for (int k = 0; k < 4; ++k)
            Phrase(aParts[2], 8 + 2 * k, g_aPhrases[s_anFirst[k]], 0, 0.42f, false, rnd);
        static const int s_anAnswer[4] = { 2, 1, 2, 3 };
        for (int k = 0; k < 4; ++k)
            Phrase(aParts[2], 16 + 2 * k, g_aPhrases[s_anAnswer[k]], k == 2 ? 1 : 0, 0.4f, true, rnd);
        for (int k = 0; k < 3; ++k)
            Phrase(aParts[2], 24 + 2 * k, g_aPhrases[k == 2 ? 3 : k], 0, 0.34f, false, rnd);
        return true;
    });
    ParallelTasks(aPlayers);
    SLoop& loop = aParts[0];
    for (size_t i = 0; i < FRAMES; ++i)
    {
        loop.afL[i] += aParts[1].afL[i] + aParts[2].afL[i];
        loop.afR[i] += aParts[1].afR[i] + aParts[2].afR[i];
    }
    ParallelTasks({ [&]() { Room(loop.afL, 0, 0.35f); return true; }, [&]() { Room(loop.afR, 12, 0.35f); return true; } });
    HighPass(loop.afL);
    HighPass(loop.afR);

    std::vector<float> af(FRAMES * 2);
    for (size_t i = 0; i < FRAMES; ++i)
    {
        af[2 * i] = loop.afL[i];
        af[2 * i + 1] = loop.afR[i];
    }
    const double dLoudness = IntegratedLoudness(af.data(), FRAMES, 2, RATE);
    double dGain = std::pow(10.0, (TARGET_LUFS - dLoudness) / 20.0);
    float fPeak = 0.0f;
    for (float f : af)
        fPeak = std::max(fPeak, std::fabs(f));
    if (fPeak * dGain > PEAK_LIMIT)
        dGain = PEAK_LIMIT / fPeak;
    for (float& f : af)
        f = float(f * dGain);
    return WriteWav(af, szDir + "/AfricanFields.light.wav", 2, RATE);
}
