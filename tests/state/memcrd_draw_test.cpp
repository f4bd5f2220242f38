// The save record, the save and load screen over a temporary card, and the clear-data save, run in
// the game brought up on the sample disc (no root process: only what a test starts runs).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/bare_game_fixture.h"
#include "core/h_clrsave.h"
#include "core/h_memcrd.h"
#include "core/memcrd_fixture.h"
#include "core/hh_pad.h"
#include "core/vost.h"
#include "core/vostharness.h"
#include "core/vostroot.h"
#include "core/vosttask.h"
#include "host/terminal.h"
#include "platform/kernel/kernel.h"
#include "platform/mc/mc.h"
#include "platform/pad/pad_script.h"
#include "platform/text/sjis.h"
#include "state/h_gmseq.h"
#include "state/h_memcrd_draw.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"

namespace {

namespace fs = std::filesystem;
using Bytes = std::vector<u8>;

// Snapshots the store and the game mode as they stand at the call, so it has to run before
// Init_StBuff wipes them. Two snapshots can be compared byte for byte, which covers fields the
// tests don't name.
Bytes record() {
  Bytes b(H_SaveRecordSize());
  H_MakeSaveRecord(b.data());
  return b;
}

// Writes v low byte first and does no range check, so at + 4 must not pass the end of b. For
// example, put32(b, 16, 99) leaves 63 00 00 00 (hex) in bytes 16 to 19.
void put32(Bytes& b, size_t at, u32 v) {
  for (int i = 0; i < 4; ++i) b[at + i] = u8(v >> (8 * i));
}
// The record's checksum made right again after a change.
void reseal(Bytes& b) {
  // This is the common reflected CRC-32: start from all ones, shift right, invert at the end.
  u32 c = 0xFFFFFFFFu;
  // The last four bytes hold the checksum itself and stay out of the sum. The record must have at
  // least four bytes, or the offset given to put32 wraps.
  for (size_t i = 0; i + 4 < b.size(); ++i) {
    c ^= b[i];
    // 0u - (c & 1u) is all ones when the low bit is set and zero otherwise, so the polynomial is
    // applied without a branch.
    for (int k = 0; k < 8; ++k) c = (c >> 1) ^ (0xEDB88320u & (0u - (c & 1u)));
  }
  put32(b, b.size() - 4, ~c);
}

TEST(SaveRecord, RoundTripsTheStoreAndRefusesDamage) {
  Init_StBuff();
  GetGeneralGameDataPtr()->day = 7;
  St_SetEtcCharKanjo(0x8003, 1, 4321);
  StBuff.pc_status.itemData[3].raw[200] = 0x5A;
  StBuff.TmpCBuff[5].pos[1] = -2.5f;
  H_EXEC_GAME_MODE = GM_MY_ROOM;
  const Bytes saved = record();
  // Wiping the store and changing the mode means the values checked below can only have come from
  // the record.
  Init_StBuff();
  H_EXEC_GAME_MODE = GM_TITLE;
  EXPECT_EQ(H_ReadSaveRecord(saved.data(), u32(saved.size()), true), SAVE_RECORD_OK);
  EXPECT_EQ(GetGeneralGameDataPtr()->day, 7);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8003, 1), 4321);
  EXPECT_EQ(StBuff.pc_status.itemData[3].raw[200], 0x5A);
  EXPECT_EQ(StBuff.TmpCBuff[5].pos[1], -2.5f);
  EXPECT_EQ(H_EXEC_GAME_MODE, GM_MY_ROOM);
  // Building the record again from the restored store must give the same bytes, so saving after a
  // load loses nothing.
  EXPECT_EQ(record(), saved);

  struct Case {
    const char* what;
    Bytes bytes;
    SaveRecordError want;
  };
  std::vector<Case> cases;
  Bytes b = saved;
  // Not resealed, so the checksum no longer matches the contents.
  b[5000] ^= 1;
  cases.push_back({"a flipped bit", b, SAVE_RECORD_DAMAGED});
  b = saved;
  put32(b, 8, SAVE_RECORD_VERSION + 1);
  // With the checksum right again, the version is the only thing left to refuse. The bad game mode
  // below is resealed for the same reason.
  reseal(b);
  cases.push_back({"a later version", b, SAVE_RECORD_VERSION_BAD});
  b = saved;
  put32(b, 16, 99);
  reseal(b);
  cases.push_back({"no such game mode", b, SAVE_RECORD_DAMAGED});
  // All zeros counts as an unused slot and has its own result, apart from damage.
  cases.push_back({"a zero-filled slot", Bytes(saved.size(), 0), SAVE_RECORD_EMPTY});
  cases.push_back({"a short file", Bytes(saved.begin(), saved.end() - 1), SAVE_RECORD_DAMAGED});
  b = saved;
  b.push_back(0);
  cases.push_back({"a long file", b, SAVE_RECORD_DAMAGED});
  // Day 2 and the title mode are markers that differ from the saved day 7 and room mode, so even a
  // partly applied record would show.
  Init_StBuff();
  GetGeneralGameDataPtr()->day = 2;
  H_EXEC_GAME_MODE = GM_TITLE;
  for (const Case& c : cases) {
    EXPECT_EQ(H_ReadSaveRecord(c.bytes.data(), u32(c.bytes.size()), true), c.want) << c.what;
    EXPECT_EQ(GetGeneralGameDataPtr()->day, 2) << c.what << ": the store was changed";
    EXPECT_EQ(H_EXEC_GAME_MODE, GM_TITLE) << c.what;
  }
}

std::string utf8(const char* sj) {
  unsigned lead = 0;
  return host_sjis_to_utf8(sj, std::strlen(sj), &lead);
}

class MemcrdScreenTest : public CardGameTest {
 protected:
  void SetUp() override {
    CardGameTest::SetUp();
    Init_StBuff();
  }
  // Looked up afresh at each call because the dialog's process can end between frames; null means
  // none is open.
  static MsgDialogWork* dialog() {
    ProcessRecord* p = searchProcessName("H MSG DIALOG Draw");
    return p ? static_cast<MsgDialogWork*>(p->data) : nullptr;
  }
  // Runs until a dialog showing `text` waits for input; false after `limit` frames.
  static bool until_dialog(const char* text, int limit = 600) {
    // The check comes before Idle, so a dialog already waiting is accepted without running a
    // frame. The text must match exactly, byte for byte in Shift-JIS.
    for (int i = 0; i < limit; ++i) {
      MsgDialogWork* d = dialog();
      if (d && d->state == MSGDLG_ST_INPUT && d->text && std::strcmp(d->text, text) == 0) return true;
      Idle();
    }
    MsgDialogWork* d = dialog();
    ADD_FAILURE() << "no dialog with the text; the dialog shows "
                  << (d && d->text ? utf8(d->text) : std::string("nothing")) << " in state " << (d ? d->state : -1);
    return false;
  }
  std::string slot_file(int slot) const {
    // The first slot's file has no number: slot 0 ends in "Save", slot 1 in "Save1".
    return card + "/DEZIDU-70382Save/DEZIDU-70382Save" + (slot ? std::to_string(slot) : std::string());
  }
  // Saves the store into slot 1 (the second) through the screen.
  // `second` is how the list shows the second slot before the save.
  void save_into_second_slot(s32 mode, const char* second = "スロット２　空き"_sj) {
    ASSERT_NE(_startH_MemcrdDraw(owner, mode), nullptr);
    ASSERT_TRUE(until_dialog("スロット１　空き"_sj));
    press(PAD_DOWN);
    ASSERT_TRUE(until_dialog(second));
    press(PAD_CIRCLE);
    ASSERT_TRUE(until_dialog("このスロットに保存しますか？"_sj));
    press(PAD_CIRCLE);
    ASSERT_TRUE(until_dialog("保存しました"_sj, 2000));
    press(PAD_CIRCLE);
    ASSERT_TRUE(until_gone("H_MemcrdDraw"));
  }
};

TEST_F(MemcrdScreenTest, SaveThenLoadRestoresTheStoreAndTheMode) {
  GetGeneralGameDataPtr()->day = 5;
  GetGeneralGameDataPtr()->month = 4;
  GetGeneralGameDataPtr()->mday = 12;
  St_SetEtcCharKanjo(0x8002, 0, 777);
  H_EXEC_GAME_MODE = GM_MY_ROOM;
  const Bytes saved = record();
  save_into_second_slot(0);
  std::ifstream in(slot_file(1), std::ios::binary);
  EXPECT_EQ(Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>()), saved);
  // Saving to the second slot also leaves a full-sized file for the first, which the list still
  // shows as empty.
  EXPECT_EQ(fs::file_size(slot_file(0)), saved.size());

  Init_StBuff();
  H_EXEC_GAME_MODE = GM_TITLE;
  ASSERT_NE(_startH_MemcrdDraw(owner, 1), nullptr);
  ASSERT_TRUE(until_dialog("スロット１　空き"_sj));
  press(PAD_CIRCLE);  // an empty slot loads nothing
  ASSERT_TRUE(until_dialog("スロット１　空き"_sj));
  press(PAD_DOWN);
  ASSERT_TRUE(until_dialog("スロット２\n５日目　４月１２日"_sj));
  press(PAD_CIRCLE);
  ASSERT_TRUE(until_dialog("ロードしました"_sj));
  press(PAD_CIRCLE);
  ASSERT_TRUE(until_gone("H_MemcrdDraw"));
  EXPECT_EQ(H_EXEC_GAME_MODE, GM_MY_ROOM);
  EXPECT_EQ(St_GetEtcCharKanjo(0x8002, 0), 777);
  EXPECT_EQ(record(), saved);
}

TEST_F(MemcrdScreenTest, DamagedOrLaterRecordIsRefusedAndTheListComesBack) {
  GetGeneralGameDataPtr()->day = 9;
  save_into_second_slot(0);
  std::ifstream in(slot_file(1), std::ios::binary);
  const Bytes good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  Bytes flipped = good;
  // The flipped bit keeps its old checksum, while the later version is resealed, so the two are
  // refused for different reasons.
  flipped[100] ^= 0x10;
  Bytes later = good;
  put32(later, 8, SAVE_RECORD_VERSION + 1);
  reseal(later);
  // A file of no bytes, or a good record with more after it, is not a record the game wrote.
  Bytes longer = good;
  longer.resize(good.size() + 100, 0x33);
  for (const Bytes& bad : {flipped, later, Bytes{}, longer}) {
    // The stream is a temporary, closed at the end of the statement, so the file is complete
    // before the screen reads it. Truncating keeps bytes of the previous, longer contents from
    // staying behind.
    std::ofstream(slot_file(1), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(bad.data()), std::streamsize(bad.size()));
    Init_StBuff();
    GetGeneralGameDataPtr()->day = 2;
    ASSERT_NE(_startH_MemcrdDraw(owner, 1), nullptr);
    ASSERT_TRUE(until_dialog("スロット１　空き"_sj));
    press(PAD_DOWN);
    ASSERT_TRUE(until_dialog("スロット２　読めないデータ"_sj));
    press(PAD_CIRCLE);
    ASSERT_TRUE(until_dialog("このデータは壊れているため読み込めません"_sj));
    press(PAD_CIRCLE);
    ASSERT_TRUE(until_dialog("スロット２　読めないデータ"_sj));
    EXPECT_EQ(GetGeneralGameDataPtr()->day, 2);
    press(PAD_CROSS);
    ASSERT_TRUE(until_gone("H_MemcrdDraw"));
  }
  // A save over the longer file leaves a record of exactly its size.
  save_into_second_slot(0, "スロット２　読めないデータ"_sj);
  EXPECT_EQ(fs::file_size(slot_file(1)), good.size());
}

// The list shows a slot's day in four full-width digits: a day past 9999 (the store keeps up to 32767)
// is held at 9999 instead of showing only its last four digits.
TEST_F(MemcrdScreenTest, SlotListHoldsDaysPast9999At9999) {
  GetGeneralGameDataPtr()->month = 4;
  GetGeneralGameDataPtr()->mday = 12;
  // Creates the card's files; the loop then replaces only the second slot's contents.
  save_into_second_slot(0);
  for (s16 day : {9999, 10000, 12345, 32767}) {
    GetGeneralGameDataPtr()->day = day;
    const Bytes saved = record();
    std::ofstream(slot_file(1), std::ios::binary | std::ios::trunc)
        .write(reinterpret_cast<const char*>(saved.data()), std::streamsize(saved.size()));
    ASSERT_NE(_startH_MemcrdDraw(owner, 1), nullptr);
    ASSERT_TRUE(until_dialog("スロット１　空き"_sj));
    press(PAD_DOWN);
    // EXPECT rather than ASSERT, so after a wrong label the screen is still closed and the
    // remaining days are tried.
    EXPECT_TRUE(until_dialog("スロット２\n９９９９日目　４月１２日"_sj)) << "day " << day;
    press(PAD_CROSS);
    ASSERT_TRUE(until_gone("H_MemcrdDraw"));
  }
}

void set_emotion_sum(s32 sum) {
  // 48 values (emotions 0 and 1 of characters 1-24) adding up to `sum`.
  for (u16 id = 0x8001; id <= 0x8018; ++id)
    for (s32 e = 0; e < 2; ++e) {
      s32 v = sum / 48;
      St_SetEtcCharKanjo(id, e, v);
    }
  // The division's remainder goes to one value. For 62399, each gets 1299 (62352 in all) and the
  // first gets 47 more, 1346.
  St_SetEtcCharKanjo(0x8001, 0, St_GetEtcCharKanjo(0x8001, 0) + sum % 48);
}

TEST_F(MemcrdScreenTest, ClearDataSaveMovesToTheLastDayAndDecidesTheClearedFlagByFeelings) {
  struct Case {
    s32 sum;
    u32 flag;
  } cases[] = {{62400, 1}, {62399, 0}};
  for (const Case& c : cases) {
    // Cleared on each pass, or the 1 set by the first case would still be there in the second.
    H_GAME_CLEAR_FLG = 0;
    set_emotion_sum(c.sum);
    ProcessRecord* p = startH_ClearDataSave(owner);
    ASSERT_NE(p, nullptr);
    EXPECT_EQ(H_EXEC_GAME_MODE, GM_MY_ROOM);
    EXPECT_EQ(H_NEXT_GAME_MODE, GM_MY_ROOM);
    GeneralGameData* g = GetGeneralGameDataPtr();
    EXPECT_EQ(g->day, 13);
    EXPECT_EQ(g->daypart, 1);
    EXPECT_EQ(g->layoutDay, 13);
    EXPECT_EQ(g->layoutPart, 1);
    EXPECT_EQ(g->month, 12);
    EXPECT_EQ(g->mday, 24);
    ASSERT_TRUE(until_dialog(h_clear_data_save_msg));
    press(PAD_CROSS);  // the question must be answered
    EXPECT_NE(searchProcessName("H_ClearDataSave"), nullptr);
    press(PAD_RIGHT);
    press(PAD_CIRCLE);  // no
    ASSERT_TRUE(until_gone("H_ClearDataSave", 5));
    EXPECT_EQ(H_GAME_CLEAR_FLG, c.flag) << c.sum;
  }
}

TEST_F(MemcrdScreenTest, ClearDataSaveAsksAgainUntilASaveSucceeds) {
  ASSERT_NE(startH_ClearDataSave(owner), nullptr);
  ASSERT_TRUE(until_dialog(h_clear_data_save_msg));
  press(PAD_CIRCLE);  // yes
  ASSERT_TRUE(until_dialog("スロット１　空き"_sj));
  press(PAD_CROSS);  // leaves the screen without saving
  ASSERT_TRUE(until_dialog(h_clear_data_save_msg));
  press(PAD_CIRCLE);
  ASSERT_TRUE(until_dialog("スロット１　空き"_sj));
  press(PAD_CIRCLE);
  ASSERT_TRUE(until_dialog("このスロットに保存しますか？"_sj));
  press(PAD_CIRCLE);
  ASSERT_TRUE(until_dialog("保存しました"_sj, 2000));
  // The flag is already set while the "saved" message is open, before it is dismissed.
  EXPECT_EQ(SaveManagerSaveEndFlg, 1u);
  press(PAD_CIRCLE);
  ASSERT_TRUE(until_gone("H_ClearDataSave"));
  // The cleared save resumes in the room on the last day.
  std::ifstream in(slot_file(0), std::ios::binary);
  Bytes b((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // The store still holds the last day from the running game, so it is wiped to make the checks
  // depend on the file.
  Init_StBuff();
  ASSERT_EQ(H_ReadSaveRecord(b.data(), u32(b.size()), true), SAVE_RECORD_OK);
  EXPECT_EQ(H_EXEC_GAME_MODE, GM_MY_ROOM);
  EXPECT_EQ(GetGeneralGameDataPtr()->day, 13);
}

}  // namespace
