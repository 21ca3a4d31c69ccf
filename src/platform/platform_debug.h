// platform_debug.h - text for an attached debugger. This platform has no debugger output
// channel, so the call does nothing; call sites keep their place in the order of outputs.
#pragma once

void platform_debug_output(const char *text); // any thread
