// GoogleTest side of the headless GL support: the platform for a whole test program, and colour
// comparisons that print "#AARRGGBB" on failure.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/HeadlessGL.h"

// Starts the headless platform before the first test and stops it after the last.
class CHeadlessEnvironment : public ::testing::Environment
{
public:
    CHeadlessEnvironment(int nWidth, int nHeight, bool bWindow) : m_nWidth(nWidth), m_nHeight(nHeight), m_bWindow(bWindow) {}
    void SetUp() override
    {
        std::string strError;
        ASSERT_TRUE(HeadlessStart(m_nWidth, m_nHeight, m_bWindow, &strError)) << strError;
    }
    void TearDown() override { HeadlessStop(); }

private:
    int m_nWidth, m_nHeight;
    bool m_bWindow;
};

// For a namespace-scope initialiser: const auto *g_pEnv = AddHeadlessEnvironment(320, 240);
inline ::testing::Environment *AddHeadlessEnvironment(int nWidth, int nHeight, bool bWindow = true)
{
    return ::testing::AddGlobalTestEnvironment(new CHeadlessEnvironment(nWidth, nHeight, bWindow));
}

// Colour channels within the tolerance: all four, or red, green and blue only.
inline ::testing::AssertionResult SameColor(uint32_t dwActual, uint32_t dwExpected, int nTolerance = 2)
{
    if (ColorsMatch(dwActual, dwExpected, nTolerance, 4))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ColorHex(dwActual) << " instead of " << ColorHex(dwExpected);
}
inline ::testing::AssertionResult SameRGB(uint32_t dwActual, uint32_t dwExpected, int nTolerance = 2)
{
    if (ColorsMatch(dwActual, dwExpected, nTolerance, 3))
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << ColorHex(dwActual) << " instead of " << ColorHex(dwExpected);
}
