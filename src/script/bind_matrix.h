// bind_matrix.h - the native module functions of MatrixFunctions: the Vec2 .. Mat4 constructors,
// mul, add and the vector and matrix operations.
#pragma once

struct EngineContext;

// Defines the fifteen module functions on MatrixFunctions (the runtime library must have
// defined it; nothing is done otherwise) and fills the six Vec2 .. Mat4 class slots of ctx that
// are still empty, so the functions work before the runtime object exists. The functions read
// the slots at call time from the context the interpreter is attached to. Main thread, at
// start-up, from bind_ffi.
void bind_matrix(EngineContext *ctx);
