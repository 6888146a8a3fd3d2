// RAW: a bare 256 x 256 RGB dump, handed over in stored row order.
#include <cstdlib>

#include "engine/image/ImageSource.h"

namespace
{
constexpr uint32_t RAW_SIDE = 256;
constexpr uint32_t RAW_BYTES = RAW_SIDE * RAW_SIDE * 3;
} // namespace

KRESULT DecodeRaw(SImageSource *pSrc)
{
    if (pSrc->dwSize != RAW_BYTES)
        return SourceFail(pSrc, "a RAW picture is exactly 196608 bytes (256 x 256 RGB)");
    if (!pSrc->pStream) // a memory block is used in place
        return SourceDeliver(pSrc, RAW_SIDE, RAW_SIDE, 24, pSrc->pData);
    uint8_t *pPixels = (uint8_t *)malloc(RAW_BYTES);
    if (!pPixels)
        return SourceFail(pSrc, "out of memory");
    KRESULT r = SourceRead(pSrc, pPixels, RAW_BYTES) ? SourceDeliver(pSrc, RAW_SIDE, RAW_SIDE, 24, pPixels) : K_FAIL;
    free(pPixels);
    return r;
}
