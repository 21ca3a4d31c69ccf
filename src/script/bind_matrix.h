// bind_matrix.h - the native module functions of MatrixFunctions: the Vec2 .. Mat4 constructors,
// mul, add and the vector and matrix operations.
#pragma once

struct EngineContext;
struct RClass;

// The vector and matrix classes, the context's record for this file
// (engine_classes<MatrixClasses>(ctx)); the runtime object's creation fills them again.
struct MatrixClasses
{
    RClass *vec2, *mat2, *vec3, *mat3, *vec4, *mat4;
};

// Defines the fifteen module functions on MatrixFunctions (the runtime library must have
// defined it; nothing is done otherwise) and fills the six Vec2 .. Mat4 classes of ctx's
// MatrixClasses that are still empty, so the functions work before the runtime object exists. The functions read
// the slots at call time from the context the interpreter is attached to. Main thread, at
// start-up, from bind_ffi.
void bind_matrix(EngineContext *ctx);
