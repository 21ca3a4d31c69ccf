// bind_geometry.cpp - Vyr::Geometry's native functions. They read rectangles from script
// values (a Hash by its Symbol keys, anything else through x, y, w, h), narrow the numbers to
// floats and leave the arithmetic to geometry.cpp. Each is a module function: a singleton
// method and an instance method whose receiver is ignored, except the instance form of
// intersect_rect?, which tests the receiver.
#include "script/bind_geometry.h"

#include <mruby.h>
#include <mruby/array.h>
#include <mruby/class.h>
#include <mruby/error.h>
#include <mruby/hash.h>
#include <mruby/proc.h>
#include <mruby/string.h>

#include <SDL.h> // for SDL_malloc, SDL_realloc

#include <cstring>

#include "math/geometry.h"
#include "math/math_narrow.h"
#include "script/bridge.h"
#include "script/engine_context.h"
#include "script/method_table.h"

// Deeper script trees than this are refused: only a node that contains itself gets there, and
// the walk would otherwise recurse until the stack overflows.
constexpr int GEOMETRY_QUAD_TREE_MAX_DEPTH = 1000;
// The invalid-rectangle message, both rectangles' texts included, fits this buffer.
constexpr size_t GEOMETRY_ERROR_CAP = 1024;
constexpr float GEOMETRY_DEFAULT_TOLERANCE = 0.1f;

// The record of the interpreter a function was called in: each entry point reads it once and
// hands it down.
static const GeometryClasses *record(mrb_state *mrb)
{
    return engine_classes<GeometryClasses>(engine_context(mrb));
}

// Integers and Floats are numbers; everything else is not.
static bool read_number(mrb_value v, float *out)
{
    if (mrb_integer_p(v)) {
        *out = (float)mrb_integer(v); // every int64 converts to a float (rounded)
        return true;
    }
    if (mrb_float_p(v)) {
        *out = math_narrow_float(mrb_float(v));
        return true;
    }
    return false;
}

// The four values of a rectangle: a Hash (or subclass) by Symbol key, with its default for a
// missing key; any other object through its methods. Their exceptions propagate.
static void fetch_rect(mrb_state *mrb, const GeometryClasses *g, mrb_value rect, mrb_value out[4])
{
    for (int k = 0; k < 4; k++) {
        out[k] = mrb_hash_p(rect) ? mrb_hash_get(mrb, rect, mrb_symbol_value(g->rect_names[k]))
                                  : mrb_funcall_argv(mrb, rect, g->rect_names[k], 0, nullptr);
    }
}

// Copies at most max bytes of text, never splitting a UTF-8 sequence; returns the bytes copied.
static size_t copy_cut(char *dst, const char *text, size_t len, size_t max)
{
    size_t n = len;
    if (n > max) {
        n = max;
        while (n > 0 && ((unsigned char)text[n] & 0xC0) == 0x80) {
            n--;
        }
    }
    memcpy(dst, text, n);
    return n;
}

// Raises the ArgumentError; never returns.
static void raise_invalid_rects(mrb_state *mrb, mrb_value one, mrb_value two)
{
    static const char head[] = "* ERROR: ~Geometry::intersect_rect~\nI was given arguments that look invalid.\n"
                               "** rect_one:\n";
    static const char middle[] = "\n** rect_two:\n";
    static const char tail[] = "\n** NOTE:\n~intersect_rect?~ must be given two objects that ~respond_to?~ "
                               "~:x~, ~:y~, ~:w~, and ~:h~ all of which must return ~Numeric~ values.";
    mrb_value text_one = mrb_obj_as_string(mrb, one);
    mrb_value text_two = mrb_obj_as_string(mrb, two);
    size_t len_one = (size_t)RSTRING_LEN(text_one), len_two = (size_t)RSTRING_LEN(text_two);
    // The texts share what the fixed parts leave; a short one leaves the rest to the other.
    size_t room = GEOMETRY_ERROR_CAP - 1 - (sizeof head - 1) - (sizeof middle - 1) - (sizeof tail - 1);
    size_t max_one = len_one, max_two = len_two;
    if (len_one + len_two > room) {
        max_one = len_one < room / 2 ? len_one : len_two < room / 2 ? room - len_two : room / 2;
        max_two = room - max_one;
    }
    char buf[GEOMETRY_ERROR_CAP];
    size_t n = 0;
    memcpy(buf, head, sizeof head - 1);
    n += sizeof head - 1;
    n += copy_cut(buf + n, RSTRING_PTR(text_one), len_one, max_one);
    memcpy(buf + n, middle, sizeof middle - 1);
    n += sizeof middle - 1;
    n += copy_cut(buf + n, RSTRING_PTR(text_two), len_two, max_two);
    memcpy(buf + n, tail, sizeof tail - 1);
    n += sizeof tail - 1;
    mrb_exc_raise(mrb, mrb_exc_new(mrb, E_ARGUMENT_ERROR, buf, (mrb_int)n));
}

// The shared test of intersect_rect?, find_intersect_rect and the quad-tree walk: all eight
// values are fetched before any is judged; a non-number raises ArgumentError.
static bool geometry_intersect_rect(mrb_state *mrb, const GeometryClasses *g, mrb_value one, mrb_value two,
                                    mrb_value tolerance)
{
    float t;
    if (!read_number(tolerance, &t)) {
        t = GEOMETRY_DEFAULT_TOLERANCE;
    }
    mrb_value v[8];
    fetch_rect(mrb, g, one, v);
    fetch_rect(mrb, g, two, v + 4);
    float f[8];
    for (int k = 0; k < 8; k++) {
        if (!read_number(v[k], &f[k])) {
            raise_invalid_rects(mrb, one, two);
            return false;
        }
    }
    GeometryRect a = { f[0], f[1], f[2], f[3] };
    GeometryRect b = { f[4], f[5], f[6], f[7] };
    return geometry_rects_intersect(&a, &b, t);
}

// Vyr::Geometry.intersect_rect?(rect_one, rect_two, tolerance = nil) -> true or false
static mrb_value vyr_geometry_intersect_rect_p(mrb_state *mrb, mrb_value)
{
    mrb_value one, two, tolerance = mrb_nil_value();
    mrb_get_args(mrb, "oo|o", &one, &two, &tolerance);
    return mrb_bool_value(geometry_intersect_rect(mrb, record(mrb), one, two, tolerance));
}

// rect.intersect_rect?(other, tolerance = nil) -> true or false
static mrb_value vyr_geometry_intersect_rect_p_instance(mrb_state *mrb, mrb_value self)
{
    mrb_value other, tolerance = mrb_nil_value();
    mrb_get_args(mrb, "o|o", &other, &tolerance);
    return mrb_bool_value(geometry_intersect_rect(mrb, record(mrb), self, other, tolerance));
}

// Vyr::Geometry.find_intersect_rect(rect, rects, tolerance = nil) -> the first element of rects
// that intersects rect, or nil. Also bound as find_intersect_rect?.
static mrb_value vyr_geometry_find_intersect_rect(mrb_state *mrb, mrb_value)
{
    mrb_value rect, rects, tolerance = mrb_nil_value();
    mrb_get_args(mrb, "oo|o", &rect, &rects, &tolerance);
    if (mrb_nil_p(rect) || mrb_nil_p(rects)) {
        return mrb_nil_value();
    }
    if (!mrb_array_p(rects)) {
        mrb_raisef(mrb, E_TYPE_ERROR, "find_intersect_rect: rects must be an Array or nil, not %T", rects);
    }
    const GeometryClasses *g = record(mrb);
    int ai = mrb_gc_arena_save(mrb);
    for (mrb_int i = 0; i < RARRAY_LEN(rects); i++) { // the length is read again: x, y, w, h may change it
        mrb_value element = RARRAY_PTR(rects)[i];
        mrb_gc_protect(mrb, element); // its own x may take it out of rects
        if (geometry_intersect_rect(mrb, g, rect, element, tolerance)) {
            return element;
        }
        mrb_gc_arena_restore(mrb, ai);
    }
    return mrb_nil_value();
}

// The depth-first walk of a script-side tree: a node's rects in order; when none matches, its
// children top_left, top_right, bottom_left, bottom_right. True with *found set on a match.
static bool search_quad_tree(mrb_state *mrb, const GeometryClasses *g, mrb_value node, mrb_value rect,
                             mrb_value tolerance, int depth, mrb_value *found)
{
    if (mrb_nil_p(node)) {
        return false;
    }
    if (depth > GEOMETRY_QUAD_TREE_MAX_DEPTH) {
        mrb_raisef(mrb, E_ARGUMENT_ERROR,
                   "find_intersect_rect_quad_tree: the quad tree is more than %d levels deep "
                   "(does a node contain itself?)",
                   GEOMETRY_QUAD_TREE_MAX_DEPTH);
    }
    if (!mrb_hash_p(node)) {
        mrb_raisef(mrb, E_TYPE_ERROR, "find_intersect_rect_quad_tree: a quad tree node must be a Hash, not %T", node);
    }
    mrb_value box = mrb_hash_get(mrb, node, mrb_symbol_value(g->bounding_box));
    if (!geometry_intersect_rect(mrb, g, box, rect, tolerance)) {
        return false;
    }
    int ai = mrb_gc_arena_save(mrb);
    mrb_value rects = mrb_hash_get(mrb, node, mrb_symbol_value(g->rects));
    if (!mrb_nil_p(rects)) {
        if (!mrb_array_p(rects)) {
            mrb_raisef(mrb, E_TYPE_ERROR,
                       "find_intersect_rect_quad_tree: a node's rects must be an Array or nil, not %T", rects);
        }
        mrb_gc_protect(mrb, rects);
        int element_ai = mrb_gc_arena_save(mrb);
        for (mrb_int i = 0; i < RARRAY_LEN(rects); i++) {
            mrb_value element = RARRAY_PTR(rects)[i];
            mrb_gc_protect(mrb, element);
            if (geometry_intersect_rect(mrb, g, rect, element, tolerance)) {
                *found = element;
                return true;
            }
            mrb_gc_arena_restore(mrb, element_ai);
        }
    }
    mrb_gc_arena_restore(mrb, ai);
    for (int k = 0; k < 4; k++) {
        mrb_value child = mrb_hash_get(mrb, node, mrb_symbol_value(g->child_keys[k]));
        mrb_gc_protect(mrb, child); // scripts run during the walk may take it out of the node
        if (search_quad_tree(mrb, g, child, rect, tolerance, depth + 1, found)) {
            return true;
        }
        mrb_gc_arena_restore(mrb, ai);
    }
    return false;
}

// Vyr::Geometry.find_intersect_rect_quad_tree(rect, quad_tree, tolerance = nil) -> the first
// stored rectangle that intersects rect, or nil
static mrb_value vyr_geometry_find_intersect_rect_quad_tree(mrb_state *mrb, mrb_value)
{
    mrb_value rect, tree, tolerance = mrb_nil_value();
    mrb_get_args(mrb, "oo|o", &rect, &tree, &tolerance);
    if (mrb_nil_p(rect)) {
        return mrb_nil_value();
    }
    mrb_value found = mrb_nil_value();
    search_quad_tree(mrb, record(mrb), tree, rect, tolerance, 0, &found);
    return found;
}

// True when Hashes of class c answer x, y, w, h, key? and [] with the runtime library's own
// methods: Hash#x then answers self[:x] when the key is present, Hash#w self[:w] when it is
// truthy, and find_collisions may read those entries directly, saving four script calls.
static bool hash_reads_plainly(mrb_state *mrb, const GeometryClasses *g, RClass *c)
{
    for (int k = 0; k < 6; k++) {
        RClass *owner = c;
        mrb_method_t m = mrb_method_search_vm(mrb, &owner, g->hash_method_names[k]);
        if (MRB_METHOD_UNDEF_P(m) || memcmp(&m, &g->hash_methods[k], sizeof m) != 0) {
            return false;
        }
    }
    return true;
}

// What find_collisions hands to its protected body. The three arrays share one block from the
// media layer's allocator, which the caller frees whether or not the body raised.
struct CollisionJob
{
    const GeometryClasses *g;
    mrb_value list; // a private copy of the input: scripts can neither change nor free it
    mrb_int count;
    GeometryRect *rects;
    uint64_t *ids;
    int64_t *found;
    mrb_value result; // made once the pairs are counted
    bool failed;      // the native search ran out of memory
};

// Identity, as equal? sees it: heap objects by address, immediates by value (tagged apart).
static uint64_t identity(mrb_value v)
{
    if (!mrb_immediate_p(v)) {
        return (uint64_t)(uintptr_t)mrb_ptr(v);
    }
    return (1ull << 63) | (uint64_t)mrb_obj_id(v);
}

static mrb_value find_collisions_body(mrb_state *mrb, void *data)
{
    CollisionJob *job = (CollisionJob *)data;
    const GeometryClasses *g = job->g;
    int ai = mrb_gc_arena_save(mrb);
    RClass *checked = nullptr; // the last Hash class tested by hash_reads_plainly
    bool plain = false;
    for (mrb_int i = 0; i < job->count; i++) {
        mrb_value element = RARRAY_PTR(job->list)[i];
        bool hash = mrb_hash_p(element);
        if (hash && mrb_class(mrb, element) != checked) {
            checked = mrb_class(mrb, element);
            plain = hash_reads_plainly(mrb, g, checked);
        }
        float f[4];
        for (int k = 0; k < 4; k++) {
            mrb_value v = mrb_undef_value();
            if (hash && plain) {
                v = mrb_hash_fetch(mrb, element, mrb_symbol_value(g->rect_names[k]), mrb_undef_value());
                if (k >= 2 && !mrb_test(v)) {
                    v = mrb_undef_value(); // Hash#w falls back to :rect when :w is nil or false
                }
            }
            if (mrb_undef_p(v)) {
                v = mrb_funcall_argv(mrb, element, g->rect_names[k], 0, nullptr);
                checked = nullptr; // the call may have redefined methods
            }
            if (!read_number(v, &f[k])) {
                f[k] = 0.0f; // find_collisions never raises over a bad value: it counts as 0
            }
        }
        job->rects[i] = { f[0], f[1], f[2], f[3] };
        job->ids[i] = identity(element);
        mrb_gc_arena_restore(mrb, ai);
    }
    static const GeometryMemory sdl_memory = { SDL_realloc, SDL_free };
    if (geometry_find_collisions(job->rects, job->ids, job->count, job->found, &sdl_memory) < 0) {
        job->failed = true;
        return mrb_nil_value();
    }
    // Sized once: growing would hash every element key again.
    mrb_int pairs = 0;
    for (mrb_int i = 0; i < job->count; i++) {
        pairs += job->found[i] >= 0;
    }
    job->result = mrb_hash_new_capa(mrb, pairs);
    ai = mrb_gc_arena_save(mrb);
    for (mrb_int i = 0; i < job->count; i++) {
        if (job->found[i] >= 0) {
            mrb_hash_set(mrb, job->result, RARRAY_PTR(job->list)[i], RARRAY_PTR(job->list)[job->found[i]]);
            mrb_gc_arena_restore(mrb, ai);
        }
    }
    return job->result;
}

// Vyr::Geometry.find_collisions(rects) -> Hash of each rectangle that overlaps another (edges
// touching included) to the first one found
static mrb_value vyr_geometry_find_collisions(mrb_state *mrb, mrb_value)
{
    mrb_value rects;
    mrb_get_args(mrb, "o", &rects);
    CollisionJob job = {};
    if (mrb_nil_p(rects)) {
        return mrb_hash_new(mrb);
    }
    if (!mrb_array_p(rects)) {
        mrb_raisef(mrb, E_TYPE_ERROR, "find_collisions: rects must be an Array or nil, not %T", rects);
    }
    job.g = record(mrb);
    job.count = RARRAY_LEN(rects);
    if (job.count == 0) {
        return mrb_hash_new(mrb);
    }
    job.list = mrb_ary_new_from_values(mrb, job.count, RARRAY_PTR(rects));
    const size_t per_item = sizeof(GeometryRect) + sizeof(uint64_t) + sizeof(int64_t);
    void *block = (uint64_t)job.count <= SIZE_MAX / per_item ? SDL_malloc((size_t)job.count * per_item) : nullptr;
    if (!block) {
        mrb_exc_raise(mrb, mrb_obj_value(mrb->nomem_err));
    }
    job.ids = (uint64_t *)block;
    job.found = (int64_t *)(job.ids + job.count);
    job.rects = (GeometryRect *)(job.found + job.count);
    mrb_bool raised = FALSE;
    mrb_value result = mrb_protect_error(mrb, find_collisions_body, &job, &raised); // the Hash or the exception
    SDL_free(block);
    if (raised) {
        mrb_exc_raise(mrb, result);
    }
    if (job.failed) {
        mrb_exc_raise(mrb, mrb_obj_value(mrb->nomem_err));
    }
    return result;
}

void bind_geometry(EngineContext *ctx)
{
    mrb_state *mrb = ctx->mrb;
    RClass *vyr = ctx->vyr_module ? ctx->vyr_module : bridge_find_class(mrb, mrb->object_class, "Vyr");
    RClass *g = bridge_find_class(mrb, vyr, "Geometry");
    if (!g) {
        return;
    }
    GeometryClasses *classes = engine_classes<GeometryClasses>(ctx);
    classes->geometry = g;
    const char *names[4] = { "x", "y", "w", "h" };
    const char *children[4] = { "top_left", "top_right", "bottom_left", "bottom_right" };
    for (int k = 0; k < 4; k++) {
        classes->rect_names[k] = mrb_intern_cstr(mrb, names[k]);
        classes->child_keys[k] = mrb_intern_cstr(mrb, children[k]);
    }
    classes->bounding_box = mrb_intern_lit(mrb, "bounding_box");
    classes->rects = mrb_intern_lit(mrb, "rects");
    const char *hash_methods[6] = { "x", "y", "w", "h", "key?", "[]" };
    for (int k = 0; k < 6; k++) {
        RClass *owner = mrb->hash_class;
        classes->hash_method_names[k] = mrb_intern_cstr(mrb, hash_methods[k]);
        classes->hash_methods[k] = mrb_method_search_vm(mrb, &owner, classes->hash_method_names[k]);
        if (!MRB_METHOD_UNDEF_P(classes->hash_methods[k]) && MRB_METHOD_PROC_P(classes->hash_methods[k])) {
            // kept alive, so a redefinition can never reuse its address
            mrb_gc_register(mrb, mrb_obj_value(MRB_METHOD_PROC(classes->hash_methods[k])));
        }
    }
    const MethodDef methods[] = {
        { g, "find_collisions", vyr_geometry_find_collisions, MRB_ARGS_REQ(1), METHOD_MODULE_FUNCTION },
        { g, "intersect_rect?", vyr_geometry_intersect_rect_p, MRB_ARGS_ARG(2, 1), METHOD_MODULE_FUNCTION },
        // Replaces the instance form just defined: this one tests its receiver against the argument.
        { g, "intersect_rect?", vyr_geometry_intersect_rect_p_instance, MRB_ARGS_ARG(1, 1) },
        { g, "find_intersect_rect", vyr_geometry_find_intersect_rect, MRB_ARGS_ARG(2, 1), METHOD_MODULE_FUNCTION },
        { g, "find_intersect_rect?", vyr_geometry_find_intersect_rect, MRB_ARGS_ARG(2, 1), METHOD_MODULE_FUNCTION },
        { g, "find_intersect_rect_quad_tree", vyr_geometry_find_intersect_rect_quad_tree, MRB_ARGS_ARG(2, 1),
          METHOD_MODULE_FUNCTION },
    };
    method_table_define(mrb, methods);
}
