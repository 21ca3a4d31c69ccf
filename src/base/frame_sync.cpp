// frame_sync.cpp - the process-wide FrameSync flags and the quit flag.
#include "base/frame_sync.h"

FrameSync frame_sync;
SDL_atomic_t engine_quit_flag;
