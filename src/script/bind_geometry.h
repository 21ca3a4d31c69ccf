// bind_geometry.h - the native functions of Vyr::Geometry: rectangle intersection, the first
// overlapping element of an Array, collision search and the walk of a script-side quad tree.
#pragma once

struct EngineContext;
struct RClass;

// Vyr::Geometry, the context's record for this file (engine_classes<GeometryClasses>(ctx)).
struct GeometryClasses
{
    RClass *geometry;
};

// Adds find_collisions, intersect_rect?, find_intersect_rect, find_intersect_rect? and
// find_intersect_rect_quad_tree to Vyr::Geometry as module functions (does nothing when the
// runtime library did not define the module). Main thread, at start-up, from bind_ffi.
void bind_geometry(EngineContext *ctx);
