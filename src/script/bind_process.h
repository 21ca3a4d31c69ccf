// bind_process.h - the FFI::Misc methods the developer tools use to run outside programs and
// to hand pending log lines to the console before it is rewritten.
#pragma once

struct EngineContext;

// Defines FFI::Misc#run_program and #log_flush on FFI::Misc, which must exist (after
// bind_misc). Main thread, at registration.
void bind_process(EngineContext *ctx);
