/*
 * Measures how loud interleaved samples sound and gives one figure. KWeighting works out two
 * filter sections for the sampling rate; IntegratedLoudness runs each channel through them in
 * series, gathers the squares into short steps and joins the steps into overlapping blocks. Two
 * gates then drop the quiet blocks before the mean becomes a level. The filter state lives in
 * local variables, so calls share nothing.
 */
#include "Loudness.h"

#include <cmath>
#include <vector>

void KWeighting(double dRate, SBiquad* pShelf, SBiquad* pHighPass)
{
    const double PI = 3.14159265358979323846;
    // The analogue prototypes, taken to the rate through the bilinear transform; at 48 kHz they
    // give the published coefficients.
    {
        const double f0 = 1681.974450955533, dGainDb = 3.999843853973347, q = 0.7071752369554196;
        const double k = std::tan(PI * f0 / dRate);
        const double vh = std::pow(10.0, dGainDb / 20.0);
        const double vb = std::pow(vh, 0.4996667741545416);
        const double a0 = 1.0 + k / q + k * k;
        pShelf->b0 = (vh + vb * k / q + k * k) / a0;
        pShelf->b1 = 2.0 * (k * k - vh) / a0;
        pShelf->b2 = (vh - vb * k / q + k * k) / a0;
        pShelf->a1 = 2.0 * (k * k - 1.0) / a0;
        pShelf->a2 = (1.0 - k / q + k * k) / a0;
    }
    {
        const double f0 = 38.13547087602444, q = 0.5003270373238773;
        const double k = std::tan(PI * f0 / dRate);
        const double a0 = 1.0 + k / q + k * k;
        pHighPass->b0 = 1.0;
        pHighPass->b1 = -2.0;
        pHighPass->b2 = 1.0;
        pHighPass->a1 = 2.0 * (k * k - 1.0) / a0;
        pHighPass->a2 = (1.0 - k / q + k * k) / a0;
    }
}

double IntegratedLoudness(const float* pSamples, size_t nFrames, int nChannels, double dRate)
{
    if (!pSamples || nChannels <= 0 || dRate <= 0.0)
        return -200.0;
    SBiquad shelf, highPass;
    KWeighting(dRate, &shelf, &highPass);
    // Sums of the weighted squares over 100 ms steps; a block is four of them.
    const size_t nStep = size_t(std::lround(dRate * 0.1));
    // A rate under 5 Hz rounds the step to nothing, and the test keeps that from dividing by zero.
    // Frames after the last whole step are left out.
    const size_t nSteps = nStep ? nFrames / nStep : 0;
    std::vector<double> adStep(nSteps, 0.0);
    for (int c = 0; c < nChannels; ++c)
    {
        double x1 = 0, x2 = 0, y1 = 0, y2 = 0, z1 = 0, z2 = 0;
        for (size_t i = 0; i < nSteps * nStep; ++i)
        {
            const double x = pSamples[i * size_t(nChannels) + size_t(c)];
            const double y = shelf.b0 * x + shelf.b1 * x1 + shelf.b2 * x2 - shelf.a1 * y1 - shelf.a2 * y2;
            x2 = x1;
            x1 = x;
            // y1 and y2 are both the shelf's past output and this section's past input, so they
            // may shift only after z is formed.
            const double z = highPass.b0 * y + highPass.b1 * y1 + highPass.b2 * y2 - highPass.a1 * z1 - highPass.a2 * z2;
            y2 = y1;
            y1 = y;
            z2 = z1;
            z1 = z;
            adStep[i / nStep] += z * z;
        }
    }
    std::vector<double> adBlock;
    for (size_t j = 0; j + 4 <= nSteps; ++j)
        adBlock.push_back((adStep[j] + adStep[j + 1] + adStep[j + 2] + adStep[j + 3]) / double(4 * nStep));
    auto loudness = [](double dMeanSquare) { return dMeanSquare > 0 ? -0.691 + 10.0 * std::log10(dMeanSquare) : -200.0; };
    auto gatedMean = [&](double dGate) {
        double dSum = 0;
        size_t n = 0;
        for (double d : adBlock)
            if (loudness(d) > dGate)
            {
                dSum += d;
                ++n;
            }
        return n ? dSum / double(n) : 0.0;
    };
    const double dAbsolute = gatedMean(-70.0);
    if (dAbsolute <= 0)
        return -200.0;
    // The relative gate sits 10 below the mean of the blocks that passed the first, so the loudest
    // block passes it and the mean can't come out empty.
    return loudness(gatedMean(loudness(dAbsolute) - 10.0));
}
