// Counts the C++ allocations made by the calling thread (the GL driver's own worker threads do
// not count), so a test can show that a call allocates nothing.
#pragma once
#include <cstddef>

size_t ThreadAllocations();
