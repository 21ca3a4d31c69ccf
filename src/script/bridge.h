// bridge.h - every call from the engine into script code goes through here. A script
// exception never unwinds through engine frames: it is logged (its inspect text through
// SDL_Log) and cleared, and the caller goes on with its next step.
// The thread that runs script code only (main during start-up and shutdown, else simulation).
#pragma once

#include <mruby.h>

// recv.name(*argv). On an exception: logs it, clears it, answers nil and sets *failed.
// The name is a symbol interned once by the caller (the runtime's methods are in
// bridge_methods.h), never per call.
mrb_value bridge_call(mrb_state *mrb, mrb_value recv, mrb_sym name, mrb_int argc, const mrb_value *argv,
                      bool *failed = nullptr);
// recv.name(*argv) for callers that report exceptions themselves (one report for several
// calls): on an exception answers nil and hands the exception back in *exc, neither logged
// nor left pending; *exc is nil otherwise.
mrb_value bridge_call_sym_quiet(mrb_state *mrb, mrb_value recv, mrb_sym name, mrb_int argc, const mrb_value *argv,
                                mrb_value *exc);
// Logs and clears a pending exception; true when there was one.
bool bridge_check_exception(mrb_state *mrb);
// Runs body under protection; on an exception logs and clears it and answers false.
bool bridge_protect(mrb_state *mrb, mrb_value (*body)(mrb_state *mrb, void *data), void *data,
                    mrb_value *result = nullptr);
// After a file ran at top level the interpreter's bottom frame still points into it, and
// every later backtrace would end with that file at its last line run: forgets it, and moves
// the variables that its blocks keep off the stack. Call after each top-level load (a load
// nested in a running method leaves nothing behind).
void bridge_forget_top_frame(mrb_state *mrb);
// The class or module named by a constant of outer (Object for a top-level name), or NULL when
// outer is NULL or the constant is undefined or holds anything else. Never raises.
RClass *bridge_find_class(mrb_state *mrb, RClass *outer, const char *name);
// Truthiness as Ruby sees it.
inline bool bridge_truthy(mrb_value v)
{
    return mrb_test(v);
}
