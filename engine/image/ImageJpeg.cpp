// JPEG through libjpeg (62) with two sources of our own over the bounded image source: a stream
// (a pack entry ends at its own end although the pack goes on) and a memory block. Both hand the
// library the same bytes, so a decode never depends on where they came from. Data that runs out
// before the end-of-image marker is decoded as libjpeg decodes such a file: past the data's end
// the sources hand over an end-of-image marker, the picture is finished from what is there, and
// the decode says once that the data was cut short. Nothing is ever read past the data's end.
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
constexpr uint32_t JPEG_CHUNK = 4096;

struct SJpegError
{
    jpeg_error_mgr pub;
    jmp_buf jmpBuf;
    SImageSource *pSrc;
};

// Reads the stream in chunks of at most 4096 bytes through SourceRead, never past the data length.
struct SJpegStreamSource
{
    jpeg_source_mgr pub;
    SImageSource *pSrc;
    JOCTET abyBuffer[JPEG_CHUNK];
};

struct SJpegMemorySource
{
    jpeg_source_mgr pub;
    SImageSource *pSrc;
    bool bDelivered;
    JOCTET abyMarker[2]; // the end-of-image marker handed over past the block's end
};

// The library's fatal error: its message becomes the reason, nothing is printed.
void JpegErrorExit(j_common_ptr pInfo)
{
    SJpegError *pError = (SJpegError *)pInfo->err;
    char szMessage[JMSG_LENGTH_MAX];
    (*pInfo->err->format_message)(pInfo, szMessage);
    char szReason[K_IMAGE_REASON_MAX];
    snprintf(szReason, sizeof(szReason), "libjpeg: %.140s", szMessage);
    SourceFail(pError->pSrc, szReason);
    longjmp(pError->jmpBuf, 1);
}

// Warnings and traces are dropped (the library would print the first warning of each picture).
void JpegOutputMessage(j_common_ptr) {}

// Past the data there is nothing more: like libjpeg's own file source, an empty input is an
// error, and otherwise a warning is raised and an end-of-image marker stands in for the rest.
void DataEnded(j_decompress_ptr pInfo, SImageSource *pSrc, bool bNothingRead, JOCTET *pMarker)
{
    if (bNothingRead)
        ERREXIT(pInfo, JERR_INPUT_EMPTY);
    WARNMS(pInfo, JWRN_JPEG_EOF);
    SourceWarn(pSrc, "the data ends before its end marker");
    pMarker[0] = (JOCTET)0xFF;
    pMarker[1] = (JOCTET)JPEG_EOI;
    pInfo->src->next_input_byte = pMarker;
    pInfo->src->bytes_in_buffer = 2;
}

void StreamInit(j_decompress_ptr) {}

boolean StreamFill(j_decompress_ptr pInfo)
{
    SJpegStreamSource *pStream = (SJpegStreamSource *)pInfo->src;
    SImageSource *pSrc = pStream->pSrc;
    const uint32_t dwLeft = SourceRemaining(pSrc);
    const uint32_t dwWanted = dwLeft < JPEG_CHUNK ? dwLeft : JPEG_CHUNK;
    // A stream that ends before the data length still hands over what it gave.
    const uint32_t dwBefore = pSrc->dwPos;
    if (dwWanted)
        SourceRead(pSrc, pStream->abyBuffer, dwWanted);
    const uint32_t dwCount = pSrc->dwPos - dwBefore;
    if (dwCount == 0)
    {
        DataEnded(pInfo, pSrc, pSrc->dwPos == 0, pStream->abyBuffer);
        return TRUE;
    }
    pStream->pub.next_input_byte = pStream->abyBuffer;
    pStream->pub.bytes_in_buffer = dwCount;
    return TRUE;
}

// A skip past the data's end meets the end-of-image marker that each fill then hands over; a skip
// is at most a marker segment's 16-bit length, so it ends.
void SkipInput(j_decompress_ptr pInfo, long nCount)
{
    if (nCount <= 0)
        return;
    jpeg_source_mgr *pMgr = pInfo->src;
    while (nCount > (long)pMgr->bytes_in_buffer)
    {
        nCount -= (long)pMgr->bytes_in_buffer;
        pMgr->bytes_in_buffer = 0;
        (*pMgr->fill_input_buffer)(pInfo);
    }
    pMgr->next_input_byte += nCount;
    pMgr->bytes_in_buffer -= (size_t)nCount;
}

void TermSource(j_decompress_ptr) {}

void MemoryInit(j_decompress_ptr pInfo) { ((SJpegMemorySource *)pInfo->src)->bDelivered = false; }

boolean MemoryFill(j_decompress_ptr pInfo)
{
    SJpegMemorySource *pMemory = (SJpegMemorySource *)pInfo->src;
    SImageSource *pSrc = pMemory->pSrc;
    if (pMemory->bDelivered || pSrc->dwSize == 0)
    {
        DataEnded(pInfo, pSrc, pSrc->dwSize == 0, pMemory->abyMarker);
        return TRUE;
    }
    pMemory->bDelivered = true;
    pSrc->dwPos = pSrc->dwSize;
    pMemory->pub.next_input_byte = pSrc->pData;
    pMemory->pub.bytes_in_buffer = pSrc->dwSize;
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
    pState->error.pub.output_message = JpegOutputMessage;
    pState->error.pSrc = pState->pSrc;
    if (setjmp(pState->error.jmpBuf))
        return K_FAIL;
    jpeg_create_decompress(pInfo);

    SImageSource *pSrc = pState->pSrc;
    bool bFromStream = pSrc->pStream != nullptr;
    jpeg_source_mgr *pMgr;
    if (bFromStream)
    {
        SJpegStreamSource *p = &pState->streamSource;
        p->pSrc = pSrc;
        p->pub.init_source = StreamInit;
        p->pub.fill_input_buffer = StreamFill;
        pMgr = &p->pub;
    }
    else
    {
        SJpegMemorySource *p = &pState->memorySource;
        p->pSrc = pSrc;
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
        return SourceFail(pSrc, "larger than the decoders accept");
    jpeg_start_decompress(pInfo);

    uint32_t dwWidth = pInfo->output_width;
    uint32_t dwHeight = pInfo->output_height;
    uint32_t dwComponents = (uint32_t)pInfo->output_components;
    if (!ImagePixelsAllowed(dwWidth, dwHeight))
        return SourceFail(pSrc, "larger than the decoders accept");
    size_t nRowBytes = (size_t)dwWidth * dwComponents;
    pState->pPixels = (uint8_t *)calloc(dwHeight, nRowBytes);
    pState->ppRows = (JSAMPROW *)malloc(sizeof(JSAMPROW) * dwHeight);
    if (!pState->pPixels || !pState->ppRows)
        return SourceFail(pSrc, "out of memory");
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
        return SourceFail(pSrc, "out of memory");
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
