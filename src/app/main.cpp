// main.cpp - the tessaroven executable: start-up, then the threads; never returns here.
#include "app/engine.h"
#include "app/threads.h"
#include "platform/platform_memory.h"

int main(int argc, char **argv)
{
    platform_memory_tune();
    engine_start(argc, argv);
    run_threads();
}
