// One decoder (chosen by FUZZ_IMAGE_NAME) over arbitrary bytes, from a memory block and from a
// stream that goes on past the entry, as a pack does.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>

#include "engine/image/ImageDecoder.h"

namespace
{
// Touches every byte handed over, so a short buffer shows up under the sanitizer.
KRESULT SumSink(void *pUser, const SPixelImage *pImage, int32_t, const wchar_t *)
{
    size_t n = (size_t)pImage->wWidth * pImage->wHeight * (pImage->dwBitsPerPixel / 8);
    uint32_t dwSum = 0;
    for (size_t i = 0; i < n; ++i)
        dwSum += pImage->pPixels[i];
    *(uint32_t *)pUser += dwSum;
    return K_OK;
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    // Tiny inputs must not ask for gigabytes.
    SetImageMaxPixels(1u << 18);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize > 1u << 20)
        return 0;
    uint32_t dwSum = 0;
    // An exact-size copy: a read past the block's end is caught.
    uint8_t *pBlock = (uint8_t *)malloc(nSize ? nSize : 1);
    memcpy(pBlock, pData, nSize);
    DecodeImageFromMemory(pBlock, (uint32_t)nSize, 0, FUZZ_IMAGE_NAME, SumSink, &dwSum);
    free(pBlock);

    // The stream holds the entry and then bytes of a following entry.
    static const uint8_t s_abyNext[] = {0xFF, 0xD8, 0xFF, 0xD9, 0x89, 'P', 'N', 'G', 0, 0, 0, 0};
    size_t nStream = nSize + sizeof(s_abyNext);
    uint8_t *pStreamData = (uint8_t *)malloc(nStream);
    memcpy(pStreamData, pData, nSize);
    memcpy(pStreamData + nSize, s_abyNext, sizeof(s_abyNext));
    FILE *pStream = fmemopen(pStreamData, nStream, "rb");
    if (pStream)
    {
        SPackEntry entry{};
        entry.dwSize = (uint32_t)nSize;
        entry.pStream = pStream;
        wcscpy(entry.szName, FUZZ_IMAGE_NAME);
        DecodeImageFromPack(&entry, 0, SumSink, &dwSum);
        fclose(pStream);
    }
    free(pStreamData);
    return 0;
}
