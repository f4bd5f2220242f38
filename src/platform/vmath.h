// The console C library's single-precision maths, as the game, the engine and the tools that write
// its data call it.
//
// A host C library's float functions are free to round their last bit either way, and they change
// from version to version (glibc 2.41 made tanf, atan2f and acosf correctly rounded, so a picture
// drawn through them moved by a pixel here and there). These take the float, work in double precision
// and round once: the correctly rounded result, unless the exact value lies within about an ulp of
// double of a halfway point between two floats (for a given input, a chance of about one in 2^28).
// Hosts whose double functions are within an ulp (they agree far more often than their float ones)
// give the same bits, so a frame is the same on every machine.
//
// Only the functions below are called for frame-exact results; sqrtf is exact everywhere and needs
// nothing of this.
#pragma once
#include <cmath>

#include "platform/types.h"

inline f32 vm_sinf(f32 x) { return f32(std::sin(f64(x))); }
inline f32 vm_cosf(f32 x) { return f32(std::cos(f64(x))); }
inline f32 vm_tanf(f32 x) { return f32(std::tan(f64(x))); }
inline f32 vm_acosf(f32 x) { return f32(std::acos(f64(x))); }
inline f32 vm_atan2f(f32 y, f32 x) { return f32(std::atan2(f64(y), f64(x))); }
inline f32 vm_powf(f32 x, f32 y) { return f32(std::pow(f64(x), f64(y))); }
inline f32 vm_logf(f32 x) { return f32(std::log(f64(x))); }
inline f32 vm_log2f(f32 x) { return f32(std::log2(f64(x))); }
