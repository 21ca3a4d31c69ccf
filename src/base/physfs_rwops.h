// physfs_rwops.h - an SDL_RWops stream over a PhysicsFS read handle, so SDL's WAV loader and
// controller-mapping reader find files in the game directory, the installation directory or
// the executable's archive; a game's own files (SDL's WAV loader reads sounds) go through the
// gate (game_file.h). A stream is used by one thread at a time.
#pragma once

#include <SDL.h>

#include "base/game_file.h"

// Opens the path for reading; NULL with "PhysicsFS error: ..." in SDL_GetError() on failure.
// Closing the stream (SDL_RWclose) closes the handle.
SDL_RWops *physfs_rwops_open_read(const char *path);
// A game's file of kind, opened through the gate (game_file_open: checked, capped, read in pieces
// that end at a quit or once *stop is set, buffer_bytes read ahead at a time): NULL with the
// gate's answer in *status (optional) and SDL_GetError() naming the path when it refuses.
SDL_RWops *physfs_rwops_open_game(const char *path, GameFileKind kind, size_t buffer_bytes, const SDL_atomic_t *stop,
                                  GameFileStatus *status);
