// Shared set-up of the 2D layer's tests: the engine started, the fonts set up, byte helpers.
#pragma once
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "engine/engine_fixture.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/s_chrfnt.h"
#include "ui2d/s_font.h"

// The engine and the fonts, brought up once and again after a test of the whole game (which starts
// the engine itself and shuts it down at its end) ran in the same program.
inline void FontsUp() { ASSERT_TRUE(vostHarnessKeepUp({.what = VOST_HARNESS_ENGINE, .fonts = true})); }

// Runs the scheduler for n frames.
inline void Frames(int n) {
  for (int i = 0; i < n; ++i) processMain();
}

// The glyph index of a two-byte character of a font.
inline u16 Glyph(s32 font, const char* sj) { return getFontCode(font, reinterpret_cast<const u8*>(sj)); }

inline std::vector<u16> Codes(s32 font, const char* text, s32* count = nullptr) {
  std::vector<u16> out(S_FONT_CODE_MAX, 0xEEEE);
  s32 n = S_FONTUTIL_Sjis2IFCode(font, out.data(), text);
  if (count) *count = n;
  size_t end = 0;
  while (end < out.size() && out[end] != S_CODE_END) ++end;
  out.resize(end + 1);
  return out;
}

class Ui2dTest : public ::testing::Test {
 protected:
  void SetUp() override {
    FontsUp();
    Init_StBuff();
  }
};
