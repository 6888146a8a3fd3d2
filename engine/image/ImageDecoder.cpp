/*
 * Chooses a decoder by name, feeds it bytes from a bounded source and passes the finished picture
 * to the caller's sink. The file, pack and memory entry points build an SImageSource and meet in
 * DecodeFromSource, which runs the decoder, then settles the failure reason and the log line.
 * Decoders call back into SourceRead, SourceFail, SourceWarn and SourceDeliver, which keep
 * position, messages and delivery in that struct. The pixel cap and log path are shared by the
 * whole process; the failure reason is kept per thread.
 */
#include "engine/image/ImageDecoder.h"

#include <climits>
#include <cstring>
#include <cwchar>
#include <string>

#include "engine/image/ImageSource.h"
#include "core/Helpers.h"
#include "core/Log.h"
#include "platform/PlatformFiles.h"

namespace
{
uint64_t g_qwImageMaxPixels = 0;
wchar_t g_szImageLog[K_MAX_PATH] = L"";

KRESULT DecodeWithFormat(SImageSource *pSrc)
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
        return SourceFail(pSrc, "the name holds none of .tga .png .jpg .raw");
    }
}

thread_local char t_szFailureReason[K_IMAGE_REASON_MAX] = "";

void SetFailureReason(const char *szReason)
{
    snprintf(t_szFailureReason, sizeof(t_szFailureReason), "%s", szReason);
}

// One line at most per picture: a failure of the decode itself (not of the sink), or else what a
// decode that went on made up for.
KRESULT DecodeFromSource(SImageSource *pSrc)
{
    KRESULT r = DecodeWithFormat(pSrc);
    const wchar_t *szName = pSrc->szName ? pSrc->szName : L"";
    // bDelivered separates a bad picture from a sink that refused a good one: a refusal skips this
    // branch, clears the reason and still returns the sink's result.
    if (KFailed(r) && !pSrc->bDelivered)
    {
        if (!pSrc->szReason[0])
            SourceFail(pSrc, "bad data");
        SetFailureReason(pSrc->szReason);
        if (g_szImageLog[0])
            LogMessage(g_szImageLog, 1, L"# Image \"%ls\" not decoded: %hs\n", szName, pSrc->szReason);
        return r;
    }
    SetFailureReason("");
    if (pSrc->bDelivered && pSrc->szWarning[0] && g_szImageLog[0])
        LogMessage(g_szImageLog, 1, L"# Image \"%ls\" decoded, but %hs\n", szName, pSrc->szWarning);
    return r;
}

KRESULT DecodeFromStream(FILE *pStream, uint32_t dwSize, const wchar_t *szName, int32_t nReserved,
                         PFN_PIXEL_SINK pfnSink, void *pUser)
{
    // Zeroing matters: dwPos must start at 0, and the first reason or warning is kept only because
    // both texts start empty.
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
    // Table order decides, not position in the name, and folders count too: "skins.tga/tree.png"
    // is taken as TGA.
    for (const auto &f : s_aFormats)
        if (wcsstr(szName, f.szLower) || wcsstr(szName, f.szUpper))
            return f.eFormat;
    return IMAGE_FORMAT_NONE;
}

bool SourceRead(SImageSource *pSrc, void *pOut, uint32_t dwCount)
{
    // Comparing with what remains avoids a 32-bit wrap of dwPos + dwCount. At position 90 of 100,
    // a request for 20 fails with nothing consumed.
    if (dwCount > SourceRemaining(pSrc))
    {
        SourceFail(pSrc, "the data ends early");
        return false;
    }
    // Returns before memcpy, since pData may be null for an empty block.
    if (dwCount == 0)
        return true;
    if (pSrc->pStream)
    {
        size_t nGot = fread(pOut, 1, dwCount, pSrc->pStream);
        // Whatever was taken counts, so the position stays known even after a short read.
        pSrc->dwPos += (uint32_t)nGot;
        if (nGot != dwCount)
        {
            SourceFail(pSrc, "the stream ends before the data does");
            return false;
        }
        return true;
    }
    else
        memcpy(pOut, pSrc->pData + pSrc->dwPos, dwCount);
    pSrc->dwPos += dwCount;
    return true;
}

KRESULT SourceFail(SImageSource *pSrc, const char *szReason)
{
    // The first reason is the closest to the cause: when PngRead runs short, "the data ends early"
    // stays and the libpng message that follows is ignored.
    if (!pSrc->szReason[0] && szReason)
        snprintf(pSrc->szReason, sizeof(pSrc->szReason), "%s", szReason);
    return K_FAIL;
}

void SourceWarn(SImageSource *pSrc, const char *szWarning)
{
    if (!pSrc->szWarning[0] && szWarning)
        snprintf(pSrc->szWarning, sizeof(pSrc->szWarning), "%s", szWarning);
}

bool ImagePixelsAllowed(uint64_t qwWidth, uint64_t qwHeight)
{
    // SourceDeliver narrows both sizes to 16 bits, where 65536 would become 0. The limit also
    // keeps the product below from overflowing.
    if (qwWidth > 0xFFFF || qwHeight > 0xFFFF)
        return false;
    return g_qwImageMaxPixels == 0 || qwWidth * qwHeight <= g_qwImageMaxPixels;
}

KRESULT SourceDeliver(SImageSource *pSrc, uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBitsPerPixel,
                      const uint8_t *pPixels)
{
    // Set before the sink runs, and even without one, so that DecodeFromSource never reports the
    // sink's failure as a decode failure.
    pSrc->bDelivered = true;
    if (!pSrc->pfnSink)
        return K_OK;
    SPixelImage image;
    image.wWidth = (uint16_t)dwWidth;
    image.wHeight = (uint16_t)dwHeight;
    image.dwBitsPerPixel = dwBitsPerPixel;
    image.pPixels = pPixels;
    return pSrc->pfnSink(pSrc->pUser, &image, pSrc->nReserved, pSrc->szName);
}

void SetImageLogFile(const wchar_t *szPath)
{
    // A null or empty path leaves only the terminator, which turns logging off.
    size_t n = 0;
    if (szPath)
        for (; szPath[n] && n < K_MAX_PATH - 1; ++n)
            g_szImageLog[n] = szPath[n];
    g_szImageLog[n] = 0;
}

// Points into this thread's buffer, which its next decode overwrites; copy the text to keep it.
const char *ImageFailureReason() { return t_szFailureReason; }

uint64_t SetImageMaxPixels(uint64_t qwMaxPixels)
{
    uint64_t qwOld = g_qwImageMaxPixels;
    g_qwImageMaxPixels = qwMaxPixels;
    return qwOld;
}

KRESULT DecodeImageFromFile(const wchar_t *szPath, int32_t nReserved, PFN_PIXEL_SINK pfnSink, void *pUser)
{
    if (!szPath || !*szPath)
    {
        // No source exists yet, so the reason is set directly and no log line is written.
        SetFailureReason("no file name");
        return K_FAIL;
    }
    // A regular file only: a FIFO or a device at the path would hold the caller up.
    FILE *pFile = nullptr;
    switch (PlatformOpenRegular(szPath, &pFile, nullptr, nullptr))
    {
    case PLATFORM_OPENED:
        break;
    case PLATFORM_MISSING:
        SetFailureReason("the file does not open");
        return K_FAIL;
    case PLATFORM_UNREADABLE:
        SetFailureReason("the file is not a regular file or cannot be read");
        return K_FAIL;
    }
    KRESULT r = K_FAIL;
    // Stays -1 if the seek fails, and ftell also gives -1 on error, so both end in the "cannot be
    // measured" branch.
    long nSize = -1;
    if (fseek(pFile, 0, SEEK_END) == 0)
        nSize = ftell(pFile);
    // A file too big for the 32-bit data length cannot be an image the engine takes.
    if (nSize >= 0 && (unsigned long)nSize <= UINT32_MAX && fseek(pFile, 0, SEEK_SET) == 0)
        r = DecodeFromStream(pFile, (uint32_t)nSize, szPath, nReserved, pfnSink, pUser);
    else
        SetFailureReason("the file cannot be measured or is larger than 4 GiB");
    fclose(pFile);
    return r;
}

KRESULT DecodeImageFromPack(const SPackEntry *pEntry, int32_t nReserved, PFN_PIXEL_SINK pfnSink, void *pUser)
{
    if (!pEntry || !pEntry->pStream)
    {
        SetFailureReason("no pack entry");
        return K_FAIL;
    }
    return DecodeFromStream(pEntry->pStream, pEntry->dwSize, pEntry->szName, nReserved, pfnSink, pUser);
}

KRESULT DecodeImageFromMemory(const void *pData, uint32_t dwSize, int32_t nReserved, const wchar_t *szName,
                              PFN_PIXEL_SINK pfnSink, void *pUser)
{
    // Null with size 0 passes as an empty block; the decoder then fails it, a PNG at its first
    // signature byte.
    if (!pData && dwSize)
    {
        SetFailureReason("no data");
        return K_FAIL;
    }
    // pStream stays null, which selects the memory path. The block is not copied, so it must
    // outlive the call.
    SImageSource src{};
    src.pData = (const uint8_t *)pData;
    src.dwSize = dwSize;
    src.szName = szName;
    src.nReserved = nReserved;
    src.pfnSink = pfnSink;
    src.pUser = pUser;
    return DecodeFromSource(&src);
}
