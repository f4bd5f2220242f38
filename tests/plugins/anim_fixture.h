// The engine with the animation, skinning, morph and material-effect plugins attached, shared by
// their tests, and small builders of test data.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/plugins/rpuvanim.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/rpwrite.h"

inline void AnimPluginsAttach() {
  RpMatFXPluginAttach();
  RtAnimInitialize();
  RpHAnimPluginAttach();
  RpUVAnimPluginAttach();
}

class AnimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .attach = AnimPluginsAttach}));
    TakeError();
  }
};

// Reads the first chunk of `type` from the bytes with `read` (positioned after its header).
template <typename T, typename F>
T* ReadChunk(const std::vector<uint8_t>& bytes, RwUInt32 type, F read) {
  MemStream m(bytes);
  if (!RwStreamFindChunk(m.s, type, nullptr, nullptr)) return nullptr;
  return read(m.s);
}

inline std::vector<uint8_t> SubChunk(void (*write)(rwwrite::ChunkWriter&)) {
  rwwrite::ChunkWriter w;
  write(w);
  return w.bytes();
}

inline RwMatrix Mul(const RwMatrix& a, const RwMatrix& b) {
  RwMatrix m;
  RwMatrixMultiply(&m, &a, &b);
  return m;
}

inline void ExpectMatrixNear(const RwMatrix& a, const RwMatrix& b, float eps = 1e-5f) {
  const RwV3d* ra[4] = {&a.right, &a.up, &a.at, &a.pos};
  const RwV3d* rb[4] = {&b.right, &b.up, &b.at, &b.pos};
  for (int i = 0; i < 4; ++i) {
    EXPECT_NEAR(ra[i]->x, rb[i]->x, eps) << "row " << i;
    EXPECT_NEAR(ra[i]->y, rb[i]->y, eps) << "row " << i;
    EXPECT_NEAR(ra[i]->z, rb[i]->z, eps) << "row " << i;
  }
}
