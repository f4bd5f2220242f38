// The developer file tools on a host folder: the chooser (as the BG test starts it, and kept inside
// its folder), the pack builder read back by the disc layer, the console file functions, the
// texture-dictionary list parser and the dictionary maker.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "adventure/y_bgtest.h"
#include "core/bare_game_fixture.h"
#include "core/h_cdvd.h"
#include "core/h_filer.h"
#include "core/h_makdict.h"
#include "core/k_texdic.h"
#include "core/vostharness.h"
#include "engine/core/rwstream.h"
#include "engine/core/rwtexstream.h"
#include "engine/core/rwtexture.h"
#include "golden.h"
#include "platform/host0/host0.h"

namespace {

namespace fs = std::filesystem;

// The chooser test reads this folder in place; the dictionary test works on a copy, because it
// deletes and rewrites a file in it.
const std::string kDevData = std::string(VOST_BINARY_DIR) + "/devdata";

// Binary mode keeps CR LF pairs and zero bytes as they are on disk. A file that cannot be opened
// gives an empty string, so callers compare the content or check for empty.
std::string slurp(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(f), {});
}
// Makes the missing parent folders and replaces an existing file. The stream is a temporary, so
// the text is flushed and closed before the next statement runs.
void put(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p, std::ios::binary) << text;
}

// A scratch host folder, removed at the end.
struct Scratch {
  Scratch() {
    // mkdtemp writes the real name over the X's, so this has to be a writable array, not a pointer
    // to a literal.
    char tmpl[] = "/tmp/vost-devfiles-XXXXXX";
    base = mkdtemp(tmpl);
    // The host folder sits one level below what is deleted, so a link to `base` leads out of the
    // host folder yet still ends inside the scratch area.
    root = base / "root";
    fs::create_directories(root);
  }
  ~Scratch() {
    std::error_code ec;
    // The error_code form does not throw out of the destructor, and remove_all deletes links
    // themselves without following them, so a link back to `base` does no harm.
    fs::remove_all(base, ec);
  }
  fs::path base, root;
};

class ChooserTest : public BareGameTest {
 protected:
  ProcessRecord* filer() { return searchProcessName("filer_draw"); }
  // Looked up anew on each call, since the chooser process can end between two presses; null once
  // it is gone.
  FilerWork* W() { return filer() ? static_cast<FilerWork*>(filer()->data) : nullptr; }
  // Moves the cursor onto the entry of that name.
  void point_at(const char* name) {
    FilerWork* w = W();
    ASSERT_NE(w, nullptr);
    // Stays -1 when the name is not listed, which the check below reports with the name. An ASSERT
    // here leaves only this helper, not the test that called it.
    s32 want = -1;
    for (s32 i = 0; i < w->count; ++i)
      if (!std::strcmp(w->entry[i].name, name)) want = i;
    ASSERT_GE(want, 0) << name;
    while (w->first + w->row < want) press(PAD_DOWN);
    while (w->first + w->row > want) press(PAD_UP);
  }
  // Puts a space after each name, so expected strings end in one too. An empty listing and a
  // chooser that is gone both give "".
  std::string listing() {
    std::string s;
    for (s32 i = 0; W() && i < W()->count; ++i) s += std::string(W()->entry[i].name) + " ";
    return s;
  }
};

TEST_F(ChooserTest, BgTestTakesAFileFromTheDevData) {
  ASSERT_TRUE(host0_set_root(kDevData.c_str())) << "built by the devdata target";
  ProcessRecord* bg = start_Y_BgTestProc();
  ASSERT_NE(bg, nullptr);
  for (int i = 0; i < 3; ++i) Idle();
  press(PAD_CIRCLE);  // FILE 0
  for (int i = 0; i < 3; ++i) Idle();
  ASSERT_NE(W(), nullptr);
  EXPECT_STREQ(W()->path, "host0:/qrt604/data");
  // The two dot entries are listed even in the start folder, which is why ".." can be chosen below
  // and has to be stopped there.
  EXPECT_EQ(listing(), ". .. 3D PACK TEST ");
  // TRIANGLE and ".." stop at the folder it was started on.
  press(PAD_TRIANGLE);
  point_at("..");
  press(PAD_CIRCLE);
  EXPECT_STREQ(W()->path, "host0:/qrt604/data");
  point_at("TEST");
  press(PAD_CIRCLE);
  EXPECT_STREQ(W()->path, "host0:/qrt604/data/TEST");
  point_at("PELIQUAR");
  press(PAD_CIRCLE);
  EXPECT_EQ(listing(), ". .. CUBE.DFF FIRE01.ANM FIRE01.DFF FOUNT01.DFF SMOKE01.DFF SNOW01.DFF SPARK01.DFF TEXTURES ");
  // Below the start folder TRIANGLE does go up one level, here from PELIQUAR back to TEST.
  press(PAD_TRIANGLE);
  EXPECT_STREQ(W()->path, "host0:/qrt604/data/TEST");
  point_at("PELIQUAR");
  press(PAD_CIRCLE);
  point_at("CUBE.DFF");
  Idle();
  GsPicture p = picture();
  EXPECT_GOLDEN("core", "dev_chooser", p.width, p.height, p.rgba);
  press(PAD_CIRCLE);
  // Taking a file ends the chooser. The path lands in slot 0 because it was opened from FILE 0.
  EXPECT_TRUE(until_gone("filer_draw", 10));
  EXPECT_STREQ(Y_BgTestFileName[0], "host0:/qrt604/data/TEST/PELIQUAR/CUBE.DFF");
  killProcess(bg);
  Idle();
}

TEST_F(ChooserTest, StaysInsideItsFolder) {
  Scratch s;
  fs::create_directories(s.root / "A");
  // Points at the parent of the host folder; following it would list `root` itself.
  fs::create_symlink(s.base, s.root / "B");  // leads out
  // The folder and its slash take 19 bytes, so the full path would be 19 + 255 = 274 bytes.
  const std::string long_name = "C" + std::string(254, 'c');  // 255 bytes: listed, never taken
  put(s.root / long_name, "x");
  put(s.root / "D.TXT", "d");
  ASSERT_TRUE(host0_set_root(s.root.c_str()));
  ASSERT_NE(startH_FilerDraw(owner, "host0:/qrt604/data"), nullptr);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(listing(), ". .. A B " + long_name + " D.TXT ");
  // Entries 0 to 3 are ".", "..", A and B, so this is the link.
  EXPECT_EQ(W()->entry[3].type, FILER_LINK);
  testing::internal::CaptureStderr();
  point_at("B");
  press(PAD_CIRCLE);  // a link is not followed
  point_at(long_name.c_str());
  press(PAD_CIRCLE);  // its path would pass 255 bytes
  const std::string err = testing::internal::GetCapturedStderr();
  // Neither refused press changed the path; only the too-long name is checked for a message.
  EXPECT_STREQ(W()->path, "host0:/qrt604/data");
  EXPECT_EQ(W()->state, 2);
  EXPECT_NE(err.find("longer than 255 bytes"), std::string::npos) << err;
  point_at("A");
  press(PAD_CIRCLE);
  EXPECT_STREQ(W()->path, "host0:/qrt604/data/A");
  EXPECT_EQ(listing(), ". .. ");
  press(PAD_TRIANGLE);
  point_at("D.TXT");
  press(PAD_CIRCLE);
  char chosen[256];
  // Gives 1 once the chooser has its answer and writes the full path to `chosen`, whose 256 bytes
  // hold the longest path of 255 and its zero.
  ASSERT_EQ(H_EndChkFiler(filer(), chosen), 1);
  EXPECT_STREQ(chosen, "host0:/qrt604/data/D.TXT");
}

TEST_F(ChooserTest, AnEmptyListingIsSafe) {
  // With no host folder set the listing has no entries at all, not even the dots that an empty
  // folder shows.
  host0_set_root(nullptr);
  testing::internal::CaptureStderr();
  ASSERT_NE(startH_FilerDraw(owner, "host0:/qrt604/data"), nullptr);
  for (int i = 0; i < 3; ++i) Idle();
  EXPECT_EQ(W()->count, 0);
  // None of these keys may move onto, open or take an entry that does not exist; the 0 below shows
  // the chooser still waiting afterwards.
  for (u16 b : {PAD_DOWN, PAD_RIGHT, PAD_LEFT, PAD_UP, PAD_CIRCLE, PAD_TRIANGLE}) press(b);
  // Filled with "x" so that the empty string after CROSS proves the buffer was written. A cancel
  // also returns 1 and differs from a choice only by its empty path.
  char chosen[256] = "x";
  EXPECT_EQ(H_EndChkFiler(filer(), chosen), 0);
  press(PAD_CROSS);
  EXPECT_EQ(H_EndChkFiler(filer(), chosen), 1);
  EXPECT_STREQ(chosen, "");
  // The capture has to be ended before another test starts one; the text itself is not checked.
  testing::internal::GetCapturedStderr();
}

TEST(ChooserPaths, JoinRefusesWhatIsNoPlainNameOrDoesNotFit) {
  const std::string dir = "host0:/qrt604/data";
  // `dir` is 18 bytes. With the slash and 236 n's the path is 255 bytes and fits; 237 n's make 256
  // and are refused, and so are 236 with ".bin", at 259.
  struct Case {
    std::string dir, name, suffix;
    bool ok;
  } cases[] = {
      {dir, "PACK", "", true},
      {dir, "PACK", ".bin", true},
      {dir, "a/b", "", false},
      {dir, "a\\b", "", false},
      {dir, "..", "", false},
      {dir, ".", "", false},
      {dir, "", "", false},
      {dir, "a\x01", "", false},
      {dir, std::string(255 - dir.size() - 1, 'n'), "", true},   // 255 bytes in all
      {dir, std::string(255 - dir.size(), 'n'), "", false},      // 256
      {dir, std::string(255 - dir.size() - 1, 'n'), ".bin", false},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    char out[FILER_PATH_MAX];
    EXPECT_EQ(H_FilerJoin(out, sizeof out, c.dir.c_str(), c.name.c_str(), c.suffix.c_str()), c.ok) << c.name;
    // After a refusal only the return value is checked, not what `out` holds.
    if (c.ok) {
      EXPECT_EQ(std::string(out), c.dir + "/" + c.name + c.suffix);
    }
  }
  testing::internal::GetCapturedStderr();
}

// ---- the pack builder ----

class PackTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(host0_set_root(s.root.c_str())); }
  // Runs before the fixture's members are destroyed, so the host root is let go before Scratch
  // deletes the folder.
  void TearDown() override { host0_set_root(nullptr); }
  Scratch s;
};

TEST_F(PackTest, PacksAFolderTheDiscLayerReads) {
  // Bytes 0 to 99: the zero at the front would cut the content short if anything treated it as a C
  // string.
  std::string hundred(100, '\0');
  for (int i = 0; i < 100; ++i) hundred[size_t(i)] = char(i);
  put(s.root / "P/a.bin", hundred);
  put(s.root / "P/S/b.txt", "one folder down");
  fs::create_symlink(s.base, s.root / "P/link");  // links are not packed
  ASSERT_EQ(H_MakePakDir("host0:/qrt604/data/P", "host0:/qrt604/data/P.bin"), 1);
  // Each member is a 256-byte header and its data padded to a multiple of 64: 15 bytes take 64 and
  // 100 take 128. With the end entry that makes 960 bytes.
  const std::string pak = slurp(s.root / "P.bin");
  // S/b.txt (a folder comes before a file only by name: "S" < "a"), then a.bin, then the end entry.
  ASSERT_EQ(pak.size(), 256u + 64u + 256u + 128u + 256u);
  EXPECT_STREQ(pak.c_str(), "S/b.txt");
  // The second header starts at 256 + 64 = 320.
  EXPECT_STREQ(pak.c_str() + 320, "a.bin");
  // The last four bytes of a header hold the size, low byte first: 0x64 is 100. The explicit
  // length 4 keeps the zeros in the string.
  EXPECT_EQ(pak.compare(320 + 252, 4, std::string("\x64\0\0\0", 4)), 0);
  EXPECT_EQ(pak.compare(320 + 256, 100, hundred), 0);

  CDvdReadReq req{};
  ASSERT_TRUE(H_ConvCDvdFileName(req.path, "TEST/P.BIN"));
  req.pack = 1;
  // The request points into `pak` and does not own it, so `pak` has to stay alive and unchanged
  // until the list is deleted.
  req.data = reinterpret_cast<u8*>(const_cast<char*>(pak.data()));
  req.fsize = u32(pak.size());
  ASSERT_EQ(H_MakeFileList(&req), PAK_OK);
  // The end entry is not counted as a file.
  EXPECT_EQ(req.files, 2);
  u32 size = 0;
  const u8* a = H_NameToPtrCDvd("TEST/a.bin", &size);
  ASSERT_NE(a, nullptr);
  // `size` is the member's real 100 bytes, not the padded 128.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a), size), hundred);
  a = H_NameToPtrCDvd("TEST/S/b.txt", &size);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(a), size), "one folder down");
  // Lookups go by name alone, without the request, so the list is shared state and must not
  // outlast this test.
  H_DelFileList(&req);
}

TEST_F(PackTest, RefusesWhatItCannotPackAndWritesNothing) {
  put(s.root / "Q/ok.txt", "fine");
  // Stands where the new pack would go; every refused build below has to leave it as it is.
  put(s.root / "Q.bin", "the old pack");
  put(s.root / "Q/caf\xc3\xa9.txt", "a name the pack reader refuses");
  testing::internal::CaptureStderr();
  EXPECT_EQ(H_MakePakDir("host0:/qrt604/data/Q", "host0:/qrt604/data/Q.bin"), 0);
  // Each obstacle is removed before the next is added, so that each build has its own reason to
  // fail.
  fs::remove(s.root / "Q/caf\xc3\xa9.txt");
  // A file of 4 GB (sparse: it takes no room) does not fit a member's size word.
  { std::ofstream(s.root / "Q/big.bin"); }
  // 0x100000000 is one more than a 32-bit size can hold.
  fs::resize_file(s.root / "Q/big.bin", 0x100000000ull);
  EXPECT_EQ(H_MakePakDir("host0:/qrt604/data/Q", "host0:/qrt604/data/Q.bin"), 0);
  fs::remove(s.root / "Q/big.bin");
  // With ok.txt that makes 258 entries, over the limit of 256.
  for (int i = 0; i < 257; ++i) put(s.root / "Q" / ("f" + std::to_string(i)), "");
  EXPECT_EQ(H_MakePakDir("host0:/qrt604/data/Q", "host0:/qrt604/data/Q.bin"), 0);
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("a name a pack cannot hold; no pack written"), std::string::npos) << err;
  EXPECT_NE(err.find("Q/big.bin: 4 GB or more"), std::string::npos) << err;
  EXPECT_NE(err.find("Q: more than 256 entries"), std::string::npos) << err;
  EXPECT_EQ(slurp(s.root / "Q.bin"), "the old pack");
  // Counts only files directly in the root; the folder Q is not a regular file, which leaves
  // Q.bin.
  size_t files = 0;
  for (const auto& e : fs::directory_iterator(s.root)) files += e.is_regular_file();
  EXPECT_EQ(files, 1u);  // no temporary file left
}

// ---- the console file functions ----

class SkyFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(vostHarnessUp({.what = VOST_HARNESS_ENGINE}));
    ASSERT_TRUE(host0_set_root(s.root.c_str()));
    ASSERT_TRUE(k_texdicHostFilesBegin());
  }
  // Undoes SetUp in reverse: the host files end while the engine is still up.
  void TearDown() override {
    k_texdicHostFilesEnd();
    vostHarnessDown();
  }
  Scratch s;
};

TEST_F(SkyFileTest, SeekInsideTheBufferDoesNotTouchTheDevice) {
  std::string data(20000, '\0');
  // Letters only, so the digits written later cannot be mistaken for the old content.
  for (size_t i = 0; i < data.size(); ++i) data[i] = char('a' + i % 26);
  put(s.root / "f.bin", data);
  void* f = skyFopen("host0:/qrt604/data/f.bin", "rb");
  ASSERT_NE(f, nullptr);
  char buf[16] = {};
  // This small read fills the buffer well beyond ten bytes; the check at 100 below depends on it.
  ASSERT_EQ(skyFread(buf, 1, 10, f), 10u);
  EXPECT_EQ(skyFtell(f), 10);
  {  // the bytes at 100 change on the host, under the open file
    // Opening with both in and out changes the file in place instead of emptying it, and the end
    // of the block flushes the change to the host.
    std::fstream h(s.root / "f.bin", std::ios::in | std::ios::out | std::ios::binary);
    h.seekp(100);
    h.write("0123456789", 10);
  }
  // 10 + 90 = 100, still within what is buffered.
  ASSERT_EQ(skyFseek(f, 90, SEEK_CUR), 0);
  ASSERT_EQ(skyFread(buf, 1, 10, f), 10u);
  EXPECT_EQ(std::string(buf, 10), data.substr(100, 10));  // from the buffer
  ASSERT_EQ(skyFseek(f, 15000, SEEK_SET), 0);               // outside it: the buffer empties
  // 15000 - 14900 = 100 again, but the buffer is gone, so this time the changed bytes come from
  // the host.
  ASSERT_EQ(skyFseek(f, -14900, SEEK_CUR), 0);
  ASSERT_EQ(skyFread(buf, 1, 10, f), 10u);
  EXPECT_EQ(std::string(buf, 10), "0123456789");
  // The position stays at 110, after the ten bytes just read from 100.
  EXPECT_EQ(skyFseek(f, -500, SEEK_SET), -1);  // a failed seek keeps the position
  EXPECT_EQ(skyFtell(f), 110);
  ASSERT_EQ(skyFseek(f, -4, SEEK_END), 0);
  EXPECT_EQ(skyFeof(f), 0);
  // Four bytes are left, so one item of 4 out of the 3 asked for. The end flag comes from this
  // short read, not from the seek before it.
  EXPECT_EQ(skyFread(buf, 4, 3, f), 1u);  // whole items only
  EXPECT_EQ(skyFeof(f), 1);
  EXPECT_EQ(skyFclose(f), 0);
  EXPECT_EQ(skyFclose(nullptr), -1);
}

TEST_F(SkyFileTest, GetsPutsAndAppend) {
  put(s.root / "t.txt", "ab\r\ncd\nlast");
  void* f = skyFopen("host0:/qrt604/data/t.txt", "r");
  ASSERT_NE(f, nullptr);
  char line[32];
  ASSERT_NE(skyFgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "ab\n");
  // CR LF arrives as a single newline, but the position counts both bytes in the file.
  EXPECT_EQ(skyFtell(f), 4);
  ASSERT_NE(skyFgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "cd\n");
  ASSERT_NE(skyFgets(line, 3, f), nullptr);  // n - 1 bytes
  EXPECT_STREQ(line, "la");
  ASSERT_NE(skyFgets(line, sizeof line, f), nullptr);
  EXPECT_STREQ(line, "st");
  EXPECT_EQ(skyFgets(line, sizeof line, f), nullptr);
  EXPECT_EQ(skyFclose(f), 0);

  f = skyFopen("host0:/qrt604/data/t.txt", "a");
  ASSERT_NE(f, nullptr);
  // Append starts at the end: 4 + 3 + 4 = 11 bytes.
  EXPECT_EQ(skyFtell(f), 11);
  EXPECT_EQ(skyFputs("+more", f), 5);
  EXPECT_EQ(skyFclose(f), 0);
  EXPECT_EQ(slurp(s.root / "t.txt"), "ab\r\ncd\nlast+more");
  // Both opened files were closed, so the count is back at zero.
  EXPECT_EQ(skyOpenFiles, 0);

  EXPECT_EQ(skyTransMode("rb"), SCE_RDONLY);
  EXPECT_EQ(skyTransMode("wb"), SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
  EXPECT_EQ(skyTransMode("r+"), SCE_RDWR);
  // Without r, w or a there is no mode to open with.
  EXPECT_EQ(skyTransMode("b"), -1);
  EXPECT_EQ(skyFopen("host0:/qrt604/data/t.txt", ""), nullptr);
  EXPECT_EQ(skyFopen("host0:/qrt604/data/none.txt", "r"), nullptr);
  EXPECT_EQ(skyFexist("host0:/qrt604/data/t.txt"), 1);
}

// ---- the dictionary maker ----

TEST(DictList, ParsesBoundedLines) {
  std::string text = "; a comment\r\n\r\nOUT/dict.txd\r\nPICS/\n";
  text += "a.tmx\n" + std::string(300, 'x') + ".tmx\n";  // line 6: too long
  text += "abc\n";                                       // line 7: no name before its extension
  // "PICS/" is 5 bytes and this name 251, together 256.
  text += std::string(251 - 4, 'y') + ".tmx\n";          // line 8: folder + name = 256 bytes
  text += "b\x01.tmx\n";                                  // line 9
  for (int i = 0; i < 256; ++i) text += "n" + std::to_string(i) + ".tmx\n";  // the last is the 257th
  text += "#\nafter.tmx\n";
  auto* l = new DictList;
  testing::internal::CaptureStderr();
  // Bad picture lines are dropped with a message, and the list as a whole is still accepted.
  ASSERT_TRUE(H_ParseDictList(reinterpret_cast<const u8*>(text.data()), text.size(), "L.seq", l));
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_STREQ(l->output, "OUT/dict.txd");
  EXPECT_STREQ(l->folder, "PICS/");
  ASSERT_EQ(l->count, 256);
  EXPECT_STREQ(l->names[0], "a.tmx");
  EXPECT_STREQ(l->names[255], "n254.tmx");
  EXPECT_EQ(err,
            "vost: devtools: L.seq: line 6: longer than 255 bytes\n"
            "vost: devtools: L.seq: line 7: no name before its extension\n"
            "vost: devtools: L.seq: line 8: the folder and the name pass 255 bytes\n"
            "vost: devtools: L.seq: line 9: holds a control byte\n"
            "vost: devtools: L.seq: line 265: more than 256 pictures\n");
  // Unlike a bad picture line, a fault in the first two entries refuses the list: nothing at all,
  // no folder, an output of 256 bytes, a folder with ";" in it.
  const std::string bad[] = {"", "only-output\n", std::string(256, 'o') + "\nPICS/\n", "OUT\nA;B/\n"};
  testing::internal::CaptureStderr();
  for (const std::string& b : bad)
    EXPECT_FALSE(H_ParseDictList(reinterpret_cast<const u8*>(b.data()), b.size(), "L.seq", l)) << b;
  testing::internal::GetCapturedStderr();
  delete l;
}

class MakeDictTest : public BareGameTest {};

TEST_F(MakeDictTest, WritesTheDictionaryOfTheList) {
  Scratch s;
  fs::copy(kDevData, s.root, fs::copy_options::recursive);
  // Removed from the copy so that the file read back below can only be the one the tool wrote.
  fs::remove(s.root / "3D/DUNGEON/SOURCE/1/dict001.txd");
  ASSERT_TRUE(host0_set_root(s.root.c_str()));
  ProcessRecord* tool = startH_make_dict(nullptr);
  ASSERT_NE(tool, nullptr);
  for (int i = 0; i < 3; ++i) Idle();
  press(PAD_RIGHT);  // dungeon 1
  EXPECT_EQ(static_cast<MakeDictWork*>(tool->data)->number, 1);
  press(PAD_CIRCLE);
  for (int i = 0; i < 4; ++i) Idle();
  EXPECT_EQ(static_cast<MakeDictWork*>(tool->data)->state, 1);  // back at the menu
  const std::string txd = slurp(s.root / "3D/DUNGEON/SOURCE/1/dict001.txd");
  ASSERT_FALSE(txd.empty());
  // The stream reads straight from `txd`, which must outlive it; the cast is only for the type, as
  // the stream is opened for reading.
  RwMemory mem{reinterpret_cast<RwUInt8*>(const_cast<char*>(txd.data())), RwUInt32(txd.size())};
  RwStream* st = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  ASSERT_NE(st, nullptr);
  // Leaves the stream just past the chunk header, where the dictionary reader expects to start.
  ASSERT_TRUE(RwStreamFindChunk(st, rwID_TEXDICTIONARY, nullptr, nullptr));
  RwTexDictionary* d = RwTexDictionaryStreamRead(st);
  RwStreamClose(st, &mem);
  ASSERT_NE(d, nullptr);
  std::vector<std::string> names;
  // The callback is a plain function pointer, so the lambda captures nothing and gets `names`
  // through the data pointer. Returning the texture continues the walk; null would stop it.
  RwTexDictionaryForAllTextures(
      d,
      [](RwTexture* t, void* data) -> RwTexture* {
        static_cast<std::vector<std::string>*>(data)->push_back(t->name);
        return t;
      },
      &names);
  EXPECT_EQ(names.size(), 8u);
  EXPECT_NE(std::find(names.begin(), names.end(), "tex05"), names.end());
  // Destroys the textures along with the dictionary; `names` holds copies and is no longer needed.
  RwTexDictionaryDestroy(d);
  press(PAD_CROSS);
  EXPECT_TRUE(until_gone("h_make_dict", 5));
}

}  // namespace
