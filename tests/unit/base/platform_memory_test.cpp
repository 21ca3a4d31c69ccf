// platform_memory_test.cpp - the allocator settings made at start-up: the heap's first growth
// asks for huge pages.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

#include <unistd.h>

#include "platform/platform_memory.h"

// Whether a mapping of the heap carries the huge-page advice ("hg" among its VmFlags).
static bool heap_asks_huge_pages()
{
    std::ifstream smaps("/proc/self/smaps");
    std::string line;
    bool in_heap = false;
    while (std::getline(smaps, line)) {
        bool mapping = !line.empty() && ((line[0] >= '0' && line[0] <= '9') || (line[0] >= 'a' && line[0] <= 'f'));
        if (mapping) {
            in_heap = line.size() >= 6 && line.compare(line.size() - 6, 6, "[heap]") == 0;
        } else if (in_heap && line.rfind("VmFlags:", 0) == 0 && (line + " ").find(" hg ") != std::string::npos) {
            return true;
        }
    }
    return false;
}

// The block that grows the heap is taken and freed unused: optimised away, nothing is asked.
TEST(PlatformMemoryTest, TheHeapsFirstGrowthAsksForHugePages)
{
#if defined(__SANITIZE_ADDRESS__)
    GTEST_SKIP() << "the sanitizer's allocator doesn't grow the heap by brk";
#endif
    if (access("/sys/kernel/mm/transparent_hugepage/enabled", F_OK) != 0) {
        GTEST_SKIP() << "this kernel has no transparent huge pages";
    }
    ASSERT_FALSE(heap_asks_huge_pages());
    platform_memory_tune();
    EXPECT_TRUE(heap_asks_huge_pages());
}
