// Where an image's bytes come from while one decoder runs: a stream (file or pack entry) bounded
// by the data length, or a memory block. Private to the decoders.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/image/ImageDecoder.h"

struct SImageSource
{
    FILE *pStream;          // null for a memory block
    const uint8_t *pData;   // the memory block
    uint32_t dwSize;        // data length: entry size, file size or block size
    uint32_t dwPos;         // bytes consumed from the start of the data
    const wchar_t *szName;  // handed to the sink unchanged
    int32_t nReserved;
    PFN_PIXEL_SINK pfnSink;
    void *pUser;
};

// Reads exactly dwCount bytes, never past the data length; false when they are not all there.
bool SourceRead(SImageSource *pSrc, void *pOut, uint32_t dwCount);
inline uint32_t SourceRemaining(const SImageSource *pSrc) { return pSrc->dwSize - pSrc->dwPos; }

// True when width x height is within the cap set by SetImageMaxPixels.
bool ImagePixelsAllowed(uint64_t qwWidth, uint64_t qwHeight);

// Hands the finished image to the sink (K_OK without one).
KRESULT SourceDeliver(const SImageSource *pSrc, uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBitsPerPixel,
                      const uint8_t *pPixels);

KRESULT DecodeTga(SImageSource *pSrc);
KRESULT DecodePng(SImageSource *pSrc);
KRESULT DecodeJpeg(SImageSource *pSrc);
KRESULT DecodeRaw(SImageSource *pSrc);
