// test_hooks.cpp - methods only the script runner's tests need (module TestHooks).
#include "test_hooks.h"

#include <mruby/array.h>
#include <mruby/string.h>

#include "core/tessar_files.h"

// TestHooks.runtime_files -> the runtime library's files in load order.
static mrb_value test_hooks_runtime_files(mrb_state *mrb, mrb_value)
{
    mrb_value list = mrb_ary_new(mrb);
    for (int i = 0; i < tessar_file_count; i++) {
        mrb_ary_push(mrb, list, mrb_str_new_cstr(mrb, tessar_files[i].path));
    }
    return list;
}

void test_hooks_register(mrb_state *mrb)
{
    RClass *hooks = mrb_define_module(mrb, "TestHooks");
    mrb_define_module_function(mrb, hooks, "runtime_files", test_hooks_runtime_files, MRB_ARGS_NONE());
}
