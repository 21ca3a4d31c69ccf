// bridge_texture_atlas.cpp - builds the texture atlas map from the runtime's answer.
#include "render/texture_atlas.h"

#include "core/engine.h"

void texture_atlas_build(EngineContext *)
{
}
