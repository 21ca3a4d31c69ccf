// write_dir.h - the name parts of a production build's per-user write directory. Metadata
// text must not steer a path: separators, drive colons, control characters and leading dots
// become "_", and an empty result falls back to the game id, then to a fixed name.
#pragma once

#include <cstddef>

constexpr const char *WRITE_DIR_FALLBACK_NAME = "tessaroven-game";

// Writes the safe form of name into out (size bytes, at least 2), using fallback (itself made
// safe) when name gives nothing, then WRITE_DIR_FALLBACK_NAME.
void write_dir_component(const char *name, const char *fallback, char *out, size_t size);
