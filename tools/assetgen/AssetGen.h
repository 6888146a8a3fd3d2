// Shared pieces of the asset generator: a float picture, a deterministic
// random source, noise, and the writers of the picture and sound files.
#pragma once

#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

typedef struct _cairo_surface cairo_surface_t;

// Premultiplied RGBA picture, 4 floats per pixel, top row first.
struct SImage
{
    int nW = 0;
    int nH = 0;
    std::vector<float> af;

    SImage() {}
    SImage(int w, int h) : nW(w), nH(h), af(size_t(w) * h * 4, 0.0f) {}
    float* Px(int x, int y) { return &af[(size_t(y) * nW + x) * 4]; }
    const float* Px(int x, int y) const { return &af[(size_t(y) * nW + x) * 4]; }
};

// Small xorshift generator: every picture owns one with a fixed seed.
class CRand
{
public:
    explicit CRand(uint32_t dwSeed) : m_dwState(dwSeed * 2654435761u + 0x9E3779B9u) { if (!m_dwState) m_dwState = 1; Next(); }
    uint32_t Next() { m_dwState ^= m_dwState << 13; m_dwState ^= m_dwState >> 17; m_dwState ^= m_dwState << 5; return m_dwState; }
    float Unit() { return float(Next() >> 8) * (1.0f / 16777216.0f); }
    float Range(float fMin, float fMax) { return fMin + (fMax - fMin) * Unit(); }
    int Below(int n) { return int(Unit() * n) % n; }
private:
    uint32_t m_dwState;
};

// Gradient noise in about [-1, 1] and its fractal sums.
float Noise2(float x, float y, uint32_t dwSeed);
float Fbm(float x, float y, int nOctaves, uint32_t dwSeed, float fGain = 0.5f);
float RidgedFbm(float x, float y, int nOctaves, uint32_t dwSeed);
float Hash01(int x, int y, uint32_t dwSeed);
// The same for n points at once: pOut[i] is the value at (px[i], py[i]) with the
// seed dwSeed or pSeed[i], bit for bit what the single-point call gives.
void Noise2N(const float* px, const float* py, uint32_t dwSeed, float* pOut, int n);
void Noise2N(const float* px, const float* py, const uint32_t* pSeed, float* pOut, int n);
void FbmN(const float* px, const float* py, uint32_t dwSeed, float* pOut, int n, int nOctaves, float fGain = 0.5f);
void FbmN(const float* px, const float* py, const uint32_t* pSeed, float* pOut, int n, int nOctaves, float fGain = 0.5f);
// A scratch row of n floats for this thread, one of a few numbered slots; for
// working out a row's noise before its pixels.
float* ScratchRow(int nSlot, int n);
// Fbm along a row of pixels: pOut[x] = Fbm(x * fScaleX + fOffsetX, fY, ...) for x below n.
void FbmLine(float* pOut, int n, float fScaleX, float fOffsetX, float fY, uint32_t dwSeed, int nOctaves, float fGain = 0.5f);

inline float Clamp01(float f) { return f < 0.0f ? 0.0f : (f > 1.0f ? 1.0f : f); }
inline float Lerp(float a, float b, float t) { return a + (b - a) * t; }
inline float SmoothStep(float e0, float e1, float x)
{
    float t = Clamp01((x - e0) / (e1 - e0));
    return t * t * (3.0f - 2.0f * t);
}

// With KALTO_ASSETGEN_TIMES set, prints to stderr the time since the start and
// since this thread's last step (which may include rows it shared out for
// other pictures), then the step's name; a null name only marks the time.
// Only for measuring: nothing written depends on it.
void StepTime(const char* szFormat, ...) __attribute__((format(printf, 1, 2)));

// Runs fn(i) for every i below nCount on the cores this process may use; the
// items must be independent, so the result does not depend on the scheduling.
// Calls may nest.
void ParallelFor(int nCount, const std::function<void(int)>& fn);
// The same for the rows of a picture; small pictures stay on the calling thread.
void ParallelRows(int nRows, const std::function<void(int)>& fn);
// Runs independent jobs side by side; true when every one returned true.
bool ParallelTasks(const std::vector<std::function<bool()>>& aTasks);

// Picture operations.
SImage ImageFromCairo(cairo_surface_t* pSurface);
// Row y of a flushed Cairo surface as premultiplied RGBA floats, as ImageFromCairo gives them.
void CairoRow(cairo_surface_t* pSurface, int y, float* pOut);
cairo_surface_t* CairoFromImage(const SImage& img);
SImage Downscale(const SImage& img, int nFactor);
SImage Resample(const SImage& img, int nW, int nH);   // area average
void BoxBlurChannel(std::vector<float>& af, int nW, int nH, int nRadius, int nPasses);
void CompositeOver(SImage& dst, const SImage& src, int nX, int nY);

// Writers; each returns false on failure.
bool WritePng(const SImage& img, const std::string& szPath);
bool WriteJpeg(const SImage& img, const std::string& szPath, int nQuality);
// 16-bit PCM; afSamples holds nChannels interleaved samples a frame.
bool WriteWav(const std::vector<float>& afSamples, const std::string& szPath, int nChannels = 1,
              uint32_t dwRate = 44100);

// The pictures and sounds, by group. Each writes its files into szDir and
// returns false when a file could not be written.
struct SPlacePositions;
struct SBoardLayout;

bool MakeSeedPictures(const std::string& szDir, std::vector<SImage>& aPiles);
// One place's background; szPositions receives where its cups and stores were drawn.
bool MakeBackground(const std::string& szDir, int nPlace, SImage& background, std::string& szPositions);
bool MakeMenuBackground(const std::string& szDir, const std::vector<SImage>& aPiles);
bool MakePhotos(const std::string& szDir, const std::vector<SImage>& aBackgrounds);
bool MakeMarks(const std::string& szDir);
bool MakeDialogPieces(const std::string& szDir);
bool MakeSounds(const std::string& szDir);
// The music, one seamless loop: AfricanFields.light.wav.
bool MakeMusic(const std::string& szDir);
// The application icon, kalto.N.png for N = 16, 32, 48, 64, 128 and 256.
bool MakeIcons(const std::string& szDir);
