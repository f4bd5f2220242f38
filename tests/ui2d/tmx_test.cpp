/*
 * Checks the TMX reader against images built byte by byte in memory. The Tmx builder writes a
 * 64-byte header, the tests append palette and pixel bytes in file order, and done() fills in the
 * size before Read passes the bytes on. The images that come back are examined through Px and Pal
 * and destroyed by the test. Later tests break one property of a good image at a time, then read
 * from files on disk and from a pack member, where the message of a refusal is checked too.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "engine/core/rwerror.h"
#include "engine/engine_fixture.h"
#include "pack/pack_writer.h"
#include "ui2d/uttmx.h"

namespace {

struct Tmx {
  std::vector<u8> b;
  // Multi-byte fields are stored low byte first. The size field stays 0 until done(), since the
  // length is not known before the data is appended.
  Tmx(u8 psm, u16 w, u16 h, u8 palCount = 0, u8 palFmt = 0) : b(64, 0) {
    b[0] = 2;
    b[8] = 'T', b[9] = 'M', b[10] = 'X', b[11] = '0';
    b[16] = palCount;
    b[17] = palFmt;
    b[18] = u8(w), b[19] = u8(w >> 8);
    b[20] = u8(h), b[21] = u8(h >> 8);
    b[22] = psm;
  }
  // Returns the builder so that calls can be chained. The order of the calls is the order in the
  // file: palettes first, then pixels.
  Tmx& bytes(std::initializer_list<u8> v) {
    b.insert(b.end(), v);
    return *this;
  }
  Tmx& zeros(size_t n) {
    b.insert(b.end(), n, 0);
    return *this;
  }
  Tmx& u16le(u16 v) { return bytes({u8(v), u8(v >> 8)}); }
  // Call it last: bytes added or removed afterwards leave the size field behind, which the refusal
  // tests use on purpose.
  std::vector<u8> done() {
    u32 n = u32(b.size());
    b[4] = u8(n), b[5] = u8(n >> 8), b[6] = u8(n >> 16), b[7] = u8(n >> 24);
    return b;
  }
};

// The caller owns the image and must pass it to RwImageDestroy.
RwImage* Read(const std::vector<u8>& v) { return UtTMXImageReadMemory(v.data(), u32(v.size())); }

// Indexed images take one byte per pixel even at depth 4, so x is scaled only for 32-bit images.
// Rows are stride bytes apart.
const u8* Px(RwImage* im, int x, int y) { return im->cpPixels + y * im->stride + x * (im->depth == 32 ? 4 : 1); }
const u8* Pal(RwImage* im, int i) { return im->palette + i * 4; }

class TmxTest : public EngineTest {};

TEST_F(TmxTest, TrueColourFormats) {
  // 32-bit pixels keep their alpha (no rescale); 24-bit get 255; 16-bit expand each field by 8.
  RwImage* im = Read(Tmx(TMX_PSMCT32, 2, 1).bytes({1, 2, 3, 128, 10, 20, 30, 0}).done());
  ASSERT_TRUE(im);
  EXPECT_EQ(im->depth, 32);
  EXPECT_EQ(std::vector<u8>(Px(im, 0, 0), Px(im, 0, 0) + 8), (std::vector<u8>{1, 2, 3, 128, 10, 20, 30, 0}));
  RwImageDestroy(im);

  im = Read(Tmx(TMX_PSMCT24, 1, 2).bytes({9, 8, 7, 6, 5, 4}).done());
  ASSERT_TRUE(im);
  EXPECT_EQ(std::vector<u8>(Px(im, 0, 1), Px(im, 0, 1) + 4), (std::vector<u8>{6, 5, 4, 255}));
  RwImageDestroy(im);

  for (u8 psm : {TMX_PSMCT16, TMX_PSMCT16S}) {
    // red 31, green 1, blue 16, bit 15 set: alpha stays 255.
    im = Read(Tmx(psm, 1, 1).u16le(u16(31 | (1 << 5) | (16 << 10) | 0x8000)).done());
    ASSERT_TRUE(im);
    // Five bits times 8 gives 31 * 8 = 248, so a full red does not reach 255; 1 gives 8 and 16
    // gives 128.
    EXPECT_EQ(std::vector<u8>(Px(im, 0, 0), Px(im, 0, 0) + 4), (std::vector<u8>{248, 8, 128, 255}));
    RwImageDestroy(im);
  }
}

TEST_F(TmxTest, EightBitPaletteScalesAlphaAndSwapsBlocks) {
  Tmx t(TMX_PSMT8, 2, 1, 1, 0);
  // Red holds each entry's own number in the file, so an entry that moved shows where it came
  // from. The first three alphas are full, half and none on the 0-128 scale.
  for (int i = 0; i < 256; ++i) t.bytes({u8(i), 0, 0, u8(i == 0 ? 128 : i == 1 ? 64 : i == 2 ? 0 : 128)});
  RwImage* im = Read(t.bytes({8, 16}).done());
  ASSERT_TRUE(im);
  EXPECT_EQ(im->depth, 8);
  EXPECT_EQ(Pal(im, 0)[3], 255);
  // 64 * 255 / 128 is 127.5, cut down to 127.
  EXPECT_EQ(Pal(im, 1)[3], 127);
  EXPECT_EQ(Pal(im, 2)[3], 0);
  // Entries 8-15 and 16-23 of each block of 32 trade places; 0-7 and 24-31 stay.
  EXPECT_EQ(Pal(im, 8)[0], 16);
  EXPECT_EQ(Pal(im, 16)[0], 8);
  EXPECT_EQ(Pal(im, 7)[0], 7);
  EXPECT_EQ(Pal(im, 24)[0], 24);
  // The exchange repeats in the second block of 32: place 41 holds what the file has at 49.
  EXPECT_EQ(Pal(im, 32 + 9)[0], 32 + 17);
  // Pixel values stay as they are in the file; only the palette is reordered.
  EXPECT_EQ(Px(im, 0, 0)[0], 8);
  EXPECT_EQ(Px(im, 1, 0)[0], 16);
  RwImageDestroy(im);
}

TEST_F(TmxTest, SixteenBitPaletteAndFourBitPixels) {
  Tmx t(TMX_PSMT4, 2, 1, 1, 2);
  for (int i = 0; i < 16; ++i) t.u16le(u16(0x8000 | i));  // bit 15 never makes an entry opaque or clear
  RwImage* im = Read(t.bytes({0x21}).done());
  ASSERT_TRUE(im);
  EXPECT_EQ(im->depth, 4);
  // Entry 0, with all its colour fields zero, is clear, while the others are opaque, though all
  // sixteen have bit 15 set.
  EXPECT_EQ(Pal(im, 0)[3], 0);
  for (int i = 1; i < 16; ++i) EXPECT_EQ(Pal(im, i)[3], 255);
  // 9 * 8 = 72 shows that entry 9 is still in its own place.
  EXPECT_EQ(Pal(im, 9)[0], 72);  // not reordered
  // The low four bits are the left pixel: 0x21 gives 1, then 2.
  EXPECT_EQ(Px(im, 0, 0)[0], 1);
  EXPECT_EQ(Px(im, 1, 0)[0], 2);
  RwImageDestroy(im);
  for (u8 psm : {TMX_PSMT4HL, TMX_PSMT4HH}) {
    im = Read(Tmx(psm, 2, 1).bytes({0x5A}).done());
    ASSERT_TRUE(im);
    EXPECT_EQ(Px(im, 0, 0)[0], 0xA);
    EXPECT_EQ(Px(im, 1, 0)[0], 0x5);
    RwImageDestroy(im);
  }
}

TEST_F(TmxTest, SecondPaletteIsSkippedAndTrueColourIgnoresACount) {
  Tmx t(TMX_PSMT8H, 1, 1, 2, 0);
  // Two palettes of 256 four-byte entries, told apart by red 1 and red 2. The pixel byte stands
  // behind both, at 64 + 2048, so reading 5 there shows that the second palette was stepped over.
  for (int i = 0; i < 512; ++i) t.bytes({u8(i < 256 ? 1 : 2), 0, 0, 128});
  RwImage* im = Read(t.bytes({5}).done());
  ASSERT_TRUE(im);
  EXPECT_EQ(Pal(im, 5)[0], 1);
  EXPECT_EQ(Px(im, 0, 0)[0], 5);
  RwImageDestroy(im);
  // A palette count on a true-colour image carries no palette: the pixels stand at 64.
  im = Read(Tmx(TMX_PSMCT32, 1, 1, 3, 0).bytes({4, 5, 6, 7}).done());
  ASSERT_TRUE(im);
  EXPECT_EQ(Px(im, 0, 0)[0], 4);
  RwImageDestroy(im);
}

TEST_F(TmxTest, Refusals) {
  struct Case {
    const char* what;
    std::vector<u8> bytes;
  };
  // Each edit is made on a finished, valid image of 68 bytes, so a refusal can come only from that
  // edit. Removing the last byte leaves the size field at 68.
  auto bad = [](auto edit) {
    std::vector<u8> v = Tmx(TMX_PSMCT32, 1, 1).bytes({1, 2, 3, 4}).done();
    edit(v);
    return v;
  };
  // Lengths are chosen so that a row fails for its named reason: the bad palette format has its
  // full 1024 palette bytes and one pixel, and the odd width has the two bytes its three pixels
  // need. The short palette has 1000 of 1024.
  std::vector<Case> cases = {
      {"kind", bad([](auto& v) { v[0] = 3; })},
      {"reserved", bad([](auto& v) { v[1] = 1; })},
      {"magic", bad([](auto& v) { v[11] = '1'; })},
      {"format", bad([](auto& v) { v[22] = 3; })},
      {"no width", bad([](auto& v) { v[18] = 0; })},
      {"short pixels", bad([](auto& v) { v.pop_back(); })},
      {"short header", std::vector<u8>(40, 0)},
      {"short palette", Tmx(TMX_PSMT8, 1, 1, 1, 0).zeros(1000).done()},
      {"odd 4-bit width", Tmx(TMX_PSMT4, 3, 1).zeros(2).done()},
      {"palette format", Tmx(TMX_PSMT8, 1, 1, 1, 1).zeros(1025).done()},
  };
  for (auto& c : cases) EXPECT_EQ(Read(c.bytes), nullptr) << c.what;
  EXPECT_EQ(UtTMXImageReadMemory(nullptr, 100), nullptr);
}

TEST_F(TmxTest, ReadsAFileAndRefusesOneShorterThanItsSize) {
  namespace fs = std::filesystem;
  // The process id keeps test runs at the same time out of each other's folder.
  fs::path dir = fs::temp_directory_path() / ("vost_tmx_test-" + std::to_string(getpid()));
  fs::create_directories(dir);
  auto write = [&](const char* name, const std::vector<u8>& v) {
    // The stream is a temporary, closed at the end of this statement, so the file is complete
    // before it is read.
    std::ofstream(dir / name, std::ios::binary).write(reinterpret_cast<const char*>(v.data()), std::streamsize(v.size()));
    return (dir / name).string();
  };
  std::vector<u8> good = Tmx(TMX_PSMCT24, 1, 1).bytes({1, 2, 3}).done();
  RwImage* im = UtTMXImageRead(write("good.tmx", good).c_str());
  ASSERT_TRUE(im);
  EXPECT_EQ(Px(im, 0, 0)[2], 3);
  // The writer returns the image as if it had succeeded, but creates no file.
  EXPECT_EQ(UtTMXImageWrite(im, (dir / "out.tmx").string().c_str()), im);
  EXPECT_FALSE(fs::exists(dir / "out.tmx"));
  RwImageDestroy(im);
  // The size field still says 67 while the file holds 66 bytes.
  std::vector<u8> cut = good;
  cut.pop_back();
  EXPECT_EQ(UtTMXImageRead(write("cut.tmx", cut).c_str()), nullptr);
  std::vector<u8> tiny = good;
  tiny[4] = 10;  // a size field below the header
  EXPECT_EQ(UtTMXImageRead(write("tiny.tmx", tiny).c_str()), nullptr);
  EXPECT_EQ(UtTMXImageRead((dir / "missing.tmx").string().c_str()), nullptr);
  fs::remove_all(dir);
}

// An image read by name from a pack member is refused with the pack and the member named.
TEST_F(TmxTest, ARefusedPackMemberIsNamedWithItsPack) {
  // The palette and pixel bytes are complete, so the unknown palette format 7 is what gets the
  // member refused.
  std::vector<u8> pak = pack::write({{"LOGO/A.TMX", Tmx(TMX_PSMT8, 1, 1, 1, 7).zeros(1025).done()}});
  CDvdReadReq req{};
  std::strcpy(req.path, "VOL:\\BLBRD\\B_GP000.BIN");
  req.pack = 1;
  req.data = pak.data();
  req.fsize = u32(pak.size());
  // The list is made from the pack's bytes in pak, which must stay alive until H_DelFileList.
  // Members are named relative to the pack's folder, so LOGO/A.TMX is found as blbrd/logo/a.tmx,
  // whatever the case or slashes.
  ASSERT_EQ(H_MakeFileList(&req), PAK_OK);
  H_SetFileFunctions();
  // Capturing starts after the setup, so the comparison sees only what the read itself prints.
  testing::internal::CaptureStderr();
  EXPECT_EQ(UtTMXImageRead("blbrd/logo/a.tmx"), nullptr);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: disc: VOL:\\BLBRD\\LOGO\\A.TMX (pack VOL:\\BLBRD\\B_GP000.BIN, member LOGO\\A.TMX): "
            "TMX image refused: unknown palette format\n");
  H_DelFileList(&req);
  _rwFileSystemOpen();
}

}  // namespace
