// Per-user write-directory names never steer the path outside the data directory.
#include <gtest/gtest.h>

#include "base/write_dir.h"

// Separators, colon and tab become underscores, leading dots are replaced, and empty or null names
// fall back; null with an empty fallback gives WRITE_DIR_FALLBACK_NAME.
TEST(WriteDir, MetadataTextBecomesOneSafeComponent)
{
    struct Case { const char *name; const char *fallback; const char *expected; } cases[] = {
        { "My Game", "g", "My Game" },
        { "../../escape", "g", "___.._escape" },
        { "a/b\\c:d", "g", "a_b_c_d" },
        { ".", "g", "_" },
        { "..", "g", "__" },
        { ".hidden", "g", "_hidden" },
        { "tab\there", "g", "tab_here" },
        { "", "my-game", "my-game" },
        { nullptr, "", WRITE_DIR_FALLBACK_NAME },
    };
    for (const Case &c : cases) {
        char out[64];
        write_dir_component(c.name, c.fallback, out, sizeof out);
        EXPECT_STREQ(out, c.expected) << (c.name ? c.name : "(null)");
    }
}
