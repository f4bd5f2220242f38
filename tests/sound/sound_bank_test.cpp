// Sound-bank sets: loading into slots, the busy-slot request, bodies that do not fit, bad headers.
#include <gtest/gtest.h>

#include <cstring>

#include "sound_fixture.h"

namespace {

constexpr s32 kBankRow = 0;  // slot 0, record 2

TEST_F(SoundTest, StartUpSetsLoadIntoTheirSlotsAndBind) {
  SetupSe(0, 2);
  SetupSe(1, 3);
  SetupSe(2, 4);
  EXPECT_EQ(SyncSetupSe(0), 0);
  int n = 0;
  while (!(SyncSetupSe(0) && SyncSetupSe(1) && SyncSetupSe(2)) && n < 100) {
    frame();
    ++n;
  }
  // At least four frames from request to idle, plus two disc reads.
  EXPECT_GE(n, 4);
  EXPECT_LT(n, 100);
  for (s32 slot = 0; slot < 3; ++slot) {
    EXPECT_EQ(H_SND_COM_CB[slot].bound, 1u) << slot;
    EXPECT_EQ(H_SND_COM_CB[slot].set, slot + 2) << slot;
    EXPECT_EQ(H_SeReadCb[slot].loaded, 1u) << slot;
  }
  // The header stays in IOP memory while bound; the body's buffer went back.
  EXPECT_EQ(iop_sysmem_used(), 3u * ((H_SND_COM_CB[0].hd_size + 63) & ~63u));
  // The same set again is nothing; a new set unbinds the old one at once.
  SetupSe(0, 2);
  EXPECT_EQ(H_SeReadCb[0].state, SE_READ_LOADED);
  SetupSe(0, 15);
  frame();
  EXPECT_EQ(H_SND_COM_CB[0].bound, 0u);
  load_banks({{0, 15}});
  EXPECT_EQ(H_SND_COM_CB[0].set, 15);
  EXPECT_EQ(H_SND_COM_CB[0].bound, 1u);
}

// As built, a set requested while its slot was still loading another was dropped by the bank layer,
// and the request then reported the earlier set as loaded.
TEST_F(SoundTest, ASetRequestedWhileItsSlotLoadsWaitsAndLoadsThatSet) {
  SetupSe(0, 2);
  frames(3);
  ASSERT_NE(H_SND_COM_CB[0].state, SND_COM_ST_IDLE);
  SetupSe(0, 4);
  for (int i = 0; i < 100 && !SyncSetupSe(0); ++i) frame();
  ASSERT_EQ(SyncSetupSe(0), 1);
  EXPECT_EQ(H_SND_COM_CB[0].set, 4);
  EXPECT_EQ(H_SND_COM_CB[0].bound, 1u);
  // The same set asked for again while it loads is simply awaited.
  SetupSe(1, 3);
  frames(3);
  SetupSe(1, 3);
  for (int i = 0; i < 100 && !SyncSetupSe(1); ++i) frame();
  EXPECT_EQ(H_SND_COM_CB[1].set, 3);
  EXPECT_EQ(H_SND_COM_CB[1].bound, 1u);
}

// As built, a body larger than its slot's area was sent all the same and overwrote the start of
// the next slot's sounds.
TEST_F(SoundTest, ABodyLargerThanItsSlotIsRefusedAndTheNextSlotKeepsItsSounds) {
  load_banks({{0, 2}, {2, 4}});
  const u32 area2 = H_SND_COM_CB[2].spu2;
  std::vector<u8> before(spu2_memory(area2, 4096), spu2_memory(area2, 4096) + 4096);
  // One sound of 60,000 samples: 120,000 bytes against slot 1's 118,748.
  bankw::Sound big;
  big.samples.assign(60000, 12345);
  bankw::Bank b;
  std::string why;
  ASSERT_TRUE(bankw::write({big}, &b, &why)) << why;
  disc.put("SOUND/SE02.HD", b.hd);
  disc.put("SOUND/SE02.BD", b.bd);
  testing::internal::CaptureStderr();
  load_banks({{1, 3}});
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            "vost: sound: VOL:\\SOUND\\SE02.BD: 120000 bytes do not fit the 118748 bytes of bank slot 1\n");
  EXPECT_EQ(H_SND_COM_CB[1].bound, 0u);
  EXPECT_EQ(std::memcmp(before.data(), spu2_memory(area2, 4096), 4096), 0);
  // Its sounds play nothing; the others still do.
  for (s32 r = 0; r < 249; ++r)
    if (SeTbl[r].kind == SE_KIND_BANK && SeTbl[r].slot == 1) {
      ReqSe(r);
      EXPECT_FALSE(sk_voice_state(SeTbl[r].voice, nullptr, nullptr));
      break;
    }
  ReqSe(kBankRow);
  EXPECT_TRUE(sk_voice_state(SeTbl[kBankRow].voice, nullptr, nullptr));
}

TEST_F(SoundTest, DamagedOrMissingBankFilesAreRefusedAndNeverBlockTheLoad) {
  struct Case {
    const char* name;
    std::vector<u8> hd;
    bool body;
    const char* line;
  } cases[] = {
      {"garbage", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 0, 0, 0, 0}, true, "vost: sound: VOL:\\SOUND\\SE01.HD: not a sound-bank header\n"},
      {"cut", std::vector<u8>(sample_sound("SOUND/SE01.HD").begin(), sample_sound("SOUND/SE01.HD").begin() + 40), true,
       "vost: sound: VOL:\\SOUND\\SE01.HD: the header ends inside its sound list\n"},
      // A body shorter than the header says may be either file's fault: both are named.
      {"no body", sample_sound("SOUND/SE01.HD"), false,
       "vost: sound: VOL:\\SOUND\\SE01.BD: the body is shorter than its header says (header VOL:\\SOUND\\SE01.HD)\n"},
      {"empty", {}, true, "vost: sound: VOL:\\SOUND\\SE01.HD: an empty file, not a sound-bank header\n"},
      // Garbage whose body-size word is larger than the body is still the header's fault.
      {"garbage claiming a large body", {'R', 'I', 'F', 'F', 1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF}, true,
       "vost: sound: VOL:\\SOUND\\SE01.HD: not a sound-bank header\n"},
  };
  for (const Case& c : cases) {
    disc.put("SOUND/SE01.HD", c.hd);
    if (!c.body) std::filesystem::remove(std::filesystem::path(disc.root()) / "SOUND/SE01.BD");
    boot();
    testing::internal::CaptureStderr();
    load_banks({{0, 2}});
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(c.line), std::string::npos) << c.name << ": " << err;
    EXPECT_EQ(H_SND_COM_CB[0].bound, 0u) << c.name;
    ReqSe(kBankRow);
    frames(3);
    EXPECT_EQ(peak(), 0) << c.name;
    EXPECT_EQ(iop_sysmem_used(), 0u) << c.name;
  }
}

TEST(SoundBankFormat, HeadersAreCheckedAgainstTheirBody) {
  bankw::Sound s;
  s.samples.assign(100, 1);
  s.loop_start = 10;
  bankw::Bank b;
  std::string why;
  ASSERT_TRUE(bankw::write({s, s}, &b, &why));
  BankInfo info;
  ASSERT_EQ(bank_read_header(b.hd.data(), b.hd.size(), u32(b.bd.size()), &info), nullptr);
  EXPECT_EQ(info.sounds, 2u);
  EXPECT_EQ(info.sound[1].offset, 256u);  // 200 bytes, then the next 64-byte boundary
  EXPECT_EQ(info.sound[1].loop_start, 10u);
  struct Case {
    size_t at;
    u8 value;
    const char* why;
  } cases[] = {
      {0, 'X', "not a sound-bank header"},
      {4, 2, "an unknown bank version"},
      {6, 0, "a sound count out of range"},
      {6, 200, "a sound count out of range"},
      {7, 1, "a sound count out of range"},
      {12 + 16, 1, "a sound starts on an odd byte"},
      {12 + 16 + 5, 1, "a sound lies outside the body"},
      {12 + 8, 200, "a loop starts after its sound"},
      {12 + 13, 0, "a sample rate out of range"},
      {12 + 14, 128, "a volume or pan out of range"},
  };
  for (const Case& c : cases) {
    std::vector<u8> hd = b.hd;
    hd[c.at] = c.value;
    const char* got = bank_read_header(hd.data(), hd.size(), u32(b.bd.size()), &info);
    EXPECT_STREQ(got, c.why) << c.at;
  }
  EXPECT_STREQ(bank_read_header(b.hd.data(), b.hd.size(), u32(b.bd.size()) - 2, &info),
               "the body is shorter than its header says");
  EXPECT_STREQ(bank_read_header(b.hd.data(), 27, u32(b.bd.size()), &info), "the header ends inside its sound list");
}

TEST(SoundBankFiles, TheSetListNamesEverySet) {
  EXPECT_STREQ(HD_BD_FILE_LIST[0].hd, "sound/BSE.hd");
  EXPECT_STREQ(HD_BD_FILE_LIST[1].bd, "sound/BSE.bd");
  EXPECT_STREQ(HD_BD_FILE_LIST[2].sq, "sound/SE01.sq");
  EXPECT_STREQ(HD_BD_FILE_LIST[7].hd, "sound/SE06.hd");
  for (int i = 8; i < HD_BD_FILE_SETS; ++i) {
    char want[32];
    std::snprintf(want, sizeof want, "sound/SE08_%02d.hd", i - 7);
    EXPECT_STREQ(HD_BD_FILE_LIST[i].hd, want) << i;
  }
}

}  // namespace
