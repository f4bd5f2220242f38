// Native texture stream of the device: textures of every texel format written into a dictionary and
// read back byte for byte, the independent dictionary writer's files read by the device, and a table of
// damaged streams that must be refused without a crash or a leak.
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "device_fixture.h"
#include "engine/core/rwcore.h"
#include "engine/ps2/skyraster.h"
#include "engine/ps2/skytexstream.h"
#include "texdict/samples.h"
#include "texdict/texdict.h"
#include "tool_run.h"

namespace {

std::vector<uint8_t> streamBytes(const std::function<bool(RwStream*)>& write) {
  WriteStream w;
  const bool ok = write(w.s);
  std::vector<uint8_t> out = w.take();
  if (!ok) out.clear();
  return out;
}

std::vector<RwTexture*> texturesOf(RwTexDictionary* d) {
  std::vector<RwTexture*> out;
  RwTexDictionaryForAllTextures(
      d,
      [](RwTexture* t, void* v) {
        static_cast<std::vector<RwTexture*>*>(v)->push_back(t);
        return t;
      },
      &out);
  return out;
}

// Every level's stored bytes (raw: no layout conversion) and the palette of a raster.
std::vector<uint8_t> storedBytes(RwRaster* r) {
  std::vector<uint8_t> out;
  RwInt32 n = RwRasterGetNumLevels(r);
  for (RwInt32 l = 0; l < n; ++l) {
    RwUInt8* p = RwRasterLock(r, RwUInt8(l), rwRASTERLOCKREAD | 0x08);
    EXPECT_NE(p, nullptr);
    if (!p) break;
    out.insert(out.end(), p, p + size_t(r->stride) * size_t(r->height));
    RwRasterUnlock(r);
  }
  if (r->cFormat & 0x60) {
    RwUInt8* pal = RwRasterLockPalette(r, rwRASTERLOCKREAD);
    size_t bytes = RASTEREXTFROMRASTER(r)->sysMemPalSize;
    if (RASTEREXTFROMRASTER(r)->flags & 1) bytes -= 80;
    out.insert(out.end(), pal, pal + bytes);
    RwRasterUnlockPalette(r);
  }
  return out;
}

// Fills every level and the palette with a pattern that differs per byte.
void fillPattern(RwRaster* r, uint32_t seed) {
  RwInt32 n = RwRasterGetNumLevels(r);
  for (RwInt32 l = 0; l < n; ++l) {
    RwUInt8* p = RwRasterLock(r, RwUInt8(l), rwRASTERLOCKWRITE | 0x08);
    ASSERT_NE(p, nullptr);
    for (RwInt32 i = 0; i < r->stride * r->height; ++i) p[i] = uint8_t(seed + uint32_t(i) * 7 + uint32_t(l) * 31);
    RwRasterUnlock(r);
  }
  if (r->cFormat & 0x60) {
    RwUInt8* pal = RwRasterLockPalette(r, rwRASTERLOCKWRITE);
    ASSERT_NE(pal, nullptr);
    size_t entries = (r->cFormat & 0x40) ? 16 : 256;
    for (size_t i = 0; i < entries * 4; ++i) pal[i] = uint8_t(seed * 3 + i);
    RwRasterUnlockPalette(r);
  }
}

uint32_t get32(const std::vector<uint8_t>& b, size_t at);

// The platform tag of the first native texture in a stream, and its 64-byte raster header, which
// follows the tag's 8 bytes, the two name chunks and two struct headers.
size_t tagAt(const std::vector<uint8_t>& b) {
  for (size_t i = 0; i + 4 <= b.size(); ++i)
    if (std::memcmp(&b[i], "PS2", 4) == 0) return i;
  return 0;
}
size_t headerAt(const std::vector<uint8_t>& b) {
  size_t at = tagAt(b) + 8;
  for (int i = 0; i < 2; ++i) at += 12 + get32(b, at + 4);
  return at + 12 + 12;
}
uint32_t get32(const std::vector<uint8_t>& b, size_t at) {
  return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}
void put32(std::vector<uint8_t>& b, size_t at, uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + size_t(i)] = uint8_t(v >> (8 * i));
}

class NativeTextureTest : public DeviceTest {};

TEST_F(NativeTextureTest, EveryFormatRoundTripsByteForByte) {
  struct Case {
    RwInt32 w, h, format;
    RwUInt32 filter;
  } cases[] = {
      {64, 64, 0x0500, 0x1102},  {64, 32, 0x8500, 0x2306},  {128, 128, 0xA500, 0x1104},
      {64, 64, 0x2500, 0x1101},  {32, 32, 0x4500, 0x3301},  {64, 64, 0xC500, 0x1105},
      {256, 256, 0x0500, 0x1101}, {16, 8, 0x2500, 0x1101}, {512, 256, 0x0500, 0x1101},
  };
  uint32_t seed = 1;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " format " << std::hex << c.format);
    RwRaster* r = RwRasterCreate(c.w, c.h, 0, c.format | rwRASTERTYPETEXTURE);
    ASSERT_NE(r, nullptr);
    fillPattern(r, ++seed);
    std::vector<uint8_t> before = storedBytes(r);
    const SkyRasterExt ext = *RASTEREXTFROMRASTER(r);
    RwTexture* t = RwTextureCreate(r);
    RwTextureSetName(t, "wall");
    RwTextureSetMaskName(t, "wallmask");
    t->filterAddressing = c.filter;
    RwTexDictionary* d = RwTexDictionaryCreate();
    RwTexDictionaryAddTexture(d, t);

    RwInt32 nativeSize = 0;
    ASSERT_TRUE(SkyNativeTextureGetSize(&nativeSize, t, 0));
    EXPECT_EQ(nativeSize, RwInt32(20 + (8 + 12) + (12 + 12) + 100 + ext.sysMemSize + ext.sysMemPalSize));
    std::vector<uint8_t> bytes = streamBytes([&](RwStream* s) { return RwTexDictionaryStreamWrite(d, s) != nullptr; });
    ASSERT_FALSE(bytes.empty());
    // dictionary header, struct, one native chunk (its size, the extension with the K/L word), extension
    EXPECT_EQ(bytes.size(), size_t(12 + 16 + 12 + nativeSize + 12 + 16 + 12));
    size_t h = headerAt(bytes);
    ASSERT_NE(h, 0u);
    const uint32_t version = get32(bytes, h + 12) >> 16;
    EXPECT_EQ(version, (ext.flags & 1) ? 2u : (ext.flags == 2 && r->depth == 8) ? 1u : 0u);
    RwTexDictionaryDestroy(d);

    RwTexDictionary* back = ReadTexDictionary(bytes);
    ASSERT_NE(back, nullptr);
    std::vector<RwTexture*> ts = texturesOf(back);
    ASSERT_EQ(ts.size(), 1u);
    RwTexture* u = ts[0];
    EXPECT_STREQ(u->name, "wall");
    EXPECT_STREQ(u->mask, "wallmask");
    EXPECT_EQ(u->filterAddressing, c.filter);
    RwRaster* q = u->raster;
    ASSERT_NE(q, nullptr);
    EXPECT_EQ(q->width, c.w);
    EXPECT_EQ(q->height, c.h);
    EXPECT_EQ(RwRasterGetFormat(q), c.format | rwRASTERTYPETEXTURE);
    const SkyRasterExt* e = RASTEREXTFROMRASTER(q);
    EXPECT_EQ(e->lsb, ext.lsb);
    EXPECT_EQ(e->msb, ext.msb);
    EXPECT_EQ(e->palOffset, ext.palOffset);
    EXPECT_EQ(e->maxMipLevel, ext.maxMipLevel);
    EXPECT_EQ(e->miptbp1Lsb, ext.miptbp1Lsb);
    EXPECT_EQ(e->miptbp1Msb, ext.miptbp1Msb);
    EXPECT_EQ(e->miptbp2Lsb, ext.miptbp2Lsb);
    EXPECT_EQ(e->miptbp2Msb, ext.miptbp2Msb);
    EXPECT_EQ(e->sysMemSize, ext.sysMemSize);
    EXPECT_EQ(e->sysMemPalSize, ext.sysMemPalSize);
    EXPECT_EQ(e->nTexCacheSize, ext.nTexCacheSize);
    EXPECT_EQ(e->mipmapKL, ext.mipmapKL);
    EXPECT_EQ(e->flags & 2, ext.flags & 2);
    EXPECT_EQ(storedBytes(q), before);
    // Written again it gives the same bytes.
    EXPECT_EQ(streamBytes([&](RwStream* s) { return RwTexDictionaryStreamWrite(back, s) != nullptr; }), bytes);
    RwTexDictionaryDestroy(back);
  }
  EXPECT_EQ(TakeError().errorCode, E_RW_NOERROR);
}

// A 64 x 64 32-bit texture is kept in an upload packet: its stored data are the packet's transfer
// header and texels, and a stream whose transfer headers differ from the ones creation builds would
// have the DMA send foreign commands to the GS.
TEST_F(NativeTextureTest, PacketRastersStoreTheirTransferHeaders) {
  RwRaster* r = RwRasterCreate(64, 64, 0, 0x500 | rwRASTERTYPETEXTURE);
  ASSERT_NE(r, nullptr);
  ASSERT_TRUE(RASTEREXTFROMRASTER(r)->flags & 1);
  fillPattern(r, 9);
  RwTexture* t = RwTextureCreate(r);
  RwTextureSetName(t, "rock");
  RwInt32 size = 0;
  ASSERT_TRUE(SkyNativeTextureGetSize(&size, t, 0));
  EXPECT_EQ(size, 20 + (8 + 12) + (4 + 12) + 100 + 80 + 16384);
  RwTexDictionary* d = RwTexDictionaryCreate();
  RwTexDictionaryAddTexture(d, t);
  const std::vector<uint8_t> good =
      streamBytes([&](RwStream* s) { return RwTexDictionaryStreamWrite(d, s) != nullptr; });
  const size_t h = headerAt(good), data = h + 64 + 12;
  EXPECT_EQ(get32(good, h + 12) >> 16, 2u);
  EXPECT_EQ(get32(good, h + 48), 80u + 16384u);
  EXPECT_EQ(std::vector<uint8_t>(good.begin() + long(data), good.begin() + long(data) + 80),
            std::vector<uint8_t>(r->cpPixels - 80, r->cpPixels));
  RwTexDictionaryDestroy(d);

  struct Case {
    const char* what;
    size_t at;
    bool reads;
  } cases[] = {{"a texel", data + 80 + 100, true},
               {"the GIF tag's loop count", data + 0, false},
               {"the TRXREG width", data + 32, false},
               {"the image tag's loop count", data + 64, false}};
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    b[c.at] ^= 0x11;
    RwTexDictionary* back = ReadTexDictionary(b);
    EXPECT_EQ(back != nullptr, c.reads) << c.what;
    if (back) {
      RwRaster* q = texturesOf(back)[0]->raster;
      EXPECT_EQ(q->cpPixels[100], uint8_t(b[c.at]));
      RwTexDictionaryDestroy(back);
    }
  }
}

TEST_F(NativeTextureTest, FilterAndAddressingWord) {
  struct Case {
    uint32_t word, filterAddressing;
  } cases[] = {{0x0102, 0x1102}, {0x3206, 0x3206}, {0x0001, 0x0001}, {0xFFFF4304, 0x4304}};
  for (const Case& c : cases) {
    texdict::Texture tx{"f", "", c.word, false, {texdict::samplePalette4()}};
    std::vector<uint8_t> bytes = texdict::dictionary({tx});
    // the writer keeps only the low 16 bits; put the whole word back to see the reader drop the rest
    put32(bytes, tagAt(bytes) + 4, c.word);
    RwTexDictionary* d = ReadTexDictionary(bytes);
    ASSERT_NE(d, nullptr) << std::hex << c.word;
    EXPECT_EQ(texturesOf(d)[0]->filterAddressing, c.filterAddressing) << std::hex << c.word;
    RwTexDictionaryDestroy(d);
  }
}

TEST_F(NativeTextureTest, LockedRastersAreNotWritten) {
  RwRaster* r = RwRasterCreate(32, 32, 0, 0x500 | rwRASTERTYPETEXTURE);
  ASSERT_NE(r, nullptr);
  RwTexture* t = RwTextureCreate(r);
  for (RwInt32 mode : {rwRASTERLOCKREAD, rwRASTERLOCKWRITE}) {
    ASSERT_NE(RwRasterLock(r, 0, mode), nullptr);
    EXPECT_TRUE(streamBytes([&](RwStream* s) { return SkyNativeTextureWrite(s, t, 0) != FALSE; }).empty());
    RwRasterUnlock(r);
  }
  EXPECT_FALSE(streamBytes([&](RwStream* s) { return SkyNativeTextureWrite(s, t, 0) != FALSE; }).empty());
  RwTextureDestroy(t);
}

// The writer's textures read by the device give back the pictures they were made from.
TEST_F(NativeTextureTest, WriterDictionariesReadBackAsTheirPictures) {
  texdict::Texture mip32{"mip32", "", 0x1106, true, {texdict::sampleTrueColour()}};
  texdict::Picture p8 = texdict::samplePalette8();
  texdict::Texture mip8{"mip8", "", 0x1106, true, {p8}};
  texdict::Texture mip4{"mip4", "", 0x1106, true, {texdict::samplePalette4()}};
  std::vector<texdict::Texture> all = texdict::sampleTextures();
  all.push_back(mip32);
  all.push_back(mip8);
  all.push_back(mip4);
  std::vector<uint8_t> bytes = texdict::dictionary(all);
  RwTexDictionary* d = ReadTexDictionary(bytes);
  ASSERT_NE(d, nullptr);
  for (const texdict::Texture& tx : all) {
    SCOPED_TRACE(tx.name);
    RwTexture* t = RwTexDictionaryFindNamedTexture(d, tx.name.c_str());
    ASSERT_NE(t, nullptr);
    RwRaster* r = t->raster;
    texdict::Picture level = tx.levels[0];
    RwInt32 n = RwRasterGetNumLevels(r);
    EXPECT_EQ(n, tx.mipmapped ? (level.width == 64 ? 4 : 3) : 1);
    for (RwInt32 l = 0; l < n; ++l) {
      if (l > 0) level = texdict::detail::halve(level);
      // Each level locked for reading shows plain rows: RGBA with the GS alpha, or indices.
      RwUInt8* p = RwRasterLock(r, RwUInt8(l), rwRASTERLOCKREAD);
      ASSERT_NE(p, nullptr);
      ASSERT_EQ(r->width, level.width);
      bool same = true;
      for (int y = 0; y < level.height && same; ++y)
        for (int x = 0; x < level.width && same; ++x) {
          size_t i = size_t(y) * size_t(level.width) + size_t(x);
          if (level.depth == 32) {
            uint32_t c = level.rgba[i];
            const RwUInt8* q = p + y * r->stride + x * 4;
            same = q[0] == uint8_t(c) && q[1] == uint8_t(c >> 8) && q[2] == uint8_t(c >> 16) &&
                   q[3] == texdict::detail::gsAlpha(c >> 24);
          } else if (level.depth == 8) {
            same = p[y * r->stride + x] == level.index[i];
          } else {
            same = ((p[y * r->stride + x / 2] >> ((x & 1) * 4)) & 15) == level.index[i];
          }
          if (!same) ADD_FAILURE() << "level " << l << " differs at " << x << "," << y;
        }
      RwRasterUnlock(r);
    }
    // The palette through the device's own conversion.
    if (level.depth != 32) {
      RwImage* im = RwImageCreate(r->width, r->height, 32);
      RwImageAllocatePixels(im);
      ASSERT_NE(RwImageSetFromRaster(im, r), nullptr);
      const texdict::Picture& base = tx.levels[0];
      for (int y = 0; y < base.height; y += 3)
        for (int x = 0; x < base.width; x += 5) {
          uint32_t c = base.colour(x, y);
          const RwUInt8* q = im->cpPixels + y * im->stride + x * 4;
          ASSERT_EQ(uint32_t(q[0] | q[1] << 8 | q[2] << 16 | q[3] << 24), c) << x << "," << y;
        }
      RwImageDestroy(im);
    }
  }
  // Read again by the device's writer, the file gives the same texture chunks (the dictionary's
  // order is reversed: each texture read goes to the head of the list).
  std::vector<uint8_t> again = streamBytes([&](RwStream* s) { return RwTexDictionaryStreamWrite(d, s) != nullptr; });
  std::vector<texdict::Texture> reversed(all.rbegin(), all.rend());
  EXPECT_EQ(again, texdict::dictionary(reversed));
  RwTexDictionaryDestroy(d);
}

// Damaged streams. The base is a valid dictionary of one 4-bit texture; each case changes it and says
// whether the read must fail. A failing read leaves no memory behind.
TEST_F(NativeTextureTest, DamagedStreamsAreRefused) {
  const std::vector<uint8_t> good = texdict::dictionary({{"t4", "", 0x1101, false, {texdict::samplePalette4()}}});
  const size_t h = headerAt(good);
  const size_t tag = tagAt(good);
  ASSERT_EQ(h, tag + 64);
  const uint32_t S = get32(good, h + 48), P = get32(good, h + 52);
  const size_t data = h + 64 + 12;
  struct Case {
    const char* what;
    std::function<void(std::vector<uint8_t>&)> change;
    bool reads;
    RwInt32 error;
  } cases[] = {
      {"unchanged", [](std::vector<uint8_t>&) {}, true, E_RW_NOERROR},
      {"tag PS2 with a non-zero end", [&](auto& b) { b[tag + 3] = 1; }, false, E_RW_NOERROR},
      {"tag PSX", [&](auto& b) { b[tag + 2] = 'X'; }, false, E_RW_NOERROR},
      {"platform chunk of 12 bytes", [&](auto& b) { put32(b, tag - 8, 12); }, false, E_RW_NOERROR},
      {"header chunk of 60 bytes", [&](auto& b) { put32(b, h - 8, 60); }, false, E_RW_NOERROR},
      {"layout version 3", [&](auto& b) { b[h + 14] = 3; }, false, E_RW_NOERROR},
      {"packet layout for plain data", [&](auto& b) { b[h + 14] = 2; }, false, E_RW_NOERROR},
      {"no-pixel flag in the type", [&](auto& b) { b[h + 12] = 0x84; }, false, E_RW_NOERROR},
      {"normal raster type", [&](auto& b) { b[h + 12] = 0x00; }, false, E_RW_NOERROR},
      {"width 0", [&](auto& b) { put32(b, h, 0); }, false, E_RW_NOERROR},
      {"width 2048", [&](auto& b) { put32(b, h, 2048); }, false, E_RW_NOERROR},
      {"width 64", [&](auto& b) { put32(b, h, 64); }, false, E_RW_NOERROR},
      {"depth 8 for 4-bit texels", [&](auto& b) { put32(b, h + 8, 8); }, false, E_RW_INVRASTERDEPTH},
      {"two levels without mip levels", [&](auto& b) { put32(b, h + 28, 4); }, false, E_RW_NOERROR},
      {"eight levels", [&](auto& b) { put32(b, h + 28, 7 << 2); }, false, E_RW_NOERROR},
      {"S one quadword larger", [&](auto& b) { put32(b, h + 48, S + 16); }, false, E_RW_NOERROR},
      {"P smaller", [&](auto& b) { put32(b, h + 52, P - 4); }, false, E_RW_NOERROR},
      {"GS size smaller", [&](auto& b) { put32(b, h + 56, 1024); }, false, E_RW_NOERROR},
      {"palette outside the GS area", [&](auto& b) { put32(b, h + 24, 0x10000); }, false, E_RW_NOERROR},
      {"pixel chunk one byte short", [&](auto& b) { put32(b, data - 8, S + P - 1); }, false, E_RW_NOERROR},
      {"pixel chunk of a later version", [&](auto& b) { put32(b, data - 4, rwwrite::stamp(0x37000)); }, false,
       E_RW_BADVERSION},
      {"native chunk shorter than its content", [&](auto& b) { put32(b, 28 + 4, 100); }, false, E_RW_NOERROR},
      {"raster chunk shorter than its content", [&](auto& b) { put32(b, h - 20, 64); }, false, E_RW_NOERROR},
      {"file cut in the pixels", [&](auto& b) { b.resize(data + 10); }, false, E_RW_NOERROR},
      {"file cut in the header", [&](auto& b) { b.resize(h + 20); }, false, E_RW_NOERROR},
      {"file cut in the name", [&](auto& b) { b.resize(tag + 14); }, false, E_RW_NOERROR},
  };
  // A first read brings every free list and stream record the reads need into being.
  RwTexDictionaryDestroy(ReadTexDictionary(good));
  for (const Case& c : cases) {
    std::vector<uint8_t> b = good;
    c.change(b);
    TakeError();
    const size_t used = ee_heap_used();
    RwTexDictionary* d = ReadTexDictionary(b);
    EXPECT_EQ(d != nullptr, c.reads) << c.what;
    if (d) {
      EXPECT_EQ(texturesOf(d).size(), 1u) << c.what;
      RwTexDictionaryDestroy(d);
    }
    EXPECT_EQ(ee_heap_used(), used) << c.what;
    RwError e = TakeError();
    if (c.error != E_RW_NOERROR) {
      EXPECT_EQ(e.errorCode, c.error) << c.what;
    }
  }
}

// A dictionary whose third texture is damaged gives back the two textures it had read.
TEST_F(NativeTextureTest, AFailingThirdTextureReleasesTheFirstTwo) {
  std::vector<uint8_t> b = texdict::dictionary(texdict::sampleTextures());
  RwTexDictionaryDestroy(ReadTexDictionary(b));
  size_t third = 0;
  for (size_t i = 0, seen = 0; i + 4 <= b.size(); ++i)
    if (std::memcmp(&b[i], "PS2", 4) == 0 && ++seen == 3) third = i;
  ASSERT_NE(third, 0u);
  b[third + 2] = 'X';
  RwTexture* anchor = RwTextureCreate(nullptr);  // keeps the texture free list's block over the measurement
  const size_t used = ee_heap_used();
  EXPECT_EQ(ReadTexDictionary(b), nullptr);
  EXPECT_EQ(ee_heap_used(), used);
  RwTextureDestroy(anchor);
}

TEST_F(NativeTextureTest, TheSampleDiscDictionary) {
  std::string path = std::string(VOST_BINARY_DIR) + "/disc/TEST/TEXTURES.TXD";
  RwStream* s = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, path.c_str());
  ASSERT_NE(s, nullptr) << path;
  ASSERT_TRUE(RwStreamFindChunk(s, rwID_TEXDICTIONARY, nullptr, nullptr));
  RwTexDictionary* d = RwTexDictionaryStreamRead(s);
  RwStreamClose(s, nullptr);
  ASSERT_NE(d, nullptr);
  const char* names[] = {"smp4", "smp8", "smp32"};  // newest first
  std::vector<RwTexture*> ts = texturesOf(d);
  ASSERT_EQ(ts.size(), 3u);
  for (size_t i = 0; i < 3; ++i) EXPECT_STREQ(ts[i]->name, names[i]);
  EXPECT_EQ(RwRasterGetFormat(ts[0]->raster), 0x4504);
  EXPECT_EQ(RwRasterGetFormat(ts[1]->raster), 0x2504);
  EXPECT_EQ(RwRasterGetFormat(ts[2]->raster), 0x0504);
  RwTexDictionaryDestroy(d);
}

// The command (mktexdict) on a picture it cannot read, a bad argument and a dictionary it cannot write:
// one line on stderr naming the problem, a non-zero exit, and no dictionary left.
TEST(TexDictTool, RefusesBadInputAndOutputWithOneLineAndNoFile) {
  namespace fs = std::filesystem;
  const std::vector<ToolCase> cases = {
      {"a missing picture", "", "out.txd A=missing.png", 1, "mktexdict: cannot read missing.png\n"},
      {"a folder for a picture", "mkdir dir;", "out.txd A=dir", 1, "mktexdict: cannot read dir\n"},
      {"a bad pattern size", "", "out.txd A=@0x4", 2, "mktexdict: A=@0x4: expected @WxH\n"},
      {"a pattern size with more after it", "", "out.txd A=@4x4junk", 2, "mktexdict: A=@4x4junk: expected @WxH\n"},
      {"a pattern size past 32 bits", "", "out.txd A=@4294967297x4", 2,
       "mktexdict: A=@4294967297x4: expected @WxH\n"},
      {"an unknown option", "", "out.txd A=@4x4,16", 2, "mktexdict: A=@4x4,16: unknown option 16\n"},
      {"a full device", "ln -s /dev/full out.txd;", "out.txd A=@4x4", 1, "mktexdict: cannot write out.txd\n"},
      {"a dictionary larger than the size limit", "ulimit -f 1;", "out.txd A=@16x16", 1,
       "mktexdict: cannot write out.txd\n"},
  };
  RunToolCases("texdict/mktexdict", cases, {"out.txd"}, [](const fs::path&) {});
}

}  // namespace
