// main.cpp - the tessaroven executable: start-up, then the threads; never returns here.
#include "app/engine.h"
#include "app/threads.h"

int main(int argc, char **argv)
{
    engine_start(argc, argv);
    run_threads();
}
