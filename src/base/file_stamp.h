// file_stamp.h - what hot reload compares to see that a file changed: the modification time
// in nanoseconds and the size of the real file the virtual file system finds for a path.
#pragma once

#include <cstdint>

struct FileStamp
{
    int64_t mtime_ns;
    int64_t size;
};

// False when no mounted directory holds the path or it can't be stat'ed (archives included:
// their members have no native file). Simulation thread or any thread once mounted.
bool file_stamp(const char *path, FileStamp *out);
