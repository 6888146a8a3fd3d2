// Counts the C++ allocations of this test program, so a test can show that a call allocates nothing.
#pragma once
#include <atomic>
#include <cstddef>

extern std::atomic<size_t> g_nAllocations;
