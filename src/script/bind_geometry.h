// bind_geometry.h - the native functions of Vyr::Geometry: rectangle intersection, the first
// overlapping element of an Array, collision search and the walk of a script-side quad tree.
#pragma once

#include <mruby.h>

struct EngineContext;

// Vyr::Geometry and what its functions read in that interpreter, the context's record for this
// file (engine_classes<GeometryClasses>(ctx)).
struct GeometryClasses
{
    RClass *geometry;
    // The methods a plain Hash answers x, y, w, h, key? and [] with, as the runtime library
    // defined them: while a Hash's class still has these, find_collisions reads its keys itself.
    mrb_method_t hash_methods[6];
    mrb_sym hash_method_names[6];
    mrb_sym rect_names[4]; // x, y, w, h: method names and Hash keys alike
    mrb_sym child_keys[4]; // top_left, top_right, bottom_left, bottom_right
    mrb_sym bounding_box, rects;
};

// Adds find_collisions, intersect_rect?, find_intersect_rect, find_intersect_rect? and
// find_intersect_rect_quad_tree to Vyr::Geometry as module functions (does nothing when the
// runtime library did not define the module). Main thread, at start-up, from bind_ffi.
void bind_geometry(EngineContext *ctx);
