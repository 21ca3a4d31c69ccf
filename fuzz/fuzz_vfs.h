// fuzz_vfs.h - the virtual file system for fuzz targets whose loaders take a path: each input
// is written to one file in a private directory mounted as the root, and its name returned.
#pragma once

#include <physfs.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

inline const char *fuzz_vfs_put(const uint8_t *data, size_t size)
{
    static std::string dir;
    if (dir.empty()) {
        char pattern[] = "/tmp/tessaroven-fuzz-XXXXXX";
        if (!mkdtemp(pattern) || !PHYSFS_init(nullptr) || !PHYSFS_mount(pattern, nullptr, 1)) {
            abort();
        }
        dir = pattern;
        atexit([] {
            unlink((dir + "/input").c_str());
            rmdir(dir.c_str());
        });
    }
    FILE *f = fopen((dir + "/input").c_str(), "wb");
    if (!f || (size && fwrite(data, 1, size, f) != size) || fclose(f) != 0) {
        abort();
    }
    return "input";
}
