// file_stamp: the stamp hot reload compares comes from the file the virtual file system would
// read (the first mount holding it), tells apart times within one second and sizes, and is
// refused for missing files and paths that leave the mounts.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

#include "base/file_stamp.h"
#include "unit/vfs_fixture.h"

class FileStampTest : public VfsTest
{
protected:
    std::filesystem::path top; // mounted in front of dir

    void SetUp() override
    {
        VfsTest::SetUp();
        char pattern[] = "/tmp/tessaroven-unit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        top = pattern;
        ASSERT_TRUE(PHYSFS_mount(top.c_str(), nullptr, 0));
    }

    void TearDown() override
    {
        VfsTest::TearDown();
        std::filesystem::remove_all(top);
    }

    static void set_time(const std::filesystem::path &p, time_t sec, long nsec)
    {
        struct timespec t[2] = { { sec, nsec }, { sec, nsec } };
        ASSERT_EQ(utimensat(AT_FDCWD, p.c_str(), t, 0), 0);
    }
};

TEST_F(FileStampTest, TimesWithinASecondAndSizesDiffer)
{
    put("app/main.rb", "a");
    set_time(dir / "app/main.rb", 1700000000, 100);
    FileStamp first, second, third;
    ASSERT_TRUE(file_stamp("app/main.rb", &first));
    EXPECT_EQ(first.mtime_ns, 1700000000LL * 1000000000 + 100);
    EXPECT_EQ(first.size, 1);
    set_time(dir / "app/main.rb", 1700000000, 200);
    ASSERT_TRUE(file_stamp("app/main.rb", &second));
    EXPECT_NE(second.mtime_ns, first.mtime_ns);
    put("app/main.rb", "ab");
    set_time(dir / "app/main.rb", 1700000000, 200);
    ASSERT_TRUE(file_stamp("app/main.rb", &third));
    EXPECT_EQ(third.mtime_ns, second.mtime_ns);
    EXPECT_EQ(third.size, 2);
}

TEST_F(FileStampTest, TheFirstMountHoldingThePathWins)
{
    put("app/a.rb", "lower");
    FileStamp s;
    ASSERT_TRUE(file_stamp("app/a.rb", &s));
    EXPECT_EQ(s.size, 5);
    std::filesystem::create_directories(top / "app");
    std::ofstream(top / "app/a.rb", std::ios::binary) << "top";
    ASSERT_TRUE(file_stamp("app/a.rb", &s));
    EXPECT_EQ(s.size, 3);
}

TEST_F(FileStampTest, MissingAndEscapingPathsAreRefused)
{
    put("app/a.rb", "x");
    FileStamp s;
    for (const char *path : { "app/none.rb", "app/a.rb/x", "", "/etc/passwd", "../etc/passwd", "app/../../x" }) {
        EXPECT_FALSE(file_stamp(path, &s)) << path;
    }
}
