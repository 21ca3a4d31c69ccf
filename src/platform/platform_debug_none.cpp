// platform_debug_none.cpp - platform_debug.h where debugger output does not exist.
#include "platform/platform_debug.h"

void platform_debug_output(const char *)
{}
