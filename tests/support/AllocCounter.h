// Counts the C++ allocations of the binary it is linked into (every operator new), so a test can
// show that a call allocates nothing: in the calling thread only (the GL driver's own worker
// threads do not count), or in all threads. Linked as an object (kalto_alloccounter), never from
// the static library, since its operator new would replace the allocator of every test binary.
#pragma once
#include <cstddef>

size_t ThreadAllocations();
long ProcessAllocations();
