// Dungeon models on the running game: files put straight into the in-memory file list (as a loaded
// pack's members would be), and small clumps, animations and UV dictionaries built in code.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/bare_game_fixture.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "dungeon/k_dffctl.h"
#include "engine/core/rpclump.h"
#include "engine/core/rwframe.h"
#include "rwwrite/animwrite.h"
#include "rwwrite/rpwrite.h"
#include "rwwrite/samples.h"
#include "rwwrite/usrdatwrite.h"

// Files of a test, owned by a request record of their own so that they go together.
class MemFiles {
 public:
  ~MemFiles() { clear(); }
  void put(const std::string& path, const std::vector<uint8_t>& bytes) {
    char canon[CDVD_PATH_MAX];
    ASSERT_TRUE(H_ConvCDvdFileName(canon, path.c_str()));
    auto* data = static_cast<u8*>(custom_malloc(u32(bytes.size() ? bytes.size() : 1), 0x40000, "test", __LINE__));
    std::memcpy(data, bytes.data(), bytes.size());
    blocks_.push_back(data);
    ASSERT_GE(H_SetFileList(&owner_, data, u32(bytes.size()), canon), 0) << path;
  }
  void clear() {
    H_DelFileList(&owner_);
    for (u8* b : blocks_) custom_free(b);
    blocks_.clear();
  }

 private:
  CDvdReadReq owner_{};
  std::vector<u8*> blocks_;
};

namespace dngtest {

// A box on frame 1, which carries a one-node hierarchy of its own, under the root frame 0.
struct ModelRecipe {
  bool hierarchy = true;
  int morphTargets = 1;                  // more than one: each later target the box moved up by 1
  std::vector<std::string> uvSlots;      // UV animations the material names
  std::vector<rwwrite::UserDataArray> frameData;  // user data of the root frame
  std::array<uint8_t, 4> rgba{200, 120, 60, 255};
  bool modulate = true;
};

inline rwwrite::Clump modelClump(const ModelRecipe& s) {
  rwwrite::Clump c;
  rwwrite::Frame root;
  {
    rwwrite::ChunkWriter w;
    rwwrite::userData(w, s.frameData);
    root.ext = w.bytes();
  }
  rwwrite::Frame child;
  child.parent = 0;
  if (s.hierarchy) {
    rwwrite::ChunkWriter w;
    rwwrite::hanimFrameExtension(w, 1, {{1, 0, 0}}, 0);
    child.ext = w.bytes();
  }
  c.frames = {root, child};
  rwwrite::Material m;
  m.rgba = s.rgba;
  if (!s.uvSlots.empty()) {
    rwwrite::ChunkWriter w;
    rwwrite::uvAnimMaterialExtension(w, s.uvSlots);
    m.ext = w.bytes();
  }
  rwwrite::Geometry g = rwwrite::geometryOf(rwwrite::boxMesh({0, 0.5f, 0}, {0.5f, 0.5f, 0.5f}), {m}, s.modulate);
  for (int t = 1; t < s.morphTargets; ++t) {
    rwwrite::MorphTarget mt = g.morphTargets[0];
    for (size_t i = 1; i < mt.positions.size(); i += 3) mt.positions[i] += float(t);
    mt.sphere[1] += float(t);
    g.morphTargets.push_back(mt);
  }
  c.geometries = {g};
  c.atomics = {{1, 0, 0x05}};
  return c;
}

// A one-node animation moving the node from height 0 to `rise` over `duration` seconds.
inline std::vector<uint8_t> riseAnimation(float duration, float rise) {
  std::vector<std::vector<rwwrite::HAnimKey>> tracks{{{0.0f, {0, 0, 0, 1}, {0, 0, 0}, -1},
                                                       {duration, {0, 0, 0, 1}, {0, rise, 0}, -1}}};
  return rwwrite::hanimFile(rwwrite::hanimFromTracks(tracks, duration));
}

inline std::vector<uint8_t> uvDictionary(const std::string& name, float duration) {
  rwwrite::UVAnimation a;
  a.name = name;
  a.duration = duration;
  a.map[0] = 0;
  a.keys = {{0.0f, {1, 0, 0, 1, 0, 0}, -1}, {duration, {1, 0, 0, 1, 0.5f, 0}, 0}};
  return rwwrite::uvAnimDictFile({a});
}

}  // namespace dngtest

class DungeonModelTest : public BareGameTest {
 protected:
  void TearDown() override {
    files.clear();
    BareGameTest::TearDown();
  }
  // Steps frames until the model is read and, one frame later, its stored requests are carried out
  // (or the limit); the frames it took.
  int until_read(ProcessRecord* p, int limit = 60) {
    for (int i = 1; i <= limit; ++i) {
      Idle();
      if (k_dffCheckReadEnd(p)) {
        Idle();
        return i + 1;
      }
    }
    return -1;
  }
  MemFiles files;
};
