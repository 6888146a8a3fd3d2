// Gradient noise, one point at a time and a row of points at a time. The row
// versions do the same arithmetic in the same order on vector lanes, so they
// give the same bits as the single-point ones whichever instructions run them.
#include "AssetGen.h"

#include <algorithm>
#include <cstdlib>

// Hashes integer lattice corners with a seed into one of sixteen directions and blends the four
// corners around a point into smooth noise, which the octave sums then layer. The array functions
// all lead to Rows, which cuts its input into blocks of sixteen and passes them to a function
// chosen once from what the processor supports. Scalar and vector code are twins, so a constant,
// seed step or order of operations changed in one must change in the other. The scratch buffers
// belong to the calling thread.
static inline uint32_t HashInt(int x, int y, uint32_t dwSeed)
{
    // Without the + 1, seed 0 at the origin would make all three products zero, and the mixing
    // below turns zero into zero. Negative coordinates wrap as unsigned values.
    uint32_t h = uint32_t(x) * 0x8DA6B343u ^ uint32_t(y) * 0xD8163841u ^ (dwSeed + 1u) * 0xCB1AB31Fu;
    h ^= h >> 15; h *= 0x2C1B3C6Du; h ^= h >> 12; h *= 0x297A2D39u; h ^= h >> 15;
    return h;
}

float Hash01(int x, int y, uint32_t dwSeed)
{
    // Keeps the top 24 bits, which a float holds exactly, so the largest result is 16777215 /
    // 16777216 and 1.0 is not reached.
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
    // The top four bits give an index from 0 to 15, so the table needs no range check.
    const float* g = s_afDir[HashInt(x, y, dwSeed) >> 28];
    return g[0] * dx + g[1] * dy;
}

float Noise2(float x, float y, uint32_t dwSeed)
{
    // A floor rather than a plain cast keeps the cell right below zero: x = -0.25 gives ix = -1
    // and dx = 0.75.
    float fx = std::floor(x), fy = std::floor(y);
    int ix = int(fx), iy = int(fy);
    float dx = x - fx, dy = y - fy;
    // This fade has zero slope at 0 and 1, so neighbouring cells join without a crease. For dx =
    // 0.5 it gives 0.125 * 4 = 0.5.
    float u = dx * dx * dx * (dx * (dx * 6 - 15) + 10);
    float v = dy * dy * dy * (dy * (dy * 6 - 15) + 10);
    float a = Grad(ix, iy, dwSeed, dx, dy);
    float b = Grad(ix + 1, iy, dwSeed, dx - 1, dy);
    float c = Grad(ix, iy + 1, dwSeed, dx, dy - 1);
    float d = Grad(ix + 1, iy + 1, dwSeed, dx - 1, dy - 1);
    // A corner's ramp is zero at the corner itself, so the noise is 0 at whole-number coordinates.
    // Four diagonals that point at the middle of the cell give 0.7071 there, which the factor
    // stretches to about 1.
    return 1.41f * Lerp(Lerp(a, b, u), Lerp(c, d, u), v);
}

float Fbm(float x, float y, int nOctaves, uint32_t dwSeed, float fGain)
{
    // fNorm is the divisor at the end, so nOctaves must be at least 1. With gain 0.5 and three
    // octaves it is 1.75, which brings the sum back to the range of a single Noise2.
    float fSum = 0.0f, fAmp = 1.0f, fNorm = 0.0f;
    for (int i = 0; i < nOctaves; ++i)
    {
        fSum += fAmp * Noise2(x, y, dwSeed + uint32_t(i) * 101u);
        fNorm += fAmp;
        fAmp *= fGain;
        // Turn each octave a little so the lattice never lines up.
        float nx = 1.6f * x + 1.2f * y + 17.3f, ny = -1.2f * x + 1.6f * y + 5.1f;
        // Both new values come from the old x and y, so neither may be stored early. The turn also
        // doubles the frequency: (1, 0) goes to (1.6, -1.2), which has length 2.
        x = nx; y = ny;
    }
    return fSum / fNorm;
}

float RidgedFbm(float x, float y, int nOctaves, uint32_t dwSeed)
{
    // Halving from 0.5 keeps the sum of the weights below 1 without a division; four octaves add
    // up to 0.9375.
    float fSum = 0.0f, fAmp = 0.5f;
    for (int i = 0; i < nOctaves; ++i)
    {
        // Folding the noise at zero turns its zero crossings into crests of height 1, and squaring
        // narrows them.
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
    // The wide paths use GCC's vector shuffles and x86 run-time dispatch; other compilers and
    // processors take the one-by-one path, which gives the same bits.
#if defined(__GNUC__) && !defined(__clang__) && defined(__x86_64__)
#define KALTO_NOISE_WIDE 1
#endif
#ifdef KALTO_NOISE_WIDE
    // Vectors of N lanes and the lookup of the direction table in them.
    template <int N> struct SLanes;

    template <> struct SLanes<8>
    {
        typedef float F __attribute__((vector_size(32)));
        typedef int32_t I __attribute__((vector_size(32)));
        typedef uint32_t U __attribute__((vector_size(32)));
        // The table in halves of eight lanes, looked up by a two-vector shuffle.
        static F Dir(I k, int c)
        {
            const F lo = { s_afDir[0][c], s_afDir[1][c], s_afDir[2][c], s_afDir[3][c],
                           s_afDir[4][c], s_afDir[5][c], s_afDir[6][c], s_afDir[7][c] };
            const F hi = { s_afDir[8][c], s_afDir[9][c], s_afDir[10][c], s_afDir[11][c],
                           s_afDir[12][c], s_afDir[13][c], s_afDir[14][c], s_afDir[15][c] };
            // Lane numbers 0 to 7 pick from lo and 8 to 15 from hi, so k = 11 takes lane 3 of hi,
            // which is s_afDir[11][c].
            return __builtin_shuffle(lo, hi, k);
        }
    };

    template <> struct SLanes<16>
    {
        typedef float F __attribute__((vector_size(64)));
        typedef int32_t I __attribute__((vector_size(64)));
        typedef uint32_t U __attribute__((vector_size(64)));
        static F Dir(I k, int c)
        {
            const F all = { s_afDir[0][c], s_afDir[1][c], s_afDir[2][c], s_afDir[3][c],
                            s_afDir[4][c], s_afDir[5][c], s_afDir[6][c], s_afDir[7][c],
                            s_afDir[8][c], s_afDir[9][c], s_afDir[10][c], s_afDir[11][c],
                            s_afDir[12][c], s_afDir[13][c], s_afDir[14][c], s_afDir[15][c] };
            // All sixteen entries fit in one vector, so k serves directly as the lane number.
            return __builtin_shuffle(all, k);
        }
    };

    template <int N> struct SNoise
    {
        typedef typename SLanes<N>::F F;
        typedef typename SLanes<N>::I I;
        typedef typename SLanes<N>::U U;

        // sk: the seed's part of the hash, (seed + 1) * K, per lane.
        __attribute__((always_inline)) static U Hash(I x, I y, U sk)
        {
            // The casts keep the bits, so negative coordinates hash as they do in HashInt, and the
            // unsigned lanes wrap and shift in zeros in the same way.
            U h = (U)x * 0x8DA6B343u ^ (U)y * 0xD8163841u ^ sk;
            h ^= h >> 15; h *= 0x2C1B3C6Du; h ^= h >> 12; h *= 0x297A2D39u; h ^= h >> 15;
            return h;
        }

        __attribute__((always_inline)) static F Grad(U h, F dx, F dy)
        {
            I k = (I)(h >> 28);
            return SLanes<N>::Dir(k, 0) * dx + SLanes<N>::Dir(k, 1) * dy;
        }

        __attribute__((always_inline)) static F Lerp(F a, F b, F t) { return a + (b - a) * t; }

        __attribute__((always_inline)) static F Noise2(F x, F y, U sk)
        {
            // floor: truncate, then step down where that went up.
            I ix = __builtin_convertvector(x, I), iy = __builtin_convertvector(y, I);
            // A true comparison is -1 in its lane, so adding it steps down: -2.25 truncates to -2,
            // which is greater, and becomes -3. Whole numbers are left alone.
            ix += (I)(__builtin_convertvector(ix, F) > x);
            iy += (I)(__builtin_convertvector(iy, F) > y);
            F fx = __builtin_convertvector(ix, F), fy = __builtin_convertvector(iy, F);
            F dx = x - fx, dy = y - fy;
            F u = dx * dx * dx * (dx * (dx * 6.0f - 15.0f) + 10.0f);
            F v = dy * dy * dy * (dy * (dy * 6.0f - 15.0f) + 10.0f);
            F a = Grad(Hash(ix, iy, sk), dx, dy);
            F b = Grad(Hash(ix + 1, iy, sk), dx - 1.0f, dy);
            F c = Grad(Hash(ix, iy + 1, sk), dx, dy - 1.0f);
            F d = Grad(Hash(ix + 1, iy + 1, sk), dx - 1.0f, dy - 1.0f);
            return 1.41f * Lerp(Lerp(a, b, u), Lerp(c, d, u), v);
        }

        // Worked out once per octave and shared by the four corner hashes.
        __attribute__((always_inline)) static U SeedPart(U s) { return (s + 1u) * 0xCB1AB31Fu; }

        // N points; nOctaves 0 means a single Noise2.
        __attribute__((always_inline)) static void Block(const float* px, const float* py, const uint32_t* pSeed,
                                                         float* pOut, int nOctaves, float fGain)
        {
            F x, y;
            U s;
            // Copying lane by lane lets the arrays have any float alignment.
            for (int l = 0; l < N; ++l)
            {
                x[l] = px[l];
                y[l] = py[l];
                s[l] = pSeed[l];
            }
            F r;
            if (nOctaves == 0)
                r = Noise2(x, y, SeedPart(s));
            else
            {
                F fSum = {};
                float fAmp = 1.0f, fNorm = 0.0f;
                for (int i = 0; i < nOctaves; ++i)
                {
                    // Seeds are per lane, so the octave's step is added to every lane before
                    // SeedPart; 101 has to match Fbm.
                    fSum += fAmp * Noise2(x, y, SeedPart(s + uint32_t(i) * 101u));
                    fNorm += fAmp;
                    fAmp *= fGain;
                    F nx = 1.6f * x + 1.2f * y + 17.3f, ny = -1.2f * x + 1.6f * y + 5.1f;
                    x = nx; y = ny;
                }
                r = fSum / fNorm;
            }
            for (int l = 0; l < N; ++l)
                pOut[l] = r[l];
        }
    };

#endif

    // Every block function handles this many points, whatever its vector width, so Rows needs only
    // one loop.
    const int LANES = 16;

#ifdef KALTO_NOISE_WIDE
    // Sixteen points at a time: in one sixteen-lane vector where the processor
    // has them, in two of eight where it has 256-bit integer lanes and shuffles,
    // elsewhere one by one, which is quicker than emulating the lanes.
    __attribute__((target("avx512f"))) void Block16(const float* px, const float* py, const uint32_t* pSeed, float* pOut,
                                                    int nOctaves, float fGain)
    {
        SNoise<16>::Block(px, py, pSeed, pOut, nOctaves, fGain);
    }

    __attribute__((target("avx2"))) void Block8(const float* px, const float* py, const uint32_t* pSeed, float* pOut,
                                                int nOctaves, float fGain)
    {
        SNoise<8>::Block(px, py, pSeed, pOut, nOctaves, fGain);
        SNoise<8>::Block(px + 8, py + 8, pSeed + 8, pOut + 8, nOctaves, fGain);
    }

#endif

    void Block1(const float* px, const float* py, const uint32_t* pSeed, float* pOut, int nOctaves, float fGain)
    {
        for (int l = 0; l < LANES; ++l)
            pOut[l] = nOctaves == 0 ? Noise2(px[l], py[l], pSeed[l]) : Fbm(px[l], py[l], nOctaves, pSeed[l], fGain);
    }

    typedef void (*PFNBLOCK)(const float*, const float*, const uint32_t*, float*, int, float);

    PFNBLOCK PickBlock()
    {
#ifdef KALTO_NOISE_WIDE
        // GCC needs this before __builtin_cpu_supports if the choice is made while static objects
        // are still being set up.
        __builtin_cpu_init();
        if (std::getenv("KALTO_ASSETGEN_LANES"))
        {
            // For checking that every path gives the same bits.
            int n = std::atoi(std::getenv("KALTO_ASSETGEN_LANES"));
            // The setting is an upper limit, not a demand: 16 on a processor with only AVX2 falls
            // back to Block8, and anything below 8 or not a number gives Block1.
            return n >= 16 && __builtin_cpu_supports("avx512f") ? Block16 : (n >= 8 && __builtin_cpu_supports("avx2") ? Block8 : Block1);
        }
        return __builtin_cpu_supports("avx512f") ? Block16 : (__builtin_cpu_supports("avx2") ? Block8 : Block1);
#else
        return Block1;
#endif
    }

    void Rows(const float* px, const float* py, const uint32_t* pSeed, uint32_t dwSeed, float* pOut, int n,
              int nOctaves, float fGain)
    {
        // Chosen on the first call and kept; initialisation of a local static is guarded, so
        // several threads may arrive here together.
        static const PFNBLOCK s_pfnBlock = PickBlock();
        uint32_t adwSeed[LANES];
        for (int i = 0; i < n; i += LANES)
        {
            // For n = 20 the first block is full and the second has m = 4. With n at zero or below
            // the loop does not run.
            int m = std::min(LANES, n - i);
            for (int l = 0; l < LANES; ++l)
                adwSeed[l] = pSeed ? pSeed[i + std::min(l, m - 1)] : dwSeed;
            // Only full blocks work on the caller's arrays directly, because a block function
            // reads and writes all sixteen places.
            if (m == LANES)
                s_pfnBlock(px + i, py + i, adwSeed, pOut + i, nOctaves, fGain);
            else
            {
                // The last few points, padded with copies of the final one.
                float afX[LANES], afY[LANES], afOut[LANES];
                // With m = 4, lanes 4 to 15 repeat point 3, so nothing is read past the end and no
                // lane is left unset.
                for (int l = 0; l < LANES; ++l)
                {
                    afX[l] = px[i + std::min(l, m - 1)];
                    afY[l] = py[i + std::min(l, m - 1)];
                }
                s_pfnBlock(afX, afY, adwSeed, afOut, nOctaves, fGain);
                std::copy(afOut, afOut + m, pOut + i);
            }
        }
    }
}

void Noise2N(const float* px, const float* py, uint32_t dwSeed, float* pOut, int n)
{
    // Zero octaves selects plain Noise2, and the gain is then unused.
    Rows(px, py, nullptr, dwSeed, pOut, n, 0, 0.0f);
}

void Noise2N(const float* px, const float* py, const uint32_t* pSeed, float* pOut, int n)
{
    Rows(px, py, pSeed, 0, pOut, n, 0, 0.0f);
}

void FbmN(const float* px, const float* py, uint32_t dwSeed, float* pOut, int n, int nOctaves, float fGain)
{
    // A negative count would skip the octave loop and leave its divisor at zero. One octave is the
    // same as Noise2.
    Rows(px, py, nullptr, dwSeed, pOut, n, std::max(nOctaves, 1), fGain);
}

void FbmN(const float* px, const float* py, const uint32_t* pSeed, float* pOut, int n, int nOctaves, float fGain)
{
    Rows(px, py, pSeed, 0, pOut, n, std::max(nOctaves, 1), fGain);
}

void FbmLine(float* pOut, int n, float fScaleX, float fOffsetX, float fY, uint32_t dwSeed, int nOctaves, float fGain)
{
    // The buffers keep their capacity between calls, and having one pair per thread lets rows be
    // made in parallel.
    static thread_local std::vector<float> s_afX, s_afY;
    s_afX.resize(size_t(n));
    s_afY.assign(size_t(n), fY);
    // Multiplying afresh for each x avoids the rounding drift of a running sum.
    for (int x = 0; x < n; ++x)
        s_afX[size_t(x)] = float(x) * fScaleX + fOffsetX;
    FbmN(s_afX.data(), s_afY.data(), dwSeed, pOut, n, nOctaves, fGain);
}

float* ScratchRow(int nSlot, int n)
{
    // Each thread has its own slots. A thread waiting inside ParallelFor may run other items, so a
    // row must not be held across such a call if those items use the same slot.
    static thread_local std::vector<std::vector<float>> s_aRows;
    if (size_t(nSlot) >= s_aRows.size())
        s_aRows.resize(size_t(nSlot) + 1);
    // Old contents are kept, not cleared. Asking for the same slot again with a larger n may move
    // the row and end earlier pointers to it; growing the outer list leaves other rows where they
    // are.
    s_aRows[size_t(nSlot)].resize(size_t(n));
    return s_aRows[size_t(nSlot)].data();
}
