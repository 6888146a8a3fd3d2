/*
 * Mixes up to three voices into 16-bit stereo: the music, the current effect and the effect it
 * replaced. Start, Stop and SetGain only set up a voice or its target gain; the change is heard as
 * Mix calls Advance on each active voice for each output frame. Advance moves the gain, adds one
 * frame and steps the position, and a voice that has ended is reset to empty. Nothing here locks,
 * so callers must keep these calls from overlapping with Mix.
 */
#include "audio/CAudioMixer.h"

#include <cmath>

namespace
{
constexpr float MUSIC_RISE_SECONDS = 0.02f;
constexpr float STOP_SECONDS = 0.01f;
constexpr float REPLACE_SECONDS = 0.004f;
constexpr float GAIN_SECONDS = 0.02f;
constexpr float LIMITER_RELEASE_SECONDS = 0.1f;
constexpr uint64_t ONE = (uint64_t)1 << 32;

float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
} // namespace

float MusicGainForVolume(float fVolume)
{
    const float f = Clamp01(fVolume);
    return f * f;
}

// A rate of zero or less becomes 44100, as m_nRate is a divisor in Start and Step.
CAudioMixer::CAudioMixer(int nRate) : m_nRate(nRate > 0 ? nRate : 44100), m_fLimiterGain(1.0f)
{
    // The share of the gap to full gain that the limiter recovers in each frame. After 0.1 seconds
    // without limiting, about 37 % of the gap is left.
    m_fRelease = 1.0f - std::exp(-1.0f / (LIMITER_RELEASE_SECONDS * (float)m_nRate));
}

// The time is for a full change from 0 to 1: 0.02 s at 44100 Hz is 882 frames, so 1/882 a frame. A
// fade from gain 0.5 takes half the time.
float CAudioMixer::Step(float fSeconds) const { return 1.0f / (fSeconds * (float)m_nRate); }

void CAudioMixer::Start(EMixChannel eChannel, const int16_t *pFrames, uint32_t nFrames, int nRate, bool bLoop,
                        float fGain)
{
    const int nVoice = eChannel == MIX_MUSIC ? VOICE_MUSIC : VOICE_EFFECT;
    SVoice &voice = m_aVoices[nVoice];
    if (nVoice == VOICE_EFFECT && voice.pFrames)
    {
        // The effect it replaces goes quickly rather than at once.
        SVoice &tail = m_aVoices[VOICE_EFFECT_TAIL];
        // The copy carries on from the same position and gain. An earlier tail still fading is
        // overwritten, as there is only one.
        tail = voice;
        tail.bStopping = true;
        tail.fTarget = 0.0f;
        tail.fStep = Step(REPLACE_SECONDS);
    }
    voice = SVoice();
    if (!pFrames || nFrames == 0)
        return;
    voice.pFrames = pFrames;
    voice.nFrames = nFrames;
    // For example, 22050 Hz in a 44100 Hz mixer gives 2^31, half a frame for each output frame;
    // equal rates give exactly ONE.
    voice.nStep = ((uint64_t)(nRate > 0 ? nRate : m_nRate) << 32) / (uint64_t)m_nRate;
    voice.bLoop = bLoop;
    voice.fTarget = Clamp01(fGain);
    voice.fGain = nVoice == VOICE_MUSIC ? 0.0f : voice.fTarget;
    voice.fStep = Step(MUSIC_RISE_SECONDS);
}

void CAudioMixer::Stop(EMixChannel eChannel)
{
    SVoice &voice = m_aVoices[eChannel == MIX_MUSIC ? VOICE_MUSIC : VOICE_EFFECT];
    if (!voice.pFrames)
        return;
    voice.bStopping = true;
    voice.fTarget = 0.0f;
    voice.fStep = Step(STOP_SECONDS);
}

void CAudioMixer::SetGain(EMixChannel eChannel, float fGain)
{
    SVoice &voice = m_aVoices[eChannel == MIX_MUSIC ? VOICE_MUSIC : VOICE_EFFECT];
    // A new target would lift the gain off zero, and the stopping voice would never end.
    if (voice.bStopping)
        return;
    voice.fTarget = Clamp01(fGain);
    voice.fStep = Step(GAIN_SECONDS);
}

void CAudioMixer::Release(const int16_t *pFrames)
{
    if (!pFrames)
        return;
    // The tail is searched too, as it may still read the frames of a replaced effect. There is no
    // fade because the caller may free them on return.
    for (SVoice &voice : m_aVoices)
        if (voice.pFrames == pFrames)
            voice = SVoice();
}

bool CAudioMixer::IsPlaying(EMixChannel eChannel) const
{
    const SVoice &voice = m_aVoices[eChannel == MIX_MUSIC ? VOICE_MUSIC : VOICE_EFFECT];
    // False as soon as a fade-out begins, while Source still returns the frames until it ends.
    return voice.pFrames && !voice.bStopping;
}

const int16_t *CAudioMixer::Source(EMixChannel eChannel) const
{
    return m_aVoices[eChannel == MIX_MUSIC ? VOICE_MUSIC : VOICE_EFFECT].pFrames;
}

// Adds the voice's next frame; false once it has ended.
bool CAudioMixer::Advance(SVoice &voice, float *pLeft, float *pRight)
{
    if (voice.fGain != voice.fTarget)
    {
        if (voice.fGain < voice.fTarget)
            voice.fGain = voice.fGain + voice.fStep < voice.fTarget ? voice.fGain + voice.fStep : voice.fTarget;
        else
            voice.fGain = voice.fGain - voice.fStep > voice.fTarget ? voice.fGain - voice.fStep : voice.fTarget;
    }
    if (voice.bStopping && voice.fGain <= 0.0f)
        return false;
    const float fScale = voice.fGain * (1.0f / 32768.0f);
    const uint32_t n = (uint32_t)(voice.nPosition >> 32);
    // At equal rates the position has no fraction, so the frame is read as it is.
    if (voice.nStep == ONE)
    {
        const int16_t *p = voice.pFrames + 2 * (size_t)n;
        *pLeft += (float)p[0] * fScale;
        *pRight += (float)p[1] * fScale;
    }
    else
    {
        // Catmull-Rom through the frames before, at and after the position; outside a sound that
        // does not loop there is silence.
        const float t = (float)(uint32_t)voice.nPosition * (1.0f / 4294967296.0f);
        float a[4][2];
        for (int k = 0; k < 4; ++k)
        {
            int64_t i = (int64_t)n + k - 1;
            if (voice.bLoop)
                i = (i + (int64_t)voice.nFrames) % (int64_t)voice.nFrames;
            const bool bInside = i >= 0 && i < (int64_t)voice.nFrames;
            a[k][0] = bInside ? (float)voice.pFrames[2 * i] : 0.0f;
            a[k][1] = bInside ? (float)voice.pFrames[2 * i + 1] : 0.0f;
        }
        // At t = 0 the curve gives a[1] and near t = 1 it approaches a[2], so successive pieces
        // join.
        float afOut[2];
        for (int c = 0; c < 2; ++c)
            afOut[c] = a[1][c] + 0.5f * t *
                                     (a[2][c] - a[0][c] +
                                      t * (2.0f * a[0][c] - 5.0f * a[1][c] + 4.0f * a[2][c] - a[3][c] +
                                           t * (3.0f * (a[1][c] - a[2][c]) + a[3][c] - a[0][c])));
        *pLeft += afOut[0] * fScale;
        *pRight += afOut[1] * fScale;
    }
    voice.nPosition += voice.nStep;
    const uint64_t nEnd = (uint64_t)voice.nFrames << 32;
    if (voice.nPosition >= nEnd)
    {
        if (!voice.bLoop)
            return false;
        // Subtracting the length keeps the fraction: with 100 frames, position 100.5 goes on at
        // 0.5.
        voice.nPosition -= nEnd;
    }
    return true;
}

void CAudioMixer::Mix(int16_t *pOut, int nFrames)
{
    for (int i = 0; i < nFrames; ++i)
    {
        float fLeft = 0.0f, fRight = 0.0f;
        for (SVoice &voice : m_aVoices)
            if (voice.pFrames && !Advance(voice, &fLeft, &fRight))
                voice = SVoice();
        // The limiter: down at once to what keeps the peak at LIMIT, back up slowly.
        const float fPeak = std::fabs(fLeft) > std::fabs(fRight) ? std::fabs(fLeft) : std::fabs(fRight);
        m_fLimiterGain += (1.0f - m_fLimiterGain) * m_fRelease;
        // With a peak of 1.9 and full gain, the gain drops to 0.5 in this same frame. A silent
        // frame never gets here, so there is no division by zero.
        if (fPeak * m_fLimiterGain > LIMIT)
            m_fLimiterGain = LIMIT / fPeak;
        // Both sides share one gain, which keeps the stereo balance. At LIMIT the largest sample
        // is about 31129, within 16 bits.
        const float fGain = m_fLimiterGain * 32767.0f;
        pOut[2 * i] = (int16_t)std::lrint(fLeft * fGain);
        pOut[2 * i + 1] = (int16_t)std::lrint(fRight * fGain);
    }
}
