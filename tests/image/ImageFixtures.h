// Fixture images made at test time with the real libraries (libpng, libjpeg) or by hand (TGA),
// and the three ways of handing them to the decoders.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "engine/image/ImageDecoder.h"
#include "tests/support/TempFiles.h"

typedef std::vector<uint8_t> Bytes;

// What a sink received.
struct SDecoded
{
    KRESULT nResult = K_FAIL;
    int nCalls = 0;
    uint32_t dwWidth = 0, dwHeight = 0, dwBits = 0;
    int32_t nReserved = 0;
    std::wstring strName;
    Bytes vPixels;
};

// A sink that copies what it gets and answers nSinkResult.
struct SCapture
{
    SDecoded decoded;
    KRESULT nSinkResult = K_OK;
};
KRESULT CaptureSink(void *pUser, const SPixelImage *pImage, int32_t nReserved, const wchar_t *szName);

enum ESource
{
    SOURCE_MEMORY,
    SOURCE_PACK, // a stream with other bytes before and after the entry
    SOURCE_FILE,
};
const char *SourceName(ESource e);

// Decodes data named szName through one source. For SOURCE_PACK, vAfter follows the entry in the
// stream (default: a stretch of 0xFF 0xD9 and junk that must never be read as part of the image);
// pEndOffset, when given, receives the stream position after the decode, relative to the entry.
SDecoded Decode(ESource eSource, const Bytes &vData, const wchar_t *szName, int32_t nReserved = 0,
                const Bytes *pAfter = nullptr, long *pEndOffset = nullptr);

// Rows top to bottom, channels interleaved, 8 bits: a deterministic pattern.
Bytes Pattern(uint32_t dwWidth, uint32_t dwHeight, uint32_t dwChannels, uint32_t dwSeed = 1);
// Reverses the row order.
Bytes FlipRows(const Bytes &v, uint32_t dwRowBytes);

// TGA: 18-byte header then data as given (B, G, R (, A) order already applied by the caller).
Bytes TgaHeader(uint8_t byType, uint16_t wWidth, uint16_t wHeight, uint8_t byDepth, uint8_t byDescriptor = 0);
// Uncompressed TGA of an image given in R, G, B (, A), stored rows exactly as given.
Bytes MakeTga(uint16_t wWidth, uint16_t wHeight, uint8_t byDepth, const Bytes &vRgb, uint8_t byDescriptor = 0);

// PNG with libpng. vSamples holds rows top to bottom of the stored samples: for bit depths below 8
// one sample per byte (packed by the writer), for 16 bits two bytes per sample, big-endian.
struct SPngSpec
{
    uint32_t dwWidth, dwHeight;
    int nColorType, nBitDepth;
    bool bInterlace = false;
    Bytes vPalette;  // R, G, B triples for palette images
    Bytes vTrans;    // palette alpha values, or for grey/RGB the 16-bit transparent colour (2 or 6 bytes)
};
Bytes MakePng(const SPngSpec &spec, const Bytes &vSamples);

// JPEG with libjpeg from rows top to bottom (1 or 3 components).
Bytes MakeJpeg(uint32_t dwWidth, uint32_t dwHeight, int nComponents, const Bytes &vRows, int nQuality = 90,
               bool bProgressive = false);
// libjpeg's own decode of the same bytes as a file (its stdio source), warnings silent: rows top
// to bottom; empty when libjpeg fails.
Bytes ReferenceJpeg(const Bytes &vJpeg, uint32_t *pWidth, uint32_t *pHeight, int *pComponents);

// A temporary folder for files, removed at exit.
std::string TempDir();
