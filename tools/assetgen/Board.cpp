// The carved board, its two store bowls, the sun of each place and the lit
// backgrounds of the five places.
#include "Scene.h"

#include "game/KaltoPlaces.h"

#include <algorithm>
#include <cstdio>

namespace
{
    struct SVec { float x, y; };

    const float BOARD_HEIGHT = 11.0f;    // points
    const float BOARD_BEVEL = 7.0f;
    const float CUP_DEPTH = 11.5f;
    const float BOARD_RIM = 12.0f;       // wood between the widest cup and the edge
    const float STORE_RADIUS = 40.0f;
    const float STORE_HEIGHT = 12.0f;
    const float STORE_WALL = 9.0f;
    const float STORE_DEPTH = 12.5f;

    float Cross(SVec o, SVec a, SVec b) { return (a.x - o.x) * (b.y - o.y) - (a.y - o.y) * (b.x - o.x); }

    std::vector<SVec> ConvexHull(std::vector<SVec> a)
    {
        std::sort(a.begin(), a.end(), [](SVec p, SVec q) { return p.x < q.x || (p.x == q.x && p.y < q.y); });
        std::vector<SVec> h(a.size() * 2);
        size_t k = 0;
        for (size_t i = 0; i < a.size(); ++i)
        {
            while (k >= 2 && Cross(h[k - 2], h[k - 1], a[i]) <= 0) --k;
            h[k++] = a[i];
        }
        for (size_t i = a.size() - 1, t = k + 1; i > 0; --i)
        {
            while (k >= t && Cross(h[k - 2], h[k - 1], a[i - 1]) <= 0) --k;
            h[k++] = a[i - 1];
        }
        h.resize(k - 1);
        return h;
    }

    // From p to the nearest point of the segment a-b.
    SVec SegOffset(SVec p, SVec a, SVec b)
    {
        float dx = b.x - a.x, dy = b.y - a.y;
        float t = Clamp01(((p.x - a.x) * dx + (p.y - a.y) * dy) / (dx * dx + dy * dy));
        return { p.x - a.x - t * dx, p.y - a.y - t * dy };
    }

    float SegDist(SVec p, SVec a, SVec b)
    {
        SVec d = SegOffset(p, a, b);
        return std::hypot(d.x, d.y);
    }

    // Signed distance to a convex polygon wound counter-clockwise (x right, y up sense of Cross).
    float HullDistance(const std::vector<SVec>& hull, SVec p)
    {
        // The exact distance only for the edges that can be the nearest: squares
        // pick them, the rounded hypot decides among them. The hull of the twelve
        // cups has at most twelve edges.
        SVec aOff[16];
        float afSq[16];
        const size_t n = std::min(hull.size(), size_t(16));
        float fMinSq = 1e30f;
        bool bInside = true;
        for (size_t i = 0; i < n; ++i)
        {
            SVec a = hull[i], b = hull[(i + 1) % hull.size()];
            aOff[i] = SegOffset(p, a, b);
            afSq[i] = aOff[i].x * aOff[i].x + aOff[i].y * aOff[i].y;
            fMinSq = std::min(fMinSq, afSq[i]);
            if (Cross(a, b, p) < 0)
                bInside = false;
        }
        float d = 1e9f;
        for (size_t i = 0; i < n; ++i)
            if (afSq[i] <= fMinSq * 1.0001f + 1e-6f)
                d = std::min(d, std::hypot(aOff[i].x, aOff[i].y));
        return bInside ? -d : d;
    }

    // Polynomial smooth minimum: rounds the crease where a cup meets the top.
    float SmoothMin(float a, float b, float k)
    {
        float h = Clamp01(0.5f + 0.5f * (b - a) / k);
        return Lerp(b, a, h) - k * h * (1.0f - h);
    }

    float EdgeProfile(float t)
    {
        if (t >= 1.0f)
            return 1.0f;
        t = Clamp01(t);
        return 1.0f - std::pow(1.0f - t, 2.6f);
    }

    // Depth of a cup at relative distance s from its centre (0 centre, 1 lip).
    float CupOffset(float s, float fDepth)
    {
        float fBowl = -fDepth * (1.0f - s * s);
        return SmoothMin(0.0f, fBowl, fDepth * 0.12f);
    }

    const float g_afWoodLight[3] = { 0.58f, 0.34f, 0.18f };
    const float g_afWoodDark[3] = { 0.31f, 0.155f, 0.075f };
}

void WoodColourN(const float* pu, const float* pv, int n, uint32_t dwSeed, const uint32_t* pSeed,
                 const float* afLight, const float* afDark, float* pOut)
{
    // Straight grain along u: growth rings gently bent, fine fibres, a few pores.
    static thread_local std::vector<float> s_afX, s_afY, s_afWarp, s_afBend, s_afFibre1, s_afFibre2, s_afBlot;
    static thread_local std::vector<uint32_t> s_adwSeed;
    for (auto* pv2 : { &s_afX, &s_afY, &s_afWarp, &s_afBend, &s_afFibre1, &s_afFibre2, &s_afBlot })
        pv2->resize(size_t(n));
    s_adwSeed.resize(size_t(n));
    auto seeds = [&](uint32_t dwAdd) {
        for (int i = 0; i < n; ++i)
            s_adwSeed[size_t(i)] = (pSeed ? pSeed[i] : dwSeed) + dwAdd;
        return s_adwSeed.data();
    };
    auto args = [&](float fU, float fV) {
        for (int i = 0; i < n; ++i)
        {
            s_afX[size_t(i)] = pu[i] * fU;
            s_afY[size_t(i)] = pv[i] * fV;
        }
    };
    args(0.0007f, 0.0022f);
    FbmN(s_afX.data(), s_afY.data(), seeds(0), s_afWarp.data(), n, 3);
    args(0.003f, 0.008f);
    Noise2N(s_afX.data(), s_afY.data(), seeds(3), s_afBend.data(), n);
    args(0.004f, 0.55f);
    Noise2N(s_afX.data(), s_afY.data(), seeds(7), s_afFibre1.data(), n);
    args(0.012f, 1.3f);
    Noise2N(s_afX.data(), s_afY.data(), seeds(9), s_afFibre2.data(), n);
    args(0.0018f, 0.0035f);
    FbmN(s_afX.data(), s_afY.data(), seeds(11), s_afBlot.data(), n, 3);
    for (int i = 0; i < n; ++i)
    {
        const float u = pu[i], v = pv[i];
        const uint32_t dw = pSeed ? pSeed[i] : dwSeed;
        float fWarp = s_afWarp[size_t(i)] * 2.4f + s_afBend[size_t(i)] * 0.3f;
        float fRing = v * 0.034f + fWarp;
        float t = fRing - std::floor(fRing);
        float fLate = SmoothStep(0.45f, 0.75f, t) * (1.0f - SmoothStep(0.80f, 0.99f, t));
        float fFibre = s_afFibre1[size_t(i)] * 0.6f + s_afFibre2[size_t(i)] * 0.4f;
        float fBlot = s_afBlot[size_t(i)];
        float fPore = Hash01(int(u * 0.3f), int(v * 1.5f), dw + 13) > 0.95f ? 0.10f : 0.0f;
        float k = Clamp01(0.32f + 0.24f * fLate + 0.14f * fFibre + 0.30f * fBlot + fPore);
        for (int c = 0; c < 3; ++c)
            pOut[size_t(i) * 3 + c] = Lerp(afLight[c], afDark[c], k);
    }
}

SLight LightForPlace(int nPlace)
{
    const SPlacePositions& place = g_aPlaces[nPlace];
    // The piles' shadow offset is given on the portrait screen; turn it to the picture.
    float sx = -place.shadow.y, sy = place.shadow.x;
    float fLen = std::hypot(sx, sy);
    SLight light;
    light.fDirX = -sx / fLen;
    light.fDirY = -sy / fLen;
    // A pile stands about nine points high: the sun's height follows from its shadow.
    light.fTanElev = 9.0f / fLen;
    light.fShadow = float(place.byShadowAlpha) / 255.0f;
    static const float s_afSun[5][3] = {
        { 1.02f, 0.98f, 0.90f }, { 1.04f, 0.98f, 0.88f }, { 1.00f, 0.97f, 0.93f },
        { 0.98f, 0.99f, 1.01f }, { 1.04f, 0.96f, 0.86f } };
    static const float s_afSky[5][3] = {
        { 0.92f, 1.00f, 0.98f }, { 0.96f, 0.98f, 1.04f }, { 0.98f, 0.98f, 1.00f },
        { 0.90f, 0.98f, 1.08f }, { 0.94f, 0.96f, 1.04f } };
    for (int c = 0; c < 3; ++c)
    {
        light.afSun[c] = s_afSun[nPlace][c];
        light.afSky[c] = s_afSky[nPlace][c];
    }
    return light;
}

SBoardLayout LayoutForPlace(int nPlace)
{
    const SPlacePositions& place = g_aPlaces[nPlace];
    const float s = float(SCENE_SCALE);
    SBoardLayout layout;
    layout.dwSeed = 1000u + uint32_t(nPlace) * 17u;
    // Portrait point (x, y) lies at (480 - y, x) of the landscape picture.
    SVec aPts[12];
    for (int i = 0; i < 12; ++i)
        aPts[i] = { (480.0f - place.aHoles[i].y) * s, place.aHoles[i].x * s };
    float fMaxR = 0.0f;
    for (int i = 0; i < 12; ++i)
    {
        int nRowStart = i < 6 ? 0 : 6;
        float d = 1e9f;
        for (int j = nRowStart; j < nRowStart + 6; ++j)
            if (j != i)
                d = std::min(d, std::hypot(aPts[i].x - aPts[j].x, aPts[i].y - aPts[j].y));
        // Wider spacing, wider cup: the board reads as seen a little in perspective.
        float r = std::clamp(0.43f * d / s, 23.0f, 27.5f) * s;
        layout.aCups[i] = { aPts[i].x, aPts[i].y, r };
        fMaxR = std::max(fMaxR, r);
    }
    layout.fMargin = fMaxR + BOARD_RIM * s;
    std::vector<SVec> hull = ConvexHull(std::vector<SVec>(aPts, aPts + 12));
    for (int k = 0; k < 2; ++k)
    {
        SVec p = { (480.0f - place.aStores[k].y) * s, place.aStores[k].x * s };
        float fFree = HullDistance(hull, p) - layout.fMargin - 6.0f * s;
        layout.aStores[k] = { p.x, p.y, std::min(STORE_RADIUS * s, fFree) };
    }
    return layout;
}

void AddBoard(SScene& scene, const SBoardLayout& layout)
{
    const float s = scene.fScale;
    std::vector<SVec> aCentres;
    for (const SCup& cup : layout.aCups)
        aCentres.push_back({ cup.fX, cup.fY });
    std::vector<SVec> hull = ConvexHull(aCentres);

    // The board's long axis and the carved groove between the rows.
    SVec vAxis = { 0, 0 };
    for (int i = 0; i < 6; ++i)
    {
        vAxis.x += layout.aCups[i].fX - layout.aCups[5].fX + layout.aCups[11 - i].fX - layout.aCups[6].fX;
        vAxis.y += layout.aCups[i].fY - layout.aCups[5].fY + layout.aCups[11 - i].fY - layout.aCups[6].fY;
    }
    float fLen = std::hypot(vAxis.x, vAxis.y);
    vAxis = { vAxis.x / fLen, vAxis.y / fLen };
    std::vector<SVec> aGroove;
    for (int i = 0; i < 6; ++i)
        aGroove.push_back({ 0.5f * (layout.aCups[i].fX + layout.aCups[11 - i].fX),
                            0.5f * (layout.aCups[i].fY + layout.aCups[11 - i].fY) });

    const float fBoardH = BOARD_HEIGHT * s, fBevel = BOARD_BEVEL * s, fCupD = CUP_DEPTH * s;
    const float fStoreH = STORE_HEIGHT * s, fStoreD = STORE_DEPTH * s;

    // Each bowl is carved from its own block, its grain at its own angle.
    float afCos[2], afSin[2];
    for (int k = 0; k < 2; ++k)
    {
        float fA = 0.9f + 1.3f * k;
        afCos[k] = std::cos(fA);
        afSin[k] = std::sin(fA);
    }

    // Boxes beyond which a cup, a bowl or the groove cannot reach a pixel.
    const float fGrooveW = 1.7f * s;
    float afGrooveBox[4] = { 1e30f, 1e30f, -1e30f, -1e30f };
    for (SVec v : aGroove)
    {
        afGrooveBox[0] = std::min(afGrooveBox[0], v.x - fGrooveW - 2.0f); afGrooveBox[1] = std::min(afGrooveBox[1], v.y - fGrooveW - 2.0f);
        afGrooveBox[2] = std::max(afGrooveBox[2], v.x + fGrooveW + 2.0f); afGrooveBox[3] = std::max(afGrooveBox[3], v.y + fGrooveW + 2.0f);
    }
    auto far = [](float fSq, float fR) { return fSq > (fR + 2.0f) * (fR + 2.0f); };

    // The distance to the board's edge matters only on the bevel and just beyond it:
    // further in the board is at full height, further out it is absent. A distance
    // changes no faster than the position, so one distance per 8 x 8 tile tells
    // which tiles lie wholly on one side (a pixel is at most 5 pixels from its tile's centre).
    const int TILE = 8;
    const int nTilesX = (scene.nW + TILE - 1) / TILE, nTilesY = (scene.nH + TILE - 1) / TILE;
    std::vector<signed char> anTile(size_t(nTilesX) * nTilesY);   // -1 full height, 1 absent, 0 work it out
    ParallelRows(nTilesY, [&](int ty) {
        for (int tx = 0; tx < nTilesX; ++tx)
        {
            float d = HullDistance(hull, { tx * TILE + TILE * 0.5f, ty * TILE + TILE * 0.5f }) - layout.fMargin;
            anTile[size_t(ty) * nTilesX + tx] = d < -fBevel - 6.0f ? -1 : (d > 7.0f ? 1 : 0);
        }
    });

    ParallelRows(scene.nH, [&](int y) {
        // First where the board and the bowls lie on this row and the grain there,
        // then the pixels.
        const int w = scene.nW;
        static thread_local std::vector<float> s_afU[3], s_afV[3], s_afWood[3];
        static thread_local std::vector<int> s_anX[3];
        float* afBoard = ScratchRow(0, w);
        float* afDist[2] = { ScratchRow(1, w), ScratchRow(2, w) };
        for (int k = 0; k < 3; ++k)
        {
            s_afU[k].clear(); s_afV[k].clear(); s_anX[k].clear();
        }
        for (int x = 0; x < w; ++x)
        {
            SVec p = { x + 0.5f, y + 0.5f };
            int nTile = anTile[size_t(y / TILE) * nTilesX + x / TILE];
            afBoard[x] = nTile < 0 ? -fBevel : (nTile > 0 ? 1e9f : HullDistance(hull, p) - layout.fMargin);
            if (afBoard[x] < 1.0f)
            {
                s_afU[0].push_back(p.x * vAxis.x + p.y * vAxis.y);
                s_afV[0].push_back(-p.x * vAxis.y + p.y * vAxis.x);
                s_anX[0].push_back(x);
            }
            for (int k = 0; k < 2; ++k)
            {
                const SCup& store = layout.aStores[k];
                float dx = p.x - store.fX, dy = p.y - store.fY;
                afDist[k][x] = far(dx * dx + dy * dy, store.fR) ? 1e9f : std::hypot(dx, dy);
                if (afDist[k][x] - store.fR < 1.0f)
                {
                    s_afU[k + 1].push_back(p.x * afCos[k] + p.y * afSin[k]);
                    s_afV[k + 1].push_back(-p.x * afSin[k] + p.y * afCos[k]);
                    s_anX[k + 1].push_back(x);
                }
            }
        }
        for (int k = 0; k < 3; ++k)
        {
            int n = int(s_anX[k].size());
            s_afWood[k].resize(size_t(n) * 3);
            WoodColourN(s_afU[k].data(), s_afV[k].data(), n, layout.dwSeed + (k ? 50u + uint32_t(k - 1) : 0u), nullptr,
                        g_afWoodLight, g_afWoodDark, s_afWood[k].data());
        }
        size_t anNext[3] = { 0, 0, 0 };
        // The cups that reach this row, in their order.
        const SCup* apCups[12];
        int nCups = 0;
        for (const SCup& cup : layout.aCups)
            if (std::fabs(y + 0.5f - cup.fY) < 1.15f * cup.fR + 2.0f)
                apCups[nCups++] = &cup;

        for (int x = 0; x < w; ++x)
        {
            SVec p = { x + 0.5f, y + 0.5f };
            size_t i = scene.Index(x, y);

            float dBoard = afBoard[x];
            if (dBoard < 1.0f)
            {
                float h = fBoardH * EdgeProfile(-dBoard / fBevel);
                float fShade = 1.0f, fGloss = 0.22f;
                for (int k = 0; k < nCups; ++k)
                {
                    const SCup& cup = *apCups[k];
                    float dx = p.x - cup.fX, dy = p.y - cup.fY;
                    if (far(dx * dx + dy * dy, 1.15f * cup.fR))
                        continue;
                    float dc = std::hypot(dx, dy) / cup.fR;
                    if (dc < 1.15f)
                    {
                        h += CupOffset(dc, fCupD);
                        // Years of hands darken and polish the inside of a cup.
                        fShade = 0.74f + 0.26f * SmoothStep(0.35f, 1.02f, dc);
                        fGloss = 0.30f;
                    }
                }
                float dg = 1e9f;
                if (p.x > afGrooveBox[0] && p.y > afGrooveBox[1] && p.x < afGrooveBox[2] && p.y < afGrooveBox[3])
                    for (size_t k = 0; k + 1 < aGroove.size(); ++k)
                        dg = std::min(dg, SegDist(p, aGroove[k], aGroove[k + 1]));
                if (dg < fGrooveW)
                    h -= 1.3f * s * (1.0f - (dg / fGrooveW) * (dg / fGrooveW));
                const float* afWood = &s_afWood[0][anNext[0]++ * 3];
                float fCover = Clamp01(0.5f - dBoard);
                if (h >= scene.afH[i] || fCover > 0.5f)
                {
                    for (int c = 0; c < 3; ++c)
                        scene.afAlb[i * 3 + c] = Lerp(scene.afAlb[i * 3 + c], afWood[c] * fShade, fCover);
                    scene.afH[i] = std::max(h, Lerp(scene.afH[i], h, fCover));
                    scene.afGloss[i] = Lerp(scene.afGloss[i], fGloss, fCover);
                    scene.afOcc[i] = Lerp(scene.afOcc[i], 1.0f, fCover);
                    scene.afCover[i] = std::max(scene.afCover[i], fCover);
                }
            }
            for (int k = 0; k < 2; ++k)
            {
                const SCup& store = layout.aStores[k];
                float fDist = afDist[k][x];
                float ds = fDist - store.fR;
                if (ds >= 1.0f)
                    continue;
                float h = fStoreH * EdgeProfile(-ds / (6.0f * s));
                float fInner = store.fR - STORE_WALL * s;
                float dc = fDist / fInner;
                float fShade = 1.0f;
                if (dc < 1.15f)
                {
                    h += CupOffset(dc, fStoreD);
                    fShade = 0.76f + 0.24f * SmoothStep(0.3f, 1.02f, dc);
                }
                const float* afWood = &s_afWood[k + 1][anNext[k + 1]++ * 3];
                float fCover = Clamp01(0.5f - ds);
                for (int c = 0; c < 3; ++c)
                    scene.afAlb[i * 3 + c] = Lerp(scene.afAlb[i * 3 + c], afWood[c] * fShade, fCover);
                scene.afH[i] = std::max(h, Lerp(scene.afH[i], h, fCover));
                scene.afGloss[i] = Lerp(scene.afGloss[i], 0.26f, fCover);
                scene.afOcc[i] = Lerp(scene.afOcc[i], 1.0f, fCover);
                scene.afCover[i] = std::max(scene.afCover[i], fCover);
            }
        }
    });
}

namespace
{
    // What the last lighting pass reads, and its constants.
    struct SShade
    {
        const float *pH, *pAlb, *pGloss, *pOcc, *pCover, *pVis, *pWide, *pNear, *pDrop;
        int w, h;
        float L[3], H[3];
        float fAmbient, fSunK, fRef, fDropK;
        float afSky[3], afSun[3];
    };

    // std::max by value, which the vectoriser can turn into a select.
    inline float Max(float a, float b) { return a < b ? b : a; }

    // One scene row lit into pLit (RGB triples): first the light terms of every
    // pixel in straight loops of plain arrays, then the colours.
    void ShadeRow(const SShade& sh, int y, float* pLit)
    {
        const int w = sh.w;
        static thread_local std::vector<float> s_afTerms;
        s_afTerms.resize(size_t(w) * 4);
        float* pAmb = s_afTerms.data();
        float* pSun = pAmb + w;
        float* pMix = pSun + w;
        float* pSpec = pMix + w;
        const size_t nRow = size_t(y) * w;
        const float* pH = sh.pH + nRow;
        const float* pUp = sh.pH + size_t(std::max(y - 1, 0)) * w;
        const float* pDown = sh.pH + size_t(std::min(y + 1, sh.h - 1)) * w;
        const float fDy = float(std::min(y + 1, sh.h - 1) - std::max(y - 1, 0));
        auto terms = [&](int x, float fLeft, float fRight, float fDx) __attribute__((always_inline)) {
            const size_t i = nRow + size_t(x);
            // Relief is shaded a little stronger than true, so cups read as cups under a high sun.
            float nx = -1.8f * (fRight - fLeft) / fDx;
            float ny = -1.8f * (pDown[x] - pUp[x]) / fDy;
            float fN = std::sqrt(nx * nx + ny * ny + 1.0f);
            float N[3] = { nx / fN, ny / fN, 1.0f / fN };
            float fDiff = Max(0.0f, N[0] * sh.L[0] + N[1] * sh.L[1] + N[2] * sh.L[2]);
            float fNH = Max(0.0f, N[0] * sh.H[0] + N[1] * sh.H[1] + N[2] * sh.H[2]);
            float fNH4 = (fNH * fNH) * (fNH * fNH), fNH8 = fNH4 * fNH4;
            float fSpec = sh.pGloss[i] * ((fNH8 * fNH8) * fNH8 * fNH4) * 0.35f;
            float fAoWide = Clamp01(1.0f - 0.55f * Max(0.0f, sh.pWide[i] - pH[x]) / sh.fRef);
            float fAoNear = Clamp01(1.0f - 0.45f * Max(0.0f, sh.pNear[i] - pH[x]) / sh.fRef);
            float fAo = Max(0.3f, fAoWide * fAoNear) * sh.pOcc[i];
            float fVis = sh.pVis[i];
            float fDrop = 1.0f - sh.fDropK * sh.pDrop[i] * (1.0f - sh.pCover[i]);
            fAo *= fDrop;
            fVis *= fDrop;
            pAmb[x] = sh.fAmbient * fAo;
            pSun[x] = sh.fSunK * fDiff * fVis;
            pMix[x] = 0.35f + 0.65f * fAo;
            pSpec[x] = fSpec * fVis;
        };
        terms(0, pH[0], pH[std::min(1, w - 1)], float(std::min(1, w - 1)));
#pragma omp simd
        for (int x = 1; x < w - 1; ++x)
            terms(x, pH[x - 1], pH[x + 1], 2.0f);
        if (w > 1)
            terms(w - 1, pH[w - 2], pH[w - 1], 1.0f);
        const float* pAlb = sh.pAlb + nRow * 3;
        for (int x = 0; x < w; ++x)
            for (int c = 0; c < 3; ++c)
                pLit[size_t(x) * 3 + c] = pAlb[size_t(x) * 3 + c] * (pAmb[x] * sh.afSky[c] + pSun[x] * sh.afSun[c] * pMix[x]) +
                                          pSpec[x] * sh.afSun[c];
    }
}

SImage LightScene(const SScene& scene, const SLight& light)
{
    const int w = scene.nW, h = scene.nH;
    float fMaxH = *std::max_element(scene.afH.begin(), scene.afH.end());

    // Cast shadows: march towards the sun until the ray clears the highest point.
    // The steps are the same for every pixel: whole-pixel offsets from a table,
    // worked out per pixel only where a step lands on a half pixel and the
    // picture position could round either way.
    float fMinH = *std::min_element(scene.afH.begin(), scene.afH.end());
    const int nMaxSteps = int((fMaxH - fMinH) / light.fTanElev) + 2;
    struct SStep { int dx, dy; bool bExact; float fRise; };
    std::vector<SStep> aSteps(size_t(nMaxSteps) + 1);
    for (int t = 1; t <= nMaxSteps; ++t)
    {
        float fx = light.fDirX * t, fy = light.fDirY * t;
        auto nearHalf = [](float f) { return std::fabs(f - std::floor(f) - 0.5f) < 1e-3f; };
        aSteps[size_t(t)] = { int(std::lround(fx)), int(std::lround(fy)), !nearHalf(fx) && !nearHalf(fy), t * light.fTanElev };
    }
    // A ray ends once it clears the highest point it could still meet: the highest
    // of the 16 x 16 tiles that the rays from a tile can cross.
    const int TILE = 16;
    const int nTilesX = (w + TILE - 1) / TILE, nTilesY = (h + TILE - 1) / TILE;
    std::vector<float> afTileMax(size_t(nTilesX) * nTilesY, -1e30f), afReachMax(afTileMax.size(), -1e30f);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            float& f = afTileMax[size_t(y / TILE) * nTilesX + x / TILE];
            f = std::max(f, scene.afH[scene.Index(x, y)]);
        }
    int nMinDx = 0, nMaxDx = 0, nMinDy = 0, nMaxDy = 0;
    for (int t = 1; t <= nMaxSteps; ++t)
    {
        // A step rounded per pixel lands at most one pixel off the table's.
        nMinDx = std::min(nMinDx, aSteps[size_t(t)].dx - 1); nMaxDx = std::max(nMaxDx, aSteps[size_t(t)].dx + 1);
        nMinDy = std::min(nMinDy, aSteps[size_t(t)].dy - 1); nMaxDy = std::max(nMaxDy, aSteps[size_t(t)].dy + 1);
    }
    for (int ty = 0; ty < nTilesY; ++ty)
        for (int tx = 0; tx < nTilesX; ++tx)
        {
            int x0 = std::max(0, (tx * TILE + nMinDx) / TILE), x1 = std::min(nTilesX - 1, ((tx + 1) * TILE - 1 + nMaxDx) / TILE);
            int y0 = std::max(0, (ty * TILE + nMinDy) / TILE), y1 = std::min(nTilesY - 1, ((ty + 1) * TILE - 1 + nMaxDy) / TILE);
            float& f = afReachMax[size_t(ty) * nTilesX + tx];
            for (int j = y0; j <= y1; ++j)
                for (int i = x0; i <= x1; ++i)
                    f = std::max(f, afTileMax[size_t(j) * nTilesX + i]);
        }
    std::vector<float> afVis(size_t(w) * h, 1.0f);
    ParallelRows(h, [&](int y) {
        for (int x = 0; x < w; ++x)
        {
            float h0 = scene.afH[scene.Index(x, y)];
            int nSteps = int((afReachMax[size_t(y / TILE) * nTilesX + x / TILE] - h0) / light.fTanElev) + 1;
            for (int t = 1; t <= nSteps; ++t)
            {
                const SStep& step = aSteps[size_t(t)];
                int sx = x + step.dx, sy = y + step.dy;
                if (!step.bExact)
                {
                    sx = int(std::lround(x + light.fDirX * t));
                    sy = int(std::lround(y + light.fDirY * t));
                }
                if (sx < 0 || sy < 0 || sx >= w || sy >= h)
                    break;
                if (scene.afH[scene.Index(sx, sy)] > h0 + step.fRise + 0.5f)
                {
                    afVis[scene.Index(x, y)] = 0.0f;
                    break;
                }
            }
        }
    });
    StepTime("  light: shadows cast");
    BoxBlurChannel(afVis, w, h, int(scene.fScale * 0.6f), 2);

    // Occlusion from the surroundings at two sizes: cups and gaps, and the board on the ground.
    std::vector<float> afWide = scene.afH, afNear = scene.afH;
    BoxBlurChannel(afWide, w, h, int(scene.fScale * 9.0f), 3);
    BoxBlurChannel(afNear, w, h, int(scene.fScale * 2.5f), 2);
    const float fRef = BOARD_HEIGHT * scene.fScale;

    // The soft shadow the board and bowls throw on the ground around them.
    std::vector<float> afDrop(size_t(w) * h, 0.0f);
    {
        float fCast = fRef / light.fTanElev * 0.8f;
        int ox = int(std::lround(-light.fDirX * fCast)), oy = int(std::lround(-light.fDirY * fCast));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
            {
                int sx = x - ox, sy = y - oy;
                if (sx >= 0 && sy >= 0 && sx < w && sy < h)
                    afDrop[scene.Index(x, y)] = scene.afCover[scene.Index(sx, sy)];
            }
        BoxBlurChannel(afDrop, w, h, int(scene.fScale * 3.5f), 3);
    }
    StepTime("  light: blurs");
    const float fDropK = 0.22f + 0.6f * light.fShadow;

    float fCosE = 1.0f / std::sqrt(1.0f + light.fTanElev * light.fTanElev);
    float fSinE = light.fTanElev * fCosE;
    float L[3] = { light.fDirX * fCosE, light.fDirY * fCosE, fSinE };
    float H[3] = { L[0], L[1], L[2] + 1.0f };
    float fHn = std::sqrt(H[0] * H[0] + H[1] * H[1] + H[2] * H[2]);
    for (float& f : H) f /= fHn;
    float fAmbient = 1.0f - light.fShadow;
    float fSunK = light.fShadow / fSinE;

    // Lit a pair of rows at a time and averaged straight down to the picture.
    SShade shade = { scene.afH.data(), scene.afAlb.data(), scene.afGloss.data(), scene.afOcc.data(), scene.afCover.data(),
                     afVis.data(), afWide.data(), afNear.data(), afDrop.data(), w, h,
                     { L[0], L[1], L[2] }, { H[0], H[1], H[2] }, fAmbient, fSunK, fRef, fDropK,
                     { light.afSky[0], light.afSky[1], light.afSky[2] }, { light.afSun[0], light.afSun[1], light.afSun[2] } };
    SImage out(w / 2, h / 2);
    ParallelRows(out.nH, [&](int nOutY) {
        static thread_local std::vector<float> s_afLit;
        s_afLit.resize(size_t(w) * 2 * 3);
        ShadeRow(shade, 2 * nOutY, s_afLit.data());
        ShadeRow(shade, 2 * nOutY + 1, s_afLit.data() + size_t(w) * 3);
        for (int x = 0; x < out.nW; ++x)
        {
            const float* a = &s_afLit[size_t(2 * x) * 3];
            const float* b = &s_afLit[(size_t(w) + 2 * x) * 3];
            float* q = out.Px(x, nOutY);
            for (int c = 0; c < 3; ++c)
                q[c] = (((0.0f + a[c]) + a[c + 3]) + b[c] + b[c + 3]) * 0.25f;
            q[3] = 1.0f;
        }
    });
    StepTime("  light: shaded");
    return out;
}

bool MakeBackground(const std::string& szDir, int nPlace, SImage& background, std::string& szPositions)
{
    typedef void (*PFNGROUND)(SScene&, uint32_t);
    static const PFNGROUND s_apfnGround[5] = { GroundGrass, GroundSand, GroundBench, GroundPontoon, GroundRock };
    SImage img;
    SBoardLayout layout = LayoutForPlace(nPlace);
    {
        SScene scene(SCENE_W, SCENE_H, float(SCENE_SCALE));
        StepTime(nullptr);
        s_apfnGround[nPlace](scene, 200u + uint32_t(nPlace));
        StepTime("background %d: ground", nPlace + 1);
        AddBoard(scene, layout);
        StepTime("background %d: board", nPlace + 1);
        img = LightScene(scene, LightForPlace(nPlace));
        StepTime("background %d: lit", nPlace + 1);
    }
    char szName[64];
    std::snprintf(szName, sizeof(szName), "/background.%d.jpg", nPlace + 1);
    if (!WriteJpeg(img, szDir + szName, 90))
        return false;
    StepTime("background %d: written", nPlace + 1);
    background = std::move(img);
    szPositions.clear();
    auto put = [&](const char* szKind, int nIndex, const SCup& cup) {
        // Back from landscape scene pixels to the portrait logical screen.
        float lx = cup.fX / SCENE_SCALE, ly = cup.fY / SCENE_SCALE;
        char szLine[128];
        std::snprintf(szLine, sizeof(szLine), "%s %d %d %.2f %.2f %.2f\n", szKind, nPlace, nIndex, ly, 480.0f - lx,
                      cup.fR / SCENE_SCALE);
        szPositions += szLine;
    };
    for (int i = 0; i < 12; ++i)
        put("hole", i, layout.aCups[i]);
    for (int k = 0; k < 2; ++k)
        put("store", k, layout.aStores[k]);
    return true;
}
