// Reading the presented frame back and writing it as a PNG file.
#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include <EGL/egl.h>
#include <GLES/gl.h>
#include <png.h>

#include "platform/PlatformFiles.h"
#include "platform/PlatformInternal.h"

// Turns the current EGL surface into an RGBA pixel buffer, and converts such buffers to and from
// PNG files through libpng. The read-back needs a current context and leaves the bottom row first,
// the order the writer expects; the reader instead returns its rows top first. The writer encodes
// into memory through the callbacks below and touches the disk only once encoding has succeeded.
// Both readers set width and height only on success, though their vector may already be resized
// when they fail.
bool PlatformReadBackFrame(std::vector<uint8_t> *pPixels, int *pWidth, int *pHeight)
{
    EGLDisplay display = eglGetCurrentDisplay();
    EGLSurface surface = eglGetCurrentSurface(EGL_READ);
    if (display == EGL_NO_DISPLAY || surface == EGL_NO_SURFACE || eglGetCurrentContext() == EGL_NO_CONTEXT)
        return false;
    EGLint w = 0, h = 0;
    if (!eglQuerySurface(display, surface, EGL_WIDTH, &w) || !eglQuerySurface(display, surface, EGL_HEIGHT, &h) ||
        w <= 0 || h <= 0)
        return false;
    // Sized once: the capacity was reserved at start-up for the screen size.
    pPixels->resize((size_t)w * (size_t)h * 4);
    // Rows are w * 4 bytes, a multiple of 4, so no padding is added and the data fits the buffer
    // exactly.
    glPixelStorei(GL_PACK_ALIGNMENT, 4);
    // Drops errors left by earlier GL calls, so that the check after the read reports this read
    // alone.
    while (glGetError() != GL_NO_ERROR)
    {
    }
    glReadPixels(0, 0, w, h, GL_RGBA, GL_UNSIGNED_BYTE, pPixels->data());
    if (glGetError() != GL_NO_ERROR)
        return false;
    *pWidth = w;
    *pHeight = h;
    return true;
}

namespace
{
void PngError(png_structp png, png_const_charp szMessage)
{
    std::string *pError = (std::string *)png_get_error_ptr(png);
    if (pError)
        *pError = szMessage ? szMessage : "libpng error";
    // libpng does not allow an error handler to return; this lands in the setjmp of
    // PlatformWritePng, with the message already stored.
    png_longjmp(png, 1);
}

void PngWarning(png_structp, png_const_charp) {}

void PngAppend(png_structp png, png_bytep pData, png_size_t nSize)
{
    std::vector<uint8_t> *pOut = (std::vector<uint8_t> *)png_get_io_ptr(png);
    pOut->insert(pOut->end(), pData, pData + nSize);
}

void PngFlush(png_structp) {}
} // namespace

// Rows arrive bottom row first, as OpenGL reads them; the file holds them top row first, RGB.
bool PlatformWritePng(const char *szPath, const uint8_t *pRgba, int nWidth, int nHeight, std::string *pError)
{
    if (!pRgba || nWidth <= 0 || nHeight <= 0)
    {
        *pError = "No frame to write to " + std::string(szPath) + ".";
        return false;
    }
    // Encoded in memory first, so the file is written as outputs are (PlatformFiles.h).
    std::vector<uint8_t> aFile;
    std::string strPngError;
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &strPngError, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    // Built before setjmp, so a jump back out of libpng does not skip its destructor.
    std::vector<png_byte> aRow((size_t)nWidth * 3);
    // Volatile, so its value is still defined after a longjmp.
    volatile bool bOk = false;
    if (png && info)
    {
        if (setjmp(png_jmpbuf(png)) == 0)
        {
            png_set_write_fn(png, &aFile, PngAppend, PngFlush);
            png_set_IHDR(png, info, (png_uint_32)nWidth, (png_uint_32)nHeight, 8, PNG_COLOR_TYPE_RGB,
                         PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
            png_write_info(png, info);
            for (int y = nHeight - 1; y >= 0; --y)
            {
                // With a width of 2 and a height of 3, the first row written is y = 2, at byte 16.
                const uint8_t *pSrc = pRgba + (size_t)y * nWidth * 4;
                for (int x = 0; x < nWidth; ++x)
                {
                    aRow[x * 3 + 0] = pSrc[x * 4 + 0];
                    aRow[x * 3 + 1] = pSrc[x * 4 + 1];
                    aRow[x * 3 + 2] = pSrc[x * 4 + 2];
                }
                png_write_row(png, aRow.data());
            }
            png_write_end(png, info);
            bOk = true;
        }
    }
    // Reached after success and after a jump alike, so the libpng structs are released on both
    // paths.
    png_destroy_write_struct(png ? &png : nullptr, info ? &info : nullptr);
    std::string strWhy;
    if (!bOk)
        *pError = "Cannot write the screenshot " + std::string(szPath) +
                  (strPngError.empty() ? std::string(".") : ": " + strPngError + ".");
    else if (!PlatformWriteFile(szPath, aFile.data(), aFile.size(), &strWhy, true))
    {
        *pError = "The screenshot was not written: " + strWhy + ".";
        bOk = false;
    }
    return bOk;
}

bool PlatformReadPng(const char *szPath, std::vector<uint8_t> *pRgba, int *pWidth, int *pHeight)
{
    png_image image = {};
    image.version = PNG_IMAGE_VERSION;
    if (!szPath || !PlatformFileReadable(szPath) || !png_image_begin_read_from_file(&image, szPath))
        return false;
    // An icon, not a photograph: anything large is not what the caller meant to read.
    if (image.width == 0 || image.height == 0 || image.width > 1024 || image.height > 1024)
    {
        png_image_free(&image);
        return false;
    }
    image.format = PNG_FORMAT_RGBA;
    // The size macro depends on the format set just above: a 32 x 32 icon takes 4096 bytes.
    pRgba->resize(PNG_IMAGE_SIZE(image));
    // A row stride of 0 means tightly packed rows.
    if (!png_image_finish_read(&image, nullptr, pRgba->data(), 0, nullptr))
    {
        png_image_free(&image);
        return false;
    }
    *pWidth = (int)image.width;
    *pHeight = (int)image.height;
    return true;
}
