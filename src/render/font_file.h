// font_file.h - reads a font file through the gate (game_file.h) and keeps only the tables the
// engine reads: the character map, the outlines (glyf with loca, or CFF), head, hhea, hmtx,
// maxp and the kerning tables (kern, GPOS). They are read one after another, skipping what lies
// between them, and laid out under a table directory of their own, so a table nothing reads
// (names, hinting, colour, or one padded to the font's cap) is neither read nor kept. Offsets
// inside a table are from its start, so moving whole tables changes nothing the font library
// reads; the checks of font_check.h then run on the bytes kept, as the library reads them.
// No shared state: any thread.
#pragma once

#include <SDL_atomic.h>

#include <cstddef>
#include <cstdint>

#include "base/game_file.h"

// The tables kept, in the order they are listed in the new directory.
constexpr int FONT_FILE_KEPT_TABLES = 10;

// Reads the font at path, stopping early at a quit or once *stop is set (stop may be NULL).
// The kept bytes (caller frees with SDL_free) and their count in *size, or NULL with *status
// saying why: the gate's refusal, GAME_FILE_STOPPED or GAME_FILE_UNREADABLE (a read error, or
// out of memory) with the reason in SDL_GetError(), or GAME_FILE_OK for a file that is no font
// the engine reads.
// info (optional) is the file's key and version as the gate found it.
uint8_t *font_file_read(const char *path, const SDL_atomic_t *stop, size_t *size, GameFileStatus *status,
                        GameFileInfo *info);
