// texture_atlas.h - the map from a sprite path to its larger variants (hd sprites), built
// once at start-up from the runtime's walk of the sprites directory, then only read by the
// sprite encoder to pick the file that suits the render scale.
#pragma once

#include <cstddef>
#include <cstdint>

constexpr int TEXTURE_ATLAS_SCALES = 7;
// The scale percentages an entry holds a file for, in entry order.
constexpr int32_t TEXTURE_ATLAS_PERCENTAGES[TEXTURE_ATLAS_SCALES] = { 100, 125, 150, 200, 250, 300, 400 };

// One sprite path's files: for each percentage, the file to draw and the percentage that file
// was made for (100 for the plain file). Texts are NUL-terminated; len excludes the NUL.
struct TextureAtlasEntry
{
    const char *texture_path[TEXTURE_ATLAS_SCALES];
    uint32_t texture_path_len[TEXTURE_ATLAS_SCALES];
    int32_t scale_enum[TEXTURE_ATLAS_SCALES];
};

// The index of a percentage in entry order, or -1 for any other value.
int texture_atlas_scale_index(int32_t percentage);

// Main thread at start-up. Copies the key and every text (an existing key is replaced).
// 0, or -1 when memory runs out (the map keeps what it had).
int texture_atlas_put(const char *path, size_t path_len, const TextureAtlasEntry *entry);
// Any thread once start-up is done (the map is never changed afterwards). The key is compared
// byte for byte; NULL when the map is empty or lacks the key.
const TextureAtlasEntry *texture_atlas_find(const char *path, size_t path_len);
size_t texture_atlas_count();
// Frees the map (tests, and a failed build).
void texture_atlas_clear();
