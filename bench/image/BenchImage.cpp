// Decoding a 1024 x 1024 PNG and JPEG through the engine's decoders against calling libpng and
// libjpeg directly on the same bytes, from memory and from a stream. Prints engine/direct ratios.
#include <benchmark/benchmark.h>
#include <png.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

#include "engine/image/ImageDecoder.h"
#include "tests/image/ImageFixtures.h"

namespace
{
constexpr uint32_t SIDE = 1024;

// A picture with smooth shading and some grain, so both codecs work as on real art.
Bytes Picture(uint32_t dwChannels)
{
    Bytes v((size_t)SIDE * SIDE * dwChannels);
    // The seed is fixed, so each run codes the same picture and times can be compared between
    // runs.
    uint32_t x = 12345;
    for (uint32_t j = 0; j < SIDE; ++j)
        for (uint32_t i = 0; i < SIDE; ++i)
        {
            x = x * 1103515245u + 12345u;
            // The low bits of such a generator repeat after short periods, so bits 16 to 19 are
            // used. They give 0 to 15, shifted to -8 to 7.
            int nGrain = (int)((x >> 16) & 15) - 8;
            double d = std::sin(i * 0.011) * std::cos(j * 0.007);
            uint8_t *p = &v[((size_t)j * SIDE + i) * dwChannels];
            for (uint32_t k = 0; k < dwChannels; ++k)
            {
                // Later channels swing wider. With three channels and d = 1 the values before
                // grain are 161, 194 and 228. As d lies within -1 to 1, the result stays between
                // 20 and 235, and the clamp matters only if the amplitudes are raised.
                int n = (int)(128 + 100 * d * (k + 1) / dwChannels) + nGrain;
                p[k] = (uint8_t)(n < 0 ? 0 : n > 255 ? 255 : n);
            }
            // Replaces the shaded fourth channel with a pattern that covers the whole alpha range:
            // i = 300, j = 10 gives 294, stored as 38.
            if (dwChannels == 4)
                p[3] = (uint8_t)(i ^ j);
        }
    return v;
}

const Bytes &Png()
{
    // Encoded on the first call only. That call is made while the arguments of Paired are
    // evaluated, so encoding is never timed, and the reference stays valid until the program ends.
    static const Bytes s_v = MakePng({SIDE, SIDE, PNG_COLOR_TYPE_RGB_ALPHA, 8, false, {}, {}}, Picture(4));
    return s_v;
}
const Bytes &Jpeg()
{
    static const Bytes s_v = MakeJpeg(SIDE, SIDE, 3, Picture(3), 90);
    return s_v;
}

// A stream over the bytes, as the pack's stream stands at an entry.
FILE *StreamOf(const Bytes &v)
{
    // A tmpfile is deleted when it is closed, so the fclose in Paired is all the clean-up it
    // needs.
    FILE *f = tmpfile();
    fwrite(v.data(), 1, v.size(), f);
    // C requires a flush or a seek between writing and reading. The position stays at the end of
    // the data, so each decode must seek to 0 first.
    fflush(f);
    return f;
}

KRESULT KeepSink(void *pUser, const SPixelImage *pImage, int32_t, const wchar_t *)
{
    // Makes the decoded pixels count as used without copying them, so the sink adds almost nothing
    // to the engine's time.
    benchmark::DoNotOptimize(pImage->pPixels[0]);
    return K_OK;
}

// ---- libpng directly

struct SMemReader
{
    const Bytes *pData;
    size_t nOffset;
};
// libpng asks for exact byte counts in file order, beginning with the 8-byte signature, so one
// running offset is all the state needed.
void PngRead(png_structp pPng, png_bytep pOut, png_size_t n)
{
    SMemReader *p = (SMemReader *)png_get_io_ptr(pPng);
    memcpy(pOut, p->pData->data() + p->nOffset, n);
    p->nOffset += n;
}

void DirectPng(const Bytes &v, FILE *pStream)
{
    png_structp pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    // libpng keeps only a pointer to this reader, so it must live until the last read call.
    SMemReader reader{&v, 0};
    if (pStream)
        png_init_io(pPng, pStream);
    else
        png_set_read_fn(pPng, &reader, PngRead);
    png_read_info(pPng, pInfo);
    // No conversions are requested, so rows keep the file's format: 1024 pixels of 4 bytes make
    // nRow 4096 and the whole picture 4 MiB.
    png_read_update_info(pPng, pInfo);
    uint32_t w = png_get_image_width(pPng, pInfo), h = png_get_image_height(pPng, pInfo);
    size_t nRow = png_get_rowbytes(pPng, pInfo);
    uint8_t *pPixels = (uint8_t *)malloc(nRow * h);
    png_bytep *ppRows = (png_bytep *)malloc(sizeof(png_bytep) * h);
    for (uint32_t i = 0; i < h; ++i)
        ppRows[i] = pPixels + (size_t)i * nRow;
    png_read_image(pPng, ppRows);
    // Reads on through the closing chunks, so the direct side handles the file to its end and not
    // just the pixels.
    png_read_end(pPng, pInfo);
    png_destroy_read_struct(&pPng, &pInfo, nullptr);
    benchmark::DoNotOptimize(pPixels[w - 1]);
    free(ppRows);
    free(pPixels);
}

// ---- libjpeg directly

void DirectJpeg(const Bytes &v, FILE *pStream)
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    // The error manager must be in place before the decompressor is created, because creation
    // itself reports errors through it. The standard one ends the program on a fatal error.
    d.err = jpeg_std_error(&err);
    jpeg_create_decompress(&d);
    if (pStream)
        jpeg_stdio_src(&d, pStream);
    else
        jpeg_mem_src(&d, v.data(), v.size());
    jpeg_read_header(&d, TRUE);
    jpeg_start_decompress(&d);
    // The output size is final only after jpeg_start_decompress. Three components at 1024 pixels
    // give rows of 3072 bytes.
    size_t nRow = (size_t)d.output_width * d.output_components;
    uint8_t *pPixels = (uint8_t *)malloc(nRow * d.output_height);
    // jpeg_read_scanlines advances output_scanline itself, so the loop keeps no counter. All rows
    // must be read before jpeg_finish_decompress, which otherwise raises an error.
    while (d.output_scanline < d.output_height)
    {
        JSAMPROW row = pPixels + d.output_scanline * nRow;
        jpeg_read_scanlines(&d, &row, 1);
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    benchmark::DoNotOptimize(pPixels[0]);
    free(pPixels);
}

// A null pStream in the entry selects the memory path, and then the entry's other fields are not
// used.
KRESULT EngineOnce(const Bytes &v, const wchar_t *szName, SPackEntry *pEntry)
{
    if (!pEntry->pStream)
        return DecodeImageFromMemory(v.data(), (uint32_t)v.size(), 0, szName, KeepSink, nullptr);
    fseek(pEntry->pStream, 0, SEEK_SET);
    return DecodeImageFromPack(pEntry, 0, KeepSink, nullptr);
}

// Engine and direct decodes alternate within one run, so that a change of load on the machine
// touches both sides alike; the counters give each side's mean time and their ratio.
void Paired(benchmark::State &state, const Bytes &v, const wchar_t *szName, void (*pfnDirect)(const Bytes &, FILE *),
            bool bStream)
{
    FILE *f = bStream ? StreamOf(v) : nullptr;
    SPackEntry entry{};
    entry.dwSize = (uint32_t)v.size();
    entry.pStream = f;
    wcscpy(entry.szName, szName);
    using Clock = std::chrono::steady_clock;
    double dEngine = 0, dDirect = 0;
    for (auto _ : state)
    {
        // Both sides include their own rewind when a stream is used: the engine's is inside
        // EngineOnce, the direct one follows t1. The library's own time column covers both decodes
        // together, so only the counters separate them.
        Clock::time_point t0 = Clock::now();
        if (EngineOnce(v, szName, &entry) != K_OK)
            state.SkipWithError("decode failed");
        Clock::time_point t1 = Clock::now();
        if (f)
            fseek(f, 0, SEEK_SET);
        pfnDirect(v, f);
        Clock::time_point t2 = Clock::now();
        dEngine += std::chrono::duration<double, std::milli>(t1 - t0).count();
        dDirect += std::chrono::duration<double, std::milli>(t2 - t1).count();
    }
    if (f)
        fclose(f);
    double n = (double)state.iterations();
    state.counters["engine_ms"] = dEngine / n;
    state.counters["direct_ms"] = dDirect / n;
    // This is the ratio of the summed times, not the mean of single ratios, so one odd iteration
    // weighs only by its length. Sums of 126 and 120 ms give 1.05.
    state.counters["ratio"] = dDirect > 0 ? dEngine / dDirect : 0;
}

void BM_PngMemory(benchmark::State &s) { Paired(s, Png(), L"bench.png", DirectPng, false); }
void BM_PngStream(benchmark::State &s) { Paired(s, Png(), L"bench.png", DirectPng, true); }
void BM_JpegMemory(benchmark::State &s) { Paired(s, Jpeg(), L"bench.jpg", DirectJpeg, false); }
void BM_JpegStream(benchmark::State &s) { Paired(s, Jpeg(), L"bench.jpg", DirectJpeg, true); }

constexpr int REPETITIONS = 5;
BENCHMARK(BM_PngMemory)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_PngStream)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_JpegMemory)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);
BENCHMARK(BM_JpegStream)->Unit(benchmark::kMillisecond)->Repetitions(REPETITIONS);

// Collects each repetition's counters to print one table at the end.
class CRatioReporter : public benchmark::ConsoleReporter
{
  public:
    struct SSide
    {
        std::vector<double> vEngine, vDirect, vRatio;
    };
    std::map<std::string, SSide> m_mapRuns;
    void ReportRuns(const std::vector<Run> &vRuns) override
    {
        for (const Run &run : vRuns)
        {
            // Repetitions also produce aggregate rows such as mean and standard deviation. They
            // carry the same function name and would distort the medians, so only real runs are
            // taken. Failed runs are dropped too, as they may lack the counters, and at() throws
            // on a missing key.
            if (run.run_type != Run::RT_Iteration || run.error_occurred || run.iterations == 0)
                continue;
            // The function name has no repetition suffix, so all repetitions of one benchmark
            // gather under one key.
            SSide &side = m_mapRuns[run.run_name.function_name];
            side.vEngine.push_back(run.counters.at("engine_ms"));
            side.vDirect.push_back(run.counters.at("direct_ms"));
            side.vRatio.push_back(run.counters.at("ratio"));
        }
        ConsoleReporter::ReportRuns(vRuns);
    }
};

// The vector is taken by value, so sorting leaves the collected runs in order. Five values give
// index 2, the third smallest; an even count gives the upper of the two middle ones.
double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}
} // namespace

int main(int argc, char **argv)
{
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    CRatioReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printf("\n1024 x 1024 decode, engine / direct (median of %d repetitions; target at most 1.05):\n", REPETITIONS);
    // The map prints in name order, JPEG before PNG. Each column has its own median, possibly from
    // different repetitions, so the printed ratio need not equal the two printed times divided.
    for (const auto &[strName, side] : reporter.m_mapRuns)
        printf("  %-16s engine %7.3f ms  direct %7.3f ms  ratio %.3f\n", strName.c_str(), Median(side.vEngine),
               Median(side.vDirect), Median(side.vRatio));
    benchmark::Shutdown();
    return 0;
}
