// Textures and texture dictionaries: references, names, the current dictionary, look-up by name and
// textures built from image files (sizes, palettes, masks, mip levels from files or built).
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "engine_fixture.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> names(RwTexDictionary* d) {
  std::vector<std::string> out;
  RwTexDictionaryForAllTextures(
      d,
      [](RwTexture* t, void* v) {
        static_cast<std::vector<std::string>*>(v)->push_back(t->name);
        return t;
      },
      &out);
  return out;
}

RwTexture* named(const char* name, RwTexDictionary* d = nullptr) {
  RwTexture* t = RwTextureCreate(nullptr);
  RwTextureSetName(t, name);
  if (d) RwTexDictionaryAddTexture(d, t);
  return t;
}

// A tiny image file format of the tests, ".tst": u32 width, height, depth, then the palette (4 bytes
// per entry, 2^depth entries for depths 4 and 8) and one byte per index or 4 bytes per RGBA pixel.
std::vector<std::string> readsSeen;

RwImage* readTst(const RwChar* name) {
  readsSeen.push_back(fs::path(name).filename().string());
  std::FILE* f = std::fopen(name, "rb");
  if (!f) return nullptr;
  uint32_t head[3];
  RwImage* im = nullptr;
  if (std::fread(head, 4, 3, f) == 3 && (im = RwImageCreate(RwInt32(head[0]), RwInt32(head[1]), RwInt32(head[2])))) {
    RwImageAllocatePixels(im);
    if (im->palette) std::fread(im->palette, 4, size_t(1) << im->depth, f);
    const size_t bpp = im->depth == 32 ? 4 : 1;
    for (RwInt32 y = 0; y < im->height; ++y) std::fread(im->cpPixels + y * im->stride, bpp, size_t(im->width), f);
  }
  std::fclose(f);
  return im;
}

struct TstImage {
  uint32_t w, h, depth;
  std::vector<uint32_t> palette;  // RGBA bytes in memory order: R | G << 8 | B << 16 | A << 24
  std::vector<uint32_t> pixels;   // indices, or RGBA words
};

void writeTst(const fs::path& p, const TstImage& im) {
  std::FILE* f = std::fopen(p.c_str(), "wb");
  ASSERT_NE(f, nullptr);
  uint32_t head[3] = {im.w, im.h, im.depth};
  std::fwrite(head, 4, 3, f);
  if (im.depth != 32) std::fwrite(im.palette.data(), 4, im.palette.size(), f);
  for (uint32_t v : im.pixels) {
    if (im.depth == 32)
      std::fwrite(&v, 4, 1, f);
    else
      std::fputc(int(v), f);
  }
  std::fclose(f);
}

TstImage solid(uint32_t w, uint32_t h, uint32_t rgba) { return {w, h, 32, {}, std::vector<uint32_t>(size_t(w) * h, rgba)}; }

uint32_t pixelOf(const RwImage* im, int x, int y) {
  const RwUInt8* p = im->cpPixels + y * im->stride + x * 4;
  return uint32_t(p[0]) | uint32_t(p[1]) << 8 | uint32_t(p[2]) << 16 | uint32_t(p[3]) << 24;
}

// The raster's level 0 (or another level) as a 32-bit image.
RwImage* levelImage(RwRaster* r, RwUInt8 level = 0) {
  RwInt32 w = r->width >> level, h = r->height >> level;
  RwImage* im = RwImageCreate(w, h, 32);
  RwImageAllocatePixels(im);
  if (level == 0) {
    EXPECT_NE(RwImageSetFromRaster(im, r), nullptr);
    return im;
  }
  // Read a level through a lock: the device's image read-back takes level 0 only.
  const RwUInt8* p = RwRasterLock(r, level, rwRASTERLOCKREAD);
  EXPECT_NE(p, nullptr);
  for (RwInt32 y = 0; y < h; ++y)
    for (RwInt32 x = 0; x < w; ++x) {
      const RwUInt8* q = p + y * r->stride + x * 4;
      RwUInt8* o = im->cpPixels + y * im->stride + x * 4;
      o[0] = q[0], o[1] = q[1], o[2] = q[2], o[3] = RwUInt8(((uint32_t(q[3]) << 24) / 0x808080u) & 0xFF);
    }
  RwRasterUnlock(r);
  return im;
}

class TextureTest : public EngineTest {
 protected:
  RwTexDictionary* saved = nullptr;
  void SetUp() override {
    EngineTest::SetUp();
    saved = RwTexDictionaryGetCurrent();
  }
  void TearDown() override { RwTexDictionarySetCurrent(saved); }
};

TEST_F(TextureTest, DictionariesKeepTexturesNewestFirst) {
  RwTexDictionary* a = RwTexDictionaryCreate();
  RwTexDictionary* b = RwTexDictionaryCreate();
  RwTexture* wall = named("wall", a);
  named("floor", a);
  named("door", b);
  EXPECT_EQ(names(a), (std::vector<std::string>{"floor", "wall"}));
  EXPECT_EQ(wall->dict, a);

  // Adding to another dictionary moves the texture; removing leaves it in none.
  RwTexDictionaryAddTexture(b, wall);
  EXPECT_EQ(names(a), (std::vector<std::string>{"floor"}));
  EXPECT_EQ(names(b), (std::vector<std::string>{"wall", "door"}));
  EXPECT_EQ(RwTexDictionaryRemoveTexture(wall), wall);
  EXPECT_EQ(wall->dict, nullptr);
  EXPECT_EQ(names(b), (std::vector<std::string>{"door"}));
  RwTexDictionaryAddTexture(b, wall);

  // Look-up folds ASCII letters only and needs the whole name.
  EXPECT_EQ(RwTexDictionaryFindNamedTexture(b, "WALL"), wall);
  EXPECT_EQ(RwTexDictionaryFindNamedTexture(b, "Wall"), wall);
  EXPECT_EQ(RwTexDictionaryFindNamedTexture(b, "wal"), nullptr);
  EXPECT_EQ(RwTexDictionaryFindNamedTexture(b, "walls"), nullptr);
  RwTexture* accent = named("\xE9t\xE9", b);
  EXPECT_EQ(RwTexDictionaryFindNamedTexture(b, "\xC9T\xC9"), nullptr);
  EXPECT_EQ(RwTexDictionaryFindNamedTexture(b, "\xE9T\xE9"), accent);
  struct Case {
    const char *a, *b;
    bool same;
  } cmp[] = {{"abc", "ABC", true}, {"a_z", "A_Z", true}, {"[", "{", false}, {"ab", "abc", false}, {"", "", true}};
  for (auto& c : cmp) EXPECT_EQ(_rwTextureStringCompare(c.a, c.b) != FALSE, c.same) << c.a << " " << c.b;

  // The walk reads the next texture first, so its callback may destroy the one it gets.
  RwTexDictionaryForAllTextures(
      b, [](RwTexture* t, void*) { return RwTextureDestroy(t) ? t : nullptr; }, nullptr);
  EXPECT_TRUE(names(b).empty());
  // A callback returning null stops the walk.
  named("one", a);
  int visits = 0;
  RwTexDictionaryForAllTextures(
      a,
      [](RwTexture*, void* v) -> RwTexture* {
        ++*static_cast<int*>(v);
        return nullptr;
      },
      &visits);
  EXPECT_EQ(visits, 1);
  RwTexDictionaryDestroy(a);
  RwTexDictionaryDestroy(b);
}

TEST_F(TextureTest, DestroyingADictionaryDropsOneReferenceOfEach) {
  // The texture free list gives its block back once empty: one texture outlives the measurement.
  RwTexture* anchor = RwTextureCreate(nullptr);
  const size_t used = ee_heap_used();
  RwTexDictionary* d = RwTexDictionaryCreate();
  RwTexture* kept = named("kept", d);
  RwTextureAddRef(kept);
  RwRaster* r = RwRasterCreate(16, 16, 0, 0x500 | rwRASTERTYPETEXTURE);
  ASSERT_NE(r, nullptr);
  RwTexture* withRaster = RwTextureCreate(r);
  RwTexDictionaryAddTexture(d, withRaster);
  RwTexDictionarySetCurrent(d);
  RwTexDictionaryDestroy(d);
  EXPECT_EQ(RwTexDictionaryGetCurrent(), nullptr);  // the current one is gone
  // The texture that still has an owner survives, out of any dictionary; its raster went with the
  // other one's last reference.
  EXPECT_EQ(kept->refCount, 1);
  EXPECT_EQ(kept->dict, nullptr);
  RwTexDictionary* other = RwTexDictionaryCreate();  // may reuse the freed record
  RwTexDictionaryAddTexture(other, kept);
  EXPECT_EQ(names(other), (std::vector<std::string>{"kept"}));
  RwTexDictionaryDestroy(other);
  EXPECT_EQ(ee_heap_used(), used);
  RwTextureDestroy(anchor);
}

TEST_F(TextureTest, NamesAreCutAt31Characters) {
  RwTexture* t = RwTextureCreate(nullptr);
  std::string forty(40, 'x');
  TakeError();
  RwTextureSetName(t, forty.c_str());
  EXPECT_EQ(std::string(t->name), std::string(31, 'x'));
  EXPECT_EQ(TakeError().errorCode, RwInt32(0x8000001E));
  RwTextureSetMaskName(t, std::string(31, 'm').c_str());
  EXPECT_EQ(std::string(t->mask), std::string(31, 'm'));
  EXPECT_EQ(TakeError().errorCode, E_RW_NOERROR);
  EXPECT_EQ(t->filterAddressing, 0x1101u);
  EXPECT_EQ(t->refCount, 1);
  RwTextureDestroy(t);
}

TEST_F(TextureTest, ReadingByNameFindsBeforeItReads) {
  RwTexDictionary* d = RwTexDictionaryCreate();
  RwTexDictionary* other = RwTexDictionaryCreate();
  RwTexture* stone = named("stone", other);
  RwTexDictionarySetCurrent(d);
  named("grass", d);

  // With a current dictionary only it is searched; each find adds a reference.
  RwTexture* g = RwTextureRead("GRASS", nullptr);
  ASSERT_NE(g, nullptr);
  EXPECT_EQ(RwTextureRead("grass", "anymask"), g);
  EXPECT_EQ(g->refCount, 3);
  TakeError();
  EXPECT_EQ(RwTextureRead("stone", nullptr), nullptr);
  RwError e = TakeError();
  EXPECT_EQ(e.pluginID, 1);
  EXPECT_EQ(e.errorCode, 0x16);

  // With none current, every dictionary is searched.
  RwTexDictionarySetCurrent(nullptr);
  EXPECT_EQ(RwTextureRead("stone", nullptr), stone);
  EXPECT_EQ(RwTextureRead("grass", nullptr), g);
  RwTextureDestroy(stone);
  RwTextureDestroy(g);
  RwTextureDestroy(g);
  RwTextureDestroy(g);

  // A texture the read callback makes lands in the current dictionary, or in none.
  RwTextureCallBackRead savedRead = RwTextureGetReadCallBack();
  RwTextureSetReadCallBack([](const RwChar* name, const RwChar*) {
    RwTexture* t = RwTextureCreate(nullptr);
    RwTextureSetName(t, name);
    return t;
  });
  RwTexture* made = RwTextureRead("made", nullptr);
  ASSERT_NE(made, nullptr);
  EXPECT_EQ(made->dict, nullptr);
  EXPECT_EQ(made->refCount, 1);
  RwTextureDestroy(made);
  RwTexDictionarySetCurrent(d);
  made = RwTextureRead("made", nullptr);
  EXPECT_EQ(made->dict, d);
  EXPECT_EQ(RwTextureRead("made", nullptr), made);  // the second read finds it
  EXPECT_EQ(made->refCount, 2);
  RwTextureDestroy(made);
  RwTextureSetReadCallBack(savedRead);
  RwTexDictionaryDestroy(d);
  RwTexDictionaryDestroy(other);
}

TEST_F(TextureTest, MipLevelNames) {
  struct Case {
    const char *name, *mask;
    RwUInt8 level;
    const char *outName, *outMask;
  } cases[] = {{"wall", "wmask", 1, "wallm1", "wmaskm1"},
               {"wall", "", 10, "wallma", ""},
               {"wall", "wmask", 15, "wallmf", "wmaskmf"},
               {"wall", "wmask", 0, "wall", "wmask"},
               {"wall", "wmask", 16, "wall", "wmask"}};
  for (const Case& c : cases) {
    RwChar n[256], m[256];
    std::strcpy(n, c.name);
    std::strcpy(m, c.mask);
    EXPECT_TRUE(RwTextureGenerateMipmapName(n, m, c.level, 0x8004));
    EXPECT_STREQ(n, c.outName);
    EXPECT_STREQ(m, c.outMask);
  }
}

// Textures built from image files of the test format along the image path.
class TextureFileTest : public TextureTest {
 protected:
  fs::path dir;
  RwTexDictionary* dict = nullptr;
  void SetUp() override {
    TextureTest::SetUp();
    // ctest runs the tests in parallel processes: each has its own folder.
    dir = fs::path(VOST_BINARY_DIR) / "texfiles" / ::testing::UnitTest::GetInstance()->current_test_info()->name();
    fs::remove_all(dir);
    fs::create_directories(dir);
    RwImageRegisterImageFormat("tst", readTst, nullptr);
    RwImageSetPath((dir.string() + "/").c_str());
    dict = RwTexDictionaryCreate();
    RwTexDictionarySetCurrent(dict);
    RwTextureSetMipmapping(FALSE);
    RwTextureSetAutoMipmapping(FALSE);
    readsSeen.clear();
  }
  void TearDown() override {
    RwTexDictionaryDestroy(dict);
    RwImageSetPath("");
    RwTextureSetMipmapping(FALSE);
    RwTextureSetAutoMipmapping(FALSE);
    fs::remove_all(dir);
    TextureTest::TearDown();
  }
  void file(const char* name, const TstImage& im) { writeTst(dir / name, im); }
};

TEST_F(TextureFileTest, ImagesAreSizedToTheDevicesRaster) {
  // 100 x 60 becomes 64 x 32 (powers of two not above the image's), resampled: a smooth ramp keeps
  // its ends and averages in between.
  TstImage ramp{100, 60, 32, {}, {}};
  for (uint32_t y = 0; y < 60; ++y)
    for (uint32_t x = 0; x < 100; ++x) ramp.pixels.push_back(x * 2 | (y * 4) << 8 | 0x80u << 16 | 0xFFu << 24);
  file("ramp.tst", ramp);
  RwTexture* t = RwTextureRead("ramp", nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(t->dict, dict);
  EXPECT_STREQ(t->name, "ramp");
  EXPECT_STREQ(t->mask, "");
  ASSERT_NE(t->raster, nullptr);
  EXPECT_EQ(t->raster->width, 64);
  EXPECT_EQ(t->raster->height, 32);
  EXPECT_EQ(RwRasterGetFormat(t->raster), 0x504);
  RwImage* src = RwImageCreate(100, 60, 32);
  RwImageAllocatePixels(src);
  std::memcpy(src->cpPixels, ramp.pixels.data(), ramp.pixels.size() * 4);
  RwImage* want = RwImageCreateResample(src, 64, 32);
  RwImage* got = levelImage(t->raster);
  for (int y = 0; y < 32; ++y)
    for (int x = 0; x < 64; ++x) ASSERT_EQ(pixelOf(got, x, y), pixelOf(want, x, y)) << x << "," << y;
  RwImageDestroy(src);
  RwImageDestroy(want);
  RwImageDestroy(got);

  // An image already at its size is loaded unchanged.
  TstImage exact{8, 4, 32, {}, {}};
  for (uint32_t i = 0; i < 32; ++i) exact.pixels.push_back(i * 8 | (255 - i) << 8 | (i * 3) << 16 | 0xFFu << 24);
  file("exact.tst", exact);
  RwTexture* e = RwTextureRead("exact", "");
  ASSERT_NE(e, nullptr);
  got = levelImage(e->raster);
  for (int i = 0; i < 32; ++i) EXPECT_EQ(pixelOf(got, i % 8, i / 8), exact.pixels[size_t(i)]);
  RwImageDestroy(got);
  // Read again, the same texture with one more reference; the file is not read again.
  readsSeen.clear();
  EXPECT_EQ(RwTextureRead("EXACT", nullptr), e);
  EXPECT_EQ(e->refCount, 2);
  EXPECT_TRUE(readsSeen.empty());
  RwTextureDestroy(e);

  // A name found nowhere.
  TakeError();
  EXPECT_EQ(RwTextureRead("missing", nullptr), nullptr);
  EXPECT_EQ(TakeError().errorCode, 0x16);
}

TEST_F(TextureFileTest, ImagesFarLargerThanARasterAreSizedDown) {
  // An image file tens of thousands of pixels on a side: the raster takes 1024, each of its pixels
  // the average of some forty of the image's, here all of one colour.
  const uint32_t colour = 0x40 | 0x80u << 8 | 0xC0u << 16 | 0xFFu << 24;
  const struct {
    uint32_t w, h;
    RwInt32 rw, rh;
  } cases[] = {{40000, 1, 1024, 1}, {1, 40000, 1, 1024}, {65535, 2, 1024, 2}};
  for (const auto& c : cases) {
    file("wide.tst", solid(c.w, c.h, colour));
    RwTexture* t = RwTextureRead("wide", nullptr);
    ASSERT_NE(t, nullptr) << c.w << " x " << c.h;
    ASSERT_NE(t->raster, nullptr);
    EXPECT_EQ(t->raster->width, c.rw);
    EXPECT_EQ(t->raster->height, c.rh);
    RwImage* got = levelImage(t->raster);
    for (int y = 0; y < c.rh; ++y)
      for (int x = 0; x < c.rw; ++x)
        ASSERT_EQ(pixelOf(got, x, y), colour) << c.w << " x " << c.h << " at " << x << "," << y;
    RwImageDestroy(got);
    RwTexDictionaryRemoveTexture(t);
    RwTextureDestroy(t);
  }
}

TEST_F(TextureFileTest, PalettisedImagesKeepTheirPalettes) {
  // An 8-bit image at its size keeps its indices and palette.
  TstImage p8{16, 16, 8, {}, {}};
  for (uint32_t i = 0; i < 256; ++i) p8.palette.push_back(i | (255 - i) << 8 | (i / 2) << 16 | 0xFFu << 24);
  for (uint32_t i = 0; i < 256; ++i) p8.pixels.push_back((i * 37) & 0xFF);
  file("pal8.tst", p8);
  RwTexture* t = RwTextureRead("pal8", nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(RwRasterGetFormat(t->raster), 0x2504);
  RwImage* got = levelImage(t->raster);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(pixelOf(got, i % 16, i / 16), p8.palette[p8.pixels[size_t(i)]]) << i;
  RwImageDestroy(got);
  RwImage* idx = RwImageCreate(16, 16, 8);
  RwImageAllocatePixels(idx);
  ASSERT_NE(RwImageSetFromRaster(idx, t->raster), nullptr);
  for (int i = 0; i < 256; ++i) ASSERT_EQ(idx->cpPixels[(i / 16) * idx->stride + i % 16], p8.pixels[size_t(i)]);
  RwImageDestroy(idx);

  // A 4-bit image that must be resampled goes through 32 bits and is quantised back to 16 colours:
  // a 24 x 16 picture of four vertical colour bands becomes 16 x 16 with the same four colours.
  TstImage p4{24, 16, 4, {}, {}};
  const uint32_t bands[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFFFFFFFFu};
  for (uint32_t i = 0; i < 16; ++i) p4.palette.push_back(i < 4 ? bands[i] : 0xFF000000u);
  for (uint32_t y = 0; y < 16; ++y)
    for (uint32_t x = 0; x < 24; ++x) p4.pixels.push_back(x / 6);
  file("pal4.tst", p4);
  RwTexture* f = RwTextureRead("pal4", nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(RwRasterGetFormat(f->raster), 0x4504);
  EXPECT_EQ(f->raster->width, 16);
  got = levelImage(f->raster);
  // Band centres survive exactly (bands are 6 source columns = 4 texels wide).
  for (int band = 0; band < 4; ++band) EXPECT_EQ(pixelOf(got, band * 4 + 1, 5), bands[band]) << band;
  RwImageDestroy(got);
}

TEST_F(TextureFileTest, MasksGiveTheAlpha) {
  file("pic.tst", solid(8, 8, 0xFF3060F0u));
  TstImage mask = solid(8, 8, 0xFF000000u);  // black: alpha 0
  for (int i = 0; i < 8; ++i) mask.pixels[size_t(i)] = 0xFF00FFFFu;  // first row: max(R, G, B) = 255
  file("picmask.tst", mask);
  RwTexture* t = RwTextureRead("pic", "picmask");
  ASSERT_NE(t, nullptr);
  EXPECT_STREQ(t->mask, "picmask");
  RwImage* got = levelImage(t->raster);
  EXPECT_EQ(pixelOf(got, 3, 0), 0xFF3060F0u);
  EXPECT_EQ(pixelOf(got, 3, 1), 0x003060F0u);
  RwImageDestroy(got);
  // A missing mask file fails the whole read.
  EXPECT_EQ(RwTextureRead("pic2", "nomask"), nullptr);
  file("pic2.tst", solid(8, 8, 0xFFFFFFFFu));
  EXPECT_EQ(RwTextureRead("pic2", "nomask"), nullptr);
  TakeError();
}

TEST_F(TextureFileTest, MipLevelsFromTheirOwnFiles) {
  RwTextureSetMipmapping(TRUE);
  const uint32_t colours[4] = {0xFF0000FFu, 0xFF00FF00u, 0xFFFF0000u, 0xFF808080u};
  file("wall.tst", solid(64, 64, colours[0]));
  file("wallm1.tst", solid(32, 32, colours[1]));
  file("wallm2.tst", solid(16, 16, colours[2]));
  file("wallm3.tst", solid(8, 8, colours[3]));
  RwTexture* t = RwTextureRead("wall", nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(readsSeen, (std::vector<std::string>{"wall.tst", "wallm1.tst", "wallm2.tst", "wallm3.tst"}));
  RwRaster* r = t->raster;
  EXPECT_EQ(RwRasterGetFormat(r), 0x8504);
  ASSERT_EQ(RwRasterGetNumLevels(r), 4);
  for (RwUInt8 l = 0; l < 4; ++l) {
    RwImage* got = levelImage(r, l);
    EXPECT_EQ(pixelOf(got, 1, 1), colours[l]) << int(l);
    RwImageDestroy(got);
  }

  // A missing level fails the read and leaves nothing behind.
  file("door.tst", solid(64, 64, colours[0]));
  file("doorm1.tst", solid(32, 32, colours[1]));
  const size_t used = ee_heap_used();  // the wall texture keeps the texture free list's block
  EXPECT_EQ(RwTextureRead("door", nullptr), nullptr);
  EXPECT_EQ(ee_heap_used(), used);
  TakeError();
}

TEST_F(TextureFileTest, AutomaticMipLevelsAreBuiltFromTheBase) {
  RwTextureSetMipmapping(TRUE);
  RwTextureSetAutoMipmapping(TRUE);
  // Columns alternate black and white: every level below is the grey average.
  TstImage stripes{32, 32, 32, {}, {}};
  for (uint32_t i = 0; i < 32 * 32; ++i) stripes.pixels.push_back((i & 1) ? 0xFFFFFFFFu : 0xFF000000u);
  file("grid.tst", stripes);
  file("gridm1.tst", solid(16, 16, 0xFF0000FFu));  // never read
  RwTexture* t = RwTextureRead("grid", nullptr);
  ASSERT_NE(t, nullptr);
  EXPECT_EQ(readsSeen, (std::vector<std::string>{"grid.tst"}));
  RwRaster* r = t->raster;
  EXPECT_EQ(RwRasterGetFormat(r), 0x9504);
  ASSERT_EQ(RwRasterGetNumLevels(r), 3);
  RwImage* l0 = levelImage(r, 0);
  EXPECT_EQ(pixelOf(l0, 0, 0), 0xFF000000u);
  EXPECT_EQ(pixelOf(l0, 1, 0), 0xFFFFFFFFu);
  RwImageDestroy(l0);
  for (RwUInt8 l = 1; l < 3; ++l) {
    RwImage* got = levelImage(r, l);
    uint32_t c = pixelOf(got, 2, 2);
    EXPECT_NEAR(double(c & 0xFF), 127.5, 1.0) << int(l);
    EXPECT_EQ(c >> 24, 0xFFu);
    RwImageDestroy(got);
  }
  // The raster keeps its automatic-mipmap bit after the build.
  EXPECT_TRUE(r->cFormat & 0x10);
}

TEST_F(TextureFileTest, PalettisedMipLevelsShareOnePalette) {
  RwTextureSetMipmapping(TRUE);
  // Levels that already share a palette keep their indices.
  TstImage base{16, 16, 8, {}, std::vector<uint32_t>(256, 3)};
  for (uint32_t i = 0; i < 256; ++i) base.palette.push_back(i * 0x010101u | 0xFF000000u);
  TstImage level1{8, 8, 8, base.palette, std::vector<uint32_t>(64, 200)};
  file("tile.tst", base);
  file("tilem1.tst", level1);
  RwTexture* t = RwTextureRead("tile", nullptr);
  ASSERT_NE(t, nullptr);
  RwRaster* r = t->raster;
  ASSERT_EQ(RwRasterGetNumLevels(r), 2);
  const RwUInt8* p = RwRasterLock(r, 1, rwRASTERLOCKREAD);
  ASSERT_NE(p, nullptr);
  EXPECT_EQ(p[0], 200);
  RwRasterUnlock(r);
  p = RwRasterLock(r, 0, rwRASTERLOCKREAD);
  EXPECT_EQ(p[17], 3);
  RwRasterUnlock(r);
}

}  // namespace

namespace {

// Texture chunks (as materials carry them) load their texture by name with the mipmapping the
// chunk's filter mode asks for.
TEST_F(TextureFileTest, TextureChunksChooseMipmappingByFilterMode) {
  file("rock.tst", solid(16, 16, 0xFF808080u));
  file("rockm1.tst", solid(8, 8, 0xFF0000FFu));
  file("sand.tst", solid(16, 16, 0xFF80C0E0u));
  file("moss.tst", solid(16, 16, 0xFF20A020u));
  struct Case {
    const char* name;
    uint32_t word;
    RwInt32 format;     // of the raster the texture gets
    uint32_t filterAddressing;
  } cases[] = {{"sand", 0x00000106, 0x9504, 0x1106},   // mipmapped, levels built from level 0; V takes U
               {"rock", 0x00010106, 0x8504, 0x1106},   // mipmapped, levels from their own files
               {"moss", 0x00003102, 0x0504, 0x3102}};  // no mip levels
  for (const Case& c : cases) {
    rwwrite::ChunkWriter w;
    w.begin(rwID_STRUCT).u32(c.word).end().string(c.name).string("").emptyExtension();
    MemStream m(w.bytes());
    RwTexture* t = RwTextureStreamRead(m.s);
    ASSERT_NE(t, nullptr) << c.name;
    EXPECT_EQ(RwRasterGetFormat(t->raster), c.format) << c.name;
    EXPECT_EQ(t->filterAddressing, c.filterAddressing) << c.name;
    // The switches are as they were before the read.
    EXPECT_FALSE(RwTextureGetMipmapping());
    EXPECT_FALSE(RwTextureGetAutoMipmapping());
  }
  // A texture loaded already keeps its own filter and addressing, whatever the chunk says.
  rwwrite::ChunkWriter w;
  w.begin(rwID_STRUCT).u32(0x2204).end().string("moss").string("").emptyExtension();
  MemStream m(w.bytes());
  RwTexture* again = RwTextureStreamRead(m.s);
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->refCount, 2);
  EXPECT_EQ(again->filterAddressing, 0x3102u);
}

}  // namespace
