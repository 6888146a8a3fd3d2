// Which clears a frame sends: the colour is left out under one opaque quad over the whole
// screen, and depth is cleared only before a draw that tests it, in every frame that has one.
#include <dlfcn.h>

#include <vector>

#include "GeometryFixture.h"
#include "engine/gles/C3DStateGLES.h"

namespace
{
// The clears GL is asked for, colour and depth bits only, while recording.
std::vector<GLbitfield> *g_pClears = nullptr;
} // namespace

// Wraps GL's own entry point (the program's definition wins over the library's).
extern "C" void glClear(GLbitfield eMask)
{
    static auto pReal = reinterpret_cast<void (*)(GLbitfield)>(dlsym(RTLD_NEXT, "glClear"));
    if (g_pClears && (eMask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT)))
        g_pClears->push_back(eMask & (GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT));
    pReal(eMask);
}

namespace
{
constexpr uint32_t GREEN = 0xFF00FF00, BLUE = 0xFF0000FF;
constexpr GLbitfield C = GL_COLOR_BUFFER_BIT, D = GL_DEPTH_BUFFER_BIT;

TEST_F(GeoFixture, AFrameClearsOnlyWhatItsDrawsNeed)
{
    C3DObject *pPlain = Quad(0x400, 10, 10, 60, 60, BLUE);
    C3DObject *pDepth = Quad(0x18400, 10, 10, 60, 60, GREEN);
    // Opaque over the whole screen, its far corners short of the edges by float rounding.
    C3DObject *pCover = Quad(0x400, 0, 0, SCREEN_W - 0.00003f, SCREEN_H - 0.00003f, BLUE);
    ASSERT_NE(pPlain, nullptr);
    ASSERT_NE(pDepth, nullptr);
    ASSERT_NE(pCover, nullptr);
    struct Frame
    {
        const char *szName;
        std::vector<C3DObject *> apDraws;
        std::vector<GLbitfield> aeClears;
        uint32_t dwShown; // at (35, 35), y down
    };
    // In this order: a frame without depth tests between two with them, each finding depth cleared.
    const Frame frames[] = {
        {"depth", {pDepth}, {C | D}, GREEN},
        {"plain", {pPlain}, {C}, BLUE},
        {"plain then depth", {pPlain, pDepth}, {C, D}, GREEN},
        {"depth again", {pDepth}, {C | D}, GREEN},
        {"cover", {pCover}, {}, BLUE},
        {"cover then depth", {pCover, pDepth}, {D}, GREEN},
        {"nothing", {}, {C}, 0xFF000000},
    };
    for (const Frame &f : frames)
    {
        SCOPED_TRACE(f.szName);
        std::vector<GLbitfield> aeClears;
        g_pClears = &aeClears;
        BeginFrame();
        for (C3DObject *p : f.apDraws)
            ASSERT_EQ(p->Draw(-1), K_OK);
        // Read as the engine reads a frame, so that nothing more is cleared for the reading.
        GLStateRead();
        uint8_t aby[4] = {};
        glReadPixels(35, SCREEN_H - 1 - 35, 1, 1, GL_RGBA, GL_UNSIGNED_BYTE, aby);
        const uint32_t dwShown = 0xFF000000u | aby[0] << 16 | aby[1] << 8 | aby[2];
        ASSERT_EQ(engine.EndScene(), K_OK);
        g_pClears = nullptr;
        EXPECT_EQ(aeClears, f.aeClears);
        EXPECT_TRUE(SameRGB(dwShown, f.dwShown)) << std::hex << dwShown;
    }
}
} // namespace
