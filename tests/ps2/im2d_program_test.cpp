// The 2D microprogram's conversions at their edges: colours, depth and fog pinned to their ranges
// (not-a-number giving 0), screen positions converted as the VU does, wrapping to 16 bits.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "engine/ps2/skyvu1.h"
#include "gs_writes_sink.h"
#include "platform/gif/gif.h"
#include "platform/gs/gs.h"
#include "platform/vu1/vu1.h"

namespace {

void put(u32 qaddr, f32 a, f32 b, f32 c, f32 d) {
  f32 v[4] = {a, b, c, d};
  vu1_storef(qaddr, v);
}

TEST(Im2DProgram, ConversionsAtTheEdgesOfTheirRanges) {
  const f32 nan = std::numeric_limits<f32>::quiet_NaN();
  vu1_reset();
  gif_reset();
  skyRegisterIm2DPrograms();
  u32 sig[4] = {VU1_SIGNATURE_MAGIC, vu1_program_id(vu1im2dtl.name), 2, 0};
  std::memcpy(vu1_micro_mem(), sig, 16);
  // The prolog: 2D offset, the tag template (triangle fan), the colour scale.
  put(0x3F9, 1000.0f, 2000.0f, 0, 0);
  // The register list 0x412 is read from its low digit up: ST, RGBAQ, XYZF2, the order in which
  // each vertex's writes are checked below.
  u32 tag[4] = {1, 0x30004000u | 5u << 15, 0x412, 0};
  vu1_store(0x3FA, tag);
  put(0x3FB, 1.0f, 1.0f, 1.0f, 0.5f);
  struct In {
    f32 x, y, z, fog, r, g, b, a;
  };
  const In in[3] = {
      {10.5f, 20.25f, -3.0f, 300.0f, nan, 300.0f, -5.0f, 254.9f},
      {3.0e9f, -2.0e9f, 2.0e7f, nan, 254.99f, 0.99f, -0.5f, 1000.0f},
      {nan, 63535.0f, nan, -1.0f, 1e30f, -1e30f, 128.0f, 2.0f},
  };
  // Vertices are four quadwords apart; the fourth of each is left unwritten.
  for (u32 i = 0; i < 3; ++i) {
    put(4 * i, in[i].x, in[i].y, in[i].z, in[i].fog);
    put(4 * i + 1, 0.5f, 0.25f, 2.0f, 0);
    put(4 * i + 2, in[i].r, in[i].g, in[i].b, in[i].a);
  }
  vu1_set_top(0, 1);
  gif_set_sink(&kSink);
  // Emptied just before the start, since the list is a global that earlier tests also fill.
  g_writes.clear();
  vu1_start(0);
  gif_set_sink(nullptr);
  const u64 q = u64(0x40000000u) << 32;  // Q 2.0, from ST
  // Alpha is scaled by 0.5 before it is pinned: 254.9 gives 127.45, cut to 0x7F, while 1000 gives
  // 500, held at 0xFF.
  const u64 want_rgba[3] = {0x7F00FF00u, 0xFF0000FEu, 0x018000FFu};
  // Positions are offset, then taken in sixteenths. 3.0e9 saturates to the largest integer, whose
  // low half is 0xFFFF; 63535 + 2000 gives 0xFFFF0, which wraps to 0xFFF0. Depth stops at 0xFFFFFF
  // instead of wrapping.
  const u64 want_xyzf[3] = {
      u64((10.5f + 1000.0f) * 16) | u64((20.25f + 2000.0f) * 16) << 16 | u64(0) << 32 | u64(0xFF) << 56,
      u64(0xFFFF) | u64(u32(-2147483647 - 1) & 0xFFFF) << 16 | u64(0xFFFFFF) << 32 | u64(0) << 56,
      u64(0) | u64(u32((63535.0f + 2000.0f) * 16) & 0xFFFF) << 16 | u64(0) << 32 | u64(0) << 56,
  };
  // One PRIM, then three writes per vertex; a wrong count ends the test before the indexing below.
  ASSERT_EQ(g_writes.size(), 1u + 3 * 3);
  EXPECT_EQ(g_writes[0].first, u32(GS_PRIM));
  for (u32 i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(g_writes[1 + 3 * i].first, u32(GS_ST));
    EXPECT_EQ(g_writes[2 + 3 * i], (std::pair<u32, u64>{GS_RGBAQ, want_rgba[i] | q}));
    EXPECT_EQ(g_writes[3 + 3 * i], (std::pair<u32, u64>{GS_XYZF2, want_xyzf[i]}));
  }
}

}  // namespace
