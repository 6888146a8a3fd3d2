// JPEG through libjpeg (62) with two sources of our own: a bounded stream source, so that a pack
// entry ends at its own end although the pack goes on, and a memory source.
#include <cstdio>
// jpeglib.h needs size_t and FILE first.
#include <jerror.h>
#include <jpeglib.h>

#include <csetjmp>
#include <cstdlib>
#include <cstring>

#include "engine/image/ImageSource.h"

namespace
{
constexpr size_t JPEG_CHUNK = 4096;
const JOCTET s_abyEoi[2] = {0xFF, JPEG_EOI};

struct SJpegError
{
    jpeg_error_mgr pub;
    jmp_buf jmpBuf;
};

// Reads the stream in chunks of 4096 bytes but never past the data length L; the end-of-image
// marker follows the last byte of the data, so the decoder stops exactly at the entry's end.
struct SJpegStreamSource
{
    jpeg_source_mgr pub;
    FILE *pStream;
    uint32_t dwLimit; // L
    uint32_t dwRead;  // bytes taken from the stream so far
    JOCTET abyBuffer[JPEG_CHUNK + 2];
};

struct SJpegMemorySource
{
    jpeg_source_mgr pub;
    const JOCTET *pData;
    uint32_t dwSize;
    bool bDelivered;
};

void JpegErrorExit(j_common_ptr pInfo)
{
    (*pInfo->err->output_message)(pInfo);
    longjmp(((SJpegError *)pInfo->err)->jmpBuf, 1);
}

// Past the data: warn once (the library counts) and supply an end-of-image marker.
boolean SupplyEoi(j_decompress_ptr pInfo)
{
    WARNMS(pInfo, JWRN_JPEG_EOF);
    pInfo->src->next_input_byte = s_abyEoi;
    pInfo->src->bytes_in_buffer = 2;
    return TRUE;
}

void StreamInit(j_decompress_ptr pInfo) { ((SJpegStreamSource *)pInfo->src)->dwRead = 0; }

boolean StreamFill(j_decompress_ptr pInfo)
{
    SJpegStreamSource *pSrc = (SJpegStreamSource *)pInfo->src;
    uint32_t dwLeft = pSrc->dwLimit - pSrc->dwRead;
    size_t nWant = dwLeft < JPEG_CHUNK ? dwLeft : JPEG_CHUNK;
    size_t nGot = nWant ? fread(pSrc->abyBuffer, 1, nWant, pSrc->pStream) : 0;
    if (nGot == 0)
    {
        if (pSrc->dwRead == 0)
            ERREXIT(pInfo, JERR_INPUT_EMPTY);
        return SupplyEoi(pInfo);
    }
    pSrc->dwRead += (uint32_t)nGot;
    size_t nCount = nGot;
    if (pSrc->dwRead == pSrc->dwLimit)
    {
        pSrc->abyBuffer[nCount++] = 0xFF;
        pSrc->abyBuffer[nCount++] = JPEG_EOI;
    }
    pSrc->pub.next_input_byte = pSrc->abyBuffer;
    pSrc->pub.bytes_in_buffer = nCount;
    return TRUE;
}

void SkipInput(j_decompress_ptr pInfo, long nCount)
{
    if (nCount <= 0)
        return;
    jpeg_source_mgr *pSrc = pInfo->src;
    while (nCount > (long)pSrc->bytes_in_buffer)
    {
        nCount -= (long)pSrc->bytes_in_buffer;
        (*pSrc->fill_input_buffer)(pInfo);
    }
    pSrc->next_input_byte += nCount;
    pSrc->bytes_in_buffer -= (size_t)nCount;
}

void TermSource(j_decompress_ptr) {}

void MemoryInit(j_decompress_ptr pInfo) { ((SJpegMemorySource *)pInfo->src)->bDelivered = false; }

boolean MemoryFill(j_decompress_ptr pInfo)
{
    SJpegMemorySource *pSrc = (SJpegMemorySource *)pInfo->src;
    if (pSrc->bDelivered)
        return SupplyEoi(pInfo);
    if (pSrc->dwSize == 0)
        ERREXIT(pInfo, JERR_INPUT_EMPTY);
    pSrc->bDelivered = true;
    pSrc->pub.next_input_byte = pSrc->pData;
    pSrc->pub.bytes_in_buffer = pSrc->dwSize;
    return TRUE;
}

// Lives in the caller's frame so that what was allocated survives a longjmp out of libjpeg.
struct SJpegState
{
    SImageSource *pSrc;
    jpeg_decompress_struct info;
    SJpegError error;
    SJpegStreamSource streamSource;
    SJpegMemorySource memorySource;
    uint8_t *pPixels;
    JSAMPROW *ppRows;
    uint32_t dwWidth;
    uint32_t dwHeight;
    uint32_t dwComponents;
};

// Everything libjpeg may abort out of. No object with a destructor lives here.
KRESULT ReadJpeg(SJpegState *pState)
{
    j_decompress_ptr pInfo = &pState->info;
    pInfo->err = jpeg_std_error(&pState->error.pub);
    pState->error.pub.error_exit = JpegErrorExit;
    if (setjmp(pState->error.jmpBuf))
        return K_FAIL;
    jpeg_create_decompress(pInfo);

    SImageSource *pSrc = pState->pSrc;
    bool bFromStream = pSrc->pStream != nullptr;
    jpeg_source_mgr *pMgr;
    if (bFromStream)
    {
        SJpegStreamSource *p = &pState->streamSource;
        p->pStream = pSrc->pStream;
        p->dwLimit = pSrc->dwSize;
        p->pub.init_source = StreamInit;
        p->pub.fill_input_buffer = StreamFill;
        pMgr = &p->pub;
    }
    else
    {
        SJpegMemorySource *p = &pState->memorySource;
        p->pData = pSrc->pData;
        p->dwSize = pSrc->dwSize;
        p->pub.init_source = MemoryInit;
        p->pub.fill_input_buffer = MemoryFill;
        pMgr = &p->pub;
    }
    pMgr->skip_input_data = SkipInput;
    pMgr->resync_to_restart = jpeg_resync_to_restart;
    pMgr->term_source = TermSource;
    pMgr->bytes_in_buffer = 0;
    pMgr->next_input_byte = nullptr;
    pInfo->src = pMgr;

    jpeg_read_header(pInfo, TRUE);
    // Checked before the library sizes its own buffers for the image.
    if (!ImagePixelsAllowed(pInfo->image_width, pInfo->image_height))
        return K_FAIL;
    jpeg_start_decompress(pInfo);

    uint32_t dwWidth = pInfo->output_width;
    uint32_t dwHeight = pInfo->output_height;
    uint32_t dwComponents = (uint32_t)pInfo->output_components;
    if (!ImagePixelsAllowed(dwWidth, dwHeight))
        return K_FAIL;
    size_t nRowBytes = (size_t)dwWidth * dwComponents;
    pState->pPixels = (uint8_t *)calloc(dwHeight, nRowBytes);
    pState->ppRows = (JSAMPROW *)malloc(sizeof(JSAMPROW) * dwHeight);
    if (!pState->pPixels || !pState->ppRows)
        return K_FAIL;
    // From a file or pack entry the picture is stored bottom row first; from memory top row first.
    for (uint32_t k = 0; k < dwHeight; ++k)
        pState->ppRows[k] = pState->pPixels + (size_t)(bFromStream ? dwHeight - 1 - k : k) * nRowBytes;
    // Scan lines are decoded straight into their place in the image.
    while (pInfo->output_scanline < dwHeight)
        jpeg_read_scanlines(pInfo, pState->ppRows + pInfo->output_scanline, dwHeight - pInfo->output_scanline);
    jpeg_finish_decompress(pInfo);
    pState->dwWidth = dwWidth;
    pState->dwHeight = dwHeight;
    pState->dwComponents = dwComponents;
    return K_OK;
}
} // namespace

KRESULT DecodeJpeg(SImageSource *pSrc)
{
    SJpegState *pState = (SJpegState *)calloc(1, sizeof(SJpegState));
    if (!pState)
        return K_FAIL;
    pState->pSrc = pSrc;
    KRESULT r = ReadJpeg(pState);
    jpeg_destroy_decompress(&pState->info);
    if (r == K_OK)
        r = SourceDeliver(pSrc, pState->dwWidth, pState->dwHeight, pState->dwComponents * 8, pState->pPixels);
    free(pState->ppRows);
    free(pState->pPixels);
    free(pState);
    return r;
}
