// Resolution and colour-depth rows, and matching the chosen drivers against the enumerated ones.
#include <gtest/gtest.h>

#include <cwchar>

#include "world/PlatformSelect.h"

namespace
{
// Runs SelectPlatform and ValidPlatform on settings that StartValues rebuilds for each case,
// because both calls write into the SPlatform they are given. SelectPlatform turns width, height
// and colour depth into row numbers. ValidPlatform takes wRenderer and wAudio as choices and, when
// it succeeds, leaves in them the indexes of the matching records, which the caller then uses to
// collect the device flags. The records are built by hand with Device, so the tests need no real
// driver.
SPlatform StartValues(uint16_t wWidth, uint16_t wHeight, uint8_t byDepth)
{
    SPlatform p = {};
    p.wAudio = 1;
    p.wRenderer = 5;
    p.wWidth = wWidth;
    p.wHeight = wHeight;
    p.wResolution = 2;
    p.byColorDepth = byDepth;
    p.wColorDepth = 1;
    p.bFullscreen = 1;
    p.nOrientation = wWidth < wHeight ? 1 : 4;
    return p;
}

SDeviceInfo Device(const wchar_t *szName, uint32_t dwFlags)
{
    SDeviceInfo d = {};
    // The record was zeroed, and at most 31 characters are copied, so a longer name would be cut
    // and still end with a zero.
    wcsncpy(d.szName, szName, 31);
    d.dwFlags = dwFlags;
    return d;
}
} // namespace

TEST(SelectPlatform, FindsTheTableRows)
{
    // The start values are resolution 2 and colour depth 1, so the rows expecting 5, 13, 3 or 0
    // are the ones that show a write. 200 x 200 gives resolution 0, while its depth of 0 leaves 1
    // in place.
    struct
    {
        uint16_t wWidth, wHeight;
        uint8_t byDepth;
        uint16_t wResolution, wColorDepth;
    } aCases[] = {
        {240, 320, 32, 2, 1}, // no row: keeps the start value
        {320, 240, 32, 2, 1}, {480, 320, 32, 5, 1}, {1600, 1200, 32, 13, 1},
        {720, 480, 32, 2, 1}, {320, 480, 16, 3, 0}, {320, 240, 24, 2, 1},
        {200, 200, 0, 0, 1},
    };
    for (const auto &c : aCases)
    {
        SPlatform p = StartValues(c.wWidth, c.wHeight, c.byDepth);
        EXPECT_EQ(K_OK, SelectPlatform(&p));
        EXPECT_EQ(c.wResolution, p.wResolution) << c.wWidth << "x" << c.wHeight;
        EXPECT_EQ(c.wColorDepth, p.wColorDepth) << (int)c.byDepth;
    }
}

TEST(ValidPlatform, MatchesTheEnumeratedDevices)
{
    const SDeviceInfo aBoth[] = {Device(L"OpenGLES 1.1", 0x01000020), Device(L"Default OS Audio", 0x02010000)};
    SPlatform p = StartValues(720, 480, 32);
    ASSERT_EQ(K_OK, ValidPlatform(&p, aBoth, 2));
    EXPECT_EQ(0, p.wRenderer);
    EXPECT_EQ(1, p.wAudio);
    EXPECT_EQ(0, p.wInput);
    EXPECT_EQ(0, p.wNetwork);
    // The flags the program ORs from the chosen records.
    uint32_t dwFlags =
        aBoth[p.wRenderer].dwFlags | aBoth[p.wAudio].dwFlags | aBoth[p.wNetwork].dwFlags | aBoth[p.wInput].dwFlags;
    // wInput and wNetwork are 0, which as an index means record 0. The renderer's flags are
    // therefore ORed in more than once, which changes nothing: 0x01000020 | 0x02010000 =
    // 0x03010020.
    EXPECT_EQ(0x03010020u, dwFlags);

    // Audio first in the records: the indexes follow the records.
    const SDeviceInfo aSwapped[] = {Device(L"Default OS Audio", 0x02010000), Device(L"OpenGLES 1.1", 0x01000020)};
    // The first call replaced the choices 5 and 1 with the indexes 0 and 1, so the choices must be
    // set again before another call.
    p = StartValues(720, 480, 32);
    ASSERT_EQ(K_OK, ValidPlatform(&p, aSwapped, 2));
    EXPECT_EQ(1, p.wRenderer);
    EXPECT_EQ(0, p.wAudio);

    // Audio disabled: only the renderer must be there.
    const SDeviceInfo aRendererOnly[] = {Device(L"OpenGLES 1.1", 0x01000020)};
    p = StartValues(720, 480, 32);
    p.wAudio = 0;
    EXPECT_EQ(K_OK, ValidPlatform(&p, aRendererOnly, 1));
}

TEST(ValidPlatform, FailsForAMissingDevice)
{
    const SDeviceInfo aBoth[] = {Device(L"OpenGLES 1.1", 0x01000020), Device(L"Default OS Audio", 0x02010000)};
    const SDeviceInfo aAudioOnly[] = {Device(L"Default OS Audio", 0x02010000)};
    const SDeviceInfo aLowerCase[] = {Device(L"opengles 1.1", 0x01000020), Device(L"Default OS Audio", 0x02010000)};
    // Each case departs in one respect from the setup that succeeds above: renderer 5, audio 1, no
    // input or network, both records.
    struct
    {
        const char *szCase;
        const SDeviceInfo *pDevices;
        // The count limits the search, not the array: the last case passes two matching records
        // with a count of 0 and must fail.
        uint32_t dwCount;
        uint16_t wRenderer, wAudio, wInput, wNetwork;
    } aCases[] = {
        {"no OpenGL ES driver", aAudioOnly, 1, 5, 1, 0, 0},
        {"FMOD not enumerated", aBoth, 2, 5, 4, 0, 0},
        {"input chosen, none enumerated", aBoth, 2, 5, 1, 1, 0},
        {"network chosen, none enumerated", aBoth, 2, 5, 1, 0, 1},
        {"names compare case-sensitively", aLowerCase, 2, 5, 1, 0, 0},
        {"renderer choice outside its table", aBoth, 2, 8, 1, 0, 0},
        {"audio choice outside its table", aBoth, 2, 5, 5, 0, 0},
        {"nothing enumerated", aBoth, 0, 5, 1, 0, 0},
    };
    for (const auto &c : aCases)
    {
        SPlatform p = StartValues(720, 480, 32);
        p.wRenderer = c.wRenderer;
        p.wAudio = c.wAudio;
        p.wInput = c.wInput;
        p.wNetwork = c.wNetwork;
        EXPECT_EQ(K_FAIL, ValidPlatform(&p, c.pDevices, c.dwCount)) << c.szCase;
    }
}
