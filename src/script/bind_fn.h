// bind_fn.h - the native iteration functions: the class Fn (each_send, each_with_index_send,
// each, each_with_index, map) and Array#a_map / Array#a_each.
#pragma once

struct EngineContext;

// Creates the top-level class Fn with its five class methods and keeps it in ctx->fn_class.
// Main thread, at start-up, from ffi_register_methods (before the other math registrars).
void fn_register_methods(EngineContext *ctx);

// Defines Array#a_map and Array#a_each. Main thread, at start-up, from ffi_register_methods
// (just before Array#value).
void fn_register_array_methods(EngineContext *ctx);
