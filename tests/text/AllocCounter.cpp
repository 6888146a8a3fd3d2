/*
 * Replaces global allocation operators with malloc and free, and keeps a running count of requests
 * for each thread. The count never goes down when memory is freed, so a test compares two readings
 * taken on the same thread.
 */
#include "tests/text/AllocCounter.h"

#include <cstdlib>
#include <new>

namespace
{
thread_local size_t t_nAllocations = 0;
}

size_t ThreadAllocations() { return t_nAllocations; }

void *operator new(size_t n)
{
    ++t_nAllocations;
    if (void *p = malloc(n ? n : 1))
        return p;
    throw std::bad_alloc();
}
void *operator new[](size_t n) { return operator new(n); }
void *operator new(size_t n, const std::nothrow_t &) noexcept
{
    ++t_nAllocations;
    return malloc(n ? n : 1);
}
// Forwarding to the single-object form counts the request once, there.
void *operator new[](size_t n, const std::nothrow_t &t) noexcept { return operator new(n, t); }
void operator delete(void *p) noexcept { free(p); }
void operator delete[](void *p) noexcept { free(p); }
void operator delete(void *p, size_t) noexcept { free(p); }
void operator delete[](void *p, size_t) noexcept { free(p); }
void operator delete(void *p, const std::nothrow_t &) noexcept { free(p); }
void operator delete[](void *p, const std::nothrow_t &) noexcept { free(p); }
