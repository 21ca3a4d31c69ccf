// platform_memory_glibc.cpp - the allocator settings for the GNU C library (see
// platform_memory.h); other C libraries keep their own behaviour.
#include "platform/platform_memory.h"

#include <cstdint>
#include <cstdlib>

#if defined(__GLIBC__)
#include <malloc.h>
#include <sys/mman.h> // for madvise
#include <unistd.h>   // for sbrk, sysconf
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
// A block this size, taken and given back at once, makes the heap grow by it and the top pad.
constexpr size_t HEAP_FIRST_GROWTH = 1 << 20;

static bool user_set(const char *name)
{
    return getenv(name) != nullptr;
}

// The heap's first growth (the top pad, made here on purpose) asks the system for huge pages,
// which it grants on request in its common setting (transparent huge pages on "madvise"; with
// "never" this changes nothing). The GL driver's shader compiler, the window and the fonts
// fill tens of megabytes of it during start-up: with huge pages that costs a few dozen page
// faults instead of thousands, and on a virtual machine each fault is dear. The heap is filled
// from the bottom, so at most one partly used huge page is extra; growth beyond this first
// stretch keeps ordinary pages.
static void heap_ask_huge_pages()
{
    char *before = (char *)sbrk(0);
    // volatile: a block taken and freed unused would be optimised away, and the heap not grown.
    void *volatile block = malloc(HEAP_FIRST_GROWTH);
    char *after = (char *)sbrk(0);
    free(block);
    // An allocator that doesn't grow the heap by brk (a sanitizer's, or brk refused) gives no range.
    if (before == (char *)-1 || after <= before) {
        return;
    }
    uintptr_t page = (uintptr_t)sysconf(_SC_PAGESIZE);
    uintptr_t from = ((uintptr_t)before + page - 1) & ~(page - 1);
    if ((uintptr_t)after > from) {
        madvise((void *)from, (uintptr_t)after - from, MADV_HUGEPAGE);
    }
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
    heap_ask_huge_pages();
}
#else
void platform_memory_tune()
{}
#endif
