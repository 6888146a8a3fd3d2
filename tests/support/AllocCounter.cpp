/*
 * Replaces global allocation operators with malloc and free, and counts requests in two running
 * tallies, one per thread and one for the process. Nothing resets or lowers them, so a caller
 * takes a reading before and after the code under test and compares the two.
 */
#include "tests/support/AllocCounter.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace
{
thread_local size_t t_nAllocations = 0;
std::atomic<long> g_nAllocations{0};

void *CountedAlloc(size_t n) noexcept
{
    ++t_nAllocations;
    ++g_nAllocations;
    // operator new must give a non-null pointer even for size 0, which malloc(0) need not do.
    return malloc(n ? n : 1);
}
} // namespace

size_t ThreadAllocations() { return t_nAllocations; }
long ProcessAllocations() { return g_nAllocations.load(); }

void *operator new(size_t n)
{
    if (void *p = CountedAlloc(n))
        return p;
    throw std::bad_alloc();
}
void *operator new[](size_t n) { return operator new(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept { return CountedAlloc(n); }
void *operator new[](size_t n, const std::nothrow_t &) noexcept { return CountedAlloc(n); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { free(p); }
