// matrix.cpp - the single-precision vector and matrix arithmetic behind MatrixFunctions. Each
// intermediate result is a named float, so the rounding after every operation and the order of
// the additions are exactly as written here.
#include "math/matrix.h"

#include <cmath>

#include "math/math_narrow.h"

float matrix_dot(const float *u, const float *v, int n)
{
    float x = u[0] * v[0];
    float y = u[1] * v[1];
    float sum = x + y;
    for (int i = 2; i < n; i++) {
        float p = u[i] * v[i];
        sum = sum + p;
    }
    return sum;
}

void matrix_transform(const float *m, const float *v, float *out, int n)
{
    for (int i = 0; i < n; i++) {
        out[i] = matrix_dot(m + i * n, v, n);
    }
}

void matrix_multiply(const float *a, const float *b, float *out, int n)
{
    for (int i = 0; i < n; i++) {
        for (int j = 0; j < n; j++) {
            float column[4];
            for (int k = 0; k < n; k++) {
                column[k] = b[k * n + j];
            }
            out[i * n + j] = matrix_dot(a + i * n, column, n);
        }
    }
}

void matrix_normalize(const float *v, float *out, int n)
{
    bool zero = true;
    for (int i = 0; i < n; i++) {
        zero = zero && v[i] == 0.0f; // NaN compares unequal, so it is never "zero"
    }
    if (zero) {
        for (int i = 0; i < n; i++) {
            out[i] = 0.0f;
        }
        return;
    }
    float len = std::sqrt(matrix_dot(v, v, n));
    for (int i = 0; i < n; i++) {
        out[i] = v[i] / len;
    }
}

void matrix_cross(const float *a, const float *b, float *out)
{
    float x1 = a[1] * b[2], x2 = a[2] * b[1];
    float y1 = a[2] * b[0], y2 = a[0] * b[2];
    float z1 = a[0] * b[1], z2 = a[1] * b[0];
    out[0] = x1 - x2;
    out[1] = y1 - y2;
    out[2] = z1 - z2;
}

float matrix_distance(const float *a, const float *b, int n)
{
    double sum = 0.0;
    for (int i = 0; i < n; i++) {
        float d = a[i] - b[i];
        double ad = std::fabs((double)d);
        sum = sum + ad * ad;
    }
    return math_narrow_float(std::sqrt(sum));
}

// The 2x2 minor a * d - b * c.
static float minor2(float a, float b, float c, float d)
{
    float ad = a * d;
    float bc = b * c;
    return ad - bc;
}

float matrix_determinant2(const float *m)
{
    return minor2(m[0], m[1], m[2], m[3]);
}

// The 3x3 determinant of the rows r0, r1, r2, evaluated as
// r0[2]·minor(cols 0,1) + (r0[0]·minor(cols 1,2) − r0[1]·minor(cols 0,2)).
static float det3_rows(const float *r0, const float *r1, const float *r2)
{
    float m01 = minor2(r1[0], r1[1], r2[0], r2[1]);
    float m12 = minor2(r1[1], r1[2], r2[1], r2[2]);
    float m02 = minor2(r1[0], r1[2], r2[0], r2[2]);
    float t2 = r0[2] * m01;
    float t0 = r0[0] * m12;
    float t1 = r0[1] * m02;
    float inner = t0 - t1;
    return t2 + inner;
}

float matrix_determinant3(const float *m)
{
    return det3_rows(m, m + 3, m + 6);
}

// The 3x3 determinant of rows 1 to 3 of a 4x4 matrix with column skip removed.
static float cofactor4(const float *m, int skip)
{
    float rows[3][3];
    for (int r = 0; r < 3; r++) {
        int c = 0;
        for (int j = 0; j < 4; j++) {
            if (j != skip) {
                rows[r][c++] = m[(r + 1) * 4 + j];
            }
        }
    }
    return det3_rows(rows[0], rows[1], rows[2]);
}

float matrix_determinant4(const float *m)
{
    float c0 = cofactor4(m, 0), c1 = cofactor4(m, 1), c2 = cofactor4(m, 2), c3 = cofactor4(m, 3);
    float t0 = m[0] * c0;
    float t1 = m[1] * c1;
    float t2 = m[2] * c2;
    float t3 = m[3] * c3;
    float inner = t0 - t1;
    float outer = t2 + inner;
    return outer - t3;
}

void matrix_inverse2(const float *m, float det, float *out)
{
    float k = 1.0f / det;
    out[0] = m[3] * k;
    out[1] = -m[1] * k;
    out[2] = -m[2] * k;
    out[3] = m[0] * k;
}
