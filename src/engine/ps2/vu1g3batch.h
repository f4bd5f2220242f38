// The 3D programs' working records, shared by their one-vertex code (vu1g3.cpp) and the eight- and
// sixteen-vertex paths built for AVX2 and AVX-512 (vu1g3wide.cpp and vu1g3wide16.cpp, both through
// vu1g3lanes.h): the constants a program reads, its lights, and a batch's vertices on their way from
// VU1 data memory to the GIF packets.
#pragma once
#include "platform/types.h"

namespace skyg3 {

constexpr u32 kMaxVerts = 1024;
// The per-field arrays below are this long: a few vertices more than a batch holds, so that the same
// vertex's fields do not lie a multiple of 4 KB apart (loads would then wait on unrelated stores).
// The sixteen-vertex and eight-vertex paths go on to the next multiple of 16 or 8 past a batch's last
// vertex (so never past kMaxVerts, a multiple of 16), and a strip's last eight orientations read a few
// vertices further: the lanes past the last vertex hold values nothing uses.
constexpr u32 kLane = kMaxVerts + 40;
static_assert(kMaxVerts % 16 == 0);

struct Consts {
  f32 M[4][3];
  f32 fogScale, farFog;
  f32 W, H, zScale, zShift;
  f32 ox, oy;
  u64 tagLo, tagHi;
  f32 mat[4];
  f32 surf[4];
  f32 kx, ky, nearP, farP;
  u32 word, sw1;
  bool iso, cull;
};

struct Light {
  s32 type;
  f32 col[3];
  f32 pos[3], dir[3];
  f32 radius, cosCone;
};
struct Lights {
  u32 n;
  Light l[42];
};

struct CV {
  f32 x, y, z;  // camera space
  f32 u, v;
  f32 r, g, b, a;
};

// The three quadwords a vertex becomes in a GIF packet: ST (with Q), RGBAQ, XYZF2.
struct Out {
  u32 w[12];
};

// A batch's vertices after the transform and lighting, one array per field (rounded up to whole
// groups of four or eight for the batch paths).
struct Batch {
  u32 n;
  alignas(32) f32 x[kLane], y[kLane], z[kLane], u[kLane], v[kLane];
  alignas(32) f32 r[kLane], g[kLane], b[kLane], a[kLane];
  CV at(u32 i) const { return CV{x[i], y[i], z[i], u[i], v[i], r[i], g[i], b[i], a[i]}; }
  void set(u32 i, const CV& c) {
    x[i] = c.x, y[i] = c.y, z[i] = c.z, u[i] = c.u, v[i] = c.v, r[i] = c.r, g[i] = c.g, b[i] = c.b, a[i] = c.a;
  }
};

// A batch's vertices as they arrived: object-space position and normal, coordinates, colour.
struct Raw {
  alignas(32) f32 px[kLane], py[kLane], pz[kLane];
  alignas(32) f32 nx[kLane], ny[kLane], nz[kLane];
  alignas(32) f32 u[kLane], v[kLane];
  alignas(32) u32 col[4][kLane];
};
extern Raw gRaw;

// Per vertex of the batch being drawn: its packet quadwords and its clip code.
extern Out gOut[kMaxVerts];
extern u32 gCode[kMaxVerts];

// The eight-vertex paths (AVX2), which give the very bits of the four-vertex and one-vertex code:
// wideAvailable() tells whether this processor runs them. Like the sixteen-vertex paths below, they
// go on to the next multiple of 8 past a batch's last vertex or triangle rather than leave a few to
// the narrower code: the lanes past it hold values nothing reads.
bool wideAvailable();
// Eight plain vertices from i into gRaw (Q = 4, none wrapping past the end of data memory).
void readEight(u32 top, u32 i);
// Transforms and lights eight vertices from i of gRaw into `b`.
void transformEight(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b);
// readEight then transformEight, the vertices going from data memory to `b` in registers (gRaw is
// left as it was).
void readTransformEight(u32 top, const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b);
// The packet quadwords (gOut) and, with `clip`, the clip codes (gCode) of eight vertices from i.
void projectEight(const Consts& c, const Batch& b, u32 i, bool clip);
// The packet quadwords of eight vertices from i into out[0..7] (no clip codes).
void projectEightTo(const Consts& c, const Batch& b, u32 i, Out* out);
// The orientations of eight triangles from t into out[0..7]: of a list's vertices 3t, 3t + 1, 3t + 2, or
// of a strip's t, t + 1, t + 2 (t, t + 2, t + 1 for odd t; t is even). Reads no vertex past the last
// of those triangles.
void orientEight(const Consts& c, const Batch& B, u32 t, bool list, f32* out);
// The orientations of a list's triangles t .. t + count - 1 (count <= 8) into out[0..7] (the lanes past
// count hold values nothing reads), reading no vertex past them; returns which of them go as they
// stand, as orientListSixteen does.
u32 orientListEight(const Consts& c, const Batch& B, u32 t, u32 count, bool clip, f32* out);
// Of a group of triangles, bit k for triangle t + k: those that go as they stand (as orientListEight
// returns them); those that send nothing (edge-on, culled, or with clipping all corners outside one
// plane); and how many of those are counted as culled (all but the edge-on).
struct TriangleBits {
  u32 whole, idle, culled;
};
// For a strip's triangles t .. t + count - 1 (t even, count <= 8), whose corners orientEight takes:
// their orientations into out[0..7], and which go as they stand or send nothing (the clip codes of no
// vertex past them read).
TriangleBits orientStripEight(const Consts& c, const Batch& B, u32 t, u32 count, bool clip, f32* out);
// The packet quadwords of a strip's triangles t .. t + tris - 1 to q, one after another: each triangle's
// corners t, t + 1, t + 2 (t, t + 2, t + 1 where t is odd), each corner's three quadwords from o.
void putStripEight(u8* q, const Out* o, u32 t, u32 tris);

// The sixteen-vertex paths (AVX-512), likewise: wide16Available() tells whether this processor runs
// them. Sixteen vertices from i, as the eight-vertex functions above take eight.
bool wide16Available();
void readSixteen(u32 top, u32 i);
void transformSixteen(const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b);
void projectSixteen(const Consts& c, const Batch& b, u32 i, bool clip);
// The orientations of a list's triangles t .. t + count - 1 (count <= 16) into out[0..count-1], as
// orientEight gives them, reading no vertex past them; returns which of them go as they stand (bit k:
// triangle t + k is not edge-on, not culled, and with `clip` has no vertex outside a plane: gCode).
u32 orientListSixteen(const Consts& c, const Batch& B, u32 t, u32 count, bool clip, f32* out);
// readSixteen then transformSixteen, the vertices going from data memory to `b` in registers (gRaw is
// left as it was).
void readTransformSixteen(u32 top, const Consts& c, const f32 M[4][3], const Lights& L, u32 i, Batch* b);


// The wide paths in a build whose compiler cannot make them (vu1g3wide.cpp and vu1g3wide16.cpp
// without their instruction sets): never available, and doing nothing. N names the width (Eight,
// Sixteen) and `available` its test.
#define VU1G3_WITHOUT_LANES(available, N)                                                     \
  bool available() { return false; }                                                          \
  void read##N(u32, u32) {}                                                                   \
  void transform##N(const Consts&, const f32[4][3], const Lights&, u32, Batch*) {}            \
  void readTransform##N(u32, const Consts&, const f32[4][3], const Lights&, u32, Batch*) {}   \
  void project##N(const Consts&, const Batch&, u32, bool) {}                                  \
  u32 orientList##N(const Consts&, const Batch&, u32, u32, bool, f32*) { return 0; }

}  // namespace skyg3
