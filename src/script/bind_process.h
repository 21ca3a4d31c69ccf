// bind_process.h - the FFI::Misc methods the developer tools use to run outside programs and
// to hand pending log lines to the console before it is rewritten.
#pragma once

#include <mruby.h>

// Defines FFI::Misc#run_program and #log_flush on misc (bind_misc calls this).
void bind_process(mrb_state *mrb, RClass *misc);
