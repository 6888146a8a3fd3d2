// Loudness of a sound as a listener judges it: K-weighted (a high shelf of about +4 dB above
// 1.7 kHz and a high-pass near 38 Hz), mean square over 400 ms blocks that overlap by three
// quarters, blocks below -70 LUFS and then those 10 LU below the rest left out. Used by the
// generator to set the music's level and by the tests to check it.
#pragma once

#include <cstddef>

// One second-order section: y = b0 x + b1 x1 + b2 x2 - a1 y1 - a2 y2.
struct SBiquad
{
    double b0, b1, b2, a1, a2;
};

// The two sections of the K weighting at a sampling rate.
void KWeighting(double dRate, SBiquad* pShelf, SBiquad* pHighPass);

// Integrated loudness in LUFS of nFrames frames of nChannels interleaved samples (full scale 1);
// -70 or below for silence. Every channel counts with weight 1 (a mono or a stereo pair).
double IntegratedLoudness(const float* pSamples, size_t nFrames, int nChannels, double dRate);
