// The decoders through all three sources: format choice, TGA packets and refusals, PNG colour
// types and depths, JPEG sources and row order, RAW sizes, and damaged data of every format.
#include <gtest/gtest.h>
#include <png.h>

#include <algorithm>
#include <cstring>

#include "tests/image/ImageFixtures.h"

namespace
{
// Builds small image files in memory, hands them to the decoders and checks the result code, the
// size, the bit depth, the pixel bytes and how often the sink was called. Most tests loop over
// this array and pass the same bytes to Decode for each source, so memory, pack and file must
// agree except where a test spells out a difference. Expected pixels come from the pattern a file
// was built from or, for JPEG, from ReferenceJpeg run on the same bytes. Data that has to be
// refused must give K_FAIL and leave the sink uncalled. The pixel cap outlives a single call, so
// the test that changes it puts the old value back.
const ESource s_aSources[] = {SOURCE_MEMORY, SOURCE_PACK, SOURCE_FILE};

// Bytes of an RGB(A) image in TGA order (B, G, R (, A)).
Bytes ToBgr(const Bytes &vRgb, size_t nBytes)
{
    Bytes v = vRgb;
    // nBytes must be at least 3, because v[i + 2] is touched. The bound skips an incomplete pixel
    // at the end, and with 4 bytes the alpha at i + 3 stays where it is.
    for (size_t i = 0; i + nBytes <= v.size(); i += nBytes)
        std::swap(v[i], v[i + 2]);
    return v;
}
} // namespace

// The name is searched for a lower-case or an upper-case extension anywhere in the string, and the
// order of the checks settles names that hold two. Where the match stands does not matter: both
// x.jpg.tga and x.tga.jpg are TGA.
TEST(ImageFormat, NameSubstringsInOrder)
{
    const struct
    {
        const wchar_t *szName;
        EImageFormat eFormat;
    } aCases[] = {
        {L"a.tga", IMAGE_FORMAT_TGA},
        {L"A.TGA", IMAGE_FORMAT_TGA},
        {L"a.png", IMAGE_FORMAT_PNG},
        {L"a.PNG", IMAGE_FORMAT_PNG},
        {L"a.Png", IMAGE_FORMAT_NONE},
        {L"a.jpg", IMAGE_FORMAT_JPEG},
        {L"a.JPG", IMAGE_FORMAT_JPEG},
        {L"a.jpeg", IMAGE_FORMAT_NONE},
        {L"a.raw", IMAGE_FORMAT_RAW},
        {L"a.RAW", IMAGE_FORMAT_RAW},
        {L"x.jpg.tga", IMAGE_FORMAT_TGA}, // TGA is tested first
        {L"x.tga.jpg", IMAGE_FORMAT_TGA},
        {L"x.raw.png", IMAGE_FORMAT_PNG},
        {L"dir.png/pic.raw", IMAGE_FORMAT_PNG}, // anywhere in the string
        {L"touch.png.bak", IMAGE_FORMAT_PNG},
        {L"png", IMAGE_FORMAT_NONE},
        {L"", IMAGE_FORMAT_NONE},
    };
    for (const auto &c : aCases)
        EXPECT_EQ(ImageFormatFromName(c.szName), c.eFormat) << c.szName;
    // A null name must be answered like an unknown one, without being read.
    EXPECT_EQ(ImageFormatFromName(nullptr), IMAGE_FORMAT_NONE);
}

// The same valid TGA bytes succeed or fail by the name alone. The content is not used to correct a
// wrong or unknown extension, so pic.tga.jpg still loads as TGA while pic.png fails.
TEST(ImageFormat, NameDecidesTheDecoder)
{
    Bytes vTga = MakeTga(2, 2, 24, Pattern(2, 2, 3));
    EXPECT_EQ(Decode(SOURCE_MEMORY, vTga, L"pic.tga").nResult, K_OK);
    EXPECT_EQ(Decode(SOURCE_MEMORY, vTga, L"pic.tga.jpg").nResult, K_OK);
    EXPECT_EQ(Decode(SOURCE_MEMORY, vTga, L"pic.png").nResult, K_FAIL);
    EXPECT_EQ(Decode(SOURCE_MEMORY, vTga, L"pic.Tga").nResult, K_FAIL);
    EXPECT_EQ(Decode(SOURCE_FILE, vTga, L"pic.bmp").nResult, K_FAIL);
}

// Checks what the sink is told besides the pixels: one call per image, the caller's reserved value
// unchanged, and the name. Memory and pack pass the name as given, while a file passes the whole
// path it was opened by.
TEST(ImageSources, SinkGetsNameAndReservedAndItsResultIsReturned)
{
    Bytes vTga = MakeTga(3, 1, 24, Pattern(3, 1, 3));
    const std::string strDir = TempDir();
    for (ESource e : s_aSources)
    {
        SDecoded d = Decode(e, vTga, L"sub.tga", 77);
        EXPECT_EQ(d.nResult, K_OK) << SourceName(e);
        EXPECT_EQ(d.nCalls, 1);
        EXPECT_EQ(d.nReserved, 77);
        if (e == SOURCE_FILE)
            EXPECT_EQ(d.strName, std::wstring(strDir.begin(), strDir.end()) + L"/sub.tga");
        else
            EXPECT_EQ(d.strName, L"sub.tga");
    }
    // The creation's result comes back unchanged.
    SCapture capture;
    // The sink's own code must reach the caller bit for bit, not folded into K_FAIL.
    capture.nSinkResult = (KRESULT)0x80000005u;
    EXPECT_EQ(DecodeImageFromMemory(vTga.data(), (uint32_t)vTga.size(), 0, L"a.tga", CaptureSink, &capture),
              (KRESULT)0x80000005u);
    // A small positive result must survive too, not be turned into K_OK.
    capture.nSinkResult = 3;
    EXPECT_EQ(DecodeImageFromMemory(vTga.data(), (uint32_t)vTga.size(), 0, L"a.tga", CaptureSink, &capture), 3);
    // Without a sink the image is only decoded.
    EXPECT_EQ(DecodeImageFromMemory(vTga.data(), (uint32_t)vTga.size(), 0, L"a.tga", nullptr, nullptr), K_OK);
}

TEST(ImageSources, MissingFileAndNullArgumentsFail)
{
    // One capture serves every call below, so the single count at the end proves that none of them
    // reached the sink.
    SCapture capture;
    EXPECT_EQ(DecodeImageFromFile(L"/nonexistent/dir/pic.png", 0, CaptureSink, &capture), K_FAIL);
    EXPECT_EQ(DecodeImageFromFile(L"", 0, CaptureSink, &capture), K_FAIL);
    EXPECT_EQ(DecodeImageFromFile(nullptr, 0, CaptureSink, &capture), K_FAIL);
    EXPECT_EQ(DecodeImageFromPack(nullptr, 0, CaptureSink, &capture), K_FAIL);
    // Only the name is filled in and the other members keep their initial values, so a name with a
    // known extension is not enough to decode an entry.
    SPackEntry entry{};
    wcscpy(entry.szName, L"a.tga");
    EXPECT_EQ(DecodeImageFromPack(&entry, 0, CaptureSink, &capture), K_FAIL);
    // A size with no data behind it must be refused before anything is read.
    EXPECT_EQ(DecodeImageFromMemory(nullptr, 10, 0, L"a.tga", CaptureSink, &capture), K_FAIL);
    // One name per format, so that each decoder meets null data of length zero.
    for (const wchar_t *szName : {L"a.tga", L"a.png", L"a.jpg", L"a.raw"})
        EXPECT_EQ(DecodeImageFromMemory(nullptr, 0, 0, szName, CaptureSink, &capture), K_FAIL) << szName;
    EXPECT_EQ(capture.decoded.nCalls, 0);
}

// ---------------------------------------------------------------------------------------------
// TGA

TEST(ImageTga, UncompressedKeepsStoredRowsAndSwapsRedBlue)
{
    for (uint8_t byDepth : {24, 32})
        for (uint8_t byDescriptor : {0x00, 0x20, 0x28}) // 0x20: top-left origin, still stored as read
        {
            uint32_t n = byDepth / 8;
            // The seed changes with depth and descriptor, so each combination has its own picture
            // and a result left over from another one would not match.
            Bytes vRgb = Pattern(5, 3, n, byDepth + byDescriptor);
            Bytes vTga = MakeTga(5, 3, byDepth, vRgb, byDescriptor);
            for (ESource e : s_aSources)
            {
                SDecoded d = Decode(e, vTga, L"pic.tga");
                ASSERT_EQ(d.nResult, K_OK) << SourceName(e) << " depth " << (int)byDepth;
                EXPECT_EQ(d.dwWidth, 5u);
                EXPECT_EQ(d.dwHeight, 3u);
                EXPECT_EQ(d.dwBits, byDepth);
                // The expected rows are in stored order for every descriptor: the origin bit must
                // not cause a flip.
                EXPECT_EQ(d.vPixels, vRgb) << SourceName(e) << " depth " << (int)byDepth;
            }
        }
}

// Builds the packet stream and the image it stands for side by side from one table. A header byte
// of 128 or more repeats one stored pixel h - 127 times; a smaller one is followed by h + 1
// literal pixels.
TEST(ImageTga, RunLengthPackets)
{
    // Packets as stored (B, G, R order); the expected image in R, G, B.
    const uint8_t P[4] = {10, 20, 30, 40}, Q[4] = {50, 60, 70, 80};
    struct SCase
    {
        const char *szWhat;
        uint16_t wWidth, wHeight;
        uint8_t byDepth;
        std::vector<std::pair<uint8_t, int>> vPackets; // header byte, pixel seed (literal pixels from seed)
    };
    // The packets of a case must add up to width times height. In the mixed case 0x00 gives 1
    // pixel, 0x82 gives 3, 0x04 gives 5 and 0x85 gives 6, together 15 for 5 by 3. In the third
    // case 0x83 gives 4 pixels in rows of 3, so the run has to carry on into the second row.
    const SCase aCases[] = {
        {"one run", 4, 2, 24, {{0x87, 0}}},
        {"literals only", 3, 2, 24, {{0x02, 1}, {0x02, 2}}},
        {"run across rows then literal", 3, 2, 32, {{0x83, 0}, {0x01, 3}}},
        {"longest run (128)", 16, 8, 24, {{0xFF, 1}}},
        {"longest literal (128)", 16, 8, 32, {{0x7F, 4}}},
        {"mixed, ending exactly", 5, 3, 24, {{0x00, 5}, {0x82, 1}, {0x04, 6}, {0x85, 0}}},
    };
    for (const SCase &c : aCases)
    {
        uint32_t n = c.byDepth / 8;
        // Type 10 is run-length true colour.
        Bytes vTga = TgaHeader(10, c.wWidth, c.wHeight, c.byDepth);
        Bytes vExpected;
        for (auto [h, nSeed] : c.vPackets)
        {
            vTga.push_back(h);
            if (h >= 128)
            {
                // For a run the second number only picks the pixel: zero takes P, anything else Q.
                const uint8_t *pPixel = nSeed ? Q : P;
                vTga.insert(vTga.end(), pPixel, pPixel + n);
                // Swaps the first and third channel and leaves the others: the stored 10, 20, 30,
                // 40 is expected as 30, 20, 10, 40.
                for (int i = 0; i < h - 127; ++i)
                    for (uint32_t k = 0; k < n; ++k)
                        vExpected.push_back(pPixel[k == 0 ? 2 : k == 2 ? 0 : k]);
            }
            else
            {
                Bytes vRgb = Pattern(h + 1, 1, n, nSeed);
                Bytes vBgr = ToBgr(vRgb, n);
                vTga.insert(vTga.end(), vBgr.begin(), vBgr.end());
                vExpected.insert(vExpected.end(), vRgb.begin(), vRgb.end());
            }
        }
        // Guards the table itself: a case whose packets do not fill the image exactly would test a
        // refusal instead of a decode.
        ASSERT_EQ(vExpected.size(), (size_t)c.wWidth * c.wHeight * n) << c.szWhat;
        for (ESource e : s_aSources)
        {
            SDecoded d = Decode(e, vTga, L"rle.TGA");
            ASSERT_EQ(d.nResult, K_OK) << c.szWhat << " from " << SourceName(e);
            EXPECT_EQ(d.dwBits, c.byDepth);
            EXPECT_EQ(d.vPixels, vExpected) << c.szWhat << " from " << SourceName(e);
        }
    }
}

// Each case differs from a loadable file in one respect, so a failure points at the check that is
// missing. The valid run-length file at the end shows that the refusals do not come from the type
// or the header as such.
TEST(ImageTga, RefusedHeadersAndDamagedData)
{
    Bytes vRaw = MakeTga(4, 4, 24, Pattern(4, 4, 3));
    // The vector is taken by value, so the base file stays intact and calls can be nested to
    // change several bytes.
    auto Changed = [](Bytes v, size_t i, uint8_t by) {
        v[i] = by;
        return v;
    };
    Bytes vRle = TgaHeader(10, 4, 4, 24);
    vRle.insert(vRle.end(), {0x8F, 1, 2, 3}); // one run of 16 pixels
    auto Appended = [](Bytes v, std::initializer_list<uint8_t> l) {
        v.insert(v.end(), l);
        return v;
    };
    // Offsets are those of the 18-byte TGA header, with two-byte fields low byte first. Setting
    // bytes 13 and 15 to 0xFF makes both sides 65284, whose size in bytes no longer fits in 32
    // bits, so a wrapped product must not pass as small. Of the overruns, 0x90 is 17 pixels for
    // 16, 0x8E and 0x81 are 15 + 2, and the literal 0x04 carries all 15 bytes of its 5 pixels, so
    // only the count is wrong for a 2 by 2 image.
    const struct
    {
        const char *szWhat;
        Bytes vData;
    } aCases[] = {
        {"image ID", Changed(vRaw, 0, 1)},
        {"colour map", Changed(vRaw, 1, 1)},
        {"grey type 3", Changed(vRaw, 2, 3)},
        {"colour-mapped run-length type 9", Changed(vRaw, 2, 9)},
        {"colour map length", Changed(vRaw, 5, 1)},
        {"x origin", Changed(vRaw, 8, 1)},
        {"width 0", Changed(Changed(vRaw, 12, 0), 13, 0)},
        {"height 0", Changed(Changed(vRaw, 14, 0), 15, 0)},
        {"depth 16", Changed(vRaw, 16, 16)},
        {"depth 8", Changed(vRaw, 16, 8)},
        {"header cut", Bytes(vRaw.begin(), vRaw.begin() + 17)},
        {"pixels one byte short", Bytes(vRaw.begin(), vRaw.end() - 1)},
        {"claims far more than it holds", Changed(Changed(vRaw, 13, 0xFF), 15, 0xFF)},
        {"run overruns the image", Appended(TgaHeader(10, 4, 4, 24), {0x90, 1, 2, 3})},
        {"last packet overruns", Appended(TgaHeader(10, 4, 4, 24), {0x8E, 1, 2, 3, 0x81, 4, 5, 6})},
        {"literal overruns", Appended(TgaHeader(10, 2, 2, 24), {0x04, 1, 2, 3, 4, 5, 6, 7, 8, 9, 1, 2, 3, 4, 5, 6})},
        {"ends inside a run pixel", Appended(TgaHeader(10, 4, 4, 24), {0x8F, 1, 2})},
        {"ends inside a literal", Appended(TgaHeader(10, 4, 4, 24), {0x0F, 1, 2, 3, 4})},
        {"ends between packets", Appended(TgaHeader(10, 4, 4, 24), {0x87, 1, 2, 3})},
        {"empty", Bytes()},
    };
    for (ESource e : s_aSources)
    {
        for (const auto &c : aCases)
        {
            SDecoded d = Decode(e, c.vData, L"bad.tga");
            EXPECT_EQ(d.nResult, K_FAIL) << c.szWhat << " from " << SourceName(e);
            // Failure must be known before the sink runs, so no half-decoded image is ever handed
            // out.
            EXPECT_EQ(d.nCalls, 0) << c.szWhat;
        }
        // Packets ending exactly at the image's size load; bytes behind them are not looked at.
        EXPECT_EQ(Decode(e, vRle, L"ok.tga").nResult, K_OK) << SourceName(e);
    }
}

TEST(ImageTga, PackEntryEndsAtItsSize)
{
    // The stream goes on with bytes that would complete the image; the entry's size must stop it.
    Bytes vFull = MakeTga(4, 4, 24, Pattern(4, 4, 3));
    // Exactly one 24-bit pixel is cut off and then placed behind the entry, where a decoder that
    // ignored the entry's size would find it and succeed.
    Bytes vShort(vFull.begin(), vFull.end() - 3);
    Bytes vRest(vFull.end() - 3, vFull.end());
    EXPECT_EQ(Decode(SOURCE_PACK, vShort, L"a.tga", 0, &vRest).nResult, K_FAIL);
    // The same for packets: 0x87 covers 8 of the 16 pixels, and the packet that would cover the
    // other 8 lies outside the entry.
    Bytes vRle = TgaHeader(10, 4, 4, 24);
    vRle.insert(vRle.end(), {0x87, 1, 2, 3});
    Bytes vRleRest = {0x87, 4, 5, 6};
    EXPECT_EQ(Decode(SOURCE_PACK, vRle, L"a.tga", 0, &vRleRest).nResult, K_FAIL);
    long nEnd = -1;
    // With the second packet counted in the entry the same bytes load, and the stream then stands
    // exactly at the entry's end.
    vRle.insert(vRle.end(), vRleRest.begin(), vRleRest.end());
    EXPECT_EQ(Decode(SOURCE_PACK, vRle, L"a.tga", 0, nullptr, &nEnd).nResult, K_OK);
    EXPECT_EQ(nEnd, (long)vRle.size());
}

// ---------------------------------------------------------------------------------------------
// PNG

namespace
{
// One PNG layout to build and the depth it must decode to. The output has 8 bits per channel
// whatever the file's depth, and bTrans adds an alpha channel: grey goes from 8 to 16, RGB and
// palette from 24 to 32.
struct SPngCase
{
    const char *szWhat;
    int nColorType, nBitDepth;
    bool bTrans, bInterlace;
    uint32_t dwExpectedBits;
};

// Counts the samples stored per pixel, not the channels decoded: a palette pixel is one index in
// the file although it becomes three or four bytes.
uint32_t ChannelsOfType(int nColorType)
{
    switch (nColorType)
    {
    case PNG_COLOR_TYPE_GRAY:
    case PNG_COLOR_TYPE_PALETTE:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    default:
        return 4;
    }
}

// Builds the PNG and the image the decoder must produce (rows top to bottom).
Bytes BuildPng(const SPngCase &c, uint32_t w, uint32_t h, Bytes *pExpected)
{
    SPngSpec spec{w, h, c.nColorType, c.nBitDepth, c.bInterlace, {}, {}};
    uint32_t nCh = ChannelsOfType(c.nColorType);
    // Depths below 8 still take a whole byte per sample here; 16-bit samples take two, high byte
    // first.
    uint32_t dwSampleBytes = c.nBitDepth == 16 ? 2 : 1;
    // The largest value of a sample, used both as a mask and for scaling. At depth 2 it is 3. At
    // depth 16 it is 255, because the mask is then applied to each of the two bytes separately.
    uint32_t dwMax = (1u << (c.nBitDepth == 16 ? 8 : c.nBitDepth)) - 1;
    Bytes vSamples = Pattern(w, h, nCh * dwSampleBytes, (uint32_t)(c.nColorType * 31 + c.nBitDepth));
    // Depths 1, 2, 4 and 8 give 2, 4, 16 and 200 colours. Indices are reduced by this number
    // below, so none points past the palette, even at depth 8 where 256 would be possible.
    uint32_t dwPaletteSize = c.nColorType == PNG_COLOR_TYPE_PALETTE ? std::min(dwMax + 1, 200u) : 0;
    for (uint8_t &b : vSamples)
        b = dwPaletteSize ? (uint8_t)(b % dwPaletteSize) : (uint8_t)(b & dwMax);
    // With transparency the table covers a little over half the palette: 9 of 16 entries or 101 of
    // 200. Pixels on both sides of its end therefore occur in the expected image.
    if (dwPaletteSize)
    {
        spec.vPalette = Pattern(dwPaletteSize, 1, 3, 99);
        if (c.bTrans)
            spec.vTrans = Pattern(dwPaletteSize / 2 + 1, 1, 1, 7); // entries past the table stay opaque
    }
    else if (c.bTrans)
    {
        // The transparent colour is the first pixel's, so some pixels really match it.
        for (uint32_t k = 0; k < (c.nColorType == PNG_COLOR_TYPE_GRAY ? 1u : 3u); ++k)
        {
            // Each channel of the transparent colour is two bytes, high byte first, at every
            // depth, so shallower samples get a zero high byte.
            spec.vTrans.push_back(dwSampleBytes == 2 ? vSamples[2 * k] : 0);
            spec.vTrans.push_back(dwSampleBytes == 2 ? vSamples[2 * k + 1] : vSamples[k]);
        }
    }
    // Expected: 8 bits per channel, alpha from tRNS.
    Bytes &e = *pExpected;
    e.clear();
    // Returns one sample at the file's full depth, with 16-bit ones joined from their two bytes.
    auto Sample = [&](size_t nPixel, uint32_t k) -> uint32_t {
        size_t i = (nPixel * nCh + k) * dwSampleBytes;
        return dwSampleBytes == 2 ? (vSamples[i] << 8) | vSamples[i + 1] : vSamples[i];
    };
    for (size_t p = 0; p < (size_t)w * h; ++p)
    {
        if (dwPaletteSize)
        {
            uint32_t idx = Sample(p, 0);
            e.insert(e.end(), &spec.vPalette[idx * 3], &spec.vPalette[idx * 3] + 3);
            if (c.bTrans)
                e.push_back(idx < spec.vTrans.size() ? spec.vTrans[idx] : 255);
            continue;
        }
        // Starts true only when there is a transparent colour, and stays true only if every
        // channel matches it. One equal channel of an RGB pixel is not enough.
        bool bTransparent = c.bTrans;
        for (uint32_t k = 0; k < nCh; ++k)
        {
            uint32_t v = Sample(p, k);
            // Compared before the reduction to 8 bits, so a 16-bit pixel that differs only in its
            // low byte stays opaque.
            if (c.bTrans)
                bTransparent = bTransparent && v == (uint32_t)((spec.vTrans[2 * k] << 8) | spec.vTrans[2 * k + 1]);
            // 16-bit samples keep their high byte, so 0x12FF becomes 0x12. Shallower ones are
            // stretched to the full range: at depth 2 the values 0 to 3 become 0, 85, 170 and 255.
            if (c.nBitDepth == 16)
                e.push_back((uint8_t)(v >> 8));
            else
                e.push_back((uint8_t)(v * 255 / dwMax));
        }
        if (c.bTrans)
            e.push_back(bTransparent ? 0 : 255);
    }
    return MakePng(spec, vSamples);
}

// Covers each colour type at its allowed depths, then adds transparency and interlacing to some of
// them. The interlaced cases reuse the same expectation, as interlacing changes only the order of
// storage.
const SPngCase s_aPngCases[] = {
    {"grey 1", PNG_COLOR_TYPE_GRAY, 1, false, false, 8},
    {"grey 2", PNG_COLOR_TYPE_GRAY, 2, false, false, 8},
    {"grey 4", PNG_COLOR_TYPE_GRAY, 4, false, false, 8},
    {"grey 8", PNG_COLOR_TYPE_GRAY, 8, false, false, 8},
    {"grey 16", PNG_COLOR_TYPE_GRAY, 16, false, false, 8},
    {"grey 2 + tRNS", PNG_COLOR_TYPE_GRAY, 2, true, false, 16},
    {"grey 8 + tRNS", PNG_COLOR_TYPE_GRAY, 8, true, false, 16},
    {"grey 16 + tRNS", PNG_COLOR_TYPE_GRAY, 16, true, false, 16},
    {"grey alpha 8", PNG_COLOR_TYPE_GRAY_ALPHA, 8, false, false, 16},
    {"grey alpha 16", PNG_COLOR_TYPE_GRAY_ALPHA, 16, false, false, 16},
    {"RGB 8", PNG_COLOR_TYPE_RGB, 8, false, false, 24},
    {"RGB 16", PNG_COLOR_TYPE_RGB, 16, false, false, 24},
    {"RGB 8 + tRNS", PNG_COLOR_TYPE_RGB, 8, true, false, 32},
    {"RGB 16 + tRNS", PNG_COLOR_TYPE_RGB, 16, true, false, 32},
    {"RGBA 8", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, false, 32},
    {"RGBA 16", PNG_COLOR_TYPE_RGB_ALPHA, 16, false, false, 32},
    {"palette 1", PNG_COLOR_TYPE_PALETTE, 1, false, false, 24},
    {"palette 2", PNG_COLOR_TYPE_PALETTE, 2, false, false, 24},
    {"palette 4", PNG_COLOR_TYPE_PALETTE, 4, false, false, 24},
    {"palette 8", PNG_COLOR_TYPE_PALETTE, 8, false, false, 24},
    {"palette 4 + tRNS", PNG_COLOR_TYPE_PALETTE, 4, true, false, 32},
    {"palette 8 + tRNS", PNG_COLOR_TYPE_PALETTE, 8, true, false, 32},
    {"RGBA 8 interlaced", PNG_COLOR_TYPE_RGB_ALPHA, 8, false, true, 32},
    {"palette 2 interlaced", PNG_COLOR_TYPE_PALETTE, 2, false, true, 24},
    {"grey 1 interlaced", PNG_COLOR_TYPE_GRAY, 1, false, true, 8},
};
} // namespace

TEST(ImagePng, EveryColourTypeAndDepthBottomRowFirst)
{
    const uint32_t w = 13, h = 7; // odd sizes: packed rows end inside a byte
    for (const SPngCase &c : s_aPngCases)
    {
        Bytes vExpected;
        Bytes vPng = BuildPng(c, w, h, &vExpected);
        ASSERT_FALSE(vPng.empty()) << c.szWhat;
        // Rows are tightly packed, 13 * 24 / 8 = 39 bytes for RGB with no padding. The expected
        // image was built top row first, while the decoder delivers PNG bottom row first.
        Bytes vBottomFirst = FlipRows(vExpected, w * c.dwExpectedBits / 8);
        for (ESource e : s_aSources)
        {
            SDecoded d = Decode(e, vPng, L"pic.png");
            ASSERT_EQ(d.nResult, K_OK) << c.szWhat << " from " << SourceName(e);
            EXPECT_EQ(d.dwWidth, w);
            EXPECT_EQ(d.dwHeight, h);
            EXPECT_EQ(d.dwBits, c.dwExpectedBits) << c.szWhat;
            EXPECT_EQ(d.vPixels, vBottomFirst) << c.szWhat << " from " << SourceName(e);
        }
    }
}

// Damage in the signature, the header, the compressed data and the end must all come back as
// K_FAIL, with the process still running for the next case.
TEST(ImagePng, DamagedFilesFailWithoutAborting)
{
    Bytes vExpected;
    SPngCase c{"RGB", PNG_COLOR_TYPE_RGB, 8, false, false, 24};
    Bytes vPng = BuildPng(c, 40, 30, &vExpected);
    auto Changed = [](Bytes v, size_t i, uint8_t by) {
        v[i] = by;
        return v;
    };
    // Offset 33 is the first chunk after IHDR (here IDAT: its data starts at 41).
    std::vector<std::pair<std::string, Bytes>> vCases = {
        {"first byte", Changed(vPng, 0, 0x88)},
        {"rest of the signature", Changed(vPng, 1, 'p')},
        {"IHDR crc", Changed(vPng, 29, vPng[29] ^ 1)},
        {"IHDR width 0", Changed(Changed(Changed(Changed(vPng, 16, 0), 17, 0), 18, 0), 19, 0)},
        {"IDAT data", Changed(vPng, 45, vPng[45] ^ 0x55)},
        {"only the first byte", Bytes(vPng.begin(), vPng.begin() + 1)},
        {"empty", Bytes()},
    };
    // The cuts fall right after the signature, inside IHDR between width and height, right after
    // IHDR, four bytes into the IDAT data, and further along.
    for (size_t nCut : {8u, 20u, 33u, 45u, 80u})
        vCases.push_back({"cut at " + std::to_string(nCut), Bytes(vPng.begin(), vPng.begin() + nCut)});
    // IEND takes 12 bytes, so its length and half its type remain. All pixel data is present, yet
    // the image must still be refused.
    vCases.push_back({"cut inside IEND", Bytes(vPng.begin(), vPng.end() - 6)});
    for (ESource e : s_aSources)
        for (const auto &[strWhat, vData] : vCases)
        {
            SDecoded d = Decode(e, vData, L"bad.png");
            EXPECT_EQ(d.nResult, K_FAIL) << strWhat << " from " << SourceName(e);
            EXPECT_EQ(d.nCalls, 0) << strWhat;
        }
}

// The cap counts pixels and is inclusive: 20 by 10 is 200, which fails at 199 and loads at 200.
TEST(ImagePng, SizeCapRefusesLargerImages)
{
    Bytes vExpected;
    SPngCase c{"grey", PNG_COLOR_TYPE_GRAY, 8, false, false, 8};
    Bytes vPng = BuildPng(c, 20, 10, &vExpected);
    // The call returns the previous cap, which is restored at the end for the tests that follow.
    // The checks in between are EXPECT, not ASSERT, so a failure cannot skip the restore.
    uint64_t qwOld = SetImageMaxPixels(199);
    EXPECT_EQ(Decode(SOURCE_MEMORY, vPng, L"a.png").nResult, K_FAIL);
    SetImageMaxPixels(200);
    EXPECT_EQ(Decode(SOURCE_MEMORY, vPng, L"a.png").nResult, K_OK);
    SetImageMaxPixels(qwOld);
}

// ---------------------------------------------------------------------------------------------
// JPEG

TEST(ImageJpeg, StreamsBottomFirstMemoryTopFirst)
{
    const struct
    {
        const char *szWhat;
        uint32_t w, h;
        int nComponents;
        bool bProgressive;
    } aCases[] = {
        {"colour", 33, 17, 3, false},
        {"grey", 20, 9, 1, false},
        {"progressive colour", 24, 40, 3, true},
        {"large colour (several 4096-byte chunks)", 160, 120, 3, false},
    };
    for (const auto &c : aCases)
    {
        // JPEG loses detail, so the pattern itself cannot be the expectation; the reference decode
        // of the same bytes is.
        Bytes vJpeg = MakeJpeg(c.w, c.h, c.nComponents, Pattern(c.w, c.h, c.nComponents), 95, c.bProgressive);
        uint32_t w, h;
        int nComponents;
        Bytes vTopFirst = ReferenceJpeg(vJpeg, &w, &h, &nComponents);
        ASSERT_EQ(nComponents, c.nComponents);
        Bytes vBottomFirst = FlipRows(vTopFirst, w * nComponents);
        for (ESource e : s_aSources)
        {
            SDecoded d = Decode(e, vJpeg, L"photo.jpg");
            ASSERT_EQ(d.nResult, K_OK) << c.szWhat << " from " << SourceName(e);
            EXPECT_EQ(d.dwWidth, c.w);
            EXPECT_EQ(d.dwHeight, c.h);
            EXPECT_EQ(d.dwBits, (uint32_t)c.nComponents * 8) << c.szWhat;
            // Row order depends on the source here, unlike the other formats: memory gives the top
            // row first, pack and file the bottom row first.
            EXPECT_EQ(d.vPixels, e == SOURCE_MEMORY ? vTopFirst : vBottomFirst) << c.szWhat << " from "
                                                                                 << SourceName(e);
        }
    }
}

namespace
{
// The next entry of a pack: its header, its name, its data (sized at once: growing a vector
// made from a short list trips GCC 12's bounds warning at -O3).
Bytes NextPackEntry(const Bytes &vData)
{
    // The 13 bytes before the data are the data size, the name length 5 and the name. Only the low
    // 16 bits of the size are written, so vData must be shorter than 65536 bytes.
    const uint8_t aHeader[] = {(uint8_t)vData.size(), (uint8_t)(vData.size() >> 8), 0, 0, 5, 0, 0, 0,
                               'b', '.', 'j', 'p', 'g'};
    Bytes vEntry(sizeof(aHeader) + vData.size());
    std::copy(aHeader, aHeader + sizeof(aHeader), vEntry.begin());
    std::copy(vData.begin(), vData.end(), vEntry.begin() + sizeof(aHeader));
    return vEntry;
}
} // namespace

// A decoder that reads its input in chunks could run past a short entry into the next one. The
// second picture has another size and only one component, so taking anything from it would show.
TEST(ImageJpeg, PackEntryFollowedByAnotherEntryDecodesOnlyItsOwnImage)
{
    Bytes vFirst = MakeJpeg(64, 48, 3, Pattern(64, 48, 3, 1));
    Bytes vSecond = MakeJpeg(80, 8, 1, Pattern(80, 8, 1, 2));
    uint32_t w, h;
    int n;
    Bytes vTopFirst = ReferenceJpeg(vFirst, &w, &h, &n);
    Bytes vExpected = FlipRows(vTopFirst, w * n);
    const Bytes vNext = NextPackEntry(vSecond);
    long nEnd = -1;
    SDecoded d = Decode(SOURCE_PACK, vFirst, L"a.jpg", 0, &vNext, &nEnd);
    ASSERT_EQ(d.nResult, K_OK);
    EXPECT_EQ(d.dwWidth, 64u);
    EXPECT_EQ(d.dwHeight, 48u);
    EXPECT_EQ(d.vPixels, vExpected);
    EXPECT_LE(nEnd, (long)vFirst.size()); // nothing of the next entry was read
}

// A JPEG cut short after its header decodes as libjpeg decodes the same bytes as a file: an
// end-of-image marker stands in for what is missing (nothing of a following entry does), from a
// file, a pack entry followed by another entry and memory alike, and nothing past the cut is read.
TEST(ImageJpeg, CutShortDecodesAsLibjpegDecodesTheFile)
{
    Bytes vColour = MakeJpeg(64, 48, 3, Pattern(64, 48, 3, 1));
    Bytes vProgressive = MakeJpeg(40, 40, 3, Pattern(40, 40, 3, 3), 90, true);
    Bytes vSecond = MakeJpeg(80, 8, 1, Pattern(80, 8, 1, 2));
    const Bytes vNext = NextPackEntry(vSecond);
    const struct
    {
        const char *szWhat;
        // A reference, so the cases share the pictures above without copying them; those must
        // outlive the table.
        const Bytes &vJpeg;
        size_t nCut;
    } aCases[] = {
        {"without its end marker", vColour, vColour.size() - 2},
        {"in the middle of the scan", vColour, vColour.size() / 2},
        {"a progressive picture in its later scans", vProgressive, vProgressive.size() * 2 / 3},
    };
    for (const auto &c : aCases)
    {
        SCOPED_TRACE(c.szWhat);
        const Bytes vCut(c.vJpeg.begin(), c.vJpeg.begin() + c.nCut);
        uint32_t w = 0, h = 0;
        int n = 0;
        const Bytes vTopFirst = ReferenceJpeg(vCut, &w, &h, &n);
        // An empty reference would leave nothing to compare with, so the case stops here.
        ASSERT_FALSE(vTopFirst.empty()) << "libjpeg decodes the cut file";
        for (ESource e : s_aSources)
        {
            long nEnd = -1;
            // The following entry is offered for every source, but the stream position is asked
            // for only with the pack.
            SDecoded d = Decode(e, vCut, L"cut.jpg", 0, &vNext, e == SOURCE_PACK ? &nEnd : nullptr);
            ASSERT_EQ(d.nResult, K_OK) << SourceName(e);
            EXPECT_EQ(d.nCalls, 1);
            EXPECT_EQ(d.dwWidth, w);
            EXPECT_EQ(d.dwHeight, h);
            EXPECT_EQ(d.vPixels, e == SOURCE_MEMORY ? vTopFirst : FlipRows(vTopFirst, w * n)) << SourceName(e);
            if (e == SOURCE_PACK)
            {
                EXPECT_LE(nEnd, (long)c.nCut);
            }
        }
    }
}

TEST(ImageJpeg, EntryEndingOnAChunkBoundary)
{
    // Entries whose size falls on and around a multiple of 4096 (the stream source's chunk): a
    // cut image decodes as libjpeg decodes the cut bytes, and the stream never passes the entry's
    // end although the rest of the picture follows it.
    Bytes vJpeg = MakeJpeg(256, 256, 3, Pattern(256, 256, 3, 5), 98);
    // Even the longest cut, at 8192, must lose more than the two-byte end marker, so that every
    // size really cuts into the picture.
    ASSERT_GT(vJpeg.size(), 8192u + 2);
    for (size_t nSize : {4095u, 4096u, 4097u, 8192u})
    {
        Bytes vEntry(vJpeg.begin(), vJpeg.begin() + nSize);
        // What follows the entry is the true continuation of the picture, so reading too far would
        // yield better pixels than the reference and be caught by the comparison.
        Bytes vRest(vJpeg.begin() + nSize, vJpeg.end());
        uint32_t w = 0, h = 0;
        int n = 0;
        const Bytes vTopFirst = ReferenceJpeg(vEntry, &w, &h, &n);
        long nEnd = -1;
        SDecoded d = Decode(SOURCE_PACK, vEntry, L"cut.jpg", 0, &vRest, &nEnd);
        ASSERT_EQ(d.nResult, K_OK) << nSize;
        EXPECT_EQ(d.vPixels, FlipRows(vTopFirst, w * n)) << nSize;
        EXPECT_LE(nEnd, (long)nSize) << nSize;
    }
    // A whole picture of exactly one or two chunks (a comment segment pads it) still decodes.
    Bytes vSmall = MakeJpeg(32, 32, 3, Pattern(32, 32, 3, 6), 90);
    // Leaves room for the four bytes of marker and length, and at least one byte of text, in the
    // smaller total.
    ASSERT_LT(vSmall.size() + 4, 4096u);
    for (size_t nTotal : {4096u, 8192u})
    {
        // For a picture of 1000 bytes and a total of 4096 this gives 3092 bytes of text, and the
        // length field then holds 3094.
        size_t nComment = nTotal - vSmall.size() - 4; // FF FE, two length bytes, then the text
        // The start marker has to stay first, so the comment goes in behind these two bytes and
        // the rest of the picture follows it.
        Bytes v(vSmall.begin(), vSmall.begin() + 2);
        // The length field counts its own two bytes but not the marker, and has to fit in 16 bits.
        size_t nLength = nComment + 2;
        ASSERT_LE(nLength, 0xFFFFu);
        Bytes vSegment = {0xFF, 0xFE, (uint8_t)(nLength >> 8), (uint8_t)nLength};
        vSegment.resize(vSegment.size() + nComment, 'c');
        v.insert(v.end(), vSegment.begin(), vSegment.end());
        v.insert(v.end(), vSmall.begin() + 2, vSmall.end());
        ASSERT_EQ(v.size(), nTotal);
        for (ESource e : s_aSources)
        {
            long nEnd = -1;
            SDecoded d = Decode(e, v, L"whole.jpg", 0, nullptr, e == SOURCE_PACK ? &nEnd : nullptr);
            EXPECT_EQ(d.nResult, K_OK) << nTotal << " from " << SourceName(e);
            EXPECT_EQ(d.dwWidth, 32u);
            if (e == SOURCE_PACK)
            {
                EXPECT_LE(nEnd, (long)nTotal);
            }
        }
    }
}

// In contrast to pictures cut in the scan, which still decode, these inputs break before an image
// has been described, so there is nothing to fill in and they must fail.
TEST(ImageJpeg, DamagedDataFailsWithoutAborting)
{
    Bytes vJpeg = MakeJpeg(16, 16, 3, Pattern(16, 16, 3));
    auto Changed = [](Bytes v, size_t i, uint8_t by) {
        v[i] = by;
        return v;
    };
    Bytes vBadMarkerLength = vJpeg;
    // Bytes 4 and 5 hold the length of the first segment, high byte first, so it now claims 65520
    // bytes.
    vBadMarkerLength[4] = 0xFF; // APP0 length far past the data
    vBadMarkerLength[5] = 0xF0;
    const struct
    {
        const char *szWhat;
        Bytes vData;
    } aCases[] = {
        {"empty", Bytes()},
        {"not a JPEG", Changed(vJpeg, 0, 0x00)},
        {"only the start marker", Bytes(vJpeg.begin(), vJpeg.begin() + 2)},
        {"cut in the header", Bytes(vJpeg.begin(), vJpeg.begin() + 30)},
        {"marker length past the end", vBadMarkerLength},
        {"PNG bytes", MakePng({4, 4, PNG_COLOR_TYPE_GRAY, 8, false, {}, {}}, Bytes(16, 9))},
    };
    for (ESource e : s_aSources)
        for (const auto &c : aCases)
        {
            SDecoded d = Decode(e, c.vData, L"bad.jpg");
            EXPECT_EQ(d.nResult, K_FAIL) << c.szWhat << " from " << SourceName(e);
            EXPECT_EQ(d.nCalls, 0) << c.szWhat;
        }
}

// ---------------------------------------------------------------------------------------------
// RAW

TEST(ImageRaw, ExactlyOneSizeIsAccepted)
{
    // A RAW file has no header, so its length is the only thing to check: 256 * 256 * 3 = 196608
    // bytes.
    Bytes vRaw = Pattern(256, 256, 3, 11);
    ASSERT_EQ(vRaw.size(), 196608u);
    for (ESource e : s_aSources)
    {
        SDecoded d = Decode(e, vRaw, L"dump.raw");
        ASSERT_EQ(d.nResult, K_OK) << SourceName(e);
        EXPECT_EQ(d.dwWidth, 256u);
        EXPECT_EQ(d.dwHeight, 256u);
        EXPECT_EQ(d.dwBits, 24u);
        // The bytes pass through untouched, with neither a swap of red and blue nor a flip of
        // rows.
        EXPECT_EQ(d.vPixels, vRaw) << SourceName(e);
        EXPECT_EQ(Decode(e, Bytes(vRaw.begin(), vRaw.end() - 1), L"dump.RAW").nResult, K_FAIL) << SourceName(e);
        // One byte too many is refused just like one too few; extra data is not ignored as it is
        // behind a complete run-length TGA.
        Bytes vLonger = vRaw;
        vLonger.push_back(0);
        EXPECT_EQ(Decode(e, vLonger, L"dump.raw").nResult, K_FAIL) << SourceName(e);
    }
}
