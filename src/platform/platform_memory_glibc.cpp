// platform_memory_glibc.cpp - the allocator settings for the GNU C library (see
// platform_memory.h); other C libraries keep their own behaviour.
#include "platform/platform_memory.h"

#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

#if defined(__GLIBC__)
// Free memory at the top of the heap is returned to the system only above this much, and each
// growth of the heap asks for this much more than needed: a frame's blocks then come back
// from the heap instead of from the kernel.
constexpr int TRIM_THRESHOLD = 256 << 20;
constexpr int TOP_PAD = 64 << 20;
// Blocks up to this size come from the heap, where they are reused, rather than from a
// mapping of their own that is unmapped on free (setting the values above would otherwise
// pin the mapping threshold at its 128 KiB default). 32 MiB is the library's maximum.
constexpr int MMAP_THRESHOLD = 32 << 20;

static bool user_set(const char *name)
{
    return getenv(name) != nullptr;
}

void platform_memory_tune()
{
    if (!user_set("MALLOC_TRIM_THRESHOLD_")) {
        mallopt(M_TRIM_THRESHOLD, TRIM_THRESHOLD);
    }
    if (!user_set("MALLOC_TOP_PAD_")) {
        mallopt(M_TOP_PAD, TOP_PAD);
    }
    if (!user_set("MALLOC_MMAP_THRESHOLD_")) {
        mallopt(M_MMAP_THRESHOLD, MMAP_THRESHOLD);
    }
}
#else
void platform_memory_tune()
{}
#endif
