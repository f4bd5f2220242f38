// The virtual console's disc: the host folder look-up, the read-only file system and the file layer.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/disc/adxf.h"
#include "platform/disc/disc.h"
#include "platform/disc/libcdvd.h"
#include "platform/disc/rofs.h"

namespace {

namespace fs = std::filesystem;

// Each test gets a temporary folder of its own, with the disc in a subfolder so that files can
// also lie beside it. The host names are in mixed case on purpose: the tests ask for them in other
// spellings.
class DiscFolder : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/vost-vc-XXXXXX";
    // mkdtemp overwrites the X's in place, which is why the template is a writable array and not a
    // string literal.
    base = mkdtemp(tmpl);
    root = base + "/disc";
    put("3D/Dungeon/Pack/D001.bin", std::string(5000, 'p'));
    put("ADV/a.mtx", "hello");
    put("outside.txt", "");
    // put() writes only below the disc's root, so the file is made there and then moved one level
    // up. It exists on the host but is not on the disc.
    fs::rename(root + "/outside.txt", base + "/outside.txt");
    ASSERT_TRUE(disc_set_root(root.c_str()));
    adxf_reset();
    // The poll count outlives a test, and some tests change it; the default is put back before
    // each one.
    disc_set_read_polls(DISC_READ_POLLS_DEFAULT);
    ROFS_Init(5, 1, 785, nullptr);
    ASSERT_EQ(ADXF_AddRofsVol("VOL", "CDV:/VOST/datat.cvm", nullptr), 0);
    ADXF_SetDefDev("VOL");
  }
  void TearDown() override {
    adxf_reset();
    disc_set_root(nullptr);
    fs::remove_all(base);
  }
  void put(const std::string& rel, const std::string& text) {
    fs::path p = fs::path(root) / rel;
    fs::create_directories(p.parent_path());
    std::ofstream(p, std::ios::binary) << text;
  }
  // The ASSERT returns from this helper only. A test that calls it goes on after a failure here,
  // with the directory unchanged.
  void set_dir(const char* dir) {
    RofsDirRec rec = rofs_make_dirrec(dir, 0);
    ASSERT_EQ(ROFS_SetDir("VOL", &rec), ROFS_ERR_OK);
  }
  std::string base, root;
};

TEST_F(DiscFolder, NamesAreFoundInAnyCase) {
  std::string host;
  EXPECT_TRUE(disc_find_file("\\3D\\DUNGEON\\PACK\\", "D001.BIN", &host));
  // The look-up gives the resolved path, so the expected one is made canonical too; /tmp may
  // itself be a link on some hosts.
  EXPECT_EQ(host, fs::canonical(root + "/3D/Dungeon/Pack/D001.bin").string());
  EXPECT_TRUE(disc_find_file("\\adv\\", "A.MTX", &host));
  EXPECT_TRUE(disc_find_dir("\\3d\\dungeon\\", &host));
  EXPECT_FALSE(disc_find_file("\\3D\\DUNGEON\\", "PACK", &host)) << "a folder is not a file";
  EXPECT_FALSE(disc_find_file("\\ADV\\", "B.MTX", &host));
  // With two spellings of one name, the exact one wins; otherwise the smallest, whatever the
  // folder's order.
  put("ADV/Twin.TXT", "1");
  // This needs a host file system that tells upper from lower case; elsewhere the second put()
  // would overwrite the first file.
  put("ADV/twin.txt", "2");
  EXPECT_TRUE(disc_find_file("\\ADV\\", "twin.txt", &host));
  EXPECT_EQ(fs::path(host).filename(), "twin.txt");
  // Neither file is spelled like this, so the byte order decides: 'T' (0x54) sorts before 't'
  // (0x74), and Twin.TXT wins.
  EXPECT_TRUE(disc_find_file("\\ADV\\", "TWIN.TXT", &host));
  EXPECT_EQ(fs::path(host).filename(), "Twin.TXT");
}

TEST_F(DiscFolder, NothingOutsideTheFolderIsReachable) {
  std::string host;
  fs::create_symlink(base + "/outside.txt", root + "/ADV/LINKOUT.TXT");
  // UP leads to the folder that holds both the disc and outside.txt, so a look-up that followed it
  // would find a real file.
  fs::create_symlink(base, root + "/ADV/UP");
  fs::create_symlink(root + "/ADV/a.mtx", root + "/ADV/LINKIN.TXT");
  const char* names[] = {"..", ".", "", "../outside.txt", "/etc/passwd", "a/b", "LINKOUT.TXT"};
  for (const char* n : names) EXPECT_FALSE(disc_find_file("\\ADV\\", n, &host)) << n;
  EXPECT_FALSE(disc_find_file("\\..\\", "outside.txt", &host));
  // Two steps up from ADV end in the folder where outside.txt does exist. The look-up must fail
  // because of the path, not because the file is absent.
  EXPECT_FALSE(disc_find_file("\\ADV\\..\\..\\", "outside.txt", &host));
  EXPECT_FALSE(disc_find_file("\\ADV\\UP\\", "outside.txt", &host));
  EXPECT_FALSE(disc_find_dir("\\ADV\\UP\\", &host));
  EXPECT_TRUE(disc_find_file("\\ADV\\", "LINKIN.TXT", &host)) << "a link that stays on the disc is followed";
  set_dir("\\ADV\\");
  EXPECT_EQ(ADXF_Open("VOL:LINKOUT.TXT", nullptr), nullptr);
  EXPECT_EQ(ADXF_Open("VOL:..", nullptr), nullptr);
  EXPECT_EQ(ADXF_Open("VOL:\\ADV\\A.MTX", nullptr), nullptr) << "only bare names are opened";
}

TEST_F(DiscFolder, DriveIsReadyOnlyWithADisc) {
  EXPECT_EQ(sceCdInit(SCECdINIT), 1);
  EXPECT_EQ(sceCdMmode(SCECdDVD), 1);
  EXPECT_EQ(sceCdDiskReady(0), SCECdComplete);
  disc_set_root(nullptr);
  EXPECT_EQ(sceCdDiskReady(0), SCECdNotReady);
  EXPECT_FALSE(disc_set_root((base + "/outside.txt").c_str())) << "a file is no disc";
  EXPECT_FALSE(disc_set_root((base + "/none").c_str()));
  // The volume stays mounted without a disc; its files cannot be opened until one is back.
  EXPECT_EQ(ADXF_AddRofsVol("VOL", "CDV:/VOST/datat.cvm", nullptr), 0);
  // VOL was already mounted, so adding it again takes no new place; VOL2 would need a second one,
  // and ROFS_Init was given 1.
  EXPECT_EQ(ADXF_AddRofsVol("VOL2", "x", nullptr), ADXF_ERR_FATAL) << "one volume was asked for";
  EXPECT_EQ(ADXF_Open("VOL:A.MTX", nullptr), nullptr);
  ASSERT_TRUE(disc_set_root(root.c_str()));
  set_dir("\\ADV\\");
  ADXF f = ADXF_Open("VOL:A.MTX", nullptr);
  EXPECT_NE(f, nullptr);
  ADXF_Close(f);
}

TEST_F(DiscFolder, DirectoryRecordsAreChecked) {
  RofsDirRec rec = rofs_make_dirrec("\\3D\\", 1);
  // Eight bytes are compared, the whole tag without a terminator.
  EXPECT_EQ(std::memcmp(rec.tag, "#DirLst#", 8), 0);
  EXPECT_EQ(ROFS_SetDir("NOVOL", &rec), ROFS_ERR_NOVOL);
  EXPECT_EQ(ROFS_SetDir("vol", &rec), ROFS_ERR_OK) << "volume names are not case-sensitive";
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\3D\\");
  RofsDirRec bad = rec;
  bad.tag[0] = 'x';
  EXPECT_EQ(ROFS_SetDir("VOL", &bad), ROFS_ERR_PARAM);
  EXPECT_EQ(ROFS_SetDir("VOL", nullptr), ROFS_ERR_PARAM);
  // The two refused records must leave the directory set by the good one in force.
  EXPECT_STREQ(rofs_current_dir("VOL"), "\\3D\\");
  EXPECT_EQ(rofs_current_dir("NOVOL"), nullptr);
}

TEST_F(DiscFolder, ReadCompletesOnAFixedPoll) {
  set_dir("\\3D\\DUNGEON\\PACK\\");
  ADXF f = ADXF_Open("VOL:d001.BIN", nullptr);
  ASSERT_NE(f, nullptr);
  EXPECT_EQ(ADXF_GetFsizeByte(f), 5000);
  // 5000 bytes fill two sectors and part of a third, and the size in sectors is rounded up.
  EXPECT_EQ(ADXF_GetFsizeSct(f), 3);
  EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_STOP);
  // 0xAA is neither the file's 'p' nor the zero padding, so bytes that were not written can be
  // told from both.
  std::vector<std::uint8_t> buf(3 * ADXF_SECTOR_SIZE, 0xAA);
  disc_set_read_polls(4);
  // Five sectors are asked for and three are left. The buffer holds exactly three, so accepting
  // more would write past its end.
  EXPECT_EQ(ADXF_ReadNw(f, 5, buf.data()), 3) << "only the file's sectors are accepted";
  EXPECT_EQ(ADXF_ReadNw(f, 1, buf.data()), ADXF_ERR_PRM) << "one read at a time";
  // Each ADXF_GetStat call counts as one poll. With the count at 4, three calls report READING and
  // the fourth completes the read and delivers the data.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_READING);
  EXPECT_EQ(buf[0], 0xAA) << "the data arrives when the read completes";
  EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_READEND);
  EXPECT_EQ(buf[0], 'p');
  EXPECT_EQ(buf[4999], 'p');
  EXPECT_EQ(buf[5000], 0) << "the last sector is filled with zeros";
  EXPECT_EQ(buf.back(), 0);
  EXPECT_EQ(ADXF_Tell(f), 3);
  EXPECT_EQ(ADXF_ReadNw(f, 1, buf.data()), 0) << "nothing left";
  for (int i = 0; i < 3; ++i) EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_READING) << "an empty read takes as long";
  EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_READEND);
  // The position stood at the end after the first read, so without the seek the next read would
  // again accept nothing.
  EXPECT_EQ(ADXF_Seek(f, 1, ADXF_SEEK_SET), 1);
  disc_set_read_polls(1);
  std::fill(buf.begin(), buf.end(), 0xAA);
  EXPECT_EQ(ADXF_ReadNw(f, 1, buf.data()), 1);
  EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_READEND);
  EXPECT_EQ(buf[0], 'p');
  // One sector was read, so the second sector of the buffer still holds the fill.
  EXPECT_EQ(buf[ADXF_SECTOR_SIZE], 0xAA);
  EXPECT_EQ(adxf_open_count(), 1);
  ADXF_Close(f);
  EXPECT_EQ(adxf_open_count(), 0);
  EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_ERROR) << "a closed handle";
}

TEST_F(DiscFolder, ScratchedReadAndShrunkFileReportErrors) {
  set_dir("\\ADV\\");
  std::vector<std::uint8_t> buf(ADXF_SECTOR_SIZE);
  ADXF f = ADXF_Open("A.MTX", nullptr);  // on the default volume
  ASSERT_NE(f, nullptr);
  adxf_fail_reads(1);
  disc_set_read_polls(1);
  // The read is still accepted in full; the failure shows only in the status once the read
  // completes.
  ASSERT_EQ(ADXF_ReadNw(f, 1, buf.data()), 1);
  EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_ERROR);
  ADXF_Close(f);
  f = ADXF_Open("VOL:A.MTX", nullptr);
  ASSERT_NE(f, nullptr);
  // The handle was opened when the file had 5 bytes ("hello"). Now 2 are left, so the sector can't
  // be filled with what the handle counted on.
  fs::resize_file(root + "/ADV/a.mtx", 2);
  ASSERT_EQ(ADXF_ReadNw(f, 1, buf.data()), 1);
  EXPECT_EQ(ADXF_GetStat(f), ADXF_STAT_ERROR) << "the file lost bytes the handle promised";
  ADXF_Close(f);
}

TEST_F(DiscFolder, HandlesRunOut) {
  set_dir("\\ADV\\");
  std::vector<ADXF> open;
  while (ADXF f = ADXF_Open("VOL:A.MTX", nullptr)) open.push_back(f);
  // The loop above ends only when an open returns null, so the limit on handles is also what lets
  // the test finish.
  EXPECT_EQ(open.size(), size_t(ADXF_OBJ_MAX));
  // One close must free a place that the next open can use.
  ADXF_Close(open.back());
  EXPECT_NE(ADXF_Open("VOL:A.MTX", nullptr), nullptr);
}

}  // namespace
