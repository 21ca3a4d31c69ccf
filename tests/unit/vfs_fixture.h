// vfs_fixture.h - a temporary directory mounted in PhysicsFS for tests of file functions.
#pragma once

#include <gtest/gtest.h>
#include <physfs.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "base/load_memory.h"

// The memory of the game's files is the process's: each test starts and ends with it empty, as
// a run does.
class VfsTest : public ::testing::Test
{
protected:
    std::filesystem::path dir;

    void SetUp() override
    {
        char pattern[] = "/tmp/tessaroven-unit-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        ASSERT_TRUE(PHYSFS_init(nullptr)) << PHYSFS_getErrorByCode(PHYSFS_getLastErrorCode());
        ASSERT_TRUE(PHYSFS_mount(dir.c_str(), nullptr, 1));
        load_memory_clear();
    }

    void TearDown() override
    {
        load_memory_clear();
        PHYSFS_deinit();
        std::filesystem::remove_all(dir);
    }

    void put(const std::string &name, const std::string &bytes)
    {
        std::filesystem::create_directories((dir / name).parent_path());
        std::ofstream(dir / name, std::ios::binary) << bytes;
    }
};
