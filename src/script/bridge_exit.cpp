// bridge_exit.cpp - asks the runtime object for the process's exit status at the end.
#include "script/bridge_exit.h"

#include "script/bridge.h"
#include "script/engine_context.h"
#include "script/script.h"

int bridge_exit_status(mrb_state *mrb, mrb_value runtime)
{
    if (!mrb || mrb_nil_p(runtime)) {
        return 0;
    }
    mrb_sym name = mrb_intern_lit(mrb, "exit_status");
    // Asking first lets a runtime without exit_status answer 0 without a NoMethodError going
    // through bridge_call's logging.
    if (!mrb_respond_to(mrb, runtime, name)) {
        return 0;
    }
    mrb_value status = bridge_call(mrb, runtime, name, 0, nullptr);
    if (!mrb_integer_p(status)) {
        return 0;
    }
    mrb_int value = mrb_integer(status);
    // An Integer outside 0 to 255, such as 256 or -1, answers 1 rather than being cut down to a
    // byte.
    return value >= 0 && value <= 255 ? (int)value : 1;
}

int script_exit_status()
{
    return bridge_exit_status(engine.mrb, engine.runtime);
}
