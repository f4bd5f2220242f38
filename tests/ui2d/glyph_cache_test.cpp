#include "ui2d_fixture.h"

namespace {

class GlyphCacheTest : public Ui2dTest {
 protected:
  void SetUp() override {
    Ui2dTest::SetUp();
    for (s32 f = 1; f <= 5; ++f) Y_FNTRAS_ReInitProc(f);
  }
  FntRasManager& M(s32 f) { return FntInfo[f].ras; }
  static u32 CacheLen(const FntRasManager& m) {
    u32 n = 0;
    for (FntRasCell* c = m.cacheHead; c; c = c->next) ++n;
    return n;
  }
};

TEST_F(GlyphCacheTest, LayoutOfCells) {
  EXPECT_EQ(M(1).cellCount, 441u);
  EXPECT_EQ(M(2).cellCount, 90u);
  FntRasCell* c = M(2).blank;
  EXPECT_EQ(c->x, 0);
  EXPECT_EQ(c->next->x, 24);
  EXPECT_EQ(M(2).cells[10].y, 26);
  EXPECT_EQ(M(2).cells[10].x, 0);
}

TEST_F(GlyphCacheTest, SharedCellAndRelease) {
  const u16 g = Glyph(1, "あ"_sj);
  FntRasCell* a = S_FNTRAS_AcquireGlyph(1, g, FNTRAS_RULE_PLAIN);
  FntRasCell* b = S_FNTRAS_AcquireGlyph(1, g, FNTRAS_RULE_PLAIN);
  ASSERT_TRUE(a);
  EXPECT_EQ(a, b);
  EXPECT_EQ(a->ref, 2);
  S_FNTRAS_ReleaseGlyph(1, a);
  EXPECT_EQ(CacheLen(M(1)), 0u);
  S_FNTRAS_ReleaseGlyph(1, b);
  EXPECT_EQ(CacheLen(M(1)), 1u);
  EXPECT_EQ(a->state, FNTRAS_CACHED);
  // Printed again: taken back from the cache list, same cell, no new cell used.
  FntRasCell* blankBefore = M(1).blank;
  EXPECT_EQ(S_FNTRAS_AcquireGlyph(1, g, FNTRAS_RULE_PLAIN), a);
  EXPECT_EQ(M(1).blank, blankBefore);
  EXPECT_EQ(CacheLen(M(1)), 0u);
  EXPECT_EQ(a->state, FNTRAS_USED);
}

TEST_F(GlyphCacheTest, LeastRecentlyReleasedCellIsReused) {
  FntRasManager& m = M(3);
  std::vector<FntRasCell*> cells;
  for (u16 g = 0; g < 90; ++g) cells.push_back(S_FNTRAS_AcquireGlyph(3, g, FNTRAS_RULE_PLAIN));
  for (auto* c : cells) ASSERT_TRUE(c);
  // Released in an order that is not the order of acquisition.
  S_FNTRAS_ReleaseGlyph(3, cells[7]);
  for (u16 g = 0; g < 90; ++g)
    if (g != 7) S_FNTRAS_ReleaseGlyph(3, cells[g]);
  EXPECT_EQ(m.blank, nullptr);
  FntRasCell* n = S_FNTRAS_AcquireGlyph(3, 31, FNTRAS_RULE_PLAIN);  // still cached: its own cell
  EXPECT_EQ(n, cells[31]);
  S_FNTRAS_ReleaseGlyph(3, n);
  FntRasCell* r = S_FNTRAS_AcquireGlyph(3, 500, FNTRAS_RULE_PLAIN);
  EXPECT_EQ(r, cells[7]);
  EXPECT_EQ(m.map[7], nullptr);
  EXPECT_EQ(m.map[500], r);
  // The old glyph again: another cell, the next least recently released.
  EXPECT_EQ(S_FNTRAS_AcquireGlyph(3, 7, FNTRAS_RULE_PLAIN), cells[0]);
  EXPECT_EQ(m.map[0], nullptr);
}

TEST_F(GlyphCacheTest, ExhaustionSkipsTheGlyph) {
  u32 before = vost_assert_count();
  for (u16 g = 0; g < 90; ++g) ASSERT_TRUE(S_FNTRAS_AcquireGlyph(3, g, FNTRAS_RULE_PLAIN));
  EXPECT_EQ(S_FNTRAS_AcquireGlyph(3, 90, FNTRAS_RULE_PLAIN), nullptr);
  EXPECT_GT(vost_assert_count(), before);
  // A glyph index beyond the font is never placed.
  EXPECT_EQ(S_FNTRAS_AcquireGlyph(2, 60000, FNTRAS_RULE_PLAIN), nullptr);
}

// Effect scripts keep up to 256 texts of 14 characters on screen, each with up to 10 copies: 39424
// glyphs, which may all be one character and so share one cell. Ending one text leaves the cell to
// the others; it goes to the cache list, once, with the last.
TEST_F(GlyphCacheTest, ACellSharedByEveryTextOfTheEffectsKeepsItsCount) {
  const s32 font = 1;
  FntRasManager& m = M(font);
  const char* text = "ああああああああああああああ"_sj;
  std::vector<ProcessRecord*> texts;
  for (s32 i = 0; i < 256 * 11; ++i) {
    // Off the screen: the test needs the glyphs, not their pixels.
    texts.push_back(S_CHRFNT_SjisPrint(nullptr, font, 0xFFFFFFFFu, "%s", text, -1000.0f, -1000.0f, 0.0f, 100.0f, 1.0f));
    ASSERT_TRUE(texts.back());
  }
  FntRasCell* cell = m.map[Glyph(font, "あ"_sj)];
  ASSERT_TRUE(cell);
  EXPECT_EQ(cell->ref, 256 * 11 * 14);
  killProcess(texts[0]);
  Frames(3);
  EXPECT_EQ(cell->ref, 2815 * 14);
  EXPECT_EQ(cell->state, FNTRAS_USED);
  EXPECT_EQ(m.cacheHead, nullptr);
  for (size_t i = 1; i < texts.size(); ++i) killProcess(texts[i]);
  Frames(3);
  EXPECT_EQ(cell->ref, 0);
  EXPECT_EQ(cell->state, FNTRAS_CACHED);
  EXPECT_EQ(m.cacheHead, cell);
  EXPECT_EQ(m.cacheTail, cell);
  EXPECT_EQ(cell->next, nullptr);
  EXPECT_EQ(cell->prev, nullptr);
}

TEST_F(GlyphCacheTest, NameAreaCellsAreNeverHandedOut) {
  std::vector<FntRasCell*> got;
  for (u16 g = 100; g < 200; ++g)
    if (FntRasCell* c = S_FNTRAS_AcquireGlyph(4, g, FNTRAS_RULE_NAME_AREA)) got.push_back(c);
  EXPECT_EQ(got.size(), 84u);
  for (FntRasCell* c : got) EXPECT_FALSE(c->y == 0 && c->x < 144) << c->x;
  for (FntRasCell* c : got) S_FNTRAS_ReleaseGlyph(4, c);
  for (u16 g = 300; g < 400; ++g)
    if (FntRasCell* c = S_FNTRAS_AcquireGlyph(4, g, FNTRAS_RULE_NAME_AREA)) {
      EXPECT_FALSE(c->y == 0 && c->x < 144);
    }
}

TEST_F(GlyphCacheTest, RawNibbleLayout) {
  // Row 0 pixels 0-15 of a glyph at (0, 0) land in nibbles 0, 4, ..., 28, 2, 6, ..., 30.
  const u32 want[16] = {0, 4, 8, 12, 16, 20, 24, 28, 2, 6, 10, 14, 18, 22, 26, 30};
  for (u32 x = 0; x < 16; ++x) EXPECT_EQ(S_FNTRAS_NibbleAddress(x, 0), want[x]);
  EXPECT_EQ(S_FNTRAS_NibbleAddress(0, 1), 512u);
  EXPECT_EQ(S_FNTRAS_NibbleAddress(0, 2), 17u);
  EXPECT_EQ(S_FNTRAS_NibbleAddress(16, 4), 32u + 1024 + 16);
  EXPECT_EQ(S_FNTRAS_NibbleAddress(255, 255), 65535u);
  // Every pixel has its own nibble.
  std::vector<u8> seen(65536, 0);
  for (u32 y = 0; y < 256; ++y)
    for (u32 x = 0; x < 256; ++x) ASSERT_EQ(seen[S_FNTRAS_NibbleAddress(x, y)]++, 0);
  std::vector<u8> px(32768, 0);
  u8 glyph[144] = {};
  glyph[0] = 0x21;  // pixel 0 = 1, pixel 1 = 2
  glyph[8] = 0x30;  // pixel (1, 1) = 3
  S_FNTRAS_UseLayout(true, 256);
  S_FNTRAS_OrGlyph(px.data(), 0, 0, glyph, 16, 18);
  EXPECT_EQ(px[0], 0x01);
  EXPECT_EQ(px[2], 0x02);
  EXPECT_EQ(px[S_FNTRAS_NibbleAddress(1, 1) / 2], 0x03);
  S_FNTRAS_ClearRect(px.data(), 0, 0, 1, 1);
  EXPECT_EQ(px[0], 0x00);
  EXPECT_EQ(px[2], 0x02);
  // Plain rows: two texels a byte, the left one low; 128 bytes a row.
  std::fill(px.begin(), px.end(), 0);
  S_FNTRAS_UseLayout(false, 256);
  S_FNTRAS_OrGlyph(px.data(), 2, 0, glyph, 16, 18);
  EXPECT_EQ(px[1], 0x21);
  EXPECT_EQ(px[129], 0x30);
  S_FNTRAS_ClearRect(px.data(), 3, 0, 1, 1);
  EXPECT_EQ(px[1], 0x01);
}

TEST_F(GlyphCacheTest, GlyphsAreWrittenInTheLayoutTheRasterKeeps) {
  // The cache rasters keep plain rows or the layout of a 16-bit transfer, as the device made them; a
  // glyph written through a raw lock must read back through a converting lock as the glyph.
  FntInfoData& f = FntInfo[2];
  const u16 g = Glyph(2, "あ"_sj);
  FntRasCell* c = S_FNTRAS_AcquireGlyph(2, g, FNTRAS_RULE_CLEAR);
  ASSERT_TRUE(c);
  u8* p = RwRasterLock(f.ras.raster, 0, 2);
  ASSERT_TRUE(p);
  const u8* src = f.glyphs + size_t(g) * f.bytesPerGlyph;
  for (u32 y = 0; y < f.ch; ++y)
    for (u32 x = 0; x < f.cw; ++x) {
      const u32 tx = c->x + x, ty = c->y + y;
      const u8 got = (p[ty * u32(f.ras.raster->stride) + tx / 2] >> (4 * (tx & 1))) & 15;
      const u8 want = (src[(y * f.cw + x) / 2] >> (4 * (x & 1))) & 15;
      ASSERT_EQ(got, want) << x << ", " << y;
    }
  RwRasterUnlock(f.ras.raster);
  S_FNTRAS_ReleaseGlyph(2, c);
}

std::vector<u8> FontFile(u32 count, u32 bpg, u32 cut = 0) {
  std::vector<u8> v;
  auto put = [&](u32 x) {
    for (int i = 0; i < 4; ++i) v.push_back(u8(x >> (8 * i)));
  };
  put(FNT_MAGIC);
  put(count);
  put(bpg);
  put(20);
  put(84);
  v.resize(84 + size_t(count) * bpg - cut, 0);
  return v;
}

TEST_F(GlyphCacheTest, FontFilesAreCheckedAgainstTheirLength) {
  std::vector<u8> good = FontFile(40, 144);
  EXPECT_EQ(S_FNT_TakeFile(0, good.data(), u32(good.size())), 1);
  EXPECT_EQ(FntInfo[0].glyphCount, 40u);
  EXPECT_NE(S_FNTRAS_AcquireGlyph(0, 39, FNTRAS_RULE_CLEAR), nullptr);
  EXPECT_EQ(S_FNTRAS_AcquireGlyph(0, 40, FNTRAS_RULE_CLEAR), nullptr);
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  } cases[] = {
      {"truncated glyphs", FontFile(40, 144, 1)},
      {"cell size", FontFile(40, 72)},
      {"too few glyphs", FontFile(3, 144)},
      {"header only", std::vector<u8>(10, 0)},
      {"magic", [&] {
         std::vector<u8> v = FontFile(40, 144);
         v[0] ^= 0xFF;
         return v;
       }()},
  };
  for (auto& c : cases) EXPECT_EQ(S_FNT_TakeImage(0, c.bytes.data(), u32(c.bytes.size())), 0) << c.what;
  std::vector<u8> farPalette = FontFile(40, 144);
  farPalette[14] = 0x01;  // palette offset 0x10014, past the end
  EXPECT_EQ(S_FNT_TakeImage(0, farPalette.data(), u32(farPalette.size())), 0);
  // A file is refused under its own name, not the font's compiled-in one.
  testing::internal::CaptureStderr();
  EXPECT_EQ(S_FNT_TakeFile(0, cases[4].bytes.data(), u32(cases[4].bytes.size()), "fonts/SysFontAll.fnt"), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: disc: fonts/SysFontAll.fnt: font 0 refused: not a font image (wrong magic)\n");
  Y_FNTRAS_Free(&FntInfo[0].ras);
  FntInfo[0].glyphs = nullptr;
  FntInfo[0].glyphCount = 0;
}

TEST_F(GlyphCacheTest, CompiledInFontsAndNameSlots) {
  EXPECT_EQ(FntInfo[2].glyphCount, 2576u);
  EXPECT_EQ(FntInfo[1].glyphCount, 335u);
  EXPECT_EQ(FntInfo[2].bytesPerGlyph, 312u);
  const u32 n = FntInfo[2].glyphCount;
  EXPECT_EQ(lNameCode[2][0], n - 8);
  EXPECT_EQ(lNameCode[2][2], S_CODE_END);
  EXPECT_EQ(fNameCode[3][5], n - 12);
  // The slots hold the glyph images of the default names.
  const u32 bpg = FntInfo[2].bytesPerGlyph;
  const u8* slot = FntInfo[2].glyphs + size_t(n - 4) * bpg;
  const u8* mio = FntInfo[2].glyphs + size_t(Glyph(2, "澪"_sj)) * bpg;
  EXPECT_EQ(std::memcmp(slot, mio, bpg), 0);
  s32 cw = 0, ch = 0;
  EXPECT_EQ(S_CHRFNT_AcsFNameImgeData(2, 0, &cw, &ch), slot);
  EXPECT_EQ(cw, 24);
  EXPECT_EQ(ch, 26);
}

}  // namespace
