// load_cost.h - what each kind of loading work costs, in the one unit the in-line budget
// (inline_budget.h) and the loading queue's order (work_queue.h) share: about a byte read or
// made. A cost is known before the work starts, from the file's size and what its header says.
#pragma once

#include <cstdint>

// The bytes an image's header query may read (skips don't count): a header is a few hundred
// bytes after chunks that are skipped, so a longer search is a file of filler, and fails.
constexpr int64_t LOAD_HEADER_READ_LIMIT = 1024 * 1024;

// Reading a header: what it may read.
inline int64_t load_cost_header(int64_t file_bytes)
{
    return file_bytes < LOAD_HEADER_READ_LIMIT ? file_bytes : LOAD_HEADER_READ_LIMIT;
}

// Decoding an image of w x h pixels from a file of file_bytes: the pixels made and the file read.
inline int64_t load_cost_image(int64_t w, int64_t h, int64_t file_bytes)
{
    return w * h * 4 + file_bytes;
}

// Reading and checking a font: it is read once and walked about once.
inline int64_t load_cost_font(int64_t file_bytes)
{
    return 2 * file_bytes;
}
