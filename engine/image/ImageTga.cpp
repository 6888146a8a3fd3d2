// TGA: uncompressed (type 2) and run-length (type 10) true colour, 24 or 32 bits, no image ID,
// no colour map. Rows keep their stored order whatever the descriptor says.
#include <cstdlib>
#include <cstring>

#include "engine/image/ImageSource.h"

namespace
{
// All 12 bytes must match, so a nonzero image origin is refused as well; the two headers differ
// only in the type byte.
const uint8_t s_abyHeaderRaw[12] = {0, 0, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0};
const uint8_t s_abyHeaderRle[12] = {0, 0, 10, 0, 0, 0, 0, 0, 0, 0, 0, 0};

// B, G, R (, A) becomes R, G, B (, A).
inline void SwapRedBlue(uint8_t *p, uint32_t dwCount, uint32_t dwBytes)
{
    for (uint32_t i = 0; i < dwCount; ++i, p += dwBytes)
    {
        uint8_t t = p[0];
        p[0] = p[2];
        p[2] = t;
    }
}

// Counts pixels over the whole image, not per row, so a packet may cross a row border. When it
// returns false, the reason is already recorded.
bool ReadRle(SImageSource *pSrc, uint8_t *pOut, uint32_t dwPixels, uint32_t dwBytes)
{
    uint32_t dwDone = 0;
    while (dwDone < dwPixels)
    {
        uint8_t h;
        if (!SourceRead(pSrc, &h, 1))
            return false;
        // The low seven bits hold the count less one: 128 gives a run of 1 and 255 a run of 128,
        // while 0 gives 1 literal pixel and 127 gives 128.
        uint32_t dwCount = h >= 128 ? h - 127u : h + 1u;
        // Must come before any write, since pOut holds exactly dwPixels pixels.
        if (dwCount > dwPixels - dwDone)
        {
            SourceFail(pSrc, "a run-length packet runs past the image");
            return false;
        }
        uint8_t *p = pOut + (size_t)dwDone * dwBytes;
        if (h >= 128)
        {
            uint8_t aby[4];
            if (!SourceRead(pSrc, aby, dwBytes))
                return false;
            // Swapped once here, so the copies already have their final channel order.
            SwapRedBlue(aby, 1, dwBytes);
            for (uint32_t i = 0; i < dwCount; ++i, p += dwBytes)
                memcpy(p, aby, dwBytes);
        }
        else
        {
            if (!SourceRead(pSrc, p, dwCount * dwBytes))
                return false;
            SwapRedBlue(p, dwCount, dwBytes);
        }
        dwDone += dwCount;
    }
    return true;
}
} // namespace

KRESULT DecodeTga(SImageSource *pSrc)
{
    uint8_t abyHeader[18];
    if (!SourceRead(pSrc, abyHeader, sizeof(abyHeader)))
        return K_FAIL;
    bool bRle;
    if (memcmp(abyHeader, s_abyHeaderRaw, 12) == 0)
        bRle = false;
    else if (memcmp(abyHeader, s_abyHeaderRle, 12) == 0)
        bRle = true;
    else
        return SourceFail(pSrc, "not an uncompressed or run-length true-colour TGA without ID or colour map");
    // Sizes are little-endian: bytes 0x40, 0x01 give 64 + 256 = 320.
    uint32_t dwWidth = abyHeader[12] | (abyHeader[13] << 8);
    uint32_t dwHeight = abyHeader[14] | (abyHeader[15] << 8);
    uint32_t dwDepth = abyHeader[16];
    if (dwWidth == 0 || dwHeight == 0 || (dwDepth != 24 && dwDepth != 32))
        return SourceFail(pSrc, "a TGA of 24 or 32 bits and at least 1 x 1 pixels is expected");
    if (!ImagePixelsAllowed(dwWidth, dwHeight))
        return SourceFail(pSrc, "larger than the decoders accept");
    uint32_t dwBytes = dwDepth / 8;
    uint64_t qwPixels = (uint64_t)dwWidth * dwHeight;
    uint64_t qwImageBytes = qwPixels * dwBytes;
    // Refuse what the data cannot hold before allocating for it: a run packet of 1 + dwBytes bytes
    // yields at most 128 pixels.
    uint64_t qwAvail = SourceRemaining(pSrc);
    if (!bRle && qwImageBytes > qwAvail)
        return SourceFail(pSrc, "the data ends early");
    // Dividing first drops a tail too short for a packet: with 24 bits and 43 bytes left, 43 / 4 =
    // 10 packets, so at most 1280 pixels.
    if (bRle && qwPixels > qwAvail / (1 + dwBytes) * 128)
        return SourceFail(pSrc, "the data ends early");
    uint8_t *pPixels = (uint8_t *)malloc((size_t)qwImageBytes);
    if (!pPixels)
        return SourceFail(pSrc, "out of memory");
    bool bOk;
    if (bRle)
        bOk = ReadRle(pSrc, pPixels, (uint32_t)qwPixels, dwBytes);
    else
    {
        // The cast loses nothing: the check above held qwImageBytes to the remaining length,
        // itself a 32-bit value.
        bOk = SourceRead(pSrc, pPixels, (uint32_t)qwImageBytes);
        if (bOk)
            SwapRedBlue(pPixels, (uint32_t)qwPixels, dwBytes);
    }
    // On failure SourceRead or ReadRle has recorded the reason, so plain K_FAIL is enough. The
    // buffer is freed only after the sink has returned.
    KRESULT r = bOk ? SourceDeliver(pSrc, dwWidth, dwHeight, dwDepth, pPixels) : K_FAIL;
    free(pPixels);
    return r;
}
