// The VIF's UNPACKs of a batch's vertex clusters eight vectors at a time in AVX2 (vif_wide.cpp, built
// for AVX2 alone): called by vif.cpp only where the processor has it.
#pragma once
#include <cstddef>

#include "platform/types.h"

// True where this processor runs the eight-vector loops.
bool vif_wide_available();

// An UNPACK written one vector a cycle, unmasked, in the plain mode, none past the end of data memory,
// in a format the clusters take (V3-32 positions, V2-32 texture coordinates, V4-8 colours, V3-8
// normals; vn and vl as the code gives them, usn its zero-extension): vector k of the stream at src to
// q + k * stride, its fields widened as the general loop does it. False (nothing written) for any other
// format, or where the stream's `bytes` do not hold all `writes` vectors.
bool vif_wide_one_a_cycle(u32 vn, u32 vl, bool usn, u8* q, std::size_t stride, const u8* src, u32 writes,
                          std::size_t bytes);
