// font_check_read.h - big-endian reads and range tests shared by the font checks.
#pragma once

#include <cstdint>

inline uint16_t font_be16(const uint8_t *p)
{
    return (uint16_t)(p[0] << 8 | p[1]);
}

inline uint32_t font_be32(const uint8_t *p)
{
    return (uint32_t)p[0] << 24 | (uint32_t)p[1] << 16 | (uint32_t)p[2] << 8 | p[3];
}

// True when [off, off + len) lies inside [0, end).
inline bool font_fits(uint64_t off, uint64_t len, uint64_t end)
{
    return off <= end && len <= end - off;
}
