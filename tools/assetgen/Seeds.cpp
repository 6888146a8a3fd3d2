// The seed piles of 1 to 12 seeds and their glows. One heap is built seed by
// seed, so the pile of n + 1 seeds is the pile of n with one more on it.
#include "AssetGen.h"

#include <algorithm>
#include <cstdio>

namespace
{
    const int PILE_PX = 128;             // the sprite covers 54 points
    const int OVERSAMPLE = 4;
    const float PX_PER_POINT = float(PILE_PX * OVERSAMPLE) / 54.0f;

    struct SSeed
    {
        // BuildHeap fills these in heap coordinates; MakeSeedPictures later shifts fX and fY in
        // its own copy to centre the pile, while fZ keeps the resting height that sets the
        // painting order.
        float fX, fY, fZ;                // points from the pile's centre; z up
        float fA, fB;                    // half axes, points
        float fAngle;
        float afColour[3];
        float fMottle;
        bool bHilum;
        uint32_t dwSeed;
    };

    // Seeds roll to the bottom of a bowl and come to rest on the lowest spot
    // they can find, on the bowl or on the seeds already there.
    std::vector<SSeed> BuildHeap(int nCount)
    {
        static const float s_afPalette[7][3] = {
            { 0.53f, 0.51f, 0.48f }, { 0.64f, 0.62f, 0.58f }, { 0.46f, 0.39f, 0.32f },
            { 0.42f, 0.30f, 0.21f }, { 0.31f, 0.23f, 0.17f }, { 0.57f, 0.48f, 0.37f },
            { 0.48f, 0.46f, 0.44f } };
        // The fixed start value and one set of draws per seed make the first n seeds the same
        // whatever nCount is, which lets MakeSeedPictures cut every pile from one heap.
        CRand rnd(4242);
        std::vector<SSeed> aSeeds;
        // Two centres closer than 2 * 6.2 = 12.4 points touch, and a spot straight above a seed
        // lies 12.4 * 0.62, about 7.7 points, higher than it.
        const float fRest = 6.2f;        // stacking radius
        const float fBowl = 0.05f;
        for (int n = 0; n < nCount; ++n)
        {
            float fBestZ = 1e9f, fBestX = 0, fBestY = 0;
            for (float y = -20.0f; y <= 20.0f; y += 0.5f)
                for (float x = -20.0f; x <= 20.0f; x += 0.5f)
                {
                    float r2 = x * x + y * y;
                    if (r2 > 19.0f * 19.0f)
                        continue;
                    float z = fBowl * r2;
                    for (const SSeed& s : aSeeds)
                    {
                        float d2 = (x - s.fX) * (x - s.fX) + (y - s.fY) * (y - s.fY);
                        if (d2 < 4.0f * fRest * fRest)
                            z = std::max(z, s.fZ + std::sqrt(4.0f * fRest * fRest - d2) * 0.62f);
                    }
                    // The noise is keyed by the half-point grid step and by n, so each seed meets
                    // a different uneven floor. Adding 40 turns x from -20 to 20 into cells 0 to
                    // 80, never negative.
                    z += 0.9f * Hash01(int(x * 2 + 40), int(y * 2 + 40), uint32_t(n) + 77u);
                    if (z < fBestZ)
                    {
                        fBestZ = z; fBestX = x; fBestY = y;
                    }
                }
            SSeed seed;
            seed.fX = fBestX; seed.fY = fBestY; seed.fZ = fBestZ;
            seed.fA = rnd.Range(6.9f, 7.9f);
            seed.fB = seed.fA * rnd.Range(0.78f, 0.90f);
            seed.fAngle = rnd.Range(0.0f, 3.14159265f);
            // With draws of 0 to 2, seed n picks from three neighbouring entries starting at n *
            // 3, so two seeds in a row never get the same entry: seed 0 takes 0 to 2, seed 1 takes
            // 3 to 5, seed 2 takes 6, 0 or 1.
            const float* c = s_afPalette[(n * 3 + rnd.Below(3)) % 7];
            float fTint = rnd.Range(0.92f, 1.08f);
            for (int k = 0; k < 3; ++k)
                seed.afColour[k] = c[k] * fTint;
            seed.fMottle = rnd.Range(0.15f, 0.35f);
            seed.bHilum = rnd.Unit() < 0.6f;
            seed.dwSeed = 900u + uint32_t(n);
            aSeeds.push_back(seed);
        }
        return aSeeds;
    }

    // One row of one seed, or of its contact shadow.
    void DrawSeedRow(SImage& img, const SSeed& seed, bool bShadow, int y)
    {
        const float cx = img.nW * 0.5f + seed.fX * PX_PER_POINT, cy = img.nH * 0.5f + seed.fY * PX_PER_POINT;
        // Higher seeds are a little nearer the eye.
        const float fLift = 1.0f + seed.fZ * 0.006f;
        const float a = seed.fA * PX_PER_POINT * fLift, b = seed.fB * PX_PER_POINT * fLift;
        const float ca = std::cos(seed.fAngle), sa = std::sin(seed.fAngle);
        const float L[3] = { -0.45f, -0.55f, 0.70f };
        float fL = std::sqrt(L[0] * L[0] + L[1] * L[1] + L[2] * L[2]);
        const float Ln[3] = { L[0] / fL, L[1] / fL, L[2] / fL };
        float Hv[3] = { Ln[0], Ln[1], Ln[2] + 1.0f };
        float fH = std::sqrt(Hv[0] * Hv[0] + Hv[1] * Hv[1] + Hv[2] * Hv[2]);
        for (float& f : Hv) f /= fH;
        // The shadow slips right and down, away from the light at the upper left, and is 1.22
        // times the seed's size so that it shows around the rim.
        const float ox = bShadow ? 0.5f * PX_PER_POINT : 0.0f, oy = bShadow ? 0.8f * PX_PER_POINT : 0.0f;
        const float fGrow = bShadow ? 1.22f : 1.0f;
        int nR = int(a * fGrow) + 4;
        if (y < std::max(0, int(cy + oy) - nR) || y >= std::min(img.nH, int(cy + oy) + nR))
            return;
        const int x0 = std::max(0, int(cx + ox) - nR), x1 = std::min(img.nW, int(cx + ox) + nR);
        // The mottling of the row's inside pixels first, all at once.
        static thread_local std::vector<float> s_afU, s_afV, s_afMot;
        // Each thread keeps its own buffers, so rows drawn in parallel don't collide, and clearing
        // them keeps the memory for the next seed.
        s_afU.clear();
        s_afV.clear();
        for (int x = x0; x < x1 && !bShadow; ++x)
        {
            float dx = x + 0.5f - cx - ox, dy = y + 0.5f - cy - oy;
            float u = (dx * ca + dy * sa) / (a * fGrow), v = (-dx * sa + dy * ca) / (b * fGrow);
            // This must accept exactly the pixels that the d2 test below lets through, in the same
            // order, because nMot pairs noise with pixels by count alone.
            if (u * u + v * v < 1.0f)
            {
                s_afU.push_back(u * 2.2f);
                s_afV.push_back(v * 2.2f);
            }
        }
        s_afMot.resize(s_afU.size());
        FbmN(s_afU.data(), s_afV.data(), seed.dwSeed, s_afMot.data(), int(s_afU.size()), 4);
        size_t nMot = 0;
        for (int x = x0; x < x1; ++x)
        {
            float dx = x + 0.5f - cx - ox, dy = y + 0.5f - cy - oy;
            float u = (dx * ca + dy * sa) / (a * fGrow), v = (-dx * sa + dy * ca) / (b * fGrow);
            float d2 = u * u + v * v;
            float* p = img.Px(x, y);
            if (bShadow)
            {
                float fA = 0.55f * (1.0f - SmoothStep(0.35f, 1.0f, std::sqrt(d2)));
                // The shadow is black, so in premultiplied form it adds no colour: what lies below
                // is just dimmed, and alpha grows by the same cover.
                for (int k = 0; k < 3; ++k)
                    p[k] *= 1.0f - fA;
                p[3] = fA + p[3] * (1.0f - fA);
                continue;
            }
            if (d2 >= 1.0f)
                continue;
            float zn = std::sqrt(1.0f - d2);
            // Normal of the ellipsoid, turned back to the picture's axes.
            float nu = u * 0.75f, nv = v * 0.9f, nz = zn;
            float fN = std::sqrt(nu * nu + nv * nv + nz * nz);
            nu /= fN; nv /= fN; nz /= fN;
            float nx = nu * ca - nv * sa, ny = nu * sa + nv * ca;
            float fDiff = std::max(0.0f, nx * Ln[0] + ny * Ln[1] + nz * Ln[2]);
            float fSpec = std::pow(std::max(0.0f, nx * Hv[0] + ny * Hv[1] + nz * Hv[2]), 36.0f);
            float fMot = s_afMot[nMot++];
            float fRings = 0.05f * std::sin(std::sqrt(d2) * 22.0f + fMot * 4.0f);
            float fTone = 1.0f + seed.fMottle * fMot + fRings;
            float afCol[3] = { seed.afColour[0] * fTone, seed.afColour[1] * fTone, seed.afColour[2] * fTone };
            if (seed.bHilum)
            {
                // A dark spot near one end of the long axis, centred at u = 0.72; at its middle
                // the colour drops by 28 percent.
                float hu = (u - 0.72f) / 0.16f, hv = v / 0.34f;
                float fSpot = 1.0f - SmoothStep(0.6f, 1.0f, hu * hu + hv * hv);
                for (int k = 0; k < 3; ++k)
                    afCol[k] *= 1.0f - 0.28f * fSpot;
            }
            float fShade = 0.30f + 0.85f * fDiff;
            float fRim = 0.75f + 0.25f * zn;
            float fAlpha = Clamp01((1.0f - std::sqrt(d2)) * a * 0.9f);   // a soft one-pixel edge
            for (int k = 0; k < 3; ++k)
            {
                float c = afCol[k] * fShade * fRim + 0.32f * fSpec;
                p[k] = c * fAlpha + p[k] * (1.0f - fAlpha);
            }
            p[3] = fAlpha + p[3] * (1.0f - fAlpha);
        }
    }

    SImage GlowFor(const SImage& pile)
    {
        // The glow quad is 62.1 points where the pile's is 54: the outline is drawn smaller in it.
        const int n = PILE_PX;
        const float fScale = 54.0f / 62.1f;
        std::vector<float> afMask(size_t(n) * n, 0.0f);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                // Works backwards from glow pixel to pile pixel: x = 0 maps to about -9, outside
                // the pile, and so stays empty.
                float sx = (x + 0.5f - n * 0.5f) / fScale + n * 0.5f, sy = (y + 0.5f - n * 0.5f) / fScale + n * 0.5f;
                int ix = int(std::floor(sx)), iy = int(std::floor(sy));
                if (ix < 0 || iy < 0 || ix >= n || iy >= n)
                    continue;
                // Alpha becomes a plain yes or no here, so the blur that follows starts from a
                // crisp outline whatever the pile's own soft edge.
                afMask[size_t(y) * n + x] = pile.Px(ix, iy)[3] > 0.3f ? 1.0f : 0.0f;
            }
        BoxBlurChannel(afMask, n, n, 3, 3);
        SImage glow(n, n);
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
            {
                float r = std::hypot(x + 0.5f - n * 0.5f, y + 0.5f - n * 0.5f);
                // Fades to zero from 56.3 to 64 pixels from the centre, so the blurred outline is
                // never cut off hard at the square's border.
                float fEdge = 1.0f - SmoothStep(n * 0.44f, n * 0.5f, r);
                float fA = Clamp01(afMask[size_t(y) * n + x] * 2.2f) * fEdge;
                float* p = glow.Px(x, y);
                p[0] = p[1] = p[2] = p[3] = fA;
            }
        return glow;
    }
}

// Writes a pile and its glow for each count and leaves the piles in aPiles, count n at index n -
// 1. On a failed write it stops and returns false, with aPiles holding just the counts finished
// before.
bool MakeSeedPictures(const std::string& szDir, std::vector<SImage>& aPiles)
{
    std::vector<SSeed> aHeap = BuildHeap(12);
    aPiles.clear();
    for (int nCount = 1; nCount <= 12; ++nCount)
    {
        // A copy, since centring and sorting would otherwise disturb the heap that the next count
        // is cut from.
        std::vector<SSeed> aSeeds(aHeap.begin(), aHeap.begin() + nCount);
        // Centre the pile in its square: the game turns it about the centre.
        float fMinX = 1e9f, fMaxX = -1e9f, fMinY = 1e9f, fMaxY = -1e9f;
        for (const SSeed& seed : aSeeds)
        {
            fMinX = std::min(fMinX, seed.fX - seed.fA); fMaxX = std::max(fMaxX, seed.fX + seed.fA);
            fMinY = std::min(fMinY, seed.fY - seed.fA); fMaxY = std::max(fMaxY, seed.fY + seed.fA);
        }
        for (SSeed& seed : aSeeds)
        {
            seed.fX -= 0.5f * (fMinX + fMaxX);
            seed.fY -= 0.5f * (fMinY + fMaxY);
        }
        // Lower seeds are painted first so that higher ones cover them; at equal height the drop
        // order stands.
        std::stable_sort(aSeeds.begin(), aSeeds.end(), [](const SSeed& a, const SSeed& b) { return a.fZ < b.fZ; });
        SImage big(PILE_PX * OVERSAMPLE, PILE_PX * OVERSAMPLE);
        // Row by row, each row's seeds in the order they lie on one another.
        ParallelRows(big.nH, [&](int y) {
            for (const SSeed& seed : aSeeds)
            {
                // Each shadow goes down just before its own seed, so it darkens the lower seeds
                // already painted and not the seed that casts it. A row touches its own pixels
                // alone, which is why rows can run in parallel.
                DrawSeedRow(big, seed, true, y);
                DrawSeedRow(big, seed, false, y);
            }
        });
        SImage pile = Downscale(big, OVERSAMPLE);
        char szName[64];
        std::snprintf(szName, sizeof(szName), "/grainset.%d.png", nCount);
        if (!WritePng(pile, szDir + szName))
            return false;
        std::snprintf(szName, sizeof(szName), "/grainset.h%d.png", nCount);
        if (!WritePng(GlowFor(pile), szDir + szName))
            return false;
        aPiles.push_back(std::move(pile));
    }
    StepTime("  seed piles");
    return true;
}
