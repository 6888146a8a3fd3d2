// Gradient noise, one point at a time and a row of points at a time. The row
// versions do the same arithmetic in the same order on eight lanes, so they
// give the same bits as the single-point ones whichever instructions run them.
#include "AssetGen.h"

#include <algorithm>

static inline uint32_t HashInt(int x, int y, uint32_t dwSeed)
{
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ (dwSeed + 1u) * 0xCB1AB31Fu;
    h ^= h >> 15; h *= 0x2C1B3C6Du; h ^= h >> 12; h *= 0x297A2D39u; h ^= h >> 15;
    return h;
}

float Hash01(int x, int y, uint32_t dwSeed)
{
    return float(HashInt(x, y, dwSeed) >> 8) * (1.0f / 16777216.0f);
}

// Sixteen evenly spread gradient directions.
static const float s_afDir[16][2] = {
    { 1.0f, 0.0f }, { 0.9239f, 0.3827f }, { 0.7071f, 0.7071f }, { 0.3827f, 0.9239f },
    { 0.0f, 1.0f }, { -0.3827f, 0.9239f }, { -0.7071f, 0.7071f }, { -0.9239f, 0.3827f },
    { -1.0f, 0.0f }, { -0.9239f, -0.3827f }, { -0.7071f, -0.7071f }, { -0.3827f, -0.9239f },
    { 0.0f, -1.0f }, { 0.3827f, -0.9239f }, { 0.7071f, -0.7071f }, { 0.9239f, -0.3827f } };

static inline float Grad(int x, int y, uint32_t dwSeed, float dx, float dy)
{
    const float* g = s_afDir[HashInt(x, y, dwSeed) >> 28];
    return g[0] * dx + g[1] * dy;
}

float Noise2(float x, float y, uint32_t dwSeed)
{
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float dx = x - fx, dy = y - fy;
    float u = dx * dx * dx * (dx * (dx * 6 - 15) + 10);
    float v = dy * dy * dy * (dy * (dy * 6 - 15) + 10);
    float a = Grad(ix, iy, dwSeed, dx, dy);
    float b = Grad(ix + 1, iy, dwSeed, dx - 1, dy);
    float c = Grad(ix, iy + 1, dwSeed, dx, dy - 1);
    float d = Grad(ix + 1, iy + 1, dwSeed, dx - 1, dy - 1);
    return 1.41f * Lerp(Lerp(a, b, u), Lerp(c, d, u), v);
}

float Fbm(float x, float y, int nOctaves, uint32_t dwSeed, float fGain)
{
    float fSum = 0.0f, fAmp = 1.0f, fNorm = 0.0f;
    for (int i = 0; i < nOctaves; ++i)
    {
        fSum += fAmp * Noise2(x, y, dwSeed + uint32_t(i) * 101u);
        fNorm += fAmp;
        fAmp *= fGain;
        // Turn each octave a little so the lattice never lines up.
        float nx = 1.6f * x + 1.2f * y + 17.3f, ny = -1.2f * x + 1.6f * y + 5.1f;
        x = nx; y = ny;
    }
    return fSum / fNorm;
}

float RidgedFbm(float x, float y, int nOctaves, uint32_t dwSeed)
{
    float fSum = 0.0f, fAmp = 0.5f;
    for (int i = 0; i < nOctaves; ++i)
    {
        float n = 1.0f - std::fabs(Noise2(x, y, dwSeed + uint32_t(i) * 131u));
        fSum += fAmp * n * n;
        fAmp *= 0.5f;
        float nx = 1.6f * x + 1.2f * y + 3.7f, ny = -1.2f * x + 1.6f * y + 9.4f;
        x = nx; y = ny;
    }
    return fSum;
}


// ---------------------------------------------------------------- rows of points

namespace
{
    typedef float v8f __attribute__((vector_size(32)));
    typedef int32_t v8i __attribute__((vector_size(32)));
    typedef uint32_t v8u __attribute__((vector_size(32)));

    const int LANES = 8;

    // sk: the seed's part of the hash, (seed + 1) * K, per lane.
    __attribute__((always_inline)) inline v8u HashV(v8i x, v8i y, v8u sk)
    {
        v8u h = (v8u)x * 0x8DA6B343u ^ (v8u)y * 0xD8163841u ^ sk;
        h ^= h >> 15; h *= 0x2C1B3C6Du; h ^= h >> 12; h *= 0x297A2D39u; h ^= h >> 15;
        return h;
    }

    // The direction table split in halves of eight lanes, for lookups by shuffle.
    const v8f g_vDirXLo = { s_afDir[0][0], s_afDir[1][0], s_afDir[2][0], s_afDir[3][0],
                            s_afDir[4][0], s_afDir[5][0], s_afDir[6][0], s_afDir[7][0] };
    const v8f g_vDirXHi = { s_afDir[8][0], s_afDir[9][0], s_afDir[10][0], s_afDir[11][0],
                            s_afDir[12][0], s_afDir[13][0], s_afDir[14][0], s_afDir[15][0] };
    const v8f g_vDirYLo = { s_afDir[0][1], s_afDir[1][1], s_afDir[2][1], s_afDir[3][1],
                            s_afDir[4][1], s_afDir[5][1], s_afDir[6][1], s_afDir[7][1] };
    const v8f g_vDirYHi = { s_afDir[8][1], s_afDir[9][1], s_afDir[10][1], s_afDir[11][1],
                            s_afDir[12][1], s_afDir[13][1], s_afDir[14][1], s_afDir[15][1] };

    __attribute__((always_inline)) inline v8f GradV(v8u h, v8f dx, v8f dy)
    {
        v8i k = (v8i)(h >> 28);
        v8f gx = __builtin_shuffle(g_vDirXLo, g_vDirXHi, k), gy = __builtin_shuffle(g_vDirYLo, g_vDirYHi, k);
        return gx * dx + gy * dy;
    }

    __attribute__((always_inline)) inline v8f LerpV(v8f a, v8f b, v8f t) { return a + (b - a) * t; }

    __attribute__((always_inline)) inline v8f Noise2V(v8f x, v8f y, v8u sk)
    {
        // floor: truncate, then step down where that went up.
        v8i ix = __builtin_convertvector(x, v8i), iy = __builtin_convertvector(y, v8i);
        ix += (v8i)(__builtin_convertvector(ix, v8f) > x);
        iy += (v8i)(__builtin_convertvector(iy, v8f) > y);
        v8f fx = __builtin_convertvector(ix, v8f), fy = __builtin_convertvector(iy, v8f);
        v8f dx = x - fx, dy = y - fy;
        v8f u = dx * dx * dx * (dx * (dx * 6.0f - 15.0f) + 10.0f);
        v8f v = dy * dy * dy * (dy * (dy * 6.0f - 15.0f) + 10.0f);
        v8f a = GradV(HashV(ix, iy, sk), dx, dy);
        v8f b = GradV(HashV(ix + 1, iy, sk), dx - 1.0f, dy);
        v8f c = GradV(HashV(ix, iy + 1, sk), dx, dy - 1.0f);
        v8f d = GradV(HashV(ix + 1, iy + 1, sk), dx - 1.0f, dy - 1.0f);
        return 1.41f * LerpV(LerpV(a, b, u), LerpV(c, d, u), v);
    }

    __attribute__((always_inline)) inline v8u SeedPart(v8u s) { return (s + 1u) * 0xCB1AB31Fu; }

    // One block of eight lanes; nOctaves 0 means a single Noise2.
    __attribute__((always_inline)) inline void BlockBody(const float* px, const float* py, const uint32_t* pSeed,
                                                         float* pOut, int nOctaves, float fGain)
    {
        v8f x, y;
        v8u s;
        for (int l = 0; l < LANES; ++l)
        {
            x[l] = px[l];
            y[l] = py[l];
            s[l] = pSeed[l];
        }
        v8f r;
        if (nOctaves == 0)
            r = Noise2V(x, y, SeedPart(s));
        else
        {
            v8f fSum = {};
            float fAmp = 1.0f, fNorm = 0.0f;
            for (int i = 0; i < nOctaves; ++i)
            {
                fSum += fAmp * Noise2V(x, y, SeedPart(s + uint32_t(i) * 101u));
                fNorm += fAmp;
                fAmp *= fGain;
                v8f nx = 1.6f * x + 1.2f * y + 17.3f, ny = -1.2f * x + 1.6f * y + 5.1f;
                x = nx; y = ny;
            }
            r = fSum / fNorm;
        }
        for (int l = 0; l < LANES; ++l)
            pOut[l] = r[l];
    }

    // Eight lanes where the processor has 256-bit integer lanes and shuffles;
    // elsewhere the lanes one by one, which is quicker than emulating them.
    __attribute__((target("avx2"))) void BlockWide(const float* px, const float* py, const uint32_t* pSeed, float* pOut,
                                                   int nOctaves, float fGain)
    {
        BlockBody(px, py, pSeed, pOut, nOctaves, fGain);
    }

    void BlockPlain(const float* px, const float* py, const uint32_t* pSeed, float* pOut, int nOctaves, float fGain)
    {
        for (int l = 0; l < LANES; ++l)
            pOut[l] = nOctaves == 0 ? Noise2(px[l], py[l], pSeed[l]) : Fbm(px[l], py[l], nOctaves, pSeed[l], fGain);
    }

    typedef void (*PFNBLOCK)(const float*, const float*, const uint32_t*, float*, int, float);
    const PFNBLOCK Block = __builtin_cpu_supports("avx2") ? BlockWide : BlockPlain;

    void Rows(const float* px, const float* py, const uint32_t* pSeed, uint32_t dwSeed, float* pOut, int n,
              int nOctaves, float fGain)
    {
        uint32_t adwSeed[LANES];
        for (int i = 0; i < n; i += LANES)
        {
            int m = std::min(LANES, n - i);
            for (int l = 0; l < LANES; ++l)
                adwSeed[l] = pSeed ? pSeed[i + std::min(l, m - 1)] : dwSeed;
            if (m == LANES)
                Block(px + i, py + i, adwSeed, pOut + i, nOctaves, fGain);
            else
            {
                // The last few points, padded with copies of the final one.
                float afX[LANES], afY[LANES], afOut[LANES];
                for (int l = 0; l < LANES; ++l)
                {
                    afX[l] = px[i + std::min(l, m - 1)];
                    afY[l] = py[i + std::min(l, m - 1)];
                }
                Block(afX, afY, adwSeed, afOut, nOctaves, fGain);
                std::copy(afOut, afOut + m, pOut + i);
            }
        }
    }
}

void Noise2N(const float* px, const float* py, uint32_t dwSeed, float* pOut, int n)
{
    Rows(px, py, nullptr, dwSeed, pOut, n, 0, 0.0f);
}

void Noise2N(const float* px, const float* py, const uint32_t* pSeed, float* pOut, int n)
{
    Rows(px, py, pSeed, 0, pOut, n, 0, 0.0f);
}

void FbmN(const float* px, const float* py, uint32_t dwSeed, float* pOut, int n, int nOctaves, float fGain)
{
    Rows(px, py, nullptr, dwSeed, pOut, n, std::max(nOctaves, 1), fGain);
}

void FbmN(const float* px, const float* py, const uint32_t* pSeed, float* pOut, int n, int nOctaves, float fGain)
{
    Rows(px, py, pSeed, 0, pOut, n, std::max(nOctaves, 1), fGain);
}

void FbmLine(float* pOut, int n, float fScaleX, float fOffsetX, float fY, uint32_t dwSeed, int nOctaves, float fGain)
{
    static thread_local std::vector<float> s_afX, s_afY;
    s_afX.resize(size_t(n));
    s_afY.assign(size_t(n), fY);
    for (int x = 0; x < n; ++x)
        s_afX[size_t(x)] = float(x) * fScaleX + fOffsetX;
    FbmN(s_afX.data(), s_afY.data(), dwSeed, pOut, n, nOctaves, fGain);
}

float* ScratchRow(int nSlot, int n)
{
    static thread_local std::vector<std::vector<float>> s_aRows;
    if (size_t(nSlot) >= s_aRows.size())
        s_aRows.resize(size_t(nSlot) + 1);
    s_aRows[size_t(nSlot)].resize(size_t(n));
    return s_aRows[size_t(nSlot)].data();
}
