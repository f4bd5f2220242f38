// A loaded save record's PDA, quest and guild values are checked once: what lies outside its table
// becomes its "none" with a line naming it, and good values pass untouched.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/plugins/rprandom.h"
#include "pda/m_pda_dat.h"
#include "pda/m_qst.h"
#include "state/h_memcrd_draw.h"
#include "state/vost_dat.h"

namespace {

// Puts quest, guild, mail and settings values into the global store, sends them through a save and
// a load, and checks both the loaded store and what the load printed to stderr. Each test writes
// its values first, then calls round_trip, and only then reads the store, which by that time holds
// what the load left there. Good values must come back without a printed line, damaged ones
// mended, and a mended mail list must serve a later deletion.
class LoadCheck : public ::testing::Test {
 protected:
  void SetUp() override {
    RpRandomSeed(12345);
    Init_StBuff();
    St_GetPDAWork()->announce = 0;
  }
  // Saves the store as it stands, clears it and loads the record back; returns what was printed.
  std::string round_trip() {
    std::vector<u8> record(H_SaveRecordSize());
    H_MakeSaveRecord(record.data());
    // Clearing the store between saving and loading means that nothing found afterwards is left
    // over from the test's own writes.
    Init_StBuff();
    testing::internal::CaptureStderr();
    // A damaged value does not make the load refuse the record: SAVE_RECORD_OK is expected for the
    // mended records too.
    EXPECT_EQ(H_ReadSaveRecord(record.data(), u32(record.size()), true), SAVE_RECORD_OK);
    return testing::internal::GetCapturedStderr();
  }
  static QstWork quest(s16 no, u16 client, u16 word) {
    QstWork q{};
    q.no = no;
    q.client = client;
    q.word[0] = q.word[1] = q.word[2] = word;
    q.item = 12;
    return q;
  }
};

TEST_F(LoadCheck, AGoodRecordLoadsSilentlyAndWhole) {
  SetPDAContWork_Get(0, 0, 3);
  SetPDAContWork_Get(0, 0, 9);
  M_PDA_Flag_GetMelody(14);
  QstWork q = quest(7, 3, 5);
  SetQstWork(0, &q);
  GetGldWork()->trust[2] = 20;
  SetMailWork(12, 40);
  EXPECT_EQ(round_trip(), "");
  EXPECT_EQ(St_GetPDAWork()->mailNum, 2u);
  // The order list runs from newest to oldest: mail 9 was stored after mail 3, so it takes place
  // 0.
  EXPECT_EQ(St_GetPDAWork()->mailOrder[0], 9u);
  // The twelve melodies owned from the start and melody 14 make 13.
  EXPECT_EQ(AddrPDAConfigWork()->melodyNum, 13);
  EXPECT_EQ(GetQstWork(0)->no, 7);
  EXPECT_EQ(GetGldWork()->trust[2], 20);
  EXPECT_EQ(AddrMailDatWork(0)->no, 12);
}

// Each row damages a fresh store, and its mended check then runs on the loaded one. The line text
// is searched for within the output, so it may be just the beginning of a message.
TEST_F(LoadCheck, ValuesOutsideTheirTablesBecomeNone) {
  struct Case {
    const char* name;
    void (*damage)();
    bool (*mended)();
    const char* line;
  } cases[] = {
      {"arrival melody", [] { AddrPDAConfigWork()->arrivalMelody = 20; },
       [] { return AddrPDAConfigWork()->arrivalMelody == 0; }, "arrival melody 20: 0"},
      {"music volume", [] { AddrPDAConfigWork()->volumeBGM = -1; },
       [] { return AddrPDAConfigWork()->volumeBGM == 7; }, "music volume -1: 7"},
      {"no melody owned",
       [] {
         // Mask and count are both emptied, so no melody is owned at all and melodies 0 to 11 are
         // expected back. The next row damages the count alone.
         AddrPDAConfigWork()->melodyMask = 0;
         AddrPDAConfigWork()->melodyNum = 0;
       },
       [] { return AddrPDAConfigWork()->melodyNum == 12 && AddrPDAConfigWork()->melodyList[11] == 11; },
       "no ring melody owned"},
      {"melody count", [] { AddrPDAConfigWork()->melodyNum = 40; },
       [] { return AddrPDAConfigWork()->melodyNum == 12 && AddrPDAConfigWork()->melodyList[12] == 0xFFFF; },
       "owned ring melodies rebuilt"},
      {"quest word",
       [] {
         // Word 40 is the bad value: quest 4 is dropped, quest 5 moves from slot 1 down to slot 0,
         // and qstNum ends at 1.
         QstWork a = quest(4, 1, 40), b = quest(5, 2, 3);
         SetQstWork(0, &a);
         SetQstWork(1, &b);
       },
       [] { return GetQstWork(0)->no == 5 && GetQstWork(1)->no == 0 && GetGldWork()->qstNum == 1; },
       "quest slot 0 (number 4) is outside the quest tables"},
      {"quest client",
       [] {
         QstWork a = quest(4, 10, 3);
         SetQstWork(0, &a);
       },
       [] { return GetQstWork(0)->no == 0 && GetGldWork()->qstNum == 0; }, "quest slot 0 (number 4)"},
      {"requested item",
       [] {
         QstWork a = quest(4, 1, 3);
         a.item = 401;
         SetQstWork(0, &a);
       },
       [] { return GetQstWork(0)->item == 0xFFFF; }, "quest 4 asks for item 401"},
      {"gap in the slots",
       [] {
         // Slots 0 and 1 are empty here, so the quest has to move from slot 2 to slot 0 to close
         // the gap.
         QstWork a = quest(4, 1, 3);
         SetQstWork(2, &a);
       },
       [] { return GetQstWork(0)->no == 4 && GetQstWork(2)->no == 0 && GetGldWork()->qstNum == 1; },
       "quest slot 2 follows an empty slot"},
      {"ranker id", [] { GetGldWork()->total[3].id = 24; },
       [] { return GetGldWork()->total[3].id == 0xFFFF && GetGldWork()->total[3].point == 0; },
       "ranking place 3 holds ranker 24"},
      {"best place", [] { GetGldWork()->bestPlace = 11; }, [] { return GetGldWork()->bestPlace == 10; },
       "best ranking place 11"},
      {"trust", [] { GetGldWork()->trust[4] = 25; }, [] { return GetGldWork()->trust[4] == 20; },
       "trust 25 of client 4"},
      {"mail missing from the order list",
       [] {
         SetPDAContWork_Get(0, 0, 3);
         SetPDAContWork_Get(0, 0, 9);
         St_GetPDAWork()->mailOrder[1] = 200;  // mail 3's place names a mail never stored
       },
       [] {
         PDAWork* p = St_GetPDAWork();
         return p->mailNum == 2 && p->mailOrder[0] == 9 && p->mailOrder[1] == 3;
       },
       "mail order list rebuilt (2 stored mails)"},
      {"unread count", [] { St_GetPDAWork()->mailRecv = 7; }, [] { return St_GetPDAWork()->mailRecv == 0; },
       "unread mail count 7, 0 mails are new"},
      {"queued mail", [] { *AddrMailDatWork(2) = {300, 5}; }, [] { return AddrMailDatWork(2)->no == -1; },
       "mail queue slot 2 holds mail 300"},
  };
  for (const Case& c : cases) {
    // SetUp runs once for the whole test, so its preparation is repeated here to keep one row's
    // damage out of the next.
    Init_StBuff();
    St_GetPDAWork()->announce = 0;
    c.damage();
    std::string err = round_trip();
    EXPECT_TRUE(c.mended()) << c.name;
    EXPECT_NE(err.find(std::string("vost: pda: save record: ") + c.line), std::string::npos) << c.name << ": " << err;
  }
}

TEST_F(LoadCheck, ADeletionAfterARepairedListFindsItsMail) {
  SetPDAContWork_Get(0, 0, 3);
  SetPDAContWork_Get(0, 0, 9);
  St_GetPDAWork()->mailOrder[1] = 9;  // mail 3 lost, mail 9 twice
  round_trip();
  // Deleting a mail that the order list lacks would leave mailNum at 2, so the drop to 1 shows
  // that the load had put mail 3 back.
  M_PDA_Flag_DelMail(3);
  EXPECT_EQ(St_GetPDAWork()->mailNum, 1u);
  EXPECT_EQ(St_GetPDAWork()->mailOrder[0], 9u);
}

}  // namespace
