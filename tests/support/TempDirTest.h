// A fresh folder for each test of a fixture, removed with everything in it after the test.
#pragma once
#include <gtest/gtest.h>

#include <string>

#include "tests/support/TempFiles.h"

class TempDirTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_strDir = MakeTempDir("kalto-test-");
        ASSERT_FALSE(m_strDir.empty());
    }
    void TearDown() override { RemoveTree(m_strDir); }

    std::string m_strDir;
};
