// The pictures the game loads from its pack and the sounds it plays, checked
// against the names of the game text and the places' hole and store table.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <jpeglib.h>
#include <png.h>

#include "game/KaltoPlaces.h"
#include "pack/PackLookup.h"
#include "params/CParameterText.h"
#include "params/EmbeddedTexts.h"
#include "tools/assetgen/Loudness.h"

namespace
{
    // Pixels lie without padding between rows. The PNG decoder leaves 4 channels and the JPEG
    // decoder 3, so byte [3] is alpha only in a picture that came from a PNG; in a JPEG it would
    // be the next pixel's red.
    struct SPicture
    {
        int nW = 0, nH = 0, nChannels = 0;
        std::vector<uint8_t> aby;     // rows top first
        // No bounds check: the caller keeps x below nW and y below nH. In a 128 wide RGBA picture,
        // (2, 1) gives (128 + 2) * 4 = byte 520.
        const uint8_t* Px(int x, int y) const { return &aby[(size_t(y) * nW + x) * nChannels]; }
    };

    // Reads header and data by turns until PackReadEntry returns something other than K_OK, so the
    // end of the pack and an unreadable header both just end the list. A pack that can't be opened
    // gives an empty map.
    std::map<std::string, std::vector<uint8_t>> ReadPack()
    {
        std::map<std::string, std::vector<uint8_t>> entries;
        FILE* pFile = std::fopen(KALTO_TEST_PACK, "rb");
        if (!pFile)
            return entries;
        SPackItem item;
        while (PackReadEntry(pFile, &item) == K_OK)
        {
            std::vector<uint8_t> data(item.dwSize);
            // The data must be read in full, as the next header is read from where it ends. A
            // short read drops this entry and keeps those before it. An entry of no bytes skips
            // the read, and is still listed.
            if (item.dwSize && std::fread(data.data(), 1, item.dwSize, pFile) != item.dwSize)
                break;
            // The name is cut by its stored length, not by a terminator. If a name comes twice,
            // emplace keeps the first entry.
            entries.emplace(std::string(item.szName, item.dwNameLength), std::move(data));
        }
        std::fclose(pFile);
        return entries;
    }

    // Uses libpng's simplified interface, which converts whatever colour type the file has to
    // 8-bit RGBA, so the tests can read alpha without looking at the file's own format.
    bool DecodePng(const std::vector<uint8_t>& data, SPicture& pic)
    {
        png_image image;
        // libpng requires the structure zeroed and its version set before the first call, and
        // refuses it otherwise.
        std::memset(&image, 0, sizeof(image));
        image.version = PNG_IMAGE_VERSION;
        if (!png_image_begin_read_from_memory(&image, data.data(), data.size()))
            return false;
        // The format must be chosen before PNG_IMAGE_SIZE, which works out the buffer from it: 128
        // x 128 at 4 bytes is 65536.
        image.format = PNG_FORMAT_RGBA;
        pic.nW = int(image.width);
        pic.nH = int(image.height);
        pic.nChannels = 4;
        pic.aby.resize(PNG_IMAGE_SIZE(image));
        // A row stride of 0 means rows packed tightly from the top, the layout Px counts on.
        bool bOk = png_image_finish_read(&image, nullptr, pic.aby.data(), 0, nullptr) != 0;
        png_image_free(&image);
        return bOk;
    }

    // The libjpeg manager must stay the first member: the library knows only a pointer to it, and
    // OnJpegError casts that pointer back to the whole structure to reach the jump buffer.
    struct SJpegError
    {
        jpeg_error_mgr mgr;
        jmp_buf jump;
    };

    // libjpeg's own error_exit ends the process, which would take the whole test run with it. The
    // handler may not return to the library either, so it jumps back into DecodeJpeg.
    void OnJpegError(j_common_ptr pInfo)
    {
        longjmp(reinterpret_cast<SJpegError*>(pInfo->err)->jump, 1);
    }

    bool DecodeJpeg(const std::vector<uint8_t>& data, SPicture& pic)
    {
        jpeg_decompress_struct cinfo;
        SJpegError err;
        cinfo.err = jpeg_std_error(&err.mgr);
        // Set after jpeg_std_error, which fills in all the handlers and would overwrite this one.
        err.mgr.error_exit = OnJpegError;
        // Returns 0 when the jump point is set, and 1 when OnJpegError jumps back here. It must
        // come before the libjpeg calls below, since an error in one of them needs a place to
        // land.
        if (setjmp(err.jump))
        {
            jpeg_destroy_decompress(&cinfo);
            return false;
        }
        jpeg_create_decompress(&cinfo);
        jpeg_mem_src(&cinfo, const_cast<uint8_t*>(data.data()), (unsigned long)data.size());
        jpeg_read_header(&cinfo, TRUE);
        // Has to stand between reading the header, which sets a default colour space, and starting
        // the decompression, which fixes it. The buffer below counts on 3 bytes a pixel.
        cinfo.out_color_space = JCS_RGB;
        jpeg_start_decompress(&cinfo);
        pic.nW = int(cinfo.output_width);
        pic.nH = int(cinfo.output_height);
        pic.nChannels = 3;
        pic.aby.resize(size_t(pic.nW) * pic.nH * 3);
        while (cinfo.output_scanline < cinfo.output_height)
        {
            // jpeg_read_scanlines moves output_scanline on, so the row's address is worked out
            // anew each turn.
            JSAMPROW pRow = &pic.aby[size_t(cinfo.output_scanline) * pic.nW * 3];
            jpeg_read_scanlines(&cinfo, &pRow, 1);
        }
        jpeg_finish_decompress(&cinfo);
        jpeg_destroy_decompress(&cinfo);
        return true;
    }

    // Cuts each wide character down to one char, which is right for plain ASCII file names and
    // would garble others.
    std::string Narrow(const wchar_t* sz)
    {
        std::string s;
        for (; *sz; ++sz)
            s += char(*sz);
        return s;
    }

    // A file name from the game text; empty when the key is missing.
    std::string GameName(const wchar_t* szSection, const std::wstring& szKey)
    {
        // Built on the first call and shared by later ones, so the game text is not parsed again
        // for each name.
        static CParameterText s_text(g_szGameParams, g_dwGameParamsSize);
        wchar_t szOut[K_PARAM_BUFFER];
        if (s_text.GetString(szSection, szKey.c_str(), L"", szOut) != K_OK)
            return std::string();
        return Narrow(szOut);
    }

    struct SExpected
    {
        const wchar_t* szSection;
        std::wstring szKey;
        int nW, nH;
        bool bJpeg;
        bool bSprite;    // must fade to transparent at its border
    };

    // The table the pack is checked against: 10 backgrounds and place pictures, 1 for MG, 7 single
    // sprites, 24 for the grains, 9 dialog pieces, 3 button pieces and 2 more, 56 together. A
    // picture added to the game text needs a row here and a new total in the test.
    std::vector<SExpected> PictureKeys()
    {
        std::vector<SExpected> a;
        const wchar_t* G = L"GENERAL";
        for (int n = 1; n <= 5; ++n)
        {
            a.push_back({ G, L"BG_" + std::to_wstring(n) + L"_TEXTURE_FILE_NAME", 960, 640, true, false });
            a.push_back({ G, L"PLACE_" + std::to_wstring(n) + L"_TEXTURE_FILE_NAME", 128, 128, false, true });
        }
        a.push_back({ G, L"MG_TEXTURE_FILE_NAME", 960, 640, true, false });
        for (const wchar_t* sz : { L"LOGO_DEV", L"TOUCH", L"ARROW_STOP", L"ARROW_LEFT", L"ARROW_RIGHT", L"ARROW_RETURN", L"ARROW_STAR" })
            a.push_back({ G, std::wstring(sz) + L"_TEXTURE_FILE_NAME", 128, 128, false, true });
        for (int n = 1; n <= 12; ++n)
        {
            a.push_back({ G, L"GRAIN_" + std::to_wstring(n) + L"_TEXTURE_FILE_NAME", 128, 128, false, true });
            a.push_back({ G, L"GRAIN_H" + std::to_wstring(n) + L"_TEXTURE_FILE_NAME", 128, 128, false, true });
        }
        // The bSprite flag is false for these pieces, so they may be opaque right up to their
        // edges.
        const wchar_t* M = L"MESSAGE_BOX";
        for (const wchar_t* sz : { L"DLG_UPPER_LEFT", L"DLG_UPPER", L"DLG_UPPER_RIGHT", L"DLG_LEFT", L"DLG_BODY", L"DLG_RIGHT",
                                   L"DLG_LOWER_LEFT", L"DLG_LOWER", L"DLG_LOWER_RIGHT" })
            a.push_back({ M, std::wstring(sz) + L"_TEXTURE_FILE_NAME", 32, 32, false, false });
        for (const wchar_t* sz : { L"BUTTON_LEFT", L"BUTTON_BODY", L"BUTTON_RIGHT" })
            a.push_back({ M, std::wstring(sz) + L"_TEXTURE_FILE_NAME", 32, 96, false, false });
        a.push_back({ M, L"DLG_BACKGROUND_TEXTURE_FILE_NAME", 64, 64, false, false });
        a.push_back({ M, L"DLG_BLANK_TEXTURE_FILE_NAME", 16, 16, false, false });
        return a;
    }

    // The pack is read once, on the first call, and shared by the tests of this program. A failed
    // read is kept too: the map then stays empty for the rest of the run.
    const std::map<std::string, std::vector<uint8_t>>& Pack()
    {
        static const std::map<std::string, std::vector<uint8_t>> s_pack = ReadPack();
        return s_pack;
    }

    // Picks the decoder by the ending of the name, compared with case. The length test comes first
    // because size() - 4 would wrap round for a shorter name. False means either that the name is
    // not in the pack or that decoding failed.
    bool LoadPicture(const std::string& szName, SPicture& pic)
    {
        auto it = Pack().find(szName);
        if (it == Pack().end())
            return false;
        bool bJpeg = szName.size() > 4 && szName.compare(szName.size() - 4, 4, ".jpg") == 0;
        return bJpeg ? DecodeJpeg(it->second, pic) : DecodePng(it->second, pic);
    }
}

TEST(AssetPictures, EveryPictureOfTheGameTextIsInThePackWithItsFormatAndSize)
{
    ASSERT_FALSE(Pack().empty()) << KALTO_TEST_PACK;
    std::vector<SExpected> aKeys = PictureKeys();
    EXPECT_EQ(aKeys.size(), 56u);
    // Besides the pictures, the pack holds the catalogues of the languages (lang.xx.mo).
    size_t nCatalogs = 0;
    for (const auto &entry : Pack())
        nCatalogs += entry.first.compare(0, 5, "lang.") == 0;
    EXPECT_EQ(5u, nCatalogs);
    // With 5 catalogues the pack must hold 61 entries. The equal count here and the search for
    // each key below work together: one finds pictures too many, the other pictures missing.
    EXPECT_EQ(Pack().size() - nCatalogs, aKeys.size()) << "the pack holds pictures the game never asks for";
    for (const SExpected& key : aKeys)
    {
        std::string szName = GameName(key.szSection, key.szKey);
        SCOPED_TRACE(szName);
        ASSERT_FALSE(szName.empty());
        auto it = Pack().find(szName);
        ASSERT_NE(it, Pack().end()) << "missing from the pack";
        const std::vector<uint8_t>& data = it->second;
        // Keeps both signature comparisons below within the data; the PNG one reads 8 bytes.
        ASSERT_GE(data.size(), 8u);
        if (key.bJpeg)
            EXPECT_TRUE(data[0] == 0xFF && data[1] == 0xD8) << "not a JPEG";
        else
            EXPECT_EQ(std::memcmp(data.data(), "\x89PNG\r\n\x1a\n", 8), 0) << "not a PNG";
        SPicture pic;
        ASSERT_TRUE(key.bJpeg ? DecodeJpeg(data, pic) : DecodePng(data, pic));
        EXPECT_EQ(pic.nW, key.nW);
        EXPECT_EQ(pic.nH, key.nH);
        if (key.bSprite)
        {
            // A sprite that reaches its border shows a hard square edge when drawn.
            int nEdge = 0;
            // One loop walks all four edges, with i as column and as row. That works because the
            // sprites in the table are square, 128 x 128, and are PNGs with alpha at [3].
            for (int i = 0; i < pic.nW; ++i)
                nEdge = std::max({ nEdge, int(pic.Px(i, 0)[3]), int(pic.Px(i, pic.nH - 1)[3]),
                                   int(pic.Px(0, i)[3]), int(pic.Px(pic.nW - 1, i)[3]) });
            EXPECT_LE(nEdge, 2) << "opaque at the border";
        }
    }
}

TEST(AssetPictures, TintedPicturesAreWhiteEvenWhereTransparent)
{
    // The game tints the glows and the touch ring; filtering at their soft edges mixes in
    // the colour of transparent texels, so black there would show as a dark fringe.
    std::vector<std::string> aNames = { "touch.png" };
    for (int n = 1; n <= 12; ++n)
        aNames.push_back("grainset.h" + std::to_string(n) + ".png");
    for (const std::string& szName : aNames)
    {
        SCOPED_TRACE(szName);
        SPicture pic;
        ASSERT_TRUE(LoadPicture(szName, pic));
        int nDarkest = 255;
        // Takes the darkest of the three colour channels over the whole picture and leaves alpha
        // out on purpose, so a fully transparent black pixel fails as well.
        for (int y = 0; y < pic.nH; ++y)
            for (int x = 0; x < pic.nW; ++x)
                nDarkest = std::min({ nDarkest, int(pic.Px(x, y)[0]), int(pic.Px(x, y)[1]), int(pic.Px(x, y)[2]) });
        EXPECT_GE(nDarkest, 250);
    }
}

TEST(AssetPictures, GlowsOutlineTheirPiles)
{
    // The glow quad is 62.1 points where the pile's is 54: the glow must reach past the pile.
    for (int n : { 1, 5, 12 })
    {
        SCOPED_TRACE(n);
        SPicture pile, glow;
        ASSERT_TRUE(LoadPicture("grainset." + std::to_string(n) + ".png", pile));
        ASSERT_TRUE(LoadPicture("grainset.h" + std::to_string(n) + ".png", glow));
        // Width in points of the part with alpha above 64, faint edges left out. Columns 14 to 113
        // of 128 are 100 pixels: 42.2 points in a pile's quad but 48.5 in a glow's, so the same
        // outline grows with the larger quad. With no such pixel the result is negative (-54 for a
        // pile).
        auto extent = [](const SPicture& pic, float fPoints) {
            int nMin = pic.nW, nMax = -1;
            for (int y = 0; y < pic.nH; ++y)
                for (int x = 0; x < pic.nW; ++x)
                    if (pic.Px(x, y)[3] > 64)
                    {
                        nMin = std::min(nMin, x);
                        nMax = std::max(nMax, x);
                    }
            return (nMax - nMin + 1) * fPoints / float(pic.nW);
        };
        float fPile = extent(pile, 54.0f), fGlow = extent(glow, 62.1f);
        // Catches an empty or nearly empty pile, against which nearly any glow would pass the next
        // check.
        EXPECT_GT(fPile, 10.0f);
        EXPECT_GT(fGlow, fPile + 2.0f);
    }
}

namespace
{
    // Centre and radius in the logical points of the places' table, not in picture pixels.
    struct SDrawn
    {
        float fX, fY, fR;
    };

    // kind -> place -> index -> where the generator drew it
    std::map<std::string, std::map<int, std::map<int, SDrawn>>> ReadPositions()
    {
        std::map<std::string, std::map<int, std::map<int, SDrawn>>> m;
        // A file that can't be opened gives an empty map; the board test then fails at its first
        // hole, where it asks for the index.
        std::ifstream file(std::string(KALTO_TEST_PICTURES) + "/board_positions.txt");
        std::string szLine;
        while (std::getline(file, szLine))
        {
            if (szLine.empty() || szLine[0] == '#')
                continue;
            std::istringstream in(szLine);
            std::string szKind;
            int nPlace, nIndex;
            SDrawn d;
            // A line counts only if all six values parse. "hole 0 3 100 200 22" is stored under
            // hole, place 0, index 3; a later line for the same three keys replaces it.
            if (in >> szKind >> nPlace >> nIndex >> d.fX >> d.fY >> d.fR)
                m[szKind][nPlace][nIndex] = d;
        }
        return m;
    }

    // A cup differs in brightness inside its rim from the wood around it. Light from one side
    // brightens one wall and darkens the opposite one by about as much, so the step
    // across the rim, summed all round, is largest when the rings are centred on the cup.
    void FindCup(const SPicture& pic, float fX, float fY, float fR, float fOuter, float& fFoundX, float& fFoundY)
    {
        // Brightness weighted for the eye. Coordinates are clamped, so a ring that runs off the
        // picture reads the nearest edge pixel instead of memory outside it.
        auto lum = [&](float px, float py) {
            int x = std::clamp(int(px), 0, pic.nW - 1), y = std::clamp(int(py), 0, pic.nH - 1);
            const uint8_t* p = pic.Px(x, y);
            return 0.3f * p[0] + 0.59f * p[1] + 0.11f * p[2];
        };
        // Tries 25 x 25 centres, up to 6 points off each way in half-point steps. No absolute sum
        // is below this start value, so the first centre tried already sets both results.
        float fBest = -1e9f;
        for (float dy = -6.0f; dy <= 6.0f; dy += 0.5f)
            for (float dx = -6.0f; dx <= 6.0f; dx += 0.5f)
            {
                // Logical portrait point (x, y) lies at pixel (2 (480 - y), 2 x) of the picture.
                float px = 2 * (480 - fY - dy), py = 2 * (fX + dx), fSum = 0.0f;
                const int nSteps = 72;
                // 72 angles, one every 5 degrees, with two rings outside the rim added and two
                // inside taken away. As many are added as subtracted, so an even surface sums to
                // about 0.
                for (int k = 0; k < nSteps; ++k)
                {
                    float a = 6.2831853f * k / nSteps, ca = std::cos(a), sa = std::sin(a);
                    // Radii are doubled because the picture has two pixels to a point. For a
                    // radius of 22 and fOuter 0.12 the outer rings lie at 46.6 and 49.3 pixels,
                    // the inner ones at 35.2 and 39.6.
                    for (float f : { 1.0f + fOuter * 0.5f, 1.0f + fOuter })
                        fSum += lum(px + 2 * fR * f * ca, py + 2 * fR * f * sa);
                    for (float f : { 0.80f, 0.90f })
                        fSum -= lum(px + 2 * fR * f * ca, py + 2 * fR * f * sa);
                }
                // Inside may be darker (a cup) or lighter (a bowl on dark ground) than outside.
                fSum = std::fabs(fSum);
                if (fSum > fBest)
                {
                    fBest = fSum;
                    fFoundX = fX + dx;
                    fFoundY = fY + dy;
                }
            }
    }
}

TEST(AssetBoards, EachPlaceDrawsItsCupsAndStoresOnItsTablePositions)
{
    auto drawn = ReadPositions();
    for (int nPlace = 0; nPlace < KALTO_PLACE_COUNT; ++nPlace)
    {
        SCOPED_TRACE(g_aPlaces[nPlace].szName);
        const SPlacePositions& place = g_aPlaces[nPlace];
        SPicture pic;
        // Places count from 0 in the table but from 1 in the file names: place 0 is drawn on
        // background.1.jpg.
        ASSERT_TRUE(LoadPicture("background." + std::to_string(nPlace + 1) + ".jpg", pic));
        // Holes come first and stores after them, so i equal to KALTO_PLACE_HOLES is store 0.
        for (int i = 0; i < KALTO_PLACE_HOLES + KALTO_PLACE_STORES; ++i)
        {
            bool bStore = i >= KALTO_PLACE_HOLES;
            int nIndex = bStore ? i - KALTO_PLACE_HOLES : i;
            SCOPED_TRACE(std::string(bStore ? "store " : "hole ") + std::to_string(nIndex));
            float fX = bStore ? place.aStores[nIndex].x : place.aHoles[nIndex].x;
            float fY = bStore ? place.aStores[nIndex].y : place.aHoles[nIndex].y;
            // operator[] makes an empty map for a kind or place that was not in the file, so the
            // lookup itself can't fail and the count below reports the gap.
            auto& byIndex = drawn[bStore ? "store" : "hole"][nPlace];
            ASSERT_TRUE(byIndex.count(nIndex)) << "the generator did not say where it drew this";
            const SDrawn& d = byIndex[nIndex];
            // Two separate checks against the table: here the position the generator wrote down,
            // further down the one measured in the finished picture. A picture made from older
            // positions would pass one and fail the other.
            EXPECT_NEAR(d.fX, fX, 2.0f);
            EXPECT_NEAR(d.fY, fY, 2.0f);
            // Room for a pile: the twelve-seed picture spans about 40 of its 54 points.
            EXPECT_GE(d.fR, 20.0f);
            float fFoundX = 0, fFoundY = 0;
            // A bowl's hollow lies its wall's width (9 points) inside its outline; the
            // rings stay on the flat wood, off the rounded edges.
            if (bStore)
                FindCup(pic, fX, fY, d.fR - 9.0f, 0.09f, fFoundX, fFoundY);
            else
                FindCup(pic, fX, fY, d.fR, 0.12f, fFoundX, fFoundY);
            EXPECT_NEAR(fFoundX, fX, 2.0f);
            EXPECT_NEAR(fFoundY, fY, 2.0f);
        }
    }
}

namespace
{
    // Values stay 0 when the file has no "fmt " chunk, which the tests then reject. Stereo samples
    // are interleaved, left then right.
    struct SWave
    {
        uint16_t wFormat = 0, wChannels = 0, wBits = 0;
        uint32_t dwRate = 0;
        std::vector<int16_t> anSamples;
    };

    // Walks the RIFF chunks in whatever order they come and skips those it does not know.
    bool ReadWave(const std::string& szPath, SWave& wave)
    {
        std::ifstream file(szPath, std::ios::binary);
        std::vector<uint8_t> a((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        if (a.size() < 12 || std::memcmp(a.data(), "RIFF", 4) || std::memcmp(a.data() + 8, "WAVE", 4))
            return false;
        // Puts the little-endian values together byte by byte, so neither the machine's byte order
        // nor the alignment matters.
        auto u32 = [&](size_t i) { return uint32_t(a[i]) | uint32_t(a[i + 1]) << 8 | uint32_t(a[i + 2]) << 16 | uint32_t(a[i + 3]) << 24; };
        auto u16 = [&](size_t i) { return uint16_t(a[i] | a[i + 1] << 8); };
        for (size_t i = 12; i + 8 <= a.size();)
        {
            uint32_t dwSize = u32(i + 4);
            // A chunk that claims more bytes than the file has makes the whole read fail, before
            // its contents are touched.
            if (i + 8 + dwSize > a.size())
                return false;
            // The 16 bytes asked for cover the fields read here, the last of which ends 24 bytes
            // after the chunk's start.
            if (!std::memcmp(&a[i], "fmt ", 4) && dwSize >= 16)
            {
                wave.wFormat = u16(i + 8);
                wave.wChannels = u16(i + 10);
                wave.dwRate = u32(i + 12);
                wave.wBits = u16(i + 22);
            }
            else if (!std::memcmp(&a[i], "data", 4))
                for (uint32_t k = 0; k + 1 < dwSize; k += 2)
                    wave.anSamples.push_back(int16_t(u16(i + 8 + k)));
            // Chunks are padded to an even length that their size leaves out: a chunk of 5 bytes
            // takes 8 + 5 + 1 = 14. Without the last term, each chunk after an odd one would be
            // misread.
            i += 8 + dwSize + (dwSize & 1);
        }
        return true;
    }
}

TEST(AssetSounds, EverySoundOfTheGameTextIsMonoPcmAtMinusThreeDecibels)
{
    struct SSound { std::wstring szKey; float fMaxSeconds; };
    std::vector<SSound> aSounds;
    for (int n = 1; n <= 6; ++n)
    {
        aSounds.push_back({ L"DROP_GRAIN_" + std::to_wstring(n) + L"_SOUND_FILE_NAME", 0.25f });
        aSounds.push_back({ L"DROP_GRAINS_" + std::to_wstring(n) + L"_SOUND_FILE_NAME", 0.25f });
    }
    for (int n = 1; n <= 3; ++n)
        aSounds.push_back({ L"TAKE_GRAINS_" + std::to_wstring(n) + L"_SOUND_FILE_NAME", 0.8f });
    aSounds.push_back({ L"WIN_SOUND_FILE_NAME", 2.0f });
    aSounds.push_back({ L"LOSE_SOUND_FILE_NAME", 2.0f });
    for (const SSound& sound : aSounds)
    {
        std::string szName = GameName(L"SOUNDS", sound.szKey);
        SCOPED_TRACE(szName);
        ASSERT_FALSE(szName.empty());
        SWave wave;
        ASSERT_TRUE(ReadWave(std::string(KALTO_TEST_DATA) + "/" + szName, wave));
        // Format 1 is uncompressed PCM.
        EXPECT_EQ(wave.wFormat, 1);
        EXPECT_EQ(wave.wChannels, 1);
        EXPECT_EQ(wave.dwRate, 44100u);
        EXPECT_EQ(wave.wBits, 16);
        // More than 10 ms at 44100 Hz. It must stop the test, as front() and back() below need at
        // least one sample.
        ASSERT_GT(wave.anSamples.size(), 441u);
        EXPECT_LE(wave.anSamples.size() / 44100.0f, sound.fMaxSeconds);
        int nPeak = 0;
        for (int16_t n : wave.anSamples)
            nPeak = std::max(nPeak, std::abs(int(n)));
        // Full scale is 32768, so -3 dB is a peak near 23198, and the half decibel allowed either
        // way spans about 21900 to 24570. A silent file gives minus infinity and fails.
        float fPeakDb = 20.0f * std::log10(nPeak / 32768.0f);
        EXPECT_NEAR(fPeakDb, -3.0f, 0.5f);
        EXPECT_LT(nPeak, 32767) << "clipped";
        // Faded in and out: no step at either end.
        EXPECT_LE(std::abs(int(wave.anSamples.front())), 64);
        // 64 of 32768 is about -54 dB, too small a step to be heard as a click.
        EXPECT_LE(std::abs(int(wave.anSamples.back())), 64);
    }
}

TEST(AssetSounds, TheLoudnessMeterReadsTheKnownCases)
{
    // At 48 kHz the K weighting has the coefficients published with it.
    SBiquad shelf, highPass;
    KWeighting(48000.0, &shelf, &highPass);
    EXPECT_NEAR(shelf.b0, 1.53512485958697, 1e-9);
    EXPECT_NEAR(shelf.b1, -2.69169618940638, 1e-9);
    EXPECT_NEAR(shelf.b2, 1.19839281085285, 1e-9);
    EXPECT_NEAR(shelf.a1, -1.69065929318241, 1e-9);
    EXPECT_NEAR(shelf.a2, 0.73248077421585, 1e-9);
    EXPECT_NEAR(highPass.a1, -1.99004745483398, 1e-9);
    EXPECT_NEAR(highPass.a2, 0.99007225036621, 1e-9);
    // A full-scale 1 kHz tone in one channel of two reads -3.01 LUFS, at either rate; silence
    // is gated away; a tone 20 dB lower reads 20 LU lower.
    for (double dRate : { 22050.0, 44100.0 })
    {
        const size_t nFrames = size_t(dRate * 5);
        std::vector<float> af(nFrames * 2, 0.0f);
        // Fills the left channel alone; the right one keeps its zeros.
        for (size_t i = 0; i < nFrames; ++i)
            af[2 * i] = float(std::sin(2.0 * 3.14159265358979 * 1000.0 * double(i) / dRate));
        EXPECT_NEAR(IntegratedLoudness(af.data(), nFrames, 2, dRate), -3.01, 0.05) << dRate;
        // A tenth of the amplitude is 20 dB less, hence -3.01 - 20 = -23.01 below.
        for (float& f : af)
            f *= 0.1f;
        EXPECT_NEAR(IntegratedLoudness(af.data(), nFrames, 2, dRate), -23.01, 0.05) << dRate;
        std::vector<float> afSilence(nFrames * 2, 0.0f);
        EXPECT_LT(IntegratedLoudness(afSilence.data(), nFrames, 2, dRate), -70.0);
    }
}

TEST(AssetSounds, TheMusicIsASeamlessLoopUnderTheEffects)
{
    const std::string szName = GameName(L"SOUNDS", L"avoid");
    EXPECT_TRUE(szName.empty()); // the game's default name then
    SWave wave;
    ASSERT_TRUE(ReadWave(std::string(KALTO_TEST_DATA) + "/AfricanFields.light.wav", wave));
    EXPECT_EQ(wave.wFormat, 1);
    // Stops the test if it fails, since everything below takes the samples in pairs.
    ASSERT_EQ(wave.wChannels, 2);
    EXPECT_TRUE(wave.dwRate == 22050u || wave.dwRate == 44100u);
    EXPECT_EQ(wave.wBits, 16);
    const size_t nFrames = wave.anSamples.size() / 2;
    const double dSeconds = double(nFrames) / wave.dwRate;
    EXPECT_GE(dSeconds, 60.0);
    EXPECT_LE(dSeconds, 120.0);

    std::vector<float> af(wave.anSamples.size());
    int nPeak = 0;
    for (size_t i = 0; i < af.size(); ++i)
    {
        af[i] = wave.anSamples[i] / 32768.0f;
        nPeak = std::max(nPeak, std::abs(int(wave.anSamples[i])));
    }
    const double dPeakDb = 20.0 * std::log10(nPeak / 32768.0);
    const double dLoudness = IntegratedLoudness(af.data(), nFrames, 2, wave.dwRate);
    EXPECT_LE(dPeakDb, -1.0);
    EXPECT_NEAR(dLoudness, -20.0, 1.5);
    // The end joins the start: over the last 10 ms, the seam and the first 10 ms, no step from
    // one frame to the next is larger than the largest anywhere else in the piece.
    const size_t nTen = wave.dwRate / 100;
    // The larger jump of the two channels between frames i and j, so a click in one channel is not
    // hidden by the other.
    auto step = [&](size_t i, size_t j) {
        return std::max(std::abs(int(wave.anSamples[2 * i]) - int(wave.anSamples[2 * j])),
                        std::abs(int(wave.anSamples[2 * i + 1]) - int(wave.anSamples[2 * j + 1])));
    };
    int nInside = 0, nSeam = 0;
    for (size_t i = nTen; i + 1 < nFrames - nTen; ++i)
        nInside = std::max(nInside, step(i, i + 1));
    // Runs across the end by modulo. With 1000 frames and nTen 10, k goes from frame 990 up to
    // 999, whose next frame is 0, and on to the step from 9 to 10.
    for (size_t k = 0; k < 2 * nTen; ++k)
    {
        const size_t i = (nFrames - nTen + k) % nFrames;
        nSeam = std::max(nSeam, step(i, (i + 1) % nFrames));
    }
    EXPECT_LE(nSeam, nInside);

    // The effects at their loudest 400 ms: even the shortest drop is louder than the music at
    // the game's first volume (0.5, a quarter of the amplitude: 12 dB down), and the longer
    // sounds than the music at full volume.
    const double dDefaultVolume = dLoudness + 20.0 * std::log10(0.25);
    // Serves the printed line alone. It starts at 0 because the effects read below that.
    double dQuietestEffect = 0.0;
    struct SEffect { const wchar_t* szKey; bool bSustained; };
    for (const SEffect& e : { SEffect{ L"DROP_GRAIN_1_SOUND_FILE_NAME", false }, SEffect{ L"DROP_GRAINS_1_SOUND_FILE_NAME", false },
                              SEffect{ L"TAKE_GRAINS_1_SOUND_FILE_NAME", true }, SEffect{ L"WIN_SOUND_FILE_NAME", true },
                              SEffect{ L"LOSE_SOUND_FILE_NAME", true } })
    {
        SWave effect;
        ASSERT_TRUE(ReadWave(std::string(KALTO_TEST_DATA) + "/" + GameName(L"SOUNDS", e.szKey), effect));
        // A window of 0.4 s, 17640 samples at 44100 Hz, moved on by 0.1 s each turn.
        std::vector<float> afEffect(size_t(effect.dwRate * 0.4), 0.0f);
        double dLoudest = -200.0;
        for (size_t nAt = 0; nAt < effect.anSamples.size(); nAt += effect.dwRate / 10)
        {
            // Cleared each time, or the last windows, which run past the end of the sound, would
            // keep samples of the window before. A drop of 0.25 s fills 11025 samples and the rest
            // counts as silence.
            std::fill(afEffect.begin(), afEffect.end(), 0.0f);
            for (size_t i = 0; i < afEffect.size() && nAt + i < effect.anSamples.size(); ++i)
                afEffect[i] = effect.anSamples[nAt + i] / 32768.0f;
            dLoudest = std::max(dLoudest, IntegratedLoudness(afEffect.data(), afEffect.size(), 1, effect.dwRate));
        }
        // A sustained sound has to beat the music at full volume, a drop the music 12 dB lower:
        // with music at -20 LUFS the limits are -20 and about -32.
        EXPECT_GT(dLoudest, e.bSustained ? dLoudness : dDefaultVolume) << Narrow(e.szKey);
        dQuietestEffect = std::min(dQuietestEffect, dLoudest);
    }
    // Shows the measured values for tuning the sounds by; no check depends on it.
    printf("music: %.1f s, peak %.2f dBFS, %.2f LUFS, largest step %d inside and %d at the seam; "
           "quietest effect at its loudest %.1f LUFS\n",
           dSeconds, dPeakDb, dLoudness, nInside, nSeam, dQuietestEffect);
}
