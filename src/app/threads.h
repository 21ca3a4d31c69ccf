// threads.h - after start-up the main thread draws one frame, starts the "simulation" thread
// and runs the render loop until the simulation asks to quit; then it shuts everything down.
#pragma once

// Main thread, after engine_start; never returns (exits with the runtime's exit status).
[[noreturn]] void run_threads();
