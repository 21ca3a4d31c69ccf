// test_hooks.h - methods only the script runner's tests need, bound on top of the engine's.
#pragma once

#include <mruby.h>

// Defines module TestHooks on mrb and attaches to it the engine context the hooks bind with.
void test_hooks_register(mrb_state *mrb);
