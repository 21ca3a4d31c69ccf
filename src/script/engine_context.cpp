// engine_context.cpp - the engine-wide records the script layer and the program's top share.
#include "script/engine_context.h"

EngineContext engine;
RenderContext *engine_render_context;
CommandBuffer *current_cmdbuf;
