#include "engine/image/ImageDecoder.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "engine/image/ImageSource.h"
#include "world/Helpers.h"

namespace
{
uint64_t g_qwImageMaxPixels = 0;

KRESULT DecodeFromSource(SImageSource *pSrc)
{
    switch (ImageFormatFromName(pSrc->szName))
    {
    case IMAGE_FORMAT_TGA:
        return DecodeTga(pSrc);
    case IMAGE_FORMAT_PNG:
        return DecodePng(pSrc);
    case IMAGE_FORMAT_JPEG:
        return DecodeJpeg(pSrc);
    case IMAGE_FORMAT_RAW:
        return DecodeRaw(pSrc);
    default:
        return K_FAIL;
    }
}

KRESULT DecodeFromStream(FILE *pStream, uint32_t dwSize, const wchar_t *szName, int32_t nReserved,
                         PFN_PIXEL_SINK pfnSink, void *pUser)
{
    SImageSource src{};
    src.pStream = pStream;
    src.dwSize = dwSize;
    src.szName = szName;
    src.nReserved = nReserved;
    src.pfnSink = pfnSink;
    src.pUser = pUser;
    return DecodeFromSource(&src);
}
} // namespace

EImageFormat ImageFormatFromName(const wchar_t *szName)
{
    if (!szName)
        return IMAGE_FORMAT_NONE;
    static const struct
    {
        const wchar_t *szLower;
        const wchar_t *szUpper;
        EImageFormat eFormat;
    } s_aFormats[] = {
        {L".tga", L".TGA", IMAGE_FORMAT_TGA},
        {L".png", L".PNG", IMAGE_FORMAT_PNG},
        {L".jpg", L".JPG", IMAGE_FORMAT_JPEG},
        {L".raw", L".RAW", IMAGE_FORMAT_RAW},
    };
    for (const auto &f : s_aFormats)
        if (wcsstr(szName, f.szLower) || wcsstr(szName, f.szUpper))
            return f.eFormat;
    return IMAGE_FORMAT_NONE;
}

bool SourceRead(SImageSource *pSrc, void *pOut, uint32_t dwCount)
{
    if (dwCount > SourceRemaining(pSrc))
        return false;
    if (dwCount == 0)
        return true;
    if (pSrc->pStream)
    {
        if (fread(pOut, 1, dwCount, pSrc->pStream) != dwCount)
            return false;
    }
    else
        memcpy(pOut, pSrc->pData + pSrc->dwPos, dwCount);
    pSrc->dwPos += dwCount;
    return true;
}

bool ImagePixelsAllowed(uint64_t qwWidth, uint64_t qwHeight)
{
    if (qwWidth > 0xFFFF || qwHeight > 0xFFFF)
        return false;
    return g_qwImageMaxPixels == 0 || qwWidth * qwHeight <= g_qwImageMaxPixels;
}

KRESULT SourceDeliver(const SImageSource *pSrc, uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBitsPerPixel,
                      const uint8_t *pPixels)
{
    if (!pSrc->pfnSink)
        return K_OK;
    SPixelImage image;
    image.wWidth = (uint16_t)dwWidth;
    image.wHeight = (uint16_t)dwHeight;
    image.dwBitsPerPixel = dwBitsPerPixel;
    image.pPixels = pPixels;
    return pSrc->pfnSink(pSrc->pUser, &image, pSrc->nReserved, pSrc->szName);
}

uint64_t SetImageMaxPixels(uint64_t qwMaxPixels)
{
    uint64_t qwOld = g_qwImageMaxPixels;
    g_qwImageMaxPixels = qwMaxPixels;
    return qwOld;
}

KRESULT DecodeImageFromFile(const wchar_t *szPath, int32_t nReserved, PFN_PIXEL_SINK pfnSink, void *pUser)
{
    if (!szPath || !*szPath)
        return K_FAIL;
    FILE *pFile = WideFopen(szPath, "rb");
    if (!pFile)
        return K_FAIL;
    KRESULT r = K_FAIL;
    long nSize = -1;
    if (fseek(pFile, 0, SEEK_END) == 0)
        nSize = ftell(pFile);
    // A file too big for the 32-bit data length cannot be an image the engine takes.
    if (nSize >= 0 && (unsigned long)nSize <= UINT32_MAX && fseek(pFile, 0, SEEK_SET) == 0)
        r = DecodeFromStream(pFile, (uint32_t)nSize, szPath, nReserved, pfnSink, pUser);
    fclose(pFile);
    return r;
}

KRESULT DecodeImageFromPack(const SPackEntry *pEntry, int32_t nReserved, PFN_PIXEL_SINK pfnSink, void *pUser)
{
    if (!pEntry || !pEntry->pStream)
        return K_FAIL;
    return DecodeFromStream(pEntry->pStream, pEntry->dwSize, pEntry->szName, nReserved, pfnSink, pUser);
}

KRESULT DecodeImageFromMemory(const void *pData, uint32_t dwSize, int32_t nReserved, const wchar_t *szName,
                              PFN_PIXEL_SINK pfnSink, void *pUser)
{
    if (!pData && dwSize)
        return K_FAIL;
    SImageSource src{};
    src.pData = (const uint8_t *)pData;
    src.dwSize = dwSize;
    src.szName = szName;
    src.nReserved = nReserved;
    src.pfnSink = pfnSink;
    src.pUser = pUser;
    return DecodeFromSource(&src);
}
