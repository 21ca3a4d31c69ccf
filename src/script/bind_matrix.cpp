// bind_matrix.cpp - MatrixFunctions: the Vec2 .. Mat4 constructors, the mul and add folds behind
// their * and + operators, and normalize, dot, cross, distance, determinant and inverse.
// Values are Hashes of the cached classes: vectors hold :x, :y, :z, :w, matrices hold their row
// vectors under 0 .. N-1. Reading: kinds by kind_of? (subclasses count), components by plain
// Hash look-up, an Integer or Float narrowed to a float and anything else read as 0, a missing
// row or a row that is not a Hash read as zeros. Writing: every computed component is a new
// Float. The arithmetic itself is in matrix.cpp.
#include "script/bind_matrix.h"

#include <mruby.h>
#include <mruby/class.h>
#include <mruby/hash.h>

#include "math/math_narrow.h"
#include "math/matrix.h"
#include "script/bridge.h"
#include "script/engine_context.h"
#include "script/method_table.h"

enum MatrixKind
{
    KIND_OTHER,
    KIND_NUMBER,
    KIND_VEC2,
    KIND_VEC3,
    KIND_VEC4,
    KIND_MAT2,
    KIND_MAT3,
    KIND_MAT4,
};

static bool is_vector(MatrixKind k)
{
    return k == KIND_VEC2 || k == KIND_VEC3 || k == KIND_VEC4;
}

static bool is_matrix(MatrixKind k)
{
    return k == KIND_MAT2 || k == KIND_MAT3 || k == KIND_MAT4;
}

// The number of components of a vector kind, or of rows of a matrix kind.
static int kind_size(MatrixKind k)
{
    return k == KIND_VEC2 || k == KIND_MAT2 ? 2 : k == KIND_VEC3 || k == KIND_MAT3 ? 3 : 4;
}

// The classes and symbols of the interpreter a function was called in.
static const MatrixClasses *classes_of(mrb_state *mrb)
{
    return engine_classes<MatrixClasses>(engine_context(mrb));
}

static RClass *vector_class(mrb_state *mrb, int n)
{
    const MatrixClasses *classes = classes_of(mrb);
    return n == 2 ? classes->vec2 : n == 3 ? classes->vec3 : classes->vec4;
}

static RClass *matrix_class(mrb_state *mrb, int n)
{
    const MatrixClasses *classes = classes_of(mrb);
    return n == 2 ? classes->mat2 : n == 3 ? classes->mat3 : classes->mat4;
}

// A matrix keeps its rows under 0 .. N-1.
static mrb_value row_key(mrb_state *mrb, int i)
{
    return mrb_int_value(mrb, i);
}

static bool kind_of(mrb_state *mrb, mrb_value v, RClass *c)
{
    return c && mrb_obj_is_kind_of(mrb, v, c);
}

// Tested in the order Vec2, Vec3, Vec4, Mat2, Mat3, Mat4; the first match decides.
static MatrixKind kind_of_value(mrb_state *mrb, mrb_value v)
{
    if (mrb_integer_p(v) || mrb_float_p(v)) {
        return KIND_NUMBER;
    }
    if (!mrb_hash_p(v)) {
        return KIND_OTHER; // every instance of a Hash subclass is a Hash underneath
    }
    const MatrixClasses *classes = classes_of(mrb);
    if (kind_of(mrb, v, classes->vec2)) {
        return KIND_VEC2;
    }
    if (kind_of(mrb, v, classes->vec3)) {
        return KIND_VEC3;
    }
    if (kind_of(mrb, v, classes->vec4)) {
        return KIND_VEC4;
    }
    if (kind_of(mrb, v, classes->mat2)) {
        return KIND_MAT2;
    }
    if (kind_of(mrb, v, classes->mat3)) {
        return KIND_MAT3;
    }
    if (kind_of(mrb, v, classes->mat4)) {
        return KIND_MAT4;
    }
    return KIND_OTHER;
}

static float read_number(mrb_value v)
{
    if (mrb_integer_p(v)) {
        return (float)mrb_integer(v); // one rounding; every Integer is within float range
    }
    if (mrb_float_p(v)) {
        return math_narrow_float(mrb_float(v));
    }
    return 0.0f;
}

static void read_vector(mrb_state *mrb, mrb_value v, int n, float *out)
{
    const mrb_sym *keys = classes_of(mrb)->keys;
    for (int i = 0; i < n; i++) {
        out[i] = mrb_hash_p(v) ? read_number(mrb_hash_fetch(mrb, v, mrb_symbol_value(keys[i]), mrb_nil_value())) : 0.0f;
    }
}

// n rows of n entries into out, row by row.
static void read_matrix(mrb_state *mrb, mrb_value m, int n, float *out)
{
    for (int i = 0; i < n; i++) {
        mrb_value row = mrb_hash_p(m) ? mrb_hash_fetch(mrb, m, row_key(mrb, i), mrb_nil_value()) : mrb_nil_value();
        read_vector(mrb, row, n, out + i * n);
    }
}

// Reads a vector or matrix of kind k (n or n * n floats).
static void read_value(mrb_state *mrb, mrb_value v, MatrixKind k, float *out)
{
    if (is_matrix(k)) {
        read_matrix(mrb, v, kind_size(k), out);
    } else {
        read_vector(mrb, v, kind_size(k), out);
    }
}

// c.new, which must answer a Hash for the components to be stored.
static mrb_value new_value(mrb_state *mrb, RClass *c)
{
    if (!c) {
        mrb_raise(mrb, E_NAME_ERROR, "the Vec2 .. Mat4 classes of MatrixFunctions are not defined");
    }
    mrb_value v = mrb_funcall_argv(mrb, mrb_obj_value(c), classes_of(mrb)->new_sym, 0, nullptr);
    if (!mrb_hash_p(v)) {
        mrb_raisef(mrb, E_TYPE_ERROR, "%C.new must answer a Hash for MatrixFunctions, not %T", c, v);
    }
    return v;
}

static void write_vector(mrb_state *mrb, mrb_value v, const float *f, int n)
{
    const mrb_sym *keys = classes_of(mrb)->keys;
    for (int i = 0; i < n; i++) {
        mrb_hash_set(mrb, v, mrb_symbol_value(keys[i]), mrb_float_value(mrb, f[i]));
    }
}

static mrb_value new_vector(mrb_state *mrb, RClass *c, const float *f, int n)
{
    mrb_value v = new_value(mrb, c);
    write_vector(mrb, v, f, n);
    return v;
}

// A new matrix of class c (made first) with new row vectors of the matching size.
static mrb_value new_matrix(mrb_state *mrb, RClass *c, const float *f, int n)
{
    mrb_value m = new_value(mrb, c);
    for (int i = 0; i < n; i++) {
        mrb_hash_set(mrb, m, row_key(mrb, i), new_vector(mrb, vector_class(mrb, n), f + i * n, n));
    }
    return m;
}

static mrb_value new_value_of_kind(mrb_state *mrb, RClass *c, MatrixKind k, const float *f)
{
    return is_matrix(k) ? new_matrix(mrb, c, f, kind_size(k)) : new_vector(mrb, c, f, kind_size(k));
}

// Writes a result into a vector or matrix made by this file (mul's accumulator).
static void write_value(mrb_state *mrb, mrb_value v, MatrixKind k, const float *f)
{
    int n = kind_size(k);
    if (!is_matrix(k)) {
        write_vector(mrb, v, f, n);
        return;
    }
    for (int i = 0; i < n; i++) {
        mrb_value row = mrb_hash_fetch(mrb, v, row_key(mrb, i), mrb_nil_value());
        if (mrb_hash_p(row)) {
            write_vector(mrb, row, f + i * n, n);
        }
    }
}

// Argument i of the running function. Read afresh each time: calling `new` may move the
// interpreter's stack, which holds the arguments.
static mrb_value arg_at(mrb_state *mrb, mrb_int i)
{
    return mrb_get_argv(mrb)[i];
}

// Releases what the function made on the way and keeps only its answer.
static mrb_value answer(mrb_state *mrb, int ai, mrb_value v)
{
    mrb_gc_arena_restore(mrb, ai);
    mrb_gc_protect(mrb, v);
    return v;
}

// --- constructors ---------------------------------------------------------------------------

static void check_count(mrb_state *mrb, mrb_int want, const char *message)
{
    if (mrb_get_argc(mrb) != want) {
        mrb_raise(mrb, E_ARGUMENT_ERROR, message);
    }
}

// Stores the arguments unchanged as the components of a new vector of class c.
static mrb_value build_vector(mrb_state *mrb, RClass *c, const mrb_value *args, int n)
{
    mrb_value v = new_value(mrb, c);
    const mrb_sym *keys = classes_of(mrb)->keys;
    for (int i = 0; i < n; i++) {
        mrb_hash_set(mrb, v, mrb_symbol_value(keys[i]), args[i]);
    }
    return v;
}

// args holds copies of the call's arguments, which stay reachable through the interpreter's
// stack while the values are built.
static mrb_value build_matrix(mrb_state *mrb, int n, const mrb_value *args)
{
    mrb_value m = new_value(mrb, matrix_class(mrb, n));
    for (int i = 0; i < n; i++) {
        mrb_hash_set(mrb, m, row_key(mrb, i), build_vector(mrb, vector_class(mrb, n), args + i * n, n));
    }
    return m;
}

static mrb_value construct(mrb_state *mrb, int n, bool matrix, const char *message)
{
    int count = matrix ? n * n : n;
    check_count(mrb, count, message);
    mrb_value args[16];
    const mrb_value *argv = mrb_get_argv(mrb);
    for (int i = 0; i < count; i++) {
        args[i] = argv[i];
    }
    int ai = mrb_gc_arena_save(mrb);
    mrb_value v = matrix ? build_matrix(mrb, n, args) : build_vector(mrb, vector_class(mrb, n), args, n);
    return answer(mrb, ai, v);
}

// MatrixFunctions.vec2(x, y) -> Vec2 {x:, y:} holding the arguments unchanged
static mrb_value matrix_functions_vec2(mrb_state *mrb, mrb_value)
{
    return construct(mrb, 2, false, "~vec2~ must be given 2 arguments.");
}

// MatrixFunctions.mat2(a0, a1, a2, a3) -> Mat2 with the Vec2 rows (a0, a1) and (a2, a3)
static mrb_value matrix_functions_mat2(mrb_state *mrb, mrb_value)
{
    return construct(mrb, 2, true, "~mat2~ must be given 4 arguments.");
}

static mrb_value matrix_functions_vec3(mrb_state *mrb, mrb_value)
{
    return construct(mrb, 3, false, "~vec3~ must be given 3 arguments.");
}

static mrb_value matrix_functions_mat3(mrb_state *mrb, mrb_value)
{
    return construct(mrb, 3, true, "~mat3~ must be given 9 arguments.");
}

static mrb_value matrix_functions_vec4(mrb_state *mrb, mrb_value)
{
    return construct(mrb, 4, false, "~vec4~ must be given 4 arguments.");
}

static mrb_value matrix_functions_mat4(mrb_state *mrb, mrb_value)
{
    return construct(mrb, 4, true, "~mat4~ must be given 16 arguments.");
}

// --- mul and add ----------------------------------------------------------------------------

// One step of mul: combines the accumulator (a copy made by mul, or a number or other value)
// with b. Answers false when the pair has no rule.
static bool mul_step(mrb_state *mrb, mrb_value *acc, MatrixKind ak, mrb_value b, MatrixKind bk)
{
    float a_f[16], b_f[16], out[16];
    if (ak == KIND_NUMBER && bk == KIND_NUMBER) {
        float product = read_number(*acc) * read_number(b);
        *acc = mrb_float_value(mrb, product);
        return true;
    }
    int n = kind_size(ak);
    if (is_vector(ak) && bk == ak) {
        read_vector(mrb, *acc, n, a_f); // two vectors of one size: component-wise
        read_vector(mrb, b, n, b_f);
        for (int i = 0; i < n; i++) {
            out[i] = a_f[i] * b_f[i];
        }
    } else if (is_vector(ak) && is_matrix(bk) && kind_size(bk) == n) {
        read_vector(mrb, *acc, n, a_f); // the vector transformed by the matrix
        read_matrix(mrb, b, n, b_f);
        matrix_transform(b_f, a_f, out, n);
    } else if (is_matrix(ak) && bk == ak) {
        read_matrix(mrb, *acc, n, a_f);
        read_matrix(mrb, b, n, b_f);
        if (n == 4) {
            matrix_multiply(b_f, a_f, out, n); // Mat4 products are right times left
        } else {
            matrix_multiply(a_f, b_f, out, n);
        }
    } else {
        return false;
    }
    write_value(mrb, *acc, ak, out);
    return true;
}

// MatrixFunctions.mul(*operands) -> the left fold of the operands by the product rules, or nil
static mrb_value matrix_functions_mul(mrb_state *mrb, mrb_value)
{
    mrb_int argc = mrb_get_argc(mrb);
    if (argc == 0 || mrb_nil_p(arg_at(mrb, 0))) {
        return mrb_nil_value();
    }
    int ai = mrb_gc_arena_save(mrb);
    mrb_value acc = arg_at(mrb, 0);
    MatrixKind ak = kind_of_value(mrb, acc);
    if (is_vector(ak) || is_matrix(ak)) {
        // A copy of the same class, so the caller's operand is never changed.
        float f[16];
        read_value(mrb, acc, ak, f);
        acc = new_value_of_kind(mrb, mrb_obj_class(mrb, acc), ak, f);
    }
    for (mrb_int i = 1; i < argc; i++) {
        mrb_value b = arg_at(mrb, i);
        if (mrb_nil_p(b) || !mul_step(mrb, &acc, ak, b, kind_of_value(mrb, b))) {
            return answer(mrb, ai, mrb_nil_value());
        }
    }
    return answer(mrb, ai, acc);
}

// One step of add: a new value holding acc + b, or false when the pair has no rule.
static bool add_step(mrb_state *mrb, mrb_value *acc, MatrixKind ak, mrb_value b, MatrixKind bk)
{
    if (ak == KIND_NUMBER && bk == KIND_NUMBER) {
        float sum = read_number(*acc) + read_number(b);
        *acc = mrb_float_value(mrb, sum);
        return true;
    }
    if (bk != ak || !(is_vector(ak) || is_matrix(ak))) {
        return false;
    }
    float a_f[16], b_f[16], out[16];
    read_value(mrb, *acc, ak, a_f);
    read_value(mrb, b, bk, b_f);
    int count = is_matrix(ak) ? kind_size(ak) * kind_size(ak) : kind_size(ak);
    for (int i = 0; i < count; i++) {
        out[i] = a_f[i] + b_f[i];
    }
    int n = kind_size(ak);
    *acc = new_value_of_kind(mrb, is_matrix(ak) ? matrix_class(mrb, n) : vector_class(mrb, n), ak, out);
    return true;
}

// MatrixFunctions.add(*operands) -> the left fold of the non-nil operands by the sum rules
// (a lone operand answered as it is), or nil
static mrb_value matrix_functions_add(mrb_state *mrb, mrb_value)
{
    mrb_int argc = mrb_get_argc(mrb);
    int ai = mrb_gc_arena_save(mrb);
    mrb_value acc = mrb_nil_value();
    MatrixKind ak = KIND_OTHER;
    for (mrb_int i = 0; i < argc; i++) {
        mrb_value b = arg_at(mrb, i);
        if (mrb_nil_p(b)) {
            continue;
        }
        if (mrb_nil_p(acc)) {
            acc = b;
            ak = kind_of_value(mrb, acc);
            continue;
        }
        if (!add_step(mrb, &acc, ak, b, kind_of_value(mrb, b))) {
            return answer(mrb, ai, mrb_nil_value());
        }
        // Only the newest sum is kept, so a long fold does not grow the arena.
        mrb_gc_arena_restore(mrb, ai);
        mrb_gc_protect(mrb, acc);
    }
    return answer(mrb, ai, acc);
}

// --- operations -----------------------------------------------------------------------------

static MatrixKind vector_kind(mrb_state *mrb, mrb_value v)
{
    MatrixKind k = kind_of_value(mrb, v);
    return is_vector(k) ? k : KIND_OTHER;
}

// MatrixFunctions.normalize(v) -> a new vector of v's class with unit length, or nil
static mrb_value matrix_functions_normalize(mrb_state *mrb, mrb_value)
{
    mrb_value v;
    mrb_get_args(mrb, "o", &v);
    MatrixKind k = vector_kind(mrb, v);
    if (k == KIND_OTHER) {
        return mrb_nil_value();
    }
    int n = kind_size(k);
    float f[4], out[4];
    read_vector(mrb, v, n, f);
    matrix_normalize(f, out, n);
    int ai = mrb_gc_arena_save(mrb);
    return answer(mrb, ai, new_vector(mrb, mrb_obj_class(mrb, v), out, n));
}

// MatrixFunctions.normalize!(v) -> v, normalised in place, or nil
static mrb_value matrix_functions_normalize_bang(mrb_state *mrb, mrb_value)
{
    mrb_value v;
    mrb_get_args(mrb, "o", &v);
    MatrixKind k = vector_kind(mrb, v);
    if (k == KIND_OTHER) {
        return mrb_nil_value();
    }
    int n = kind_size(k);
    float f[4], out[4];
    read_vector(mrb, v, n, f);
    matrix_normalize(f, out, n);
    write_vector(mrb, v, out, n);
    return v;
}

// MatrixFunctions.dot(*args) -> the dot product of the first two non-nil arguments as a Float;
// nil for any pair but two vectors of one size; with fewer than two, the first non-nil or nil
static mrb_value matrix_functions_dot(mrb_state *mrb, mrb_value)
{
    mrb_int argc = mrb_get_argc(mrb);
    mrb_value found[2] = { mrb_nil_value(), mrb_nil_value() };
    int count = 0;
    for (mrb_int i = 0; i < argc && count < 2; i++) {
        mrb_value v = arg_at(mrb, i);
        if (!mrb_nil_p(v)) {
            found[count++] = v;
        }
    }
    if (count < 2) {
        return found[0];
    }
    MatrixKind ak = vector_kind(mrb, found[0]);
    if (ak == KIND_OTHER || vector_kind(mrb, found[1]) != ak) {
        return mrb_nil_value();
    }
    float a[4], b[4];
    read_vector(mrb, found[0], kind_size(ak), a);
    read_vector(mrb, found[1], kind_size(ak), b);
    return mrb_float_value(mrb, matrix_dot(a, b, kind_size(ak)));
}

// MatrixFunctions.cross(*args) -> the left fold of the non-nil arguments by the cross product
// as new Vec3 values (a lone argument answered unchecked), or nil
static mrb_value matrix_functions_cross(mrb_state *mrb, mrb_value)
{
    mrb_int argc = mrb_get_argc(mrb);
    int ai = mrb_gc_arena_save(mrb);
    mrb_value acc = mrb_nil_value();
    for (mrb_int i = 0; i < argc; i++) {
        mrb_value b = arg_at(mrb, i);
        if (mrb_nil_p(b)) {
            continue;
        }
        if (mrb_nil_p(acc)) {
            acc = b;
            continue;
        }
        if (kind_of_value(mrb, acc) != KIND_VEC3 || kind_of_value(mrb, b) != KIND_VEC3) {
            return answer(mrb, ai, mrb_nil_value());
        }
        float a_f[3], b_f[3], out[3];
        read_vector(mrb, acc, 3, a_f);
        read_vector(mrb, b, 3, b_f);
        matrix_cross(a_f, b_f, out);
        acc = new_vector(mrb, classes_of(mrb)->vec3, out, 3);
        mrb_gc_arena_restore(mrb, ai);
        mrb_gc_protect(mrb, acc);
    }
    return answer(mrb, ai, acc);
}

// MatrixFunctions.distance(a, b) -> Float for two vectors of one size, else nil
static mrb_value matrix_functions_distance(mrb_state *mrb, mrb_value)
{
    mrb_value a, b;
    mrb_get_args(mrb, "oo", &a, &b);
    MatrixKind k = vector_kind(mrb, a);
    if (k == KIND_OTHER || vector_kind(mrb, b) != k) {
        return mrb_nil_value();
    }
    float a_f[4], b_f[4];
    read_vector(mrb, a, kind_size(k), a_f);
    read_vector(mrb, b, kind_size(k), b_f);
    return mrb_float_value(mrb, matrix_distance(a_f, b_f, kind_size(k)));
}

// The determinant of any value: 0 for anything but a matrix.
static float matrix_determinant(mrb_state *mrb, mrb_value m)
{
    MatrixKind k = kind_of_value(mrb, m);
    float f[16];
    switch (k) {
    case KIND_MAT2:
        read_matrix(mrb, m, 2, f);
        return matrix_determinant2(f);
    case KIND_MAT3:
        read_matrix(mrb, m, 3, f);
        return matrix_determinant3(f);
    case KIND_MAT4:
        read_matrix(mrb, m, 4, f);
        return matrix_determinant4(f);
    default:
        return 0.0f;
    }
}

// MatrixFunctions.determinant(m) -> Float (0.0 for anything but a matrix)
static mrb_value matrix_functions_determinant(mrb_state *mrb, mrb_value)
{
    mrb_value m;
    mrb_get_args(mrb, "o", &m);
    return mrb_float_value(mrb, matrix_determinant(mrb, m));
}

// MatrixFunctions.inverse(m) -> a new Mat2, nil for a singular Mat2 or a non-matrix; raises
// ArgumentError for Mat3 and Mat4
static mrb_value matrix_functions_inverse(mrb_state *mrb, mrb_value)
{
    mrb_value m;
    mrb_get_args(mrb, "o", &m);
    MatrixKind k = kind_of_value(mrb, m);
    if (k == KIND_MAT3) {
        mrb_raise(mrb, E_ARGUMENT_ERROR, "~inverse~ for ~mat3~ not implemented yet.");
    }
    if (k == KIND_MAT4) {
        mrb_raise(mrb, E_ARGUMENT_ERROR, "~inverse~ for ~mat4~ not implemented yet.");
    }
    if (k != KIND_MAT2) {
        return mrb_nil_value();
    }
    float f[4], out[4];
    read_matrix(mrb, m, 2, f);
    float det = matrix_determinant(mrb, m);
    if (det == 0.0f) {
        return mrb_nil_value();
    }
    matrix_inverse2(f, det, out);
    int ai = mrb_gc_arena_save(mrb);
    return answer(mrb, ai, new_matrix(mrb, classes_of(mrb)->mat2, out, 2));
}

// --- registration ---------------------------------------------------------------------------

void bind_matrix(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *module = bridge_find_class(mrb, mrb->object_class, "MatrixFunctions");
    if (!module) {
        return;
    }
    MatrixClasses *classes = engine_classes<MatrixClasses>(ctx);
    classes->vec2 = bridge_find_class(mrb, mrb->object_class, "Vec2");
    classes->mat2 = bridge_find_class(mrb, mrb->object_class, "Mat2");
    classes->vec3 = bridge_find_class(mrb, mrb->object_class, "Vec3");
    classes->mat3 = bridge_find_class(mrb, mrb->object_class, "Mat3");
    classes->vec4 = bridge_find_class(mrb, mrb->object_class, "Vec4");
    classes->mat4 = bridge_find_class(mrb, mrb->object_class, "Mat4");
    const char *names[4] = { "x", "y", "z", "w" };
    for (int i = 0; i < 4; i++) {
        classes->keys[i] = mrb_intern_cstr(mrb, names[i]);
    }
    classes->new_sym = mrb_intern_lit(mrb, "new");
    const MethodDef methods[] = {
        { module, "vec2", matrix_functions_vec2, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "mat2", matrix_functions_mat2, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "vec3", matrix_functions_vec3, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "mat3", matrix_functions_mat3, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "vec4", matrix_functions_vec4, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "mat4", matrix_functions_mat4, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "mul", matrix_functions_mul, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "add", matrix_functions_add, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "normalize", matrix_functions_normalize, MRB_ARGS_REQ(1), METHOD_MODULE_FUNCTION },
        { module, "normalize!", matrix_functions_normalize_bang, MRB_ARGS_REQ(1), METHOD_MODULE_FUNCTION },
        { module, "dot", matrix_functions_dot, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "cross", matrix_functions_cross, MRB_ARGS_ANY(), METHOD_MODULE_FUNCTION },
        { module, "distance", matrix_functions_distance, MRB_ARGS_REQ(2), METHOD_MODULE_FUNCTION },
        { module, "determinant", matrix_functions_determinant, MRB_ARGS_REQ(1), METHOD_MODULE_FUNCTION },
        { module, "inverse", matrix_functions_inverse, MRB_ARGS_REQ(1), METHOD_MODULE_FUNCTION },
    };
    method_table_define(mrb, methods);
}
