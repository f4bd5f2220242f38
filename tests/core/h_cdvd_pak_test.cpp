// Packs, the in-memory file list and the engine's file functions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "core/h_cdvd.h"
#include "core/h_cdvd_report.h"
#include "disc_fixture.h"
#include "engine/core/rwerror.h"
#include "pack/pack_writer.h"
#include "tool_run.h"
#include "ui2d/h_dbprt.h"
#include "ui2d/s_numfont.h"

namespace {

// Bytes count up from `first` and wrap past 255, so a byte's value gives its offset: `filled(65,
// 0x10)` ends in 0x10 + 64 = 0x50.
Bytes filled(size_t n, std::uint8_t first) {
  Bytes b(n);
  for (size_t i = 0; i < n; ++i) b[i] = std::uint8_t(first + i);
  return b;
}

// A request over a pack held in a buffer of exactly its size, so that any read past the end is
// caught by the address sanitizer. Registration is called directly, as the queue step would.
struct HeldPack {
  // `canon` must already be in canonical form, since it is copied straight into the request
  // without the conversion a queued request gets. It also decides the directory the members are
  // registered under.
  explicit HeldPack(const Bytes& bytes, const char* canon = "VOL:\\3D\\DUNGEON\\PACK\\D001.BIN")
      : buf(new std::uint8_t[bytes.size() ? bytes.size() : 1]) {
    // An empty vector may hand out a null pointer, which memcpy must not be given even for a
    // length of 0.
    if (!bytes.empty()) std::memcpy(buf.get(), bytes.data(), bytes.size());
    req.state = CDVD_ST_REGISTER;
    std::strcpy(req.path, canon);
    req.pack = 1;
    req.data = buf.get();
    req.fsize = u32(bytes.size());
    req.ref = 1;
  }
  // The list entries point into `buf` and name `req` as their owner. This body runs before the
  // members are destroyed, so the entries are gone before the buffer they refer to.
  ~HeldPack() { H_DelFileList(&req); }
  s32 make() { return H_MakeFileList(&req); }
  std::unique_ptr<std::uint8_t[]> buf;
  CDvdReadReq req{};
};

// Sizes cycle through 0 to 6 bytes, so empty members are mixed in and a size can be predicted from
// the number: member 9 has 9 % 7 = 2 bytes.
std::vector<pack::Member> numbered(int n, const char* stem) {
  std::vector<pack::Member> m;
  for (int i = 0; i < n; ++i) m.push_back({std::string(stem) + std::to_string(i) + ".BIN", filled(size_t(i % 7), 1)});
  return m;
}

class CdvdPak : public ::testing::Test {
 protected:
  // The order matters: the engine's table has to be filled first, because H_SetFileFunctions then
  // replaces only some of its slots, and filling it afterwards would put the engine's functions
  // back.
  void SetUp() override {
    ee_memory_init();
    _rwFileSystemOpen();  // the engine's own functions, as its start-up sets them
    H_CDvdInit();
    H_SetFileFunctions();
  }
  // Empties the queue and the file list, which are globals and would otherwise carry entries into
  // the next test.
  void TearDown() override { H_CDvdInit(); }
};

// Each entry is a 256-byte header, with the name at its start, followed by data padded to 64
// bytes. The four members thus start at offsets 0, 320, 704 and 960, the third one having no data
// at all.
TEST_F(CdvdPak, MembersAreFilesOfThePacksDirectory) {
  TempDisc disc;
  disc.put("3D/DUNGEON/PACK/D001.BIN", pack::write({
                                           {"a.txt", bytes_of("alpha")},
                                           {"sub/B.bin", filled(65, 0x10)},
                                           {"..\\TEXTURES\\C.TXD", {}},
                                           {"D.DAT", filled(64, 0x80)},
                                       }));
  disc_boot(disc.root());
  // The pack flag of 1 makes the completed read register the members one by one; with 0 the file
  // would be registered whole under its own path.
  CDvdReadReq* r = H_ReqCDvdRead("3d/dungeon/pack/d001.bin", 1);
  ASSERT_GT(steps_until_done(r), 0);
  EXPECT_EQ(r->files, 4);
  EXPECT_EQ(files_in_use(), 4);
  EXPECT_STREQ(h_file_list[1].name, "VOL:\\3D\\DUNGEON\\PACK\\SUB\\B.BIN");
  // The registered name keeps the ".." as stored; it is the lookup that has to match it with the
  // resolved directory.
  EXPECT_STREQ(h_file_list[2].name, "VOL:\\3D\\DUNGEON\\PACK\\..\\TEXTURES\\C.TXD");
  EXPECT_EQ(h_file_list[0].owner, r);

  u32 size = 0;
  u8* a = H_NameToPtrCDvd("3D/DUNGEON/PACK/A.TXT", &size);
  ASSERT_NE(a, nullptr);
  EXPECT_EQ(size, 5u);
  EXPECT_EQ(std::memcmp(a, "alpha", 5), 0);
  EXPECT_EQ(a, r->data + 256);

  // A 65-byte member takes 128 bytes: the entry after it starts 256 + 128 bytes after its own.
  u8* b = H_NameToPtrCDvd("3d/dungeon/pack/sub/b.bin", &size);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(size, 65u);
  EXPECT_EQ(b[64], 0x10 + 64);
  EXPECT_EQ(H_PosToFileName(r, 1), r->data + 320);
  EXPECT_EQ(H_PosToFileName(r, 2), r->data + 320 + 256 + 128);
  EXPECT_STREQ(reinterpret_cast<char*>(H_PosToFileName(r, 2)), "..\\TEXTURES\\C.TXD");
  EXPECT_EQ(H_PosToFileName(r, 4), nullptr) << "n must be below the file count";

  // The ".." member is found under the directory it names.
  size = 99;
  u8* c = H_NameToPtrCDvd("3d/dungeon/textures/c.txd", &size);
  EXPECT_NE(c, nullptr);
  // `size` was preset to 99, so the 0 was written by the lookup. An empty member gives a valid
  // pointer and size 0, whereas an absent one gives null.
  EXPECT_EQ(size, 0u);
  EXPECT_EQ(H_NameToPtrCDvd("3D/DUNGEON/PACK/C.TXD", &size), nullptr);

  u8* d = H_NameToPtrCDvd("3d/dungeon/pack/d.dat", &size);
  ASSERT_NE(d, nullptr);
  EXPECT_EQ(size, 64u);
  // The file buffer starts on a 64-byte boundary, and both the 256-byte headers and the padded
  // data are multiples of 64, so each member's data is aligned too.
  for (u8* p : {a, b, c, d}) EXPECT_EQ(reinterpret_cast<uintptr_t>(p) % 64, 0u);

  // Releasing a completed request only counts the release. The queue step that follows applies it
  // and drops the members, so the checks must come after that step.
  H_CDvdFree(r);
  H_CDvdSeq();
  EXPECT_EQ(files_in_use(), 0);
  EXPECT_EQ(H_NameToPtrCDvd("3D/DUNGEON/PACK/A.TXT", &size), nullptr);
}

TEST_F(CdvdPak, PackOfOnlyTheEndEntryRegistersNothing) {
  HeldPack p(pack::write({}));
  EXPECT_EQ(p.make(), PAK_OK);
  EXPECT_EQ(p.req.files, 0);
  EXPECT_EQ(files_in_use(), 0);
  // The end entry is only its first byte.
  HeldPack one(Bytes{0});
  // The buffer is one byte long, so the end must be recognised from that byte before a whole
  // header is asked for. A non-zero first byte with too little behind it is a short header
  // instead.
  EXPECT_EQ(one.make(), PAK_OK);
}

TEST_F(CdvdPak, PlainFileRegistersItsCanonicalPath) {
  Bytes text = bytes_of("plain");
  HeldPack p(text, "VOL:\\ADV\\A.MTX");
  // The constructor marks the request as a pack; with the flag cleared the bytes are not parsed,
  // and the single entry points at the start of the buffer.
  p.req.pack = 0;
  EXPECT_EQ(p.make(), PAK_OK);
  EXPECT_EQ(p.req.files, 1);
  u32 size = 0;
  EXPECT_EQ(H_NameToPtrCDvd("adv/a.mtx", &size), p.buf.get());
  EXPECT_EQ(size, 5u);
}

TEST_F(CdvdPak, FullListStillCountsAndReusesFreedEntries) {
  HeldPack first(pack::write(numbered(10, "FIRST")));
  // 10 + 246 members fill all 256 entries exactly, so the third pack finds no free one.
  HeldPack bulk(pack::write(numbered(246, "BULK")));
  HeldPack over(pack::write(numbered(5, "OVER")));
  EXPECT_EQ(first.make(), PAK_OK);
  EXPECT_EQ(bulk.make(), PAK_OK);
  EXPECT_EQ(files_in_use(), 256);
  EXPECT_EQ(over.make(), PAK_OK);
  EXPECT_EQ(over.req.files, 5) << "members that found no entry are still counted";
  EXPECT_EQ(H_NameToPtrCDvd("3D/DUNGEON/PACK/OVER0.BIN", nullptr), nullptr);
  // A direct registration reports the full list with -1, while H_MakeFileList above still returns
  // PAK_OK.
  EXPECT_EQ(H_SetFileList(&over.req, over.buf.get(), 1, "VOL:\\X"), -1);
  // Positions are found by walking the headers in the pack's own buffer, so they do not depend on
  // the members having list entries.
  EXPECT_NE(H_PosToFileName(&over.req, 4), nullptr) << "its members are still walked";

  H_DelFileList(&first.req);
  EXPECT_EQ(files_in_use(), 246);
  HeldPack next(pack::write(numbered(10, "NEXT")));
  EXPECT_EQ(next.make(), PAK_OK);
  // The first pack held entries 0 to 9. The new members must land there in order, which shows that
  // free entries are taken from the lowest index up.
  for (u32 i = 0; i < 10; ++i) {
    EXPECT_EQ(h_file_list[i].owner, &next.req) << i;
    EXPECT_EQ(std::string(h_file_list[i].name), "VOL:\\3D\\DUNGEON\\PACK\\NEXT" + std::to_string(i) + ".BIN");
  }
  u32 size = 0;
  EXPECT_NE(H_NameToPtrCDvd("3d/dungeon/pack/next9.bin", &size), nullptr);
  EXPECT_EQ(size, 2u);
  // This member sits in entry 255, the last one, so the search has to cover the whole list.
  EXPECT_NE(H_NameToPtrCDvd("3d/dungeon/pack/bulk245.bin", &size), nullptr);
}

// The names differ only in case and become equal once registered. The sizes of 5 and 7 bytes tell
// the two apart.
TEST_F(CdvdPak, LowerEntryWinsBetweenEqualNames) {
  HeldPack a(pack::write({{"X.BIN", bytes_of("first")}}));
  HeldPack b(pack::write({{"x.bin", bytes_of("second!")}}));
  a.make();
  b.make();
  u32 size = 0;
  EXPECT_EQ(H_NameToPtrCDvd("3d/dungeon/pack/x.bin", &size), a.buf.get() + 256);
  // Removing the lower entry uncovers the other one, which was registered all along and only
  // hidden by the search order.
  H_DelFileList(&a.req);
  EXPECT_EQ(H_NameToPtrCDvd("3d/dungeon/pack/x.bin", &size), b.buf.get() + 256);
  EXPECT_EQ(size, 7u);
}

// A registered name holds at most 127 characters; a longer one is refused rather than cut, since a
// cut name could stand for another file.
TEST_F(CdvdPak, NamesBeyondTheListsWidthAreRefused) {
  const std::string dir = "VOL:\\3D\\DUNGEON\\PACK\\";  // 21 characters
  // With 21 characters of directory, `fits` has 106 and reaches exactly 127, while `longer` has
  // 107 and reaches 128.
  std::string fits(127 - dir.size(), 'F'), longer(128 - dir.size(), 'L');
  // The refused name comes first, so finding the second member also shows that a refusal does not
  // end the walk.
  HeldPack p(pack::write({{longer, bytes_of("no")}, {fits, bytes_of("yes")}}));
  EXPECT_EQ(p.make(), PAK_OK);
  // The refused member is still counted, because the count follows the entries in the pack and not
  // those in the list.
  EXPECT_EQ(p.req.files, 2);
  EXPECT_EQ(files_in_use(), 1);
  EXPECT_NE(H_NameToPtrCDvd(("3D/DUNGEON/PACK/" + fits).c_str(), nullptr), nullptr);
  EXPECT_EQ(H_NameToPtrCDvd(("3D/DUNGEON/PACK/" + longer).c_str(), nullptr), nullptr);
  // Asks for the name as it would be if cut to 127 characters; a hit would mean that a shortened
  // name had been stored.
  EXPECT_EQ(H_NameToPtrCDvd(("3D/DUNGEON/PACK/" + longer.substr(0, fits.size())).c_str(), nullptr), nullptr);
}

TEST_F(CdvdPak, BadPacksStopAtTheFaultWithoutReadingPastTheFile) {
  Bytes good = pack::write({{"GOOD.BIN", bytes_of("kept")}});
  good.resize(good.size() - pack::HEADER_SIZE);  // no end entry yet
  // Puts the faulty bytes behind one good member, so each case can also check that what was
  // registered before the fault stays.
  auto with = [&](const Bytes& tail) {
    Bytes b = good;
    b.insert(b.end(), tail.begin(), tail.end());
    return b;
  };
  // The zero fill ends the name, so `name` must be shorter than the name field and is copied
  // without a terminator.
  auto header = [](const std::string& name, u32 size) {
    Bytes h(pack::HEADER_SIZE, 0);
    std::memcpy(h.data(), name.data(), name.size());
    pack::put32(h, pack::NAME_SIZE, size);
    return h;
  };
  // The header claims 1000 bytes of data, but only 100 follow.
  Bytes past = header("BIG.BIN", 1000);
  past.resize(past.size() + 100, 0xEE);
  // Rounded up to 64 in 32 bits, this size becomes 0 (0xFFFFFFC1 + 63 = 0x100000000), so a check
  // made only on the rounded size would let it through.
  Bytes huge = header("HUGE.BIN", 0xFFFFFFC1u);
  // The size field is all 'N' bytes too and far too large. Expecting the name error therefore
  // fixes the order: the name is checked before the size.
  Bytes unterminated(pack::HEADER_SIZE, 'N');
  // Only 100 bytes of a 256-byte header remain, and the first is not zero, so this is neither an
  // entry nor an end entry.
  Bytes cut = header("CUT.BIN", 4);
  cut.resize(100);
  Bytes exact = header("EXACT.BIN", 64);  // data ends at the file's end: no room for an end entry
  exact.resize(exact.size() + 64, 1);
  // The data and a zeroed end entry follow in full, which leaves the 0x1B in the name as the only
  // fault.
  Bytes escape = header("LOGO\x1B[2J.TMX", 4);
  escape.resize(escape.size() + 64 + pack::HEADER_SIZE, 0);
  Bytes high = header("LOGO\xC0.TMX", 4);
  high.resize(high.size() + 64 + pack::HEADER_SIZE, 0);

  struct Case {
    const char* what;
    Bytes bytes;
    s32 err;
  } cases[] = {
      {"member size past the end", with(past), PAK_ERR_SIZE},
      {"member size that wraps", with(huge), PAK_ERR_SIZE},
      {"name without terminator", with(unterminated), PAK_ERR_NAME},
      {"truncated entry header", with(cut), PAK_ERR_SHORT_HEADER},
      {"no end entry", good, PAK_ERR_NO_END},
      {"data up to the end, no end entry", with(exact), PAK_ERR_NO_END},
      {"name with a control byte", with(escape), PAK_ERR_NAME_BYTES},
      {"name with a byte above 0x7E", with(high), PAK_ERR_NAME_BYTES},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Lives for one pass of the loop, so its GOOD.BIN entry is gone before the next case looks
    // that name up.
    HeldPack p(c.bytes);
    testing::internal::CaptureStderr();
    EXPECT_EQ(p.make(), c.err);
    std::string said = testing::internal::GetCapturedStderr();
    // `rfind` with position 0 can match only at the very start, so this tests the message's
    // prefix.
    EXPECT_EQ(said.rfind("vost: disc: VOL:\\3D\\DUNGEON\\PACK\\D001.BIN: bad pack: ", 0), 0u) << said;
    EXPECT_NE(said.find(H_PakErrorText(c.err)), std::string::npos) << said;
    EXPECT_STRNE(H_PakErrorText(c.err), "unknown error");
    u32 size = 0;
    u8* kept = H_NameToPtrCDvd("3D/DUNGEON/PACK/GOOD.BIN", &size);
    ASSERT_NE(kept, nullptr) << "the members in front of the fault stay";
    EXPECT_EQ(size, 4u);
    // Only the EXACT.BIN case gives 2: that member is complete and counted before the missing end
    // is noticed. The bare `good` pack shares its error code but holds one member, and the other
    // cases fail on their second entry.
    s32 expect_files = c.err == PAK_ERR_NO_END && c.bytes.size() > good.size() ? 2 : 1;
    EXPECT_EQ(p.req.files, expect_files);
    EXPECT_NE(H_PosToFileName(&p.req, u32(expect_files - 1)), nullptr);
    EXPECT_EQ(H_PosToFileName(&p.req, u32(expect_files)), nullptr);
  }
  HeldPack empty(Bytes{});
  EXPECT_EQ(empty.make(), PAK_ERR_NO_END);
  EXPECT_EQ(empty.req.files, 0);
}

// Loaders name the file they refuse in one form: a file as registered, a pack member with its pack
// and its own name, a file not in memory as the loader gave it.
TEST_F(CdvdPak, RefusalsNameTheFileAndForAMemberItsPack) {
  HeldPack p(pack::write({{"logo/A.tmx", bytes_of("a")}, {"../ETC/b.txd", bytes_of("b")}}), "VOL:\\BLBRD\\B_GP000.BIN");
  ASSERT_EQ(p.make(), PAK_OK);
  Bytes plain = bytes_of("plain");
  // Zero-initialised, so its pack flag is 0 and the label carries no pack part.
  CDvdReadReq single{};
  std::strcpy(single.path, "VOL:\\FONTS\\SYSFONTALL.FNT");
  ASSERT_GE(H_SetFileList(&single, plain.data(), u32(plain.size()), single.path), 0);
  struct Case {
    const char* path;
    const char* said;
  } cases[] = {
      {"blbrd/logo/a.tmx",
       "vost: disc: VOL:\\BLBRD\\LOGO\\A.TMX (pack VOL:\\BLBRD\\B_GP000.BIN, member LOGO\\A.TMX): bad 7\n"},
      {"etc/b.txd", "vost: disc: VOL:\\BLBRD\\..\\ETC\\B.TXD (pack VOL:\\BLBRD\\B_GP000.BIN, member ..\\ETC\\B.TXD): bad 7\n"},
      {"Fonts/SysFontAll.fnt", "vost: disc: VOL:\\FONTS\\SYSFONTALL.FNT: bad 7\n"},
      {"/tmp/host.tmx", "vost: disc: /tmp/host.tmx: bad 7\n"},
  };
  for (const Case& c : cases) {
    testing::internal::CaptureStderr();
    H_CDvdRefuse(c.path, "bad %d", 7);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), c.said);
  }
  // Room for 11 characters and the terminator, exactly the length of "VOL:\BLBRD\"; the label is
  // cut to fit and still terminated.
  char small[12];
  H_CDvdFileLabel("blbrd/logo/a.tmx", small, sizeof small);
  EXPECT_STREQ(small, "VOL:\\BLBRD\\");
  // No HeldPack owns this request, so its entry, which points into the local `plain`, has to be
  // removed by hand.
  H_DelFileList(&single);
}

class CdvdFileFunctions : public CdvdPak {
 protected:
  void SetUp() override {
    // Must come first: the base set-up empties the file list and would drop the pack's members if
    // they were already registered.
    CdvdPak::SetUp();
    Bytes hundred = filled(100, 0);
    pak = std::make_unique<HeldPack>(pack::write({
        {"HUNDRED.BIN", hundred},
        {"LINES.TXT", bytes_of("XY\r\nZ")},
        {"EMPTY.BIN", {}},
    }), "VOL:\\FONTS\\SIZE12\\F.BIN");
    ASSERT_EQ(pak->make(), PAK_OK);
    fi = RwOsGetFileInterface();
  }
  void TearDown() override {
    // The pack goes first, so that its destructor removes its entries from a list that still holds
    // them.
    pak.reset();
    CdvdPak::TearDown();
  }
  std::unique_ptr<HeldPack> pak;
  RwFileFunctions* fi = nullptr;
};

TEST_F(CdvdFileFunctions, SixSlotsAreRedirected) {
  EXPECT_EQ(H_FILE_SYS_CHG, 1u);
  EXPECT_EQ(fi->rwfopen, &H_PakFOpen);
  EXPECT_EQ(fi->rwfclose, &H_PakFClose);
  EXPECT_EQ(fi->rwfread, &H_PakFRead);
  EXPECT_EQ(fi->rwfgets, &H_PakFGets);
  EXPECT_EQ(fi->rwfeof, &H_PakFEof);
  EXPECT_EQ(fi->rwfseek, &H_PakFSeek);
  EXPECT_NE(fi->rwftell, nullptr);
  // The engine's existence check opens through the open slot: it sees the files in memory.
  EXPECT_TRUE(fi->rwfexist("fonts/size12/hundred.bin"));
  EXPECT_FALSE(fi->rwfexist("fonts/size12/absent.bin"));
}

TEST_F(CdvdFileFunctions, ReadStopsAtTheEnd) {
  void* f = fi->rwfopen("fonts/size12/hundred.bin", "rb");
  ASSERT_NE(f, nullptr);
  // Another spelling of the same member, open at the same time, to show below that `f` and `g` do
  // not share a position.
  void* g = fi->rwfopen("FONTS\\SIZE12\\HUNDRED.BIN", "rb");
  ASSERT_NE(g, nullptr);
  u8 buf[128] = {};
  EXPECT_EQ(fi->rwfread(buf, 1, 70, f), 70u);
  EXPECT_EQ(buf[69], 69);
  EXPECT_EQ(fi->rwfeof(f), 0);
  std::memset(buf, 0xCC, sizeof buf);
  // 70 of the 100 bytes are used up, so a request for 100 gives 30, and the 0xCC at index 30 shows
  // that nothing was written past them.
  EXPECT_EQ(fi->rwfread(buf, 1, 100, f), 30u);
  EXPECT_EQ(buf[0], 70);
  EXPECT_EQ(buf[29], 99);
  EXPECT_EQ(buf[30], 0xCC);
  EXPECT_EQ(fi->rwfread(buf, 1, 100, f), 0u);
  EXPECT_EQ(fi->rwfeof(f), -1);
  // Each open file has its own position.
  EXPECT_EQ(fi->rwfread(buf, 4, 2, g), 8u);
  EXPECT_EQ(buf[7], 7);
  EXPECT_EQ(fi->rwfclose(f), 0);
  EXPECT_EQ(fi->rwfclose(g), 0);
  EXPECT_EQ(fi->rwfopen("fonts/size12/nothere.bin", "rb"), nullptr);
}

TEST_F(CdvdFileFunctions, EmptyMemberIsAtItsEndAtOnce) {
  void* f = fi->rwfopen("fonts/size12/empty.bin", "rb");
  ASSERT_NE(f, nullptr);
  u8 buf[4];
  EXPECT_EQ(fi->rwfeof(f), -1);
  EXPECT_EQ(fi->rwfread(buf, 1, 4, f), 0u);
  EXPECT_EQ(fi->rwfgets(reinterpret_cast<char*>(buf), 4, f), nullptr);
  // Seeking past the end from the end gives the last byte of a file that has one. With size 0
  // there is none, and the file must still read as ended.
  fi->rwfseek(f, 10, 2);
  EXPECT_EQ(fi->rwfeof(f), -1);
  fi->rwfclose(f);
}

TEST_F(CdvdFileFunctions, LinesEndWithALineFeed) {
  void* f = fi->rwfopen("fonts/size12/lines.txt", "r");
  ASSERT_NE(f, nullptr);
  char buf[80];
  ASSERT_EQ(fi->rwfgets(buf, 80, f), buf);
  EXPECT_STREQ(buf, "XY\n");
  ASSERT_EQ(fi->rwfgets(buf, 80, f), buf);
  EXPECT_STREQ(buf, "Z");
  EXPECT_EQ(fi->rwfgets(buf, 80, f), nullptr);
  // A short buffer takes n - 1 characters; a pair split by it is not folded.
  fi->rwfseek(f, 0, 0);
  // Two characters and the terminator fill the buffer, leaving the position on the "\r". The next
  // two reads then take "\r" and "\n" separately.
  ASSERT_EQ(fi->rwfgets(buf, 3, f), buf);
  EXPECT_STREQ(buf, "XY");
  ASSERT_EQ(fi->rwfgets(buf, 2, f), buf);
  EXPECT_STREQ(buf, "\r");
  ASSERT_EQ(fi->rwfgets(buf, 80, f), buf);
  EXPECT_STREQ(buf, "\n");
  // The "Z" is still unread, so the null comes from a buffer length that has no room even for the
  // terminator.
  EXPECT_EQ(fi->rwfgets(buf, 0, f), nullptr);
  fi->rwfclose(f);
}

TEST_F(CdvdFileFunctions, SeekOrigins) {
  // The handle is itself a list entry structure, which lets the cases below set and check the
  // position directly.
  auto* f = static_cast<H_FILE_LIST*>(fi->rwfopen("fonts/size12/hundred.bin", "rb"));
  ASSERT_NE(f, nullptr);
  struct Case {
    u32 from;
    s32 offset, origin;
    u32 to;
  } cases[] = {
      {0, 10, 2, 99},     // past the end from the end: the last byte
      {0, -5, 2, 95},
      {0, -200, 2, 99},   // before the start from the end: the last byte as well
      {0, 0, 2, 100},
      {50, 500, 0, 100},
      {50, 20, 0, 20},
      {10, 20, 1, 30},
      {10, -1, 1, 110},   // a negative offset is a large one, limited to the size
      {10, 3, 7, 10},     // unknown origin
  };
  // From the current position the offset is limited first and added afterwards: -1 counts as
  // 0xFFFFFFFF, is limited to 100, and 10 + 100 gives 110. The position can therefore lie beyond
  // the size.
  for (const Case& c : cases) {
    f->pos = c.from;
    EXPECT_EQ(fi->rwfseek(f, c.offset, c.origin), 0);
    EXPECT_EQ(f->pos, c.to) << c.from << " " << c.offset << " " << c.origin;
  }
  u8 b;
  // Uses the out-of-range position a seek can produce. Unsigned, 100 - 110 would wrap to a huge
  // remainder, so the read has to give 0 bytes and the end test must hold beyond the size as well.
  f->pos = 110;
  EXPECT_EQ(fi->rwfread(&b, 1, 1, f), 0u);
  EXPECT_EQ(fi->rwfeof(f), -1);
  fi->rwfclose(f);
}

TEST_F(CdvdFileFunctions, OpenWithoutMemoryForTheCopy) {
  // Clears the debug text grid, so the row checked at the end holds only what this open prints.
  H_DbgPrtCls();
  std::vector<void*> taken;
  // Takes blocks of 16 MB until none is left, then of half that size, and so on down to 16 bytes,
  // so that no gap is left for the open's copy of the list entry.
  for (size_t chunk = size_t(1) << 24; chunk >= 16; chunk /= 2)
    while (void* p = ee_heap_alloc(chunk)) taken.push_back(p);
  testing::internal::CaptureStdout();
  void* f = H_PakFOpen("fonts/size12/hundred.bin", "rb");
  std::string out = testing::internal::GetCapturedStdout();
  // The heap is given back before the checks; only the open itself needs it exhausted.
  for (void* p : taken) ee_heap_free(p);
  EXPECT_EQ(f, nullptr);
  EXPECT_EQ(out, " pak open empty \n");
  // The same message also goes to the on-screen grid, where its letters appear as capitals.
  EXPECT_EQ(std::string(H_DbgGridRow(4)).substr(4, 14), "PAK OPEN EMPTY");
}

// The command (mkpack) on a member it cannot read and a pack it cannot write: one line on stderr
// naming the problem, a non-zero exit, and no pack left.
TEST(PackTool, RefusesBadInputAndOutputWithOneLineAndNoFile) {
  namespace fs = std::filesystem;
  // A malformed argument exits with 2, a file that cannot be read or written with 1. The
  // size-limit case works whether the shell counts `ulimit -f` in 512-byte or 1024-byte units: 4
  // of either is less than the 5000-byte member.
  const std::vector<ToolCase> cases = {
      {"a missing member", "", "out.bin A=missing.txt", 1, "mkpack: cannot read missing.txt\n"},
      {"a folder for a member", "mkdir dir;", "out.bin A=dir", 1, "mkpack: cannot read dir\n"},
      {"a member without a name", "", "out.bin =a.txt", 1, "mkpack: : empty member name\n"},
      {"an argument without '='", "", "out.bin a.txt", 2, "mkpack: a.txt: expected NAME=FILE\n"},
      {"a full device", "ln -s /dev/full out.bin;", "out.bin A=a.txt", 1, "mkpack: cannot write out.bin\n"},
      {"a pack larger than the size limit", "head -c 5000 /dev/zero >big; ulimit -f 4;", "out.bin A=big", 1,
       "mkpack: cannot write out.bin\n"},
  };
  RunToolCases("pack/mkpack", cases, {"out.bin"},
               [](const fs::path& dir) { std::ofstream(dir / "a.txt") << "hello\n"; });
}

}  // namespace
