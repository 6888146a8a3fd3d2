/*
 * Builds small PNG, JPEG and TGA images in memory and runs image bytes through the decoder by one
 * of three routes, recording what comes out. Decode prepares the input for the chosen source, and
 * the decoder hands its picture to CaptureSink, which copies it into the SCapture that Decode
 * owns. The image builders take samples in the layout Pattern produces, so the expected pixels are
 * known beforehand. ReferenceJpeg gives an independent result by running libjpeg over the same
 * bytes. Decode's file route and ReferenceJpeg share the one folder that TempDir creates on first
 * use.
 */
#include "tests/image/ImageFixtures.h"

#include <png.h>

#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
// jpeglib.h needs size_t and FILE first.
#include <jpeglib.h>

// pUser must point to an SCapture. A repeated call overwrites the earlier picture but still raises
// nCalls, so a test can tell one delivery from several.
KRESULT CaptureSink(void *pUser, const SPixelImage *pImage, int32_t nReserved, const wchar_t *szName)
{
    SCapture *pCapture = (SCapture *)pUser;
    SDecoded &d = pCapture->decoded;
    d.nCalls++;
    d.dwWidth = pImage->wWidth;
    d.dwHeight = pImage->wHeight;
    d.dwBits = pImage->dwBitsPerPixel;
    d.nReserved = nReserved;
    d.strName = szName ? szName : L"";
    // The size assumes whole bytes per pixel and rows without padding: 24 x 20 at 24 bits gives 24
    // * 20 * 3 = 1440 bytes. Casting the first factor keeps the product in size_t.
    size_t n = (size_t)pImage->wWidth * pImage->wHeight * (pImage->dwBitsPerPixel / 8);
    d.vPixels.assign(pImage->pPixels, pImage->pPixels + n);
    return pCapture->nSinkResult;
}

const char *SourceName(ESource e)
{
    switch (e)
    {
    case SOURCE_MEMORY:
        return "memory";
    case SOURCE_PACK:
        return "pack";
    default:
        return "file";
    }
}

std::string TempDir()
{
    static std::string s_strDir;
    if (s_strDir.empty())
    {
        s_strDir = MakeTempDir("kalto-image-");
        // Going on with an empty name would put the fixtures directly under the root directory.
        if (s_strDir.empty())
            abort();
        // The handler is registered after the static string is constructed, so at exit it runs
        // before that string is destroyed and can still read the path.
        atexit([] { RemoveTree(s_strDir); });
    }
    return s_strDir;
}

SDecoded Decode(ESource eSource, const Bytes &vData, const wchar_t *szName, int32_t nReserved, const Bytes *pAfter,
                long *pEndOffset)
{
    SCapture capture;
    KRESULT r = K_FAIL;
    if (eSource == SOURCE_MEMORY)
    {
        // An exact-size copy, so that a read past the block's end is caught by the sanitizers.
        uint8_t *p = (uint8_t *)malloc(vData.size() ? vData.size() : 1);
        // An empty vector may have a null data pointer, which memcpy must not receive even for
        // zero bytes. The one-byte minimum above likewise avoids malloc(0), which may return null.
        if (!vData.empty())
            memcpy(p, vData.data(), vData.size());
        r = DecodeImageFromMemory(p, (uint32_t)vData.size(), nReserved, szName, CaptureSink, &capture);
        free(p);
    }
    else if (eSource == SOURCE_PACK)
    {
        static const Bytes s_vDefaultAfter = [] {
            Bytes v(300, 0xA5);
            v[0] = 0x12;
            return v;
        }();
        const Bytes &vAfter = pAfter ? *pAfter : s_vDefaultAfter;
        // These 11 bytes make the entry start away from offset 0, so a decoder that seeks from the
        // start of the stream instead of from the entry is exposed. They are subtracted again for
        // *pEndOffset.
        const uint8_t abyBefore[] = {7, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
        FILE *f = tmpfile();
        fwrite(abyBefore, 1, sizeof(abyBefore), f);
        if (!vData.empty())
            fwrite(vData.data(), 1, vData.size(), f);
        if (!vAfter.empty())
            fwrite(vAfter.data(), 1, vAfter.size(), f);
        fseek(f, (long)sizeof(abyBefore), SEEK_SET);
        SPackEntry entry{};
        entry.dwSize = (uint32_t)vData.size();
        entry.pStream = f;
        // The entry was zeroed and the copy stops one short of K_MAX_PATH, so a name that fills
        // the limit still ends in a null.
        wcsncpy(entry.szName, szName, K_MAX_PATH - 1);
        r = DecodeImageFromPack(&entry, nReserved, CaptureSink, &capture);
        if (pEndOffset)
            *pEndOffset = ftell(f) - (long)sizeof(abyBefore);
        fclose(f);
    }
    else
    {
        std::string strPath = TempDir() + "/";
        // Characters are narrowed one by one, so szName has to be plain ASCII for the file to keep
        // its name.
        for (const wchar_t *p = szName; *p; ++p)
            strPath.push_back((char)*p);
        WriteWholeFile(strPath, vData);
        std::wstring strWide(strPath.begin(), strPath.end());
        r = DecodeImageFromFile(strWide.c_str(), nReserved, CaptureSink, &capture);
        remove(strPath.c_str());
    }
    // CaptureSink never sets nResult, so the decoder's return value is stored here. If the sink
    // was not called, the other fields keep their defaults and nCalls is 0.
    capture.decoded.nResult = r;
    return capture.decoded;
}

Bytes Pattern(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwChannels, uint32_t dwSeed)
{
    Bytes v((size_t)dwWidth * dwHeight * dwChannels);
    uint32_t x = dwSeed * 2654435761u + 12345u;
    for (uint8_t &b : v)
    {
        x = x * 1103515245u + 12345u;
        // The low bits of this kind of generator repeat after very few steps, so the byte is taken
        // from bits 16 to 23. Unsigned wraparound keeps the sequence identical on every run.
        b = (uint8_t)(x >> 16);
    }
    return v;
}

// dwRowBytes must not be zero. With three rows, output row 0 comes from input row 2, and row 1
// stays in place.
Bytes FlipRows(const Bytes &v, uint32_t dwRowBytes)
{
    Bytes out(v.size());
    size_t nRows = v.size() / dwRowBytes;
    for (size_t i = 0; i < nRows; ++i)
        memcpy(&out[i * dwRowBytes], &v[(nRows - 1 - i) * dwRowBytes], dwRowBytes);
    return out;
}

Bytes TgaHeader(uint8_t byType, uint16_t wWidth, uint16_t wHeight, uint8_t byDepth, uint8_t byDescriptor)
{
    Bytes v(18, 0);
    v[2] = byType;
    v[12] = (uint8_t)wWidth;
    v[13] = (uint8_t)(wWidth >> 8);
    v[14] = (uint8_t)wHeight;
    v[15] = (uint8_t)(wHeight >> 8);
    v[16] = byDepth;
    v[17] = byDescriptor;
    return v;
}

// byDepth must be 24 or 32, since three samples are read per pixel regardless. An incomplete last
// pixel is dropped.
Bytes MakeTga(uint16_t wWidth, uint16_t wHeight, uint8_t byDepth, const Bytes &vRgb, uint8_t byDescriptor)
{
    Bytes v = TgaHeader(2, wWidth, wHeight, byDepth, byDescriptor);
    size_t nBytes = byDepth / 8;
    for (size_t i = 0; i + nBytes <= vRgb.size(); i += nBytes)
    {
        v.push_back(vRgb[i + 2]);
        v.push_back(vRgb[i + 1]);
        v.push_back(vRgb[i]);
        if (nBytes == 4)
            v.push_back(vRgb[i + 3]);
    }
    return v;
}

namespace
{
void PngWriteToVector(png_structp pPng, png_bytep p, png_size_t n)
{
    Bytes *pOut = (Bytes *)png_get_io_ptr(pPng);
    pOut->insert(pOut->end(), p, p + n);
}
// libpng needs a flush function here: given null it would use its default, which treats the I/O
// pointer as a FILE.
void PngFlush(png_structp) {}
} // namespace

Bytes MakePng(const SPngSpec &spec, const Bytes &vSamples)
{
    Bytes out;
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = png_create_info_struct(pPng);
    // libpng's default error handler jumps back here, so a failed write yields an empty vector
    // instead of a partial image.
    if (setjmp(png_jmpbuf(pPng)))
    {
        png_destroy_write_struct(&pPng, &pInfo);
        return Bytes();
    }
    png_set_write_fn(pPng, &out, PngWriteToVector, PngFlush);
    png_set_IHDR(pPng, pInfo, spec.dwWidth, spec.dwHeight, spec.nBitDepth, spec.nColorType,
                 spec.bInterlace ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    std::vector<png_color> vPalette;
    // Leftover bytes that don't form a triple are ignored: 7 bytes give 2 colours.
    for (size_t i = 0; i + 2 < spec.vPalette.size(); i += 3)
        vPalette.push_back({spec.vPalette[i], spec.vPalette[i + 1], spec.vPalette[i + 2]});
    if (!vPalette.empty())
        png_set_PLTE(pPng, pInfo, vPalette.data(), (int)vPalette.size());
    png_color_16 transColor{};
    if (!spec.vTrans.empty())
    {
        if (spec.nColorType == PNG_COLOR_TYPE_PALETTE)
            png_set_tRNS(pPng, pInfo, spec.vTrans.data(), (int)spec.vTrans.size(), nullptr);
        else
        {
            // Joins two big-endian bytes into sample i, so {0x12, 0x34} becomes 0x1234.
            auto At = [&](size_t i) { return (png_uint_16)((spec.vTrans[2 * i] << 8) | spec.vTrans[2 * i + 1]); };
            if (spec.nColorType == PNG_COLOR_TYPE_GRAY)
                transColor.gray = At(0);
            else
            {
                transColor.red = At(0);
                transColor.green = At(1);
                transColor.blue = At(2);
            }
            png_set_tRNS(pPng, pInfo, nullptr, 0, &transColor);
        }
    }
    png_write_info(pPng, pInfo);
    // Packing makes libpng accept one sample per byte and squeeze them itself, which is why
    // nRowBytes below counts a full byte for depths under 8.
    if (spec.nBitDepth < 8)
        png_set_packing(pPng);
    int nChannels = png_get_channels(pPng, pInfo);
    size_t nRowBytes = (size_t)spec.dwWidth * nChannels * (spec.nBitDepth == 16 ? 2 : 1);
    std::vector<png_bytep> vRows(spec.dwHeight);
    for (uint32_t y = 0; y < spec.dwHeight; ++y)
        vRows[y] = (png_bytep)&vSamples[y * nRowBytes];
    png_write_image(pPng, vRows.data());
    png_write_end(pPng, pInfo);
    png_destroy_write_struct(&pPng, &pInfo);
    return out;
}

Bytes MakeJpeg(uint32_t dwWidth, uint32_t dwHeight, int nComponents, const Bytes &vRows, int nQuality,
               bool bProgressive)
{
    jpeg_compress_struct c;
    jpeg_error_mgr err;
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char *pOut = nullptr;
    unsigned long nOut = 0;
    jpeg_mem_dest(&c, &pOut, &nOut);
    c.image_width = dwWidth;
    c.image_height = dwHeight;
    c.input_components = nComponents;
    c.in_color_space = nComponents == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so that must be set first. Quality and progression
    // come afterwards because this call would reset them.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, nQuality, TRUE);
    if (bProgressive)
        jpeg_simple_progression(&c);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < dwHeight)
    {
        JSAMPROW row = (JSAMPROW)&vRows[(size_t)c.next_scanline * dwWidth * nComponents];
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    Bytes v(pOut, pOut + nOut);
    // jpeg_mem_dest allocated this buffer with malloc and destroying the compressor does not
    // release it.
    free(pOut);
    return v;
}

namespace
{
// libjpeg may jump out of ReadReference: what it allocated lives here, in the caller's frame.
struct SReference
{
    jpeg_decompress_struct d;
    jpeg_error_mgr err;
    jmp_buf jmpBuf;
    // Stays null until the header has been read, so the caller can free it after a failure at any
    // stage.
    uint8_t *pPixels = nullptr;
};

bool ReadReference(SReference *r, FILE *pFile)
{
    r->d.err = jpeg_std_error(&r->err);
    r->d.client_data = r;
    // The default handler would end the whole test process. Jumping to jmpBuf turns a fatal
    // libjpeg error into a false return, leaving cleanup to ReferenceJpeg.
    r->err.error_exit = [](j_common_ptr p) { longjmp(((SReference *)p->client_data)->jmpBuf, 1); };
    r->err.output_message = [](j_common_ptr) {};
    if (setjmp(r->jmpBuf))
        return false;
    jpeg_create_decompress(&r->d);
    jpeg_stdio_src(&r->d, pFile);
    jpeg_read_header(&r->d, TRUE);
    jpeg_start_decompress(&r->d);
    const size_t nRow = (size_t)r->d.output_width * r->d.output_components;
    r->pPixels = (uint8_t *)calloc(r->d.output_height, nRow);
    while (r->d.output_scanline < r->d.output_height)
    {
        JSAMPROW row = r->pPixels + r->d.output_scanline * nRow;
        jpeg_read_scanlines(&r->d, &row, 1);
    }
    jpeg_finish_decompress(&r->d);
    return true;
}
} // namespace

Bytes ReferenceJpeg(const Bytes &vJpeg, uint32_t *pWidth, uint32_t *pHeight, int *pComponents)
{
    static int s_nFile = 0;
    // The counter gives each call its own file, and the files stay until the folder is removed at
    // exit.
    const std::string strPath = TempDir() + "/reference" + std::to_string(++s_nFile) + ".jpg";
    WriteWholeFile(strPath, vJpeg);
    FILE *pFile = fopen(strPath.c_str(), "rb");
    if (!pFile)
        return Bytes();
    SReference r;
    Bytes v;
    if (ReadReference(&r, pFile))
    {
        *pWidth = r.d.output_width;
        *pHeight = r.d.output_height;
        *pComponents = r.d.output_components;
        v.assign(r.pPixels, r.pPixels + (size_t)*pWidth * *pHeight * *pComponents);
    }
    // Runs for success and failure alike, and only after the output size has been read from r.d.
    jpeg_destroy_decompress(&r.d);
    free(r.pPixels);
    fclose(pFile);
    return v;
}
