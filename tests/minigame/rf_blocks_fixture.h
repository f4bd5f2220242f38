// The mini-game's blocks made directly over the sample data (no install, no frames): for the tests of
// the renderer, the map, the battle rules, the save record and the scenario queue.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vosttask.h"
#include "engine/core/rwengine.h"
#include "engine/plugins/pending.h"
#include "minigame/rf_main.h"
#include "minigame/rf_sample.h"
#include "minigame/rf_work.h"
#include "platform/disc/disc.h"
#include "platform/dma/dma.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_font.h"

class RfBlocks : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::string disc = std::string(VOST_BINARY_DIR) + "/disc";
    ASSERT_TRUE(vostHarnessUp({.root = false, .disc = disc.c_str()}));
    Init_StBuff();
    RpRandomSeed(777);
    rf_BltInitialize();
    rf_MessageInitialize();
    rf_init_darivere();
    ASSERT_NE(rf, nullptr);
    Install(rf_sample::enm(), rf_sample::itm(), rf_sample::map(), rf_sample::eve(), rf_sample::wrd());
    // The glyph sheet's slot, marked loaded so that the renderer queues its quads (nothing is drawn).
    bs->slots[98].loaded = 1;
    bs->slots[98].w = bs->slots[98].h = 256;
  }
  void TearDown() override {
    rf_MessageTerminate();
    rf_ParaTerminate();
    bs->slots[98].loaded = 0;
    rf_BltTerminate();
    SAFE_DELETE_func(rf);
    rf = nullptr;
    vostHarnessDown();
  }
  // What the install does with delivered files: copy, mark, keep the map, check.
  static bool Install(const std::vector<u8>& e, const std::vector<u8>& i, const std::vector<u8>& m,
                      const std::vector<u8>& v, const std::vector<u8>& w, const char** why = nullptr) {
    auto put = [](u8* dst, size_t cap, const std::vector<u8>& src) {
      std::memset(dst, 0, cap);
      std::memcpy(dst, src.data(), std::min(cap, src.size()));
    };
    put(rf->enm, sizeof rf->enm, e);
    put(rf->itm, sizeof rf->itm, i);
    put(rf->map, sizeof rf->map, m);
    put(rf->eve, sizeof rf->eve, v);
    put(rf->wrd, sizeof rf->wrd, w);
    rf_AfterInstall();
    const u32 sizes[5] = {u32(e.size()), u32(i.size()), u32(m.size()), u32(v.size()), u32(w.size())};
    const char* dummy = nullptr;
    return rf_CheckInstalledData(sizes, why ? why : &dummy);
  }
  // Glyphs queued since the last Clear: view position and source rectangle.
  struct Quad {
    s32 x, y, sx, sy, w, h;
  };
  static std::vector<Quad> Quads() {
    std::vector<Quad> out;
    auto* v = static_cast<RwIm2DVertex*>(bs->packets);
    for (s32 q = 0; q < bs->queued; ++q) {
      const RwIm2DVertex* c = v + 4 * q;
      const s32 w = s32(c[1].x - c[0].x), h = s32(c[2].y - c[0].y);
      out.push_back({s32(c[0].x), s32(c[0].y), s32(c[0].u * 256.0f + 0.5f) - 1, s32(c[0].v * 256.0f + 0.5f) - 1, w, h});
    }
    return out;
  }
  static void Clear() { bs->queued = 0; }
};
