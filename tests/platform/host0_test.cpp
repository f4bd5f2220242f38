// The host folder device: paths mapped and confined, names found in any case, links that lead out
// refused, writes landing whole through a temporary file.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/host0/host0.h"

namespace fs = std::filesystem;

namespace {

// Gives each test its own temporary tree, with the device's root one level below the top so that
// secret.txt sits just outside it. A breach of the confinement then has a real file to reach, and
// its contents show whether it was touched.
class Host0Test : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vost-host0-XXXXXX";
    base = mkdtemp(tmpl);
    root = base + "/root";
    fs::create_directories(root + "/TEST/PELIQUAR");
    put(root + "/TEST/PELIQUAR/a.txt", "inside");
    put(base + "/secret.txt", "outside");
    ASSERT_TRUE(host0_set_root(root.c_str()));
  }
  // The device lets go of the folder before it is deleted. remove_all does not follow symbolic
  // links, so a link back to base cannot make it loop, and the error_code form keeps a failed
  // cleanup from throwing.
  void TearDown() override {
    host0_set_root(nullptr);
    std::error_code ec;
    fs::remove_all(base, ec);
  }
  static void put(const std::string& path, const std::string& text) { std::ofstream(path, std::ios::binary) << text; }
  // Gives an empty string for a file that cannot be opened, so a missing file and an empty one
  // look the same to the caller.
  static std::string get(const std::string& path) {
    std::ifstream f(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(f), {});
  }
  // Folds success and failure into one string: the contents, or the error code in angle brackets,
  // so -5 would come back as <-5>. It makes a single read of at most 64 bytes, which limits it to
  // short files.
  static std::string read_all(const char* name) {
    s32 fd = sceOpen(name, SCE_RDONLY);
    if (fd < 0) return "<" + std::to_string(fd) + ">";
    char buf[64];
    s32 n = sceRead(fd, buf, sizeof buf);
    sceClose(fd);
    return std::string(buf, size_t(n < 0 ? 0 : n));
  }
  std::string base, root;
};

TEST(Host0Map, PathsMapBelowTheFolderOrAreRefused) {
  struct Case {
    const char* path;
    const char* rel;  // nullptr: refused with `why`
    const char* why;
  };
  // The prefix up to the last slash is 19 characters, so 237 more make 256, which is refused; the
  // final check of this test uses 236 to show that 255 still maps.
  const std::string long_path = "host0:/qrt604/data/" + std::string(237, 'a');  // 256 bytes
  // The folder prefix matches in any case and with either kind of slash, while the remainder keeps
  // its spelling. Dot-dot is resolved on the text: a/../b gives b, but a/../../../etc steps back
  // over a and then above the folder.
  const Case cases[] = {
      {"host0:/qrt604/data", "", nullptr},
      {"host0:/qrt604/data/", "", nullptr},
      {"host0:qrt604/DATA/test/peliquar", "test/peliquar", nullptr},
      {"host0:\\qrt604\\data\\3D\\.\\x.seq", "3D/x.seq", nullptr},
      {"pfs0:/qrt604/data/out.bin", "out.bin", nullptr},
      {"host0:/qrt604/data/a/../b", "b", nullptr},
      {"host0:/qrt604/data/..", nullptr, "climbs above the folder"},
      {"host0:/qrt604/data/a/../../../etc", nullptr, "climbs above the folder"},
      {"host0:/etc/passwd", nullptr, "not below host0:/qrt604/data"},
      {"host0:/qrt604", nullptr, "not below host0:/qrt604/data"},
      {"/etc/passwd", nullptr, "not a host0 path"},
      {"mc0:/x", nullptr, "not a host0 path"},
      {"host0:/qrt604/data/a\nb", nullptr, "holds a control byte"},
      {long_path.c_str(), nullptr, "too long"},
  };
  for (const Case& c : cases) {
    std::string rel;
    const char* why = nullptr;
    const bool ok = host0_map(c.path, &rel, &why);
    EXPECT_EQ(ok, c.rel != nullptr) << c.path;
    if (c.rel) EXPECT_EQ(rel, c.rel) << c.path;
    else EXPECT_STREQ(why, c.why) << c.path;
  }
  std::string rel;
  const char* why = nullptr;
  // The explicit length carries the view past the embedded zero; built from the bare literal it
  // would end at a, which is an acceptable path.
  EXPECT_FALSE(host0_map(std::string_view("host0:/qrt604/data/a\0b", 23), &rel, &why));
  EXPECT_STREQ(why, "holds a control byte");
  EXPECT_TRUE(host0_map("host0:/qrt604/data/" + std::string(236, 'a'), &rel, &why));
}

TEST_F(Host0Test, NamesResolveInAnyCaseAndLinksStayInside) {
  EXPECT_EQ(read_all("host0:/qrt604/data/test/peliquar/A.TXT"), "inside");
  fs::create_symlink(base + "/secret.txt", root + "/out.txt");
  fs::create_symlink(base, root + "/up");
  fs::create_symlink("TEST/PELIQUAR/a.txt", root + "/in.txt");
  EXPECT_EQ(read_all("host0:/qrt604/data/in.txt"), "inside");
  testing::internal::CaptureStderr();
  EXPECT_EQ(read_all("host0:/qrt604/data/out.txt"), "<" + std::to_string(-EACCES) + ">");
  EXPECT_EQ(read_all("host0:/qrt604/data/up/secret.txt"), "<" + std::to_string(-EACCES) + ">");
  EXPECT_EQ(sceDopen("host0:/qrt604/data/up"), -EACCES);
  // Truncating through the link would empty the outside file; the later look at secret.txt shows
  // that the refusal came first.
  EXPECT_EQ(sceOpen("host0:/qrt604/data/out.txt", SCE_WRONLY | SCE_CREAT | SCE_TRUNC), -EACCES);
  EXPECT_EQ(sceOpen("host0:/qrt604/data/../secret.txt", SCE_RDONLY), -EACCES);
  // The host path of a name is where its links end, and one that ends outside is refused.
  std::string host;
  EXPECT_FALSE(host0_host_path("host0:/qrt604/data/out.txt", &host));
  EXPECT_FALSE(host0_host_path("host0:/qrt604/data/UP", &host));
  ASSERT_TRUE(host0_host_path("host0:/qrt604/data/IN.TXT", &host));
  // Compared with host0_root() and not the fixture's root, so the check does not depend on how the
  // device spells the folder it was given.
  EXPECT_EQ(host, host0_root() + "/TEST/PELIQUAR/a.txt");
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("vost: host0: host0:/qrt604/data/UP: leads out of the folder\n"), std::string::npos) << err;
  EXPECT_NE(err.find("vost: host0: host0:/qrt604/data/out.txt: leads out of the folder\n"), std::string::npos) << err;
  EXPECT_NE(err.find("vost: host0: host0:/qrt604/data/../secret.txt: climbs above the folder\n"), std::string::npos);
  EXPECT_EQ(get(base + "/secret.txt"), "outside");

  // A listing: "." and ".." first, then by name, with each entry's kind.
  s32 d = sceDopen("host0:/qrt604/data");
  ASSERT_GE(d, 0);
  std::string seen;
  sce_dirent e;
  while (sceDread(d, &e) > 0)
    seen += std::string(e.d_name) + (e.d_stat.st_mode == SCE_STM_FDIR ? "/ " : e.d_stat.st_mode == SCE_STM_FLNK ? "@ " : " ");
  sceDclose(d);
  // Names sort by byte value, which puts the capitals of TEST ahead of in.txt. Links are listed as
  // links even when opening them is refused.
  EXPECT_EQ(seen, "./ ../ TEST/ in.txt@ out.txt@ up@ ");
}

TEST_F(Host0Test, WritesLandWholeAtTheClose) {
  const char* name = "host0:/qrt604/data/TEST/PELIQUAR/a.txt";
  s32 fd = sceOpen(name, SCE_RDWR | SCE_APPEND);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sceWrite(fd, "+more", 5), 5);
  EXPECT_EQ(get(root + "/TEST/PELIQUAR/a.txt"), "inside");  // the old file stands until the close
  EXPECT_EQ(sceClose(fd), 0);
  EXPECT_EQ(get(root + "/TEST/PELIQUAR/a.txt"), "inside+more");
  fd = sceOpen("host0:/qrt604/data/new.bin", SCE_WRONLY | SCE_CREAT | SCE_TRUNC);
  ASSERT_GE(fd, 0);
  EXPECT_EQ(sceWrite(fd, "abc", 3), 3);
  EXPECT_EQ(sceClose(fd), 0);
  EXPECT_EQ(get(root + "/new.bin"), "abc");
  EXPECT_EQ(sceOpen("host0:/qrt604/data/none/new.bin", SCE_WRONLY | SCE_CREAT), -ENOENT);
  EXPECT_EQ(sceOpen("host0:/qrt604/data/TEST", SCE_WRONLY | SCE_CREAT), -EISDIR);
  // No temporary file is left behind.
  int files = 0;
  for (const auto& f : fs::recursive_directory_iterator(root)) files += f.is_regular_file();
  // The two are a.txt and new.bin; secret.txt lies outside root and is not counted. A leftover
  // from the two refused opens would show up here as well.
  EXPECT_EQ(files, 2);
}

TEST(Host0Unconfigured, ListsNothingAndEveryOpenFails) {
  host0_set_root(nullptr);
  testing::internal::CaptureStderr();
  EXPECT_LT(sceOpen("host0:/qrt604/data/x", SCE_RDONLY), 0);
  EXPECT_LT(sceDopen("host0:/qrt604/data"), 0);
  // The whole output is compared, so each of the two calls must print its line exactly once.
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "vost: host0: not configured\nvost: host0: not configured\n");
}

}  // namespace
