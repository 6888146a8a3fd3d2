// PNG through libpng: palettes, small greys and tRNS expanded, 16 bits stripped, so every
// image arrives with 8 bits per channel; stored bottom row first.
#include <png.h>

#include <csetjmp>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "engine/image/ImageSource.h"

namespace
{
// Lives in the caller's frame so that what was allocated survives a longjmp out of libpng.
struct SPngState
{
    SImageSource *pSrc;
    png_structp pPng;
    png_infop pInfo;
    uint8_t *pPixels;
    png_bytep *ppRows;
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwChannels;
};

// Every byte libpng reads, from a stream or a memory block, comes through the bounded source: a
// pack entry ends at its own size although the pack goes on.
void PngRead(png_structp pPng, png_bytep pOut, png_size_t nCount)
{
    SPngState *pState = (SPngState *)png_get_io_ptr(pPng);
    if (nCount > UINT32_MAX || !SourceRead(pState->pSrc, pOut, (uint32_t)nCount))
        png_error(pPng, "the data ends early");
}

// libpng's fatal errors: the first message is kept as the reason, nothing is printed.
void PngError(png_structp pPng, png_const_charp szMessage)
{
    SPngState *pState = (SPngState *)png_get_error_ptr(pPng);
    if (pState)
    {
        char szReason[K_IMAGE_REASON_MAX];
        snprintf(szReason, sizeof(szReason), "libpng: %.140s", szMessage ? szMessage : "error");
        SourceFail(pState->pSrc, szReason);
    }
    png_longjmp(pPng, 1);
}

// Warnings (bad ancillary chunks, odd profiles) are dropped: a damaged picture cannot flood the log.
void PngWarning(png_structp, png_const_charp) {}

uint32_t ChannelsOf(int nColorType)
{
    switch (nColorType)
    {
    case PNG_COLOR_TYPE_GRAY:
        return 1;
    case PNG_COLOR_TYPE_GRAY_ALPHA:
        return 2;
    case PNG_COLOR_TYPE_RGB:
        return 3;
    case PNG_COLOR_TYPE_RGB_ALPHA:
        return 4;
    default:
        return 0;
    }
}

// Everything libpng may abort out of. No object with a destructor lives here.
KRESULT ReadPng(SPngState *pState)
{
    png_structp pPng = pState->pPng;
    png_infop pInfo = pState->pInfo;
    if (setjmp(png_jmpbuf(pPng)))
        return K_FAIL;

    png_set_read_fn(pPng, pState, PngRead);
    png_set_sig_bytes(pPng, 1);
    // Sizes travel as 16-bit values.
    png_set_user_limits(pPng, 0xFFFF, 0xFFFF);

    png_read_info(pPng, pInfo);
    int nBitDepth = png_get_bit_depth(pPng, pInfo);
    int nColorType = png_get_color_type(pPng, pInfo);
    if (nColorType == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(pPng);
    if (nColorType == PNG_COLOR_TYPE_GRAY && nBitDepth < 8)
        png_set_expand_gray_1_2_4_to_8(pPng);
    if (png_get_valid(pPng, pInfo, PNG_INFO_tRNS))
        png_set_tRNS_to_alpha(pPng);
    if (nBitDepth == 16)
        png_set_strip_16(pPng);
    else if (nBitDepth < 8)
        png_set_packing(pPng);
    png_set_interlace_handling(pPng);
    png_read_update_info(pPng, pInfo);

    uint32_t dwWidth = png_get_image_width(pPng, pInfo);
    uint32_t dwHeight = png_get_image_height(pPng, pInfo);
    uint32_t dwChannels = ChannelsOf(png_get_color_type(pPng, pInfo));
    // The rows must be exactly what the buffer below holds, one byte per channel.
    if (dwChannels == 0 || png_get_rowbytes(pPng, pInfo) != (png_size_t)dwWidth * dwChannels)
        return SourceFail(pState->pSrc, "unexpected row layout");
    if (!ImagePixelsAllowed(dwWidth, dwHeight))
        return SourceFail(pState->pSrc, "larger than the decoders accept");

    size_t nRowBytes = (size_t)dwWidth * dwChannels;
    pState->pPixels = (uint8_t *)malloc(nRowBytes * dwHeight);
    pState->ppRows = (png_bytep *)malloc(sizeof(png_bytep) * dwHeight);
    if (!pState->pPixels || !pState->ppRows)
        return SourceFail(pState->pSrc, "out of memory");
    for (uint32_t i = 0; i < dwHeight; ++i)
        pState->ppRows[i] = pState->pPixels + (size_t)(dwHeight - 1 - i) * nRowBytes;

    png_read_image(pPng, pState->ppRows);
    png_read_end(pPng, pInfo);
    pState->dwWidth = dwWidth;
    pState->dwHeight = dwHeight;
    pState->dwChannels = dwChannels;
    return K_OK;
}
} // namespace

KRESULT DecodePng(SImageSource *pSrc)
{
    // Only the first signature byte is checked here; libpng checks the rest.
    uint8_t bySig;
    if (!SourceRead(pSrc, &bySig, 1) || bySig != 0x89)
        return SourceFail(pSrc, "not a PNG signature");

    SPngState state{};
    state.pSrc = pSrc;
    state.pPng = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, PngError, PngWarning);
    if (!state.pPng)
        return SourceFail(pSrc, "out of memory");
    state.pInfo = png_create_info_struct(state.pPng);
    if (!state.pInfo)
    {
        png_destroy_read_struct(&state.pPng, nullptr, nullptr);
        return SourceFail(pSrc, "out of memory");
    }
    KRESULT r = ReadPng(&state);
    png_destroy_read_struct(&state.pPng, &state.pInfo, nullptr);
    if (r == K_OK)
        r = SourceDeliver(pSrc, state.dwWidth, state.dwHeight, state.dwChannels * 8, state.pPixels);
    free(state.ppRows);
    free(state.pPixels);
    return r;
}
