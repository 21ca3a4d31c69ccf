// bind_matrix.h - the native module functions of MatrixFunctions: the Vec2 .. Mat4 constructors,
// mul, add and the vector and matrix operations.
#pragma once

#include <mruby.h>

struct EngineContext;

// The vector and matrix classes and the symbols the functions read and write in that
// interpreter, the context's record for this file (engine_classes<MatrixClasses>(ctx)).
struct MatrixClasses
{
    RClass *vec2, *mat2, *vec3, *mat3, *vec4, *mat4;
    mrb_sym keys[4]; // a vector's components: :x, :y, :z, :w
    mrb_sym new_sym;
};

// Defines the fifteen module functions on MatrixFunctions (the runtime library must have
// defined it; nothing is done otherwise) and fills ctx's MatrixClasses. The functions read the
// record at call time from the context the interpreter is attached to. Main thread, at
// start-up, from bind_ffi.
void bind_matrix(EngineContext *ctx);
