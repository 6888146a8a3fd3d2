// kaltotool image: decodes a picture exactly as a texture would receive it and prints
// "WIDTH HEIGHT BITS CRC32" (zlib's crc32 of the pixel bytes, eight hex digits). The picture is a
// file (FILE), or an entry of a resource pack (PAK NAME) read the way the game reads its textures:
// the entry the pack lookup finds for NAME, decoded from the pack's stream.
#include <png.h>
#include <zlib.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "engine/image/ImageDecoder.h"
#include "pack/PackLookup.h"
#include "platform/Platform.h"
#include "platform/PlatformFiles.h"
#include "tools/kaltotool/Tool.h"

namespace
{
const char *const TOOL = "image";

struct SImageResult
{
    bool bKeepPixels;
    uint32_t dwWidth, dwHeight, dwBits;
    uint32_t dwCrc;
    std::vector<uint8_t> vPixels;
};

KRESULT ImageSink(void *pUser, const SPixelImage *pImage, int32_t, const wchar_t *)
{
    SImageResult *pResult = (SImageResult *)pUser;
    size_t nBytes = (size_t)pImage->wWidth * pImage->wHeight * (pImage->dwBitsPerPixel / 8);
    pResult->dwWidth = pImage->wWidth;
    pResult->dwHeight = pImage->wHeight;
    pResult->dwBits = pImage->dwBitsPerPixel;
    uLong crc = crc32(0L, Z_NULL, 0);
    // crc32 takes at most 4 GiB minus one at a time.
    for (size_t nDone = 0; nDone < nBytes;)
    {
        uInt nPart = (uInt)std::min<size_t>(nBytes - nDone, 1u << 30);
        crc = crc32(crc, pImage->pPixels + nDone, nPart);
        nDone += nPart;
    }
    pResult->dwCrc = (uint32_t)crc;
    if (pResult->bKeepPixels)
        pResult->vPixels.assign(pImage->pPixels, pImage->pPixels + nBytes);
    return K_OK;
}

// The decoders hand a wide path to the C library as UTF-8, so the argument's UTF-8 is decoded here
// to give the same bytes back. A byte that is not UTF-8 is kept as its own value.
std::wstring Widen(const char *sz)
{
    std::wstring str;
    const unsigned char *p = (const unsigned char *)sz;
    while (*p)
    {
        const uint32_t c = *p;
        const int nMore = (c & 0xE0) == 0xC0 ? 1 : (c & 0xF0) == 0xE0 ? 2 : (c & 0xF8) == 0xF0 ? 3 : 0;
        uint32_t dwCode = c & (0x3F >> nMore);
        int i = 1;
        for (; i <= nMore && (p[i] & 0xC0) == 0x80; ++i)
            dwCode = dwCode << 6 | (p[i] & 0x3F);
        if (nMore == 0 || i <= nMore)
        {
            str.push_back((wchar_t)c);
            ++p;
            continue;
        }
        str.push_back((wchar_t)dwCode);
        p += nMore + 1;
    }
    return str;
}

bool ReadWholeFile(const char *szPath, std::vector<uint8_t> *pOut)
{
    FILE *f = nullptr;
    if (PlatformOpenRegular(szPath, &f, nullptr, nullptr) != PLATFORM_OPENED)
        return false;
    uint8_t aby[65536];
    size_t n;
    while ((n = fread(aby, 1, sizeof(aby), f)) > 0)
        pOut->insert(pOut->end(), aby, aby + n);
    bool bOk = !ferror(f);
    fclose(f);
    return bOk;
}

// libpng may jump out of here; nothing in this frame is needed afterwards.
bool WritePngRows(FILE *f, png_structp pPng, png_infop pInfo, uint32_t dwWidth, uint32_t dwHeight, int nColorType,
                  png_bytepp ppRows)
{
    if (setjmp(png_jmpbuf(pPng)))
        return false;
    png_init_io(pPng, f);
    png_set_IHDR(pPng, pInfo, dwWidth, dwHeight, 8, nColorType, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    png_write_info(pPng, pInfo);
    png_write_image(pPng, ppRows);
    png_write_end(pPng, pInfo);
    return true;
}

// Writes the image with its first row at the bottom of the picture.
bool WritePng(const char *szPath, const SImageResult &r, std::string *pstrWhy)
{
    static const int s_anColorTypes[] = {PNG_COLOR_TYPE_GRAY, PNG_COLOR_TYPE_GRAY_ALPHA, PNG_COLOR_TYPE_RGB,
                                         PNG_COLOR_TYPE_RGB_ALPHA};
    if (r.dwBits != 8 && r.dwBits != 16 && r.dwBits != 24 && r.dwBits != 32)
    {
        *pstrWhy = std::string(szPath) + ": no PNG form for this depth";
        return false;
    }
    CPlatformOutput output;
    if (!output.Begin(szPath, pstrWhy, true))
        return false;
    FILE *f = output.File();
    png_structp pPng = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop pInfo = pPng ? png_create_info_struct(pPng) : nullptr;
    size_t nRowBytes = (size_t)r.dwWidth * (r.dwBits / 8);
    std::vector<png_bytep> vRows(r.dwHeight);
    for (uint32_t i = 0; i < r.dwHeight; ++i)
        vRows[i] = (png_bytep)&r.vPixels[(size_t)(r.dwHeight - 1 - i) * nRowBytes];
    bool bOk = pInfo && WritePngRows(f, pPng, pInfo, r.dwWidth, r.dwHeight, s_anColorTypes[r.dwBits / 8 - 1],
                                     vRows.data());
    png_destroy_write_struct(&pPng, &pInfo);
    if (!bOk)
    {
        *pstrWhy = std::string("cannot encode the picture for ") + szPath;
        return false;
    }
    return output.Commit(pstrWhy);
}
} // namespace

namespace
{
const char *const s_aszFormats[] = {"", "TGA", "PNG", "JPEG", "RAW"};

// Prints the line (and writes --out) once a decode has succeeded.
int Report(const SImageResult &result, const char *szOut)
{
    printf("%u %u %u %08x\n", result.dwWidth, result.dwHeight, result.dwBits, result.dwCrc);
    std::string strWhy;
    if (szOut && !WritePng(szOut, result, &strWhy))
        return ToolError(TOOL, "%s", strWhy.c_str());
    return K_TOOL_OK;
}

// PAK NAME: the pack lookup, then the entry decoded from the pack's stream (or from its bytes with
// --from-memory).
int ImageFromPack(const char *szPak, const char *szName, bool bFromMemory, const char *szOut)
{
    const size_t nNameLength = strlen(szName);
    if (nNameLength == 0 || nNameLength > K_PACK_REQUEST_MAX)
        return ToolError(TOOL, "names are 1 to %u bytes", (unsigned)K_PACK_REQUEST_MAX);
    // Bytes, not characters, as the pack stores them: each wide character carries one byte.
    wchar_t szWide[K_MAX_PATH];
    for (size_t i = 0; i <= nNameLength; ++i)
        szWide[i] = (wchar_t)(unsigned char)szName[i];
    const EImageFormat eFormat = ImageFormatFromName(szWide);
    if (eFormat == IMAGE_FORMAT_NONE)
        return ToolError(TOOL, "\"%s\": unknown image format (the name holds none of .tga .png .jpg .raw, "
                               "in lower or upper case)", szName);

    std::wstring strPak = Widen(szPak);
    SPackEntry entry = {};
    entry.pStream = ToolOpenInput(TOOL, szPak);
    if (!entry.pStream)
        return K_TOOL_FAILED;
    if (KFailed(PackLookup(szWide, &entry)))
    {
        fclose(entry.pStream);
        return ToolError(TOOL, "%s holds no entry \"%s\"", szPak, szName);
    }
    SImageResult result{};
    result.bKeepPixels = szOut != nullptr;
    KRESULT r;
    if (bFromMemory)
    {
        std::vector<uint8_t> vData(entry.dwSize);
        const size_t nRead = entry.dwSize ? fread(vData.data(), 1, entry.dwSize, entry.pStream) : 0;
        if (nRead != entry.dwSize)
        {
            fclose(entry.pStream);
            return ToolError(TOOL, "%s: entry \"%s\" is cut short (%zu of %u bytes)", szPak, szName, nRead,
                             entry.dwSize);
        }
        r = DecodeImageFromMemory(vData.data(), (uint32_t)vData.size(), 0, szWide, ImageSink, &result);
    }
    else
        r = DecodeImageFromPack(&entry, 0, ImageSink, &result);
    fclose(entry.pStream);
    if (KFailed(r))
        return ToolError(TOOL, "%s: entry \"%s\" is not a %s image the engine can decode (%s)", szPak, szName,
                         s_aszFormats[eFormat], ImageFailureReason());
    return Report(result, szOut);
}
} // namespace

int ToolImage(int argc, char **argv)
{
    const char *aszArgs[2] = {nullptr, nullptr};
    int nArgs = 0;
    const char *szOut = nullptr;
    bool bFromMemory = false;
    for (int i = 1; i < argc; ++i)
    {
        if (strcmp(argv[i], "--from-memory") == 0)
            bFromMemory = true;
        else if (strcmp(argv[i], "--out") == 0 && i + 1 < argc)
            szOut = argv[++i];
        else if (argv[i][0] == '-' || nArgs == 2)
            return ToolUsage(TOOL);
        else
            aszArgs[nArgs++] = argv[i];
    }
    if (nArgs == 0)
        return ToolUsage(TOOL);
    if (nArgs == 2)
        return ImageFromPack(aszArgs[0], aszArgs[1], bFromMemory, szOut);
    const char *szFile = aszArgs[0];

    std::wstring strName = Widen(szFile);
    if (ImageFormatFromName(strName.c_str()) == IMAGE_FORMAT_NONE)
        return ToolError(TOOL, "%s: unknown image format (the name holds none of .tga .png .jpg .raw, "
                               "in lower or upper case)", szFile);
    // Opened the way the decoders open it, so a name they cannot reach is reported as such.
    FILE *f = ToolOpenInput(TOOL, szFile);
    if (!f)
        return K_TOOL_FAILED;
    fclose(f);

    SImageResult result{};
    result.bKeepPixels = szOut != nullptr;
    KRESULT r;
    if (bFromMemory)
    {
        std::vector<uint8_t> vData;
        if (!ReadWholeFile(szFile, &vData))
            return ToolError(TOOL, "%s: cannot read the file", szFile);
        if (vData.size() > UINT32_MAX)
            return ToolError(TOOL, "%s: too large for a memory block", szFile);
        r = DecodeImageFromMemory(vData.data(), (uint32_t)vData.size(), 0, strName.c_str(), ImageSink, &result);
    }
    else
        r = DecodeImageFromFile(strName.c_str(), 0, ImageSink, &result);
    if (KFailed(r))
        return ToolError(TOOL, "%s: not a %s image the engine can decode (%s)", szFile,
                         s_aszFormats[ImageFormatFromName(strName.c_str())], ImageFailureReason());
    return Report(result, szOut);
}
