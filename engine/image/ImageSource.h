// Where an image's bytes come from while one decoder runs: a stream (file or pack entry) bounded
// by the data length, or a memory block. Private to the decoders.
//
// Every decoder reads through SourceRead only, whatever the source: a pack entry is never read
// past its own size (the pack goes on with other entries), and a cut entry fails exactly as the
// same bytes do from memory.
#pragma once
#include <cstdint>
#include <cstdio>

#include "engine/image/ImageDecoder.h"

constexpr uint32_t K_IMAGE_REASON_MAX = 160;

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
    bool bDelivered;        // the sink was called: its result is the load's, not a decode failure
    char szReason[K_IMAGE_REASON_MAX]; // why the decode failed: the first reason given, or empty
    char szWarning[K_IMAGE_REASON_MAX]; // what a decode that went on made up for, or empty
};

// Reads exactly dwCount bytes, never past the data length; false when they are not all there
// (the reason "the data ends early" is then recorded).
bool SourceRead(SImageSource *pSrc, void *pOut, uint32_t dwCount);
inline uint32_t SourceRemaining(const SImageSource *pSrc) { return pSrc->dwSize - pSrc->dwPos; }

// Records why the decode fails, unless a reason is already recorded (the first one is kept).
// Returns K_FAIL.
KRESULT SourceFail(SImageSource *pSrc, const char *szReason);

// Records what the decode made up for while it went on (the first one is kept); a decode that
// succeeds with a warning logs it, once.
void SourceWarn(SImageSource *pSrc, const char *szWarning);

// True when width x height is within the cap set by SetImageMaxPixels.
bool ImagePixelsAllowed(uint64_t qwWidth, uint64_t qwHeight);

// Hands the finished image to the sink (K_OK without one).
KRESULT SourceDeliver(SImageSource *pSrc, uint32_t dwWidth, uint32_t dwHeight, uint32_t dwBitsPerPixel,
                      const uint8_t *pPixels);

KRESULT DecodeTga(SImageSource *pSrc);
KRESULT DecodePng(SImageSource *pSrc);
KRESULT DecodeJpeg(SImageSource *pSrc);
KRESULT DecodeRaw(SImageSource *pSrc);
