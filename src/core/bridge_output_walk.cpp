// bridge_output_walk.cpp - the walk of a pass's output collections.
#include "core/bridge_output_walk.h"

#include "core/engine.h"

void output_walk_pass(EngineContext *, mrb_value)
{
}
