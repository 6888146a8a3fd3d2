// Image decoders: TGA, PNG, JPEG and RAW images held in a file, a pack entry or a memory block,
// turned into the tightly packed pixel image that texture creation uploads. No GL is needed here:
// the decoded image goes to a sink (the texture's CreateFromPixels, a tool, a test).
#pragma once
#include <cstdint>

#include "platform/KTypes.h"
#include "core/WorldTypes.h"

// One decoded image. Rows hold wWidth * dwBitsPerPixel / 8 bytes, one byte per channel, with no
// padding; the first row in memory is the bottom row of the picture, except for a JPEG decoded
// from a memory block, whose first row is the top row.
struct SPixelImage
{
    uint16_t wWidth;
    uint16_t wHeight;
    uint32_t dwBitsPerPixel;  // 8 (one channel), 16 (luminance, alpha), 24 (R, G, B), 32 (R, G, B, A)
    const uint8_t *pPixels;   // owned by the decoder, valid only while the sink runs
};

// Receives the decoded image; its result becomes the result of the load. nReserved and szName are
// passed through as the loader received them.
typedef KRESULT (*PFN_PIXEL_SINK)(void *pUser, const SPixelImage *pImage, int32_t nReserved, const wchar_t *szName);

enum EImageFormat
{
    IMAGE_FORMAT_NONE = 0,
    IMAGE_FORMAT_TGA,
    IMAGE_FORMAT_PNG,
    IMAGE_FORMAT_JPEG,
    IMAGE_FORMAT_RAW,
};

// The first of ".tga"/".TGA", ".png"/".PNG", ".jpg"/".JPG", ".raw"/".RAW" found anywhere in the name
// (tested in that order) decides; mixed case such as ".Png" is not recognised.
EImageFormat ImageFormatFromName(const wchar_t *szName);

// Each returns the sink's result, or K_FAIL when the image cannot be decoded (unknown name, file
// not readable, bad or truncated data, allocation failure). Data that ends before the picture does
// fails from every source alike (a PNG needs its IEND chunk, a TGA all its pixels), except a JPEG
// cut short after its header: it decodes as libjpeg decodes such a file, an end-of-image marker
// standing in for the rest, from every source alike. Every buffer and library structure is
// released before returning. A null sink only decodes.

// Opens the path ("rb"), measures it and reads it as a pack entry of the file's size; closes it.
KRESULT DecodeImageFromFile(const wchar_t *szPath, int32_t nReserved, PFN_PIXEL_SINK pfnSink, void *pUser);
// Reads from the entry's stream at its current position, at most dwSize bytes, and leaves it at most
// dwSize bytes further on; never closes it. The entry's name selects the format and is handed to
// the sink. The same bytes decode exactly as they do from memory (same result, same pixels; only a
// JPEG's row order differs, see SPixelImage).
KRESULT DecodeImageFromPack(const SPackEntry *pEntry, int32_t nReserved, PFN_PIXEL_SINK pfnSink, void *pUser);
// Reads the block from its first byte and never past its end.
KRESULT DecodeImageFromMemory(const void *pData, uint32_t dwSize, int32_t nReserved, const wchar_t *szName,
                              PFN_PIXEL_SINK pfnSink, void *pUser);

// Caps width x height of images the decoders accept (0, the default, means no cap beyond the 16-bit
// sizes). The fuzz harnesses set it so a tiny input cannot ask for gigabytes. Returns the old cap.
uint64_t SetImageMaxPixels(uint64_t qwMaxPixels);

// The decoders never print. A picture that does not decode writes one line, with the reason
// (libpng's or libjpeg's message, or the decoder's own), through LogMessage to this log file (which
// also copies it to the error stream); so does a JPEG decoded though cut short. Warnings of the
// libraries are dropped. Null, the default,
// writes nothing. The path is copied (at most K_MAX_PATH - 1 characters).
void SetImageLogFile(const wchar_t *szPath);
// Why the last decode on this thread failed, in a few words (the decoder's or the library's
// reason, as the log line gives it); "" when it succeeded or its sink refused the picture.
const char *ImageFailureReason();
