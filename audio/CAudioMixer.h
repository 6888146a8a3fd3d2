// The mixing of the mixing audio engine: the music on a channel of its own, looping, and one
// effect at a time (a new one replaces the one playing, which fades out in a few milliseconds
// instead of being cut), each at its gain, summed into stereo 16-bit frames. Gains and stops
// move over a few milliseconds, so nothing clicks; a limiter that lowers the sum at once where
// it would pass LIMIT and lets it back slowly keeps the mix from ever clipping. Knows no device:
// the caller hands it the frames of its sounds and calls Mix, on the device's thread under the
// device's lock when there is one. Mix allocates nothing.
#pragma once
#include <cstdint>

enum EMixChannel
{
    MIX_MUSIC = 0,
    MIX_EFFECT = 1,
};

class CAudioMixer
{
public:
    // Highest level of the sum, of full scale.
    static constexpr float LIMIT = 0.95f;

    explicit CAudioMixer(int nRate);

    // pFrames: nFrames interleaved stereo frames at nRate a second (played at the mixer's rate,
    // read between the frames by a cubic through the four nearest where the rates differ; a
    // loop reads round its join), kept by the caller until the channel lets them go (Release,
    // or Mix having ended them). A channel that plays them already starts again from the start.
    // The music rises from silence over 20 ms; an effect starts at once.
    void Start(EMixChannel eChannel, const int16_t *pFrames, uint32_t nFrames, int nRate, bool bLoop, float fGain);
    // Fades the channel out over 10 ms.
    void Stop(EMixChannel eChannel);
    // The gain is reached over 20 ms.
    void SetGain(EMixChannel eChannel, float fGain);
    // Silences at once every channel that plays these frames (they are about to go).
    void Release(const int16_t *pFrames);

    bool IsPlaying(EMixChannel eChannel) const;
    // The frames the channel plays (or fades out), null when it is silent.
    const int16_t *Source(EMixChannel eChannel) const;

    void Mix(int16_t *pOut, int nFrames);

private:
    struct SVoice
    {
        const int16_t *pFrames = nullptr;
        uint32_t nFrames = 0;
        uint64_t nPosition = 0; // in frames, 32.32 fixed point
        uint64_t nStep = 0;     // a frame of the mixer, in frames of the voice's, the same way
        bool bLoop = false;
        bool bStopping = false;
        float fGain = 0.0f;
        float fTarget = 0.0f;
        float fStep = 0.0f; // gain change a frame
    };
    // The music, the effect, and the effect that the last one replaced, fading out.
    enum
    {
        VOICE_MUSIC,
        VOICE_EFFECT,
        VOICE_EFFECT_TAIL,
        VOICE_COUNT
    };

    float Step(float fSeconds) const;
    bool Advance(SVoice &voice, float *pLeft, float *pRight);

    int m_nRate;
    SVoice m_aVoices[VOICE_COUNT];
    float m_fLimiterGain;
    float m_fRelease;
};

// The music's gain for a volume of the game (0 to 1): its square, so that the slider's steps
// sound about even.
float MusicGainForVolume(float fVolume);
