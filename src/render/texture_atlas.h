// texture_atlas.h - the map from a sprite path to its larger variants (hd sprites), built
// once at start-up from the runtime's walk of the sprites directory.
#pragma once

struct EngineContext;

// Main thread, at start-up, after the runtime object exists.
void texture_atlas_build(EngineContext *ctx);
