// matrix.h - single-precision arithmetic on the small vectors and square matrices that games
// build as Vec2 .. Mat4 values. Vectors are arrays of 2 to 4 floats (x, y, z, w); an n x n
// matrix is n * n floats, row by row. Every product, sum and difference is rounded to a float
// before the next one, in the order each function states, so games get the same results on
// every machine (this folder is compiled without fused multiply-add).
// Pure functions: any thread.
#pragma once

// u . v for n = 2, 3 or 4: the x and y products are added first, then z, then w.
float matrix_dot(const float *u, const float *v, int n);
// out_i = row_i(m) . v (v transformed by m as a column vector); out may not alias v.
void matrix_transform(const float *m, const float *v, float *out, int n);
// out = a . b: out(i, j) = sum over k of a(i, k) * b(k, j), k in order; out may not alias a or b.
void matrix_multiply(const float *a, const float *b, float *out, int n);
// v scaled to unit length; all zeros when every component is exactly 0. The length is the
// square root of the sum of squares, summed in component order in single precision.
void matrix_normalize(const float *v, float *out, int n);
// a x b for three-component vectors; out may not alias a or b.
void matrix_cross(const float *a, const float *b, float *out);
// The distance of a and b: differences in single precision, their squares summed and rooted in
// double precision, the root rounded to a float.
float matrix_distance(const float *a, const float *b, int n);
// Determinants of a 2x2, 3x3 and 4x4 matrix, each expanded along its first row.
float matrix_determinant2(const float *m);
float matrix_determinant3(const float *m);
float matrix_determinant4(const float *m);
// The inverse of a 2x2 matrix given its determinant (not 0): each entry times 1 / det.
void matrix_inverse2(const float *m, float det, float *out);
