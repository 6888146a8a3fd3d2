// One decoder (chosen by FUZZ_IMAGE_NAME) over arbitrary bytes, through every way the engine
// hands it bytes, and the checks no sanitizer makes: the same bytes decode alike from a memory
// block, from a pack entry that other bytes follow in the stream, and from a file (same result,
// same size, same pixels), and a pack entry's stream never moves past the entry's end. The input
// is also cut short and handed over as an entry that the rest of the input follows, as a damaged
// pack would: the cut entry must decode exactly as the cut bytes do from memory.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <string>
#include <vector>

#include <zlib.h>

#include "engine/image/ImageDecoder.h"
#include "fuzz/FuzzSupport.h"

namespace
{
// What one decode gave: the result and, on success, the picture's size and a hash of its pixels
// taken bottom row first whatever the source's order.
struct SOutcome
{
    KRESULT nResult = K_FAIL;
    int nCalls = 0;
    uint32_t dwWidth = 0, dwHeight = 0, dwBits = 0;
    uint64_t qwHash = 0;
    bool bTopFirst = false; // set by the caller: a JPEG from memory comes top row first
};

// Copies every row handed over (the sanitizer checks each copy, so a short buffer shows up) and
// hashes it with zlib's crc32, which is fast for being outside the instrumentation.
KRESULT HashSink(void *pUser, const SPixelImage *pImage, int32_t, const wchar_t *)
{
    static std::vector<uint8_t> s_aRow;
    SOutcome *pOut = (SOutcome *)pUser;
    pOut->nCalls++;
    pOut->dwWidth = pImage->wWidth;
    pOut->dwHeight = pImage->wHeight;
    pOut->dwBits = pImage->dwBitsPerPixel;
    const size_t nRow = (size_t)pImage->wWidth * (pImage->dwBitsPerPixel / 8);
    s_aRow.resize(nRow ? nRow : 1);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (uint32_t k = 0; k < pImage->wHeight; ++k)
    {
        const uint32_t dwRow = pOut->bTopFirst ? pImage->wHeight - 1 - k : k;
        memcpy(s_aRow.data(), pImage->pPixels + (size_t)dwRow * nRow, nRow);
        crc = crc32(crc, s_aRow.data(), (uInt)nRow);
    }
    pOut->qwHash = ((uint64_t)pImage->wHeight << 32) ^ crc;
    return K_OK;
}

const bool s_bJpeg = ImageFormatFromName(FUZZ_IMAGE_NAME) == IMAGE_FORMAT_JPEG;

// Bytes that stand in the stream before the entry (another entry's end) and after it (a following
// entry's header and the starts of pictures of every format).
const uint8_t s_abyBefore[] = {7, 0, 0, 0, 3, 0, 0, 0, 'x', 'y', 'z'};
const uint8_t s_abyAfter[] = {0x12, 0, 0, 0, 5, 0, 0, 0, 0xFF, 0xD8, 0xFF, 0xD9, 0x89, 'P', 'N', 'G',
                              0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 0, 'I', 'E', 'N', 'D', 0xAE, 0x42, 0x60, 0x82};

SOutcome FromMemory(const uint8_t *pData, size_t nSize)
{
    SOutcome out;
    out.bTopFirst = s_bJpeg;
    // An exact-size copy: a read past the block's end is caught.
    uint8_t *pBlock = (uint8_t *)malloc(nSize ? nSize : 1);
    if (nSize)
        memcpy(pBlock, pData, nSize);
    out.nResult = DecodeImageFromMemory(pBlock, (uint32_t)nSize, 0, FUZZ_IMAGE_NAME, HashSink, &out);
    free(pBlock);
    return out;
}

// The entry holds the first nEntry of the nSize bytes; the rest and s_abyAfter follow it.
SOutcome FromPack(const uint8_t *pData, size_t nSize, size_t nEntry)
{
    SOutcome out;
    std::string strStream((const char *)s_abyBefore, sizeof(s_abyBefore));
    strStream.append((const char *)pData, nSize);
    strStream.append((const char *)s_abyAfter, sizeof(s_abyAfter));
    FILE *pStream = fmemopen(&strStream[0], strStream.size(), "rb");
    FuzzCheck(pStream != nullptr, "fmemopen");
    FuzzCheck(fseek(pStream, (long)sizeof(s_abyBefore), SEEK_SET) == 0, "fseek");
    SPackEntry entry{};
    entry.dwSize = (uint32_t)nEntry;
    entry.pStream = pStream;
    wcscpy(entry.szName, FUZZ_IMAGE_NAME);
    out.nResult = DecodeImageFromPack(&entry, 0, HashSink, &out);
    long nEnd = ftell(pStream);
    FuzzCheck(nEnd >= (long)sizeof(s_abyBefore) && nEnd <= (long)(sizeof(s_abyBefore) + nEntry),
              "the pack entry's stream moved past the entry's end");
    fclose(pStream);
    return out;
}

CFuzzScratchFile *s_pFile = nullptr;
std::wstring s_strFilePath;

SOutcome FromFile(const uint8_t *pData, size_t nSize)
{
    SOutcome out;
    s_pFile->Write(pData, nSize);
    out.nResult = DecodeImageFromFile(s_strFilePath.c_str(), 0, HashSink, &out);
    return out;
}

void Same(const SOutcome &a, const SOutcome &b, const char *szWhat)
{
    FuzzCheck(a.nResult == b.nResult, szWhat);
    FuzzCheck(a.nCalls == b.nCalls && a.nCalls == (a.nResult == K_OK ? 1 : 0), szWhat);
    if (a.nResult != K_OK)
        return;
    FuzzCheck(a.dwWidth == b.dwWidth && a.dwHeight == b.dwHeight && a.dwBits == b.dwBits, szWhat);
    FuzzCheck(a.qwHash == b.qwHash, szWhat);
}
} // namespace

extern "C" int LLVMFuzzerInitialize(int *pArgc, char ***pArgv)
{
#ifdef FUZZ_IMAGE_MAX_LEN
    // The input limit that reaches the decoder (libFuzzer's own default is 4096 bytes).
    FuzzDefaultFlags(pArgc, pArgv, {"-max_len=" FUZZ_IMAGE_MAX_LEN});
#endif
    // Tiny inputs must not ask for gigabytes.
    SetImageMaxPixels(FUZZ_IMAGE_MAX_PIXELS);
    SetImageLogFile(nullptr);
    std::wstring strName = FUZZ_IMAGE_NAME;
    s_pFile = new CFuzzScratchFile(std::string(strName.begin(), strName.end()).c_str());
    const std::string &strPath = s_pFile->Path();
    s_strFilePath.assign(strPath.begin(), strPath.end());
    atexit([] { delete s_pFile; });
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *pData, size_t nSize)
{
    if (nSize > FUZZ_IMAGE_MAX_INPUT)
        return 0;
    SOutcome memory = FromMemory(pData, nSize);
    if (memory.nResult == K_OK)
        FuzzAccepted();
    Same(memory, FromPack(pData, nSize, nSize), "a pack entry decodes unlike the same bytes in memory");
    Same(memory, FromFile(pData, nSize), "a file decodes unlike the same bytes in memory");

    // Cut short by 1 to 256 bytes (the input decides), the rest right behind the entry.
    if (nSize == 0)
        return 0;
    const size_t nDrop = 1 + pData[nSize / 2] % (nSize < 256 ? nSize : 256);
    const size_t nCut = nSize - nDrop;
    Same(FromMemory(pData, nCut), FromPack(pData, nSize, nCut),
         "a cut pack entry decodes unlike the same cut bytes in memory");
    return 0;
}
