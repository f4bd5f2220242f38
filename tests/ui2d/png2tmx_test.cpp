// The PNG-to-TMX writer: what it writes reads back through the game's TMX reader as the same picture.
#include <unistd.h>
#include <zlib.h>

#include <filesystem>
#include <string>

#include "fileio/fileio.h"
#include "host/png.h"
#include "tmx/png2tmx.h"
#include "tool_run.h"
#include "ui2d/uttmx.h"
#include "ui2d_fixture.h"

namespace {

u32 Rgba(u8 r, u8 g, u8 b, u8 a) { return u32(r) | u32(g) << 8 | u32(b) << 16 | u32(a) << 24; }

// A picture of `colours` distinct opaque colours, the first pixel transparent black (one colour more).
std::vector<u32> Picture(u32 w, u32 h, u32 colours) {
  std::vector<u32> px(size_t(w) * h);
  for (u32 i = 0; i < px.size(); ++i) {
    u32 c = i % colours;
    px[i] = Rgba(u8(c * 7), u8(c >> 3), u8(255 - c), 255);
  }
  px[0] = Rgba(0, 0, 0, 0);
  return px;
}

// The image's pixel (x, y) as an RGBA word: through its palette for 4 and 8 bits.
u32 Pixel(const RwImage* im, u32 x, u32 y) {
  const u8* row = im->cpPixels + size_t(y) * u32(im->stride);
  if (im->depth == 32) return Rgba(row[x * 4], row[x * 4 + 1], row[x * 4 + 2], row[x * 4 + 3]);
  const u8* p = im->palette + size_t(row[x]) * 4;
  return Rgba(p[0], p[1], p[2], p[3]);
}

TEST(Png2Tmx, DepthFollowsTheColourCountAndPixelsReadBack) {
  struct Case {
    u32 w, h, colours;
    int depth;      // asked for (0 chooses)
    s32 imageDepth; // what the reader makes
  } cases[] = {{16, 4, 5, 0, 4}, {32, 32, 15, 0, 4}, {20, 10, 16, 0, 8}, {64, 8, 255, 0, 8},
               {30, 30, 300, 0, 32}, {8, 2, 3, 8, 8}, {8, 2, 3, 32, 32}};
  EngineUp();
  for (const Case& k : cases) {
    SCOPED_TRACE(testing::Message() << k.w << "x" << k.h << " with " << k.colours << " colours");
    std::vector<u32> px = Picture(k.w, k.h, k.colours);
    std::vector<u8> tmx;
    std::string err;
    ASSERT_TRUE(png2tmx::convert(k.w, k.h, px, k.depth, &tmx, &err)) << err;
    RwImage* im = UtTMXImageReadMemory(tmx.data(), u32(tmx.size()));
    ASSERT_TRUE(im);
    EXPECT_EQ(im->depth, k.imageDepth);
    EXPECT_EQ(u32(im->width), k.w);
    EXPECT_EQ(u32(im->height), k.h);
    for (u32 y = 0; y < k.h; ++y)
      for (u32 x = 0; x < k.w; ++x) {
        u32 want = px[size_t(y) * k.w + x];
        // True-colour TMX keeps the console's alpha (0-128); palettes come back as 0-255.
        if (im->depth == 32) want = (want & 0xFFFFFF) | u32((want >> 24) == 255 ? 128 : want >> 24) << 24;
        ASSERT_EQ(Pixel(im, x, y), want) << "at " << x << ", " << y;
      }
    RwImageDestroy(im);
  }
}

TEST(Png2Tmx, RefusesWhatCannotBeWritten) {
  std::vector<u8> out;
  std::string err;
  EXPECT_FALSE(png2tmx::convert(7, 2, Picture(7, 2, 3), 0, &out, &err));  // odd width at 4 bits
  EXPECT_FALSE(png2tmx::convert(16, 2, Picture(16, 2, 20), 4, &out, &err));
  EXPECT_FALSE(png2tmx::convert(32, 32, Picture(32, 32, 300), 8, &out, &err));
  EXPECT_FALSE(png2tmx::convert(4, 4, Picture(4, 3, 2), 0, &out, &err));
  EXPECT_FALSE(png2tmx::convert(0, 4, {}, 0, &out, &err));
  EXPECT_FALSE(png2tmx::convert(4, 2, Picture(4, 2, 2), 16, &out, &err));
  EXPECT_FALSE(err.empty());
}

TEST(Png2Tmx, ReadsAPngFile) {
  namespace fs = std::filesystem;
  const fs::path p = fs::temp_directory_path() / ("vost_png2tmx_test-" + std::to_string(getpid()) + ".png");
  std::vector<u32> px = Picture(6, 3, 4);
  ASSERT_TRUE(png_write_rgba(p.c_str(), 6, 3, px.data()));
  std::vector<u8> fromFile, direct;
  std::string err;
  ASSERT_TRUE(png2tmx::png_file(p.c_str(), 0, &fromFile, &err)) << err;
  ASSERT_TRUE(png2tmx::convert(6, 3, px, 0, &direct, &err));
  EXPECT_EQ(fromFile, direct);
  // Header: kind 2, file size, magic, one 32-bit palette, size and the 4-bit format.
  ASSERT_GE(fromFile.size(), 64u);
  EXPECT_EQ(fromFile[0], 2);
  EXPECT_EQ(u32(fromFile[4] | fromFile[5] << 8 | fromFile[6] << 16 | fromFile[7] << 24), fromFile.size());
  EXPECT_EQ(std::string(reinterpret_cast<char*>(&fromFile[8]), 4), "TMX0");
  EXPECT_EQ(fromFile[16], 1);
  EXPECT_EQ(fromFile[18], 6);
  EXPECT_EQ(fromFile[20], 3);
  EXPECT_EQ(fromFile[22], 20);
  EXPECT_EQ(fromFile.size(), 64u + 64u + 9u);
  fs::remove(p);
  EXPECT_FALSE(png2tmx::png_file(p.c_str(), 0, &fromFile, &err));
}

// The command (mktmx) on bad input, a bad option and output that cannot be written: one line on
// stderr naming the problem, a non-zero exit, and no TMX file left.
TEST(Png2Tmx, ToolRefusesBadInputAndOutputWithOneLineAndNoFile) {
  namespace fs = std::filesystem;
  const std::vector<ToolCase> cases = {
      {"a missing picture", "", "missing.png out.tmx", 1, "mktmx: missing.png: No such file or directory\n"},
      {"a picture cut short", "head -c 100 big.png >cut.png;", "cut.png out.tmx", 1, "mktmx: cut.png: Read Error\n"},
      {"a depth that is not a number", "", "-d x small.png out.tmx", 2, "mktmx: -d needs 4, 8 or 32, not 'x'\n"},
      {"a depth the converter does not take", "", "-d 16 small.png out.tmx", 1,
       "mktmx: small.png: depth must be 4, 8 or 32\n"},
      {"a full device", "ln -s /dev/full out.tmx;", "small.png out.tmx", 1, "mktmx: cannot write out.tmx\n"},
      {"a missing folder", "", "small.png no/out.tmx", 1, "mktmx: cannot write no/out.tmx\n"},
      {"a file larger than the size limit", "ulimit -f 1;", "big.png out.tmx", 1, "mktmx: cannot write out.tmx\n"},
      {"a header claiming 16385 pixels a side", "", "huge.png out.tmx", 1,
       "mktmx: huge.png: picture size out of range\n"},
  };
  const std::vector<u32> small = Picture(6, 3, 4), big = Picture(64, 64, 300);
  RunToolCases("tmx/mktmx", cases, {"out.tmx"}, [&](const fs::path& dir) {
    ASSERT_TRUE(png_write_rgba((dir / "small.png").c_str(), 6, 3, small.data()));
    ASSERT_TRUE(png_write_rgba((dir / "big.png").c_str(), 64, 64, big.data()));
    // small.png with its header's width and height changed (and the header's check sum with them):
    // a picture of 268 million pixels, with the few bytes of a small one behind it.
    std::vector<u8> png;
    ASSERT_TRUE(fileio::read((dir / "small.png").string(), &png));
    ASSERT_GT(png.size(), 33u);
    for (int at : {16, 20}) {
      png[at] = 0, png[at + 1] = 0, png[at + 2] = 0x40, png[at + 3] = 0x01;
    }
    const uLong crc = crc32(0, png.data() + 12, 17);
    for (int k = 0; k < 4; ++k) png[29 + k] = u8(crc >> (24 - 8 * k));
    ASSERT_TRUE(fileio::write((dir / "huge.png").string(), png));
  });
  // A link is written through, as to /dev/stdout: it stays a link, and what it leads to gets the image.
  const fs::path dir = ToolScratch();
  ASSERT_TRUE(png_write_rgba((dir / "small.png").c_str(), 6, 3, small.data()));
  const ToolRun r = RunTool("tmx/mktmx", "small.png out.tmx", dir, "ln -s real.tmx out.tmx;");
  EXPECT_EQ(r.code, 0) << r.out;
  EXPECT_TRUE(fs::is_symlink(dir / "out.tmx"));
  std::vector<u8> want;
  std::string err;
  ASSERT_TRUE(png2tmx::convert(6, 3, small, 0, &want, &err));
  ASSERT_TRUE(fs::is_regular_file(dir / "real.tmx"));
  EXPECT_EQ(fs::file_size(dir / "real.tmx"), want.size());
}

}  // namespace
