// game_writes.h - the list a development build keeps, in GAME_WRITES_MANIFEST of the game
// folder, of each file the game wrote there (a path relative to the folder, one a line): its
// saves, replays and screenshots. The packaging tool leaves those files out, so players don't
// start with the developer's. Simulation thread only.
#pragma once

#include <cstddef>

constexpr const char *GAME_WRITES_MANIFEST = "tmp/game_writes.txt";
// Paths listed in one run are kept in memory up to this many bytes; past it the rest go
// unlisted, said once in the log.
constexpr size_t GAME_WRITES_MAX_BYTES = 1024 * 1024;

// Lists path (relative to game_dir) once a run. The list belongs to one game folder: another
// (a second interpreter in the process) starts it afresh. Nothing to report: a path that can't
// be listed (out of memory, the list full) is left out.
void game_writes_note(const char *game_dir, const char *path);
