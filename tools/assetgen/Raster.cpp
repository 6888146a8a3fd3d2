// Pictures in memory, the pool of threads, and the PNG, JPEG and WAV writers.
#include "AssetGen.h"

#include <algorithm>
#include <cairo.h>
#include <chrono>
#include <condition_variable>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <jpeglib.h>
#include <mutex>
#include <png.h>
#include <sched.h>
#include <thread>

#include "platform/PlatformFiles.h"

// ---------------------------------------------------------------- threads

void StepTime(const char* szFormat, ...)
{
    static const bool s_bOn = std::getenv("KALTO_ASSETGEN_TIMES") != nullptr;
    if (!s_bOn)
        return;
    using namespace std::chrono;
    static const steady_clock::time_point s_start = steady_clock::now();
    // Each thread keeps its own mark, so the second column is the time since that thread's last
    // call; its first call counts from s_start. A null format moves the mark without printing.
    static thread_local steady_clock::time_point s_last = s_start;
    steady_clock::time_point now = steady_clock::now();
    if (szFormat)
    {
        char szStep[128];
        va_list args;
        va_start(args, szFormat);
        std::vsnprintf(szStep, sizeof(szStep), szFormat, args);
        va_end(args);
        std::fprintf(stderr, "%8.1f ms %8.1f ms  %s\n", duration<double, std::milli>(now - s_start).count(),
                     duration<double, std::milli>(now - s_last).count(), szStep);
    }
    s_last = now;
}

namespace
{
    // One pool for the whole run. A caller of ParallelFor works on its own items
    // and, while the last of them run elsewhere, on items handed out after its
    // own: nested calls (rows inside a picture inside the list of pictures) keep
    // every core busy, and a caller only ever waits for items that are running.
    struct SBatch
    {
        // Points at the caller's function, which outlives the batch because Run doesn't return
        // until nDone reaches nCount.
        const std::function<void(int)>* pFn;
        int nCount;
        int nNext = 0;                   // next item to hand out, under the pool's lock
        int nDone = 0;
    };

    // A fixed set of threads serving a list of batches. m_mutex guards the list, the counters in
    // the batches and m_bStop. Idle workers and callers waiting for their last items sleep on the
    // same condition variable, so a wake-up goes to all of them and each looks again for what it
    // needs.
    class CPool
    {
    public:
        CPool()
        {
            cpu_set_t set;
            // Counts the CPUs this process may run on, which can be fewer than the machine has.
            unsigned nCpus = sched_getaffinity(0, sizeof(set), &set) == 0 ? unsigned(CPU_COUNT(&set))
                                                                         : std::thread::hardware_concurrency();
            m_nThreads = std::max(1u, nCpus);
            // Starts at 1 because the thread that calls Run works too: 8 CPUs give 7 workers.
            for (unsigned t = 1; t < m_nThreads; ++t)
                m_aWorkers.emplace_back([this]() { Work(); });
        }
        ~CPool()
        {
            {
                // Without the lock a worker that had just read m_bStop as false could miss the
                // notification and sleep on, and join would hang.
                std::lock_guard<std::mutex> lock(m_mutex);
                m_bStop = true;
            }
            m_cv.notify_all();
            for (auto& th : m_aWorkers)
                th.join();
        }
        unsigned Threads() const { return m_nThreads; }

        void Run(int nCount, const std::function<void(int)>& fn)
        {
            // The batch lives in this stack frame while the list holds its address, so it has to
            // be off the list before Run returns.
            SBatch batch;
            batch.pFn = &fn;
            batch.nCount = nCount;
            std::unique_lock<std::mutex> lock(m_mutex);
            m_apBatches.push_back(&batch);
            m_cv.notify_all();
            while (batch.nDone < batch.nCount)
            {
                // Own items first, then work started after ours (rows of pictures
                // our items started): never a whole new picture while ours waits.
                SBatch* pTake = batch.nNext < batch.nCount ? &batch : Newest(&batch);
                if (pTake)
                    RunOne(pTake, lock);
                else
                    m_cv.wait(lock);
            }
            // Nested or simultaneous calls may have added batches behind this one, so it is looked
            // up by address and not popped from the end.
            m_apBatches.erase(std::find(m_apBatches.begin(), m_apBatches.end(), &batch));
        }

    private:
        // The newest batch with items left, newer than pAfter if given: rows of a
        // picture under way come before the next picture, which keeps memory low.
        SBatch* Newest(const SBatch* pAfter = nullptr)
        {
            for (size_t i = m_apBatches.size(); i-- > 0;)
            {
                // A null pAfter matches no entry, so a worker searches the whole list.
                if (m_apBatches[i] == pAfter)
                    break;
                if (m_apBatches[i]->nNext < m_apBatches[i]->nCount)
                    return m_apBatches[i];
            }
            return nullptr;
        }

        // Entered and left with the lock held. Taking the number under the lock gives an item to
        // one thread; letting go for the call lets fn start a nested batch, which would otherwise
        // deadlock on m_mutex.
        void RunOne(SBatch* pBatch, std::unique_lock<std::mutex>& lock)
        {
            int n = pBatch->nNext++;
            lock.unlock();
            (*pBatch->pFn)(n);
            lock.lock();
            // The lock is held from the count to the notification, so the owner can't wake and
            // drop its batch while pBatch is still in use here.
            if (++pBatch->nDone == pBatch->nCount)
                m_cv.notify_all();
        }

        void Work()
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            // After a wake-up the loop checks the stop flag and the list afresh, so waking without
            // work does no harm.
            for (;;)
            {
                if (m_bStop)
                    return;
                if (SBatch* pTake = Newest())
                    RunOne(pTake, lock);
                else
                    m_cv.wait(lock);
            }
        }

        unsigned m_nThreads = 1;
        std::vector<std::thread> m_aWorkers;
        std::mutex m_mutex;
        std::condition_variable m_cv;
        std::vector<SBatch*> m_apBatches;
        bool m_bStop = false;
    };

    CPool& Pool()
    {
        static CPool s_pool;
        return s_pool;
    }
}

// Returns once the items are done. They may run at the same time and in any order, so fn must not
// write to what another item uses without its own locking.
void ParallelFor(int nCount, const std::function<void(int)>& fn)
{
    if (nCount <= 0)
        return;
    if (nCount == 1 || Pool().Threads() == 1)
    {
        for (int i = 0; i < nCount; ++i)
            fn(i);
        return;
    }
    Pool().Run(nCount, fn);
}

void ParallelRows(int nRows, const std::function<void(int)>& fn)
{
    if (nRows < 16)
    {
        for (int y = 0; y < nRows; ++y)
            fn(y);
        return;
    }
    // A few rows to an item: fewer trips through the pool's lock, still enough items to share out.
    const int nChunk = std::max(1, nRows / int(Pool().Threads() * 16));
    // The count is rounded up so that leftover rows get an item. With 8 threads, 1000 rows make
    // chunks of 1000 / 128 = 7 and 1006 / 7 = 143 items; the last starts at row 994 and stops at
    // 1000.
    ParallelFor((nRows + nChunk - 1) / nChunk, [&](int k) {
        for (int y = k * nChunk, yEnd = std::min(nRows, y + nChunk); y < yEnd; ++y)
            fn(y);
    });
}

bool ParallelTasks(const std::vector<std::function<bool()>>& aTasks)
{
    // char and not bool: vector<bool> packs flags together, and tasks writing neighbouring ones at
    // once would race. A failed task doesn't stop the others, and an empty list counts as success.
    std::vector<char> abOk(aTasks.size(), 0);
    ParallelFor(int(aTasks.size()), [&](int i) { abOk[size_t(i)] = aTasks[size_t(i)]() ? 1 : 0; });
    return std::all_of(abOk.begin(), abOk.end(), [](char b) { return b != 0; });
}

// ---------------------------------------------------------------- pictures

void CairoRow(cairo_surface_t* pSurface, int y, float* pOut)
{
    const int w = cairo_image_surface_get_width(pSurface);
    // The stride is in bytes and may exceed 4 * w, so the row is found on the byte pointer before
    // the cast.
    const uint32_t* pRow = reinterpret_cast<const uint32_t*>(cairo_image_surface_get_data(pSurface) +
                                                             size_t(y) * cairo_image_surface_get_stride(pSurface));
    for (int x = 0; x < w; ++x)
    {
        // ARGB32 is one native 32-bit number with alpha on top, so the shifts hold for either byte
        // order. The colours stay premultiplied by alpha.
        uint32_t c = pRow[x];
        float* p = pOut + size_t(x) * 4;
        p[0] = float((c >> 16) & 255) / 255.0f;
        p[1] = float((c >> 8) & 255) / 255.0f;
        p[2] = float(c & 255) / 255.0f;
        p[3] = float(c >> 24) / 255.0f;
    }
}

SImage ImageFromCairo(cairo_surface_t* pSurface)
{
    // Drawing that cairo still holds back must reach the memory before it is read directly.
    // CairoRow doesn't flush, so that is up to its callers.
    cairo_surface_flush(pSurface);
    SImage img(cairo_image_surface_get_width(pSurface), cairo_image_surface_get_height(pSurface));
    for (int y = 0; y < img.nH; ++y)
        CairoRow(pSurface, y, img.Px(0, y));
    return img;
}

static inline uint32_t ToByte(float f)
{
    // Rounds to the nearest step: 0.5 gives 127.5 + 0.5 = 128.
    int n = int(Clamp01(f) * 255.0f + 0.5f);
    return uint32_t(n);
}

// The caller owns the surface returned and releases it with cairo_surface_destroy.
cairo_surface_t* CairoFromImage(const SImage& img)
{
    cairo_surface_t* pSurface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, img.nW, img.nH);
    cairo_surface_flush(pSurface);
    int nStride = cairo_image_surface_get_stride(pSurface);
    unsigned char* pData = cairo_image_surface_get_data(pSurface);
    for (int y = 0; y < img.nH; ++y)
    {
        uint32_t* pRow = reinterpret_cast<uint32_t*>(pData + size_t(y) * nStride);
        for (int x = 0; x < img.nW; ++x)
        {
            const float* p = img.Px(x, y);
            uint32_t a = ToByte(p[3]);
            // Premultiplied colour may not exceed its alpha. With a = 128, a red of 0.6 would be
            // 153 and is cut to 128.
            uint32_t r = std::min(a, ToByte(p[0])), g = std::min(a, ToByte(p[1])), b = std::min(a, ToByte(p[2]));
            pRow[x] = (a << 24) | (r << 16) | (g << 8) | b;
        }
    }
    // The pixels changed without cairo's knowledge, so it has to drop whatever it has cached of
    // them.
    cairo_surface_mark_dirty(pSurface);
    return pSurface;
}

SImage Downscale(const SImage& img, int nFactor)
{
    // Whole division: 1001 columns by 4 give 250, and the odd column at the end is left out.
    SImage out(img.nW / nFactor, img.nH / nFactor);
    float fNorm = 1.0f / float(nFactor * nFactor);
    ParallelRows(out.nH, [&](int y) {
        for (int x = 0; x < out.nW; ++x)
        {
            float s[4] = { 0, 0, 0, 0 };
            for (int j = 0; j < nFactor; ++j)
                for (int i = 0; i < nFactor; ++i)
                {
                    const float* p = img.Px(x * nFactor + i, y * nFactor + j);
                    for (int k = 0; k < 4; ++k)
                        s[k] += p[k];
                }
            float* q = out.Px(x, y);
            for (int k = 0; k < 4; ++k)
                q[k] = s[k] * fNorm;
        }
    });
    return out;
}

// Area-average resampling along one axis at a time.
static void ResampleAxis(const float* pSrc, int nSrc, int nSrcStride, float* pDst, int nDst, int nDstStride)
{
    // The source pixels under one output pixel. From 5 to 2 it is 2.5: the first output covers 0
    // to 2.5 with weights 1, 1 and 0.5, the second 2.5 to 5 with 0.5, 1 and 1.
    float fScale = float(nSrc) / float(nDst);
    for (int i = 0; i < nDst; ++i)
    {
        float f0 = i * fScale, f1 = (i + 1) * fScale;
        float s[4] = { 0, 0, 0, 0 };
        // The test against nSrc matters when rounding puts f1 just past the end.
        for (int j = int(f0); j < nSrc && j < int(std::ceil(f1)); ++j)
        {
            float w = std::min(f1, float(j + 1)) - std::max(f0, float(j));
            if (w <= 0)
                continue;
            for (int k = 0; k < 4; ++k)
                s[k] += w * pSrc[size_t(j) * nSrcStride + k];
        }
        for (int k = 0; k < 4; ++k)
            pDst[size_t(i) * nDstStride + k] = s[k] / fScale;
    }
}

SImage Resample(const SImage& img, int nW, int nH)
{
    SImage tmp(nW, img.nH);
    for (int y = 0; y < img.nH; ++y)
        ResampleAxis(img.Px(0, y), img.nW, 4, tmp.Px(0, y), nW, 4);
    SImage out(nW, nH);
    // Down a column the next pixel is a whole row on, hence the stride of nW * 4 floats.
    for (int x = 0; x < nW; ++x)
        ResampleAxis(tmp.Px(x, 0), img.nH, nW * 4, out.Px(x, 0), nH, nW * 4);
    return out;
}

// A running box sum along a row; clamped at both ends.
static void BoxBlurRow(float* p, int n, int r, std::vector<float>& tmp)
{
    tmp.resize(size_t(n));
    const double fNorm = 1.0 / (2 * r + 1);
    double fSum = 0.0;
    // The window around pixel 0, where places before the start repeat the first value: r = 2 sums
    // p0, p0, p0, p1, p2.
    for (int i = -r; i <= r; ++i)
        fSum += p[std::clamp(i, 0, n - 1)];
    for (int i = 0; i < n; ++i)
    {
        tmp[size_t(i)] = float(fSum * fNorm);
        // Slides the window one pixel on. The value dropped has to be the unblurred one, which is
        // why results wait in tmp and don't go straight into p.
        fSum += p[std::min(i + r + 1, n - 1)] - p[std::max(i - r, 0)];
    }
    std::copy(tmp.begin(), tmp.end(), p);
}

// The same down a strip of columns at once, sweeping whole rows so that the
// reads stay in the cache; the sums are formed in the same order as along a row.
static void BoxBlurColumns(const float* pSrc, float* pDst, int nW, int nH, int x0, int x1, int r)
{
    // Holds one sum per column, so a strip may be 64 columns wide at most; BoxBlurChannel cuts its
    // strips to that.
    double afSum[64];
    const double fNorm = 1.0 / (2 * r + 1);
    const int n = x1 - x0;
    for (int x = 0; x < n; ++x)
        afSum[x] = 0.0;
    for (int i = -r; i <= r; ++i)
    {
        const float* pRow = pSrc + size_t(std::clamp(i, 0, nH - 1)) * nW + x0;
        for (int x = 0; x < n; ++x)
            afSum[x] += pRow[x];
    }
    for (int i = 0; i < nH; ++i)
    {
        float* pOut = pDst + size_t(i) * nW + x0;
        const float* pIn = pSrc + size_t(std::min(i + r + 1, nH - 1)) * nW + x0;
        const float* pOld = pSrc + size_t(std::max(i - r, 0)) * nW + x0;
        for (int x = 0; x < n; ++x)
        {
            pOut[x] = float(afSum[x] * fNorm);
            afSum[x] += pIn[x] - pOld[x];
        }
    }
}

void BoxBlurChannel(std::vector<float>& af, int nW, int nH, int nRadius, int nPasses)
{
    if (nRadius <= 0)
        return;
    std::vector<float> afOut(af.size());
    const int nStrip = 64, nStrips = (nW + nStrip - 1) / nStrip;
    for (int pass = 0; pass < nPasses; ++pass)
    {
        ParallelRows(nH, [&](int y) {
            // Kept per thread, so rows reuse the buffer without an allocation and without sharing
            // it.
            static thread_local std::vector<float> tmp;
            BoxBlurRow(&af[size_t(y) * nW], nW, nRadius, tmp);
        });
        // Starts after the rows are finished, since it reads the whole height. Strips write
        // separate columns of afOut, so they can run together: 1000 columns make 16, the last 40
        // wide.
        ParallelFor(nStrips, [&](int k) {
            BoxBlurColumns(af.data(), afOut.data(), nW, nH, k * nStrip, std::min(nW, (k + 1) * nStrip), nRadius);
        });
        // Makes this pass's result the next one's input, and leaves the final result in af.
        af.swap(afOut);
    }
}

void CompositeOver(SImage& dst, const SImage& src, int nX, int nY)
{
    for (int y = 0; y < src.nH; ++y)
        for (int x = 0; x < src.nW; ++x)
        {
            int dx = x + nX, dy = y + nY;
            if (dx < 0 || dy < 0 || dx >= dst.nW || dy >= dst.nH)
                continue;
            const float* s = src.Px(x, y);
            float* d = dst.Px(dx, dy);
            // Source colours are already multiplied by alpha, so they are added as they are. Alpha
            // follows the same rule: 0.5 over 0.5 gives 0.5 + 0.5 * 0.5 = 0.75.
            for (int k = 0; k < 4; ++k)
                d[k] = s[k] + d[k] * (1.0f - s[3]);
        }
}

// ---------------------------------------------------------------- writers

// Straight-alpha bytes; colour bleeds into the transparent pixels from their
// neighbours, so linear filtering at a sprite's edge never pulls in black.
static std::vector<uint8_t> StraightRgba(const SImage& img)
{
    int w = img.nW, h = img.nH;
    std::vector<float> rgb(size_t(w) * h * 3, 0.0f);
    std::vector<uint8_t> known(size_t(w) * h, 0);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
        {
            const float* p = img.Px(x, y);
            size_t i = size_t(y) * w + x;
            // Alpha up to 1/512 becomes byte 0 (0.498 + 0.5 is cut to 0), so such a pixel is
            // invisible and takes its colour from its neighbours.
            if (p[3] > 1.0f / 512.0f)
            {
                // Undoes the premultiplication: 0.2 at alpha 0.25 is a colour of 0.8.
                for (int k = 0; k < 3; ++k)
                    rgb[i * 3 + k] = Clamp01(p[k] / p[3]);
                known[i] = 1;
            }
        }
    // Grow the known colours outwards a ring at a time (breadth first): each
    // pixel of a ring takes the mean of its neighbours in the ring before.
    std::vector<int> anDist(size_t(w) * h, -1);
    std::vector<size_t> aRing, aNext;
    for (size_t i = 0; i < size_t(w) * h; ++i)
        if (known[i])
        {
            anDist[i] = 0;
            aRing.push_back(i);
        }
    // A picture with no visible pixel starts with an empty ring, skips the loop and stays black
    // under zero alpha.
    for (int nDist = 1; !aRing.empty(); ++nDist)
    {
        aNext.clear();
        for (size_t i : aRing)
        {
            int x = int(i % w), y = int(i / w);
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    size_t j = size_t(yy) * w + xx;
                    if (anDist[j] < 0)
                    {
                        // Marked as soon as it is found, so a pixel reached from several
                        // neighbours is queued once.
                        anDist[j] = nDist;
                        aNext.push_back(j);
                    }
                }
        }
        for (size_t i : aNext)
        {
            int x = int(i % w), y = int(i / w);
            float sum[3] = { 0, 0, 0 };
            int n = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                {
                    int xx = x + dx, yy = y + dy;
                    if (xx < 0 || yy < 0 || xx >= w || yy >= h)
                        continue;
                    size_t j = size_t(yy) * w + xx;
                    // Takes the ring before and not its own, so the order within a ring doesn't
                    // affect the colours. At least one neighbour matches, the one that queued this
                    // pixel, so n isn't zero.
                    if (anDist[j] == nDist - 1)
                    {
                        for (int k = 0; k < 3; ++k)
                            sum[k] += rgb[j * 3 + k];
                        ++n;
                    }
                }
            for (int k = 0; k < 3; ++k)
                rgb[i * 3 + k] = sum[k] / float(n);
        }
        aRing.swap(aNext);
    }
    std::vector<uint8_t> out(size_t(w) * h * 4);
    for (size_t i = 0; i < size_t(w) * h; ++i)
    {
        for (int k = 0; k < 3; ++k)
            out[i * 4 + k] = uint8_t(ToByte(rgb[i * 3 + k]));
        out[i * 4 + 3] = uint8_t(ToByte(img.af[i * 4 + 3]));
    }
    return out;
}

bool WritePng(const SImage& img, const std::string& szPath)
{
    std::vector<uint8_t> abyPixels = StraightRgba(img);
    CPlatformOutput output;
    if (!output.Begin(szPath.c_str(), nullptr, true))
        return false;
    FILE* pFile = output.File();
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    // libpng reports errors by jumping back here, where setjmp then returns non-zero. It has to
    // come before the calls that can fail, and that way out leaves the output without a Commit.
    if (!pInfo || setjmp(png_jmpbuf(pPng)))
    {
        png_destroy_write_struct(&pPng, pInfo ? &pInfo : nullptr);
        return false;
    }
    png_init_io(pPng, pFile);
    png_set_IHDR(pPng, pInfo, img.nW, img.nH, 8, PNG_COLOR_TYPE_RGB_ALPHA, PNG_INTERLACE_NONE,
                 PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
    png_set_compression_level(pPng, 6);
    png_write_info(pPng, pInfo);
    for (int y = 0; y < img.nH; ++y)
        png_write_row(pPng, &abyPixels[size_t(y) * img.nW * 4]);
    png_write_end(pPng, pInfo);
    png_destroy_write_struct(&pPng, &pInfo);
    return output.Commit(nullptr);
}

bool WriteJpeg(const SImage& img, const std::string& szPath, int nQuality)
{
    CPlatformOutput output;
    if (!output.Begin(szPath.c_str(), nullptr, true))
        return false;
    FILE* pFile = output.File();
    jpeg_compress_struct cinfo;
    jpeg_error_mgr jerr;
    // Set before jpeg_create_compress, which may already need to report an error.
    cinfo.err = jpeg_std_error(&jerr);
    jpeg_create_compress(&cinfo);
    jpeg_stdio_dest(&cinfo, pFile);
    cinfo.image_width = img.nW;
    cinfo.image_height = img.nH;
    cinfo.input_components = 3;
    cinfo.in_color_space = JCS_RGB;
    // The defaults depend on in_color_space, so that comes first; quality and sampling come after,
    // or the defaults would overwrite them.
    jpeg_set_defaults(&cinfo);
    jpeg_set_quality(&cinfo, nQuality, TRUE);
    // Full-resolution colour: the seeds and wood carry fine coloured detail.
    for (int c = 0; c < cinfo.num_components; ++c)
        cinfo.comp_info[c].h_samp_factor = cinfo.comp_info[c].v_samp_factor = 1;
    cinfo.optimize_coding = TRUE;
    jpeg_start_compress(&cinfo, TRUE);
    std::vector<uint8_t> abyRow(size_t(img.nW) * 3);
    while (cinfo.next_scanline < cinfo.image_height)
    {
        int y = int(cinfo.next_scanline);
        for (int x = 0; x < img.nW; ++x)
        {
            const float* p = img.Px(x, y);
            // Alpha is dropped and the premultiplied colour kept, so see-through parts come out as
            // if laid over black.
            for (int k = 0; k < 3; ++k)
                abyRow[size_t(x) * 3 + k] = uint8_t(ToByte(p[k]));
        }
        JSAMPROW pRow = abyRow.data();
        jpeg_write_scanlines(&cinfo, &pRow, 1);
    }
    jpeg_finish_compress(&cinfo);
    jpeg_destroy_compress(&cinfo);
    return output.Commit(nullptr);
}

static void PutLe(std::vector<uint8_t>& a, uint32_t v, int nBytes)
{
    // Lowest byte first whatever the machine's own order: 0x1234 in two bytes gives 0x34, 0x12.
    for (int i = 0; i < nBytes; ++i)
        a.push_back(uint8_t(v >> (8 * i)));
}

bool WriteWav(const std::vector<float>& afSamples, const std::string& szPath, int nChannels, uint32_t dwRate)
{
    std::vector<uint8_t> a;
    uint32_t dwData = uint32_t(afSamples.size() * 2);
    a.insert(a.end(), { 'R', 'I', 'F', 'F' });
    // The RIFF size leaves out its own first 8 bytes: a 44-byte header less 8 is 36, plus the
    // data.
    PutLe(a, 36 + dwData, 4);
    a.insert(a.end(), { 'W', 'A', 'V', 'E', 'f', 'm', 't', ' ' });
    PutLe(a, 16, 4);
    PutLe(a, 1, 2);             // PCM
    PutLe(a, uint32_t(nChannels), 2);
    PutLe(a, dwRate, 4);
    // Bytes per second: 22050 Hz in stereo gives 22050 * 2 * 2 = 88200. The next field is the
    // bytes of one frame, here 4.
    PutLe(a, dwRate * 2 * uint32_t(nChannels), 4);
    PutLe(a, 2 * uint32_t(nChannels), 2);
    PutLe(a, 16, 2);
    a.insert(a.end(), { 'd', 'a', 't', 'a' });
    PutLe(a, dwData, 4);
    for (float f : afSamples)
    {
        long n = std::lround(double(f) * 32767.0);
        // Samples beyond full scale are held at the limit instead of wrapping round: -1.2 becomes
        // -32767.
        n = std::clamp(n, -32767L, 32767L);
        PutLe(a, uint32_t(int16_t(n)) & 0xFFFF, 2);
    }
    return PlatformWriteFile(szPath.c_str(), a.data(), a.size(), nullptr, true);
}
