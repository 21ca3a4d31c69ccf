// bridge_exit.h - the process's exit status as the script runtime decides it (a start-up
// evaluation or test run that failed asks for 1).
#pragma once

#include <mruby.h>

// The runtime's exit_status: an Integer from 0 to 255 as it is, any other Integer 1; 0 when
// there is no runtime, it has no such method, answers something else or raises (logged).
// Main thread, after the simulation thread has ended and before the shutdown.
int bridge_exit_status(mrb_state *mrb, mrb_value runtime);
