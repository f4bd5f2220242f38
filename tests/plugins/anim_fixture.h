// The engine with the animation, skinning, morph and material-effect plugins attached, shared by
// their tests, and small builders of test data.
#pragma once
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "engine/engine_fixture.h"
#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmatfx.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rpuvanim.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/rpwrite.h"

inline void AnimPluginsAttach() {
  RpMatFXPluginAttach();
  RtAnimInitialize();
  RpHAnimPluginAttach();
  RpSkinPluginAttach();
  RpMorphPluginAttach();
  RpDMorphPluginAttach();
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

// The sub-chunk of `id` among the plugin sub-chunks an object's registry wrote (an extension
// chunk); empty when there is none.
inline std::vector<uint8_t> SubChunkOf(const std::vector<uint8_t>& extension, uint32_t id) {
  auto u32 = [&](size_t at) {
    return uint32_t(extension[at]) | uint32_t(extension[at + 1]) << 8 | uint32_t(extension[at + 2]) << 16 |
           uint32_t(extension[at + 3]) << 24;
  };
  for (size_t at = 12; at + 12 <= extension.size();) {
    const size_t end = at + 12 + u32(at + 4);
    if (end > extension.size()) break;
    if (u32(at) == id) return std::vector<uint8_t>(extension.begin() + long(at), extension.begin() + long(end));
    at = end;
  }
  return {};
}

// The plugin sub-chunk `id` of an object as its registry writes it.
inline std::vector<uint8_t> WrittenSubChunk(const RwPluginRegistry* reg, const void* object, uint32_t id) {
  WriteStream w;
  _rwPluginRegistryWriteDataChunks(reg, w.s, object);
  return SubChunkOf(w.take(), id);
}

// A material list of one material with the given extension sub-chunks (and texture), read back;
// `m` is NULL when the read failed.
struct ReadMaterial {
  RpMaterialList list{};
  RpMaterial* m = nullptr;
  explicit ReadMaterial(const std::vector<uint8_t>& ext, const std::string& texture = "") {
    rwwrite::Material mat;
    mat.ext = ext;
    mat.texture = texture;
    rwwrite::ChunkWriter w;
    rwwrite::materialList(w, {mat}, rwwrite::kVersion);
    const std::vector<uint8_t> bytes = w.bytes();
    MemStream s(bytes);
    _rpMaterialListInitialize(&list);
    if (RwStreamFindChunk(s.s, rwID_MATLIST, nullptr, nullptr) && _rpMaterialListStreamRead(s.s, &list))
      m = list.materials[0];
  }
  ~ReadMaterial() { _rpMaterialListDeinitialize(&list); }
};
