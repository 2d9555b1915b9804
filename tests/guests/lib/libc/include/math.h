/*
 * Declares the float functions of the library, along with the infinities and NaN that they and
 * their callers use.
 */
#ifndef LIBC_MATH_H
#define LIBC_MATH_H
#include <libc_names.h>

/* Single precision only: the guests' FPU has no doubles. Results are deterministic, not
 * correctly rounded. */
#define HUGE_VALF __builtin_huge_valf()
/* This one has type double, so mixing it into a float expression promotes the whole expression. */
#define HUGE_VAL __builtin_huge_val()
#define INFINITY __builtin_inff()
#define NAN __builtin_nanf("")

float fabsf(float x) LIBC_NAME(fabsf);
float floorf(float x) LIBC_NAME(floorf);
float ceilf(float x) LIBC_NAME(ceilf);
float fmodf(float x, float y) LIBC_NAME(fmodf);
/* Splits x into a fraction of magnitude 0.5 up to 1 and a power of two; ldexpf reverses it. */
float frexpf(float x, int* exponent) LIBC_NAME(frexpf);
float ldexpf(float x, int exponent) LIBC_NAME(ldexpf);
float sqrtf(float x) LIBC_NAME(sqrtf);
float expf(float x) LIBC_NAME(expf);
float logf(float x) LIBC_NAME(logf);
float log2f(float x) LIBC_NAME(log2f);
float log10f(float x) LIBC_NAME(log10f);
float powf(float x, float y) LIBC_NAME(powf);
float sinf(float x) LIBC_NAME(sinf);
float cosf(float x) LIBC_NAME(cosf);
float tanf(float x) LIBC_NAME(tanf);
float asinf(float x) LIBC_NAME(asinf);
float acosf(float x) LIBC_NAME(acosf);
float atanf(float x) LIBC_NAME(atanf);
float atan2f(float y, float x) LIBC_NAME(atan2f);

#endif
