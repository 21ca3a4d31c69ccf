// bridge_texture_atlas.h - fills the texture atlas map (render/texture_atlas.h) from the
// runtime's walk of the sprites directory.
#pragma once

struct EngineContext;

// Main thread, at start-up, after the runtime object exists: with game_metadata.hd on, asks
// the runtime for the grouped sprite files and fills the map; otherwise leaves it empty.
void texture_atlas_build(EngineContext *ctx);
