// controller.cpp - player slots for game controllers.
#include "core/controller.h"

#include "core/engine.h"

int32_t controller_config_ui;

void controller_dispatch_keys(EngineContext *, int)
{
}

void controller_poll_keys(EngineContext *, int)
{
}

void controller_close_all()
{
}
