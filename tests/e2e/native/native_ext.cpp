// native_ext.cpp - a game's native extension, as FFI::Misc#vyr_dlopen loads it: vyr_ext_init
// reaches the interpreter through the API the executable exports and sets a global.
#include <mruby.h>
#include <mruby/variable.h>

extern "C" void vyr_ext_init(mrb_state *mrb)
{
    mrb_gv_set(mrb, mrb_intern_lit(mrb, "$native_ext_answer"), mrb_int_value(mrb, 42));
}
