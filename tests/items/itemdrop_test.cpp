// The item hand-over screen of scenes: the source choice, the list of matching items, the item
// taken away and given back to the scene; keys outside the texts end at once; and a scene of the
// sample disc that asks for something, played through its hand-over.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

#include "adventure/h_fade.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "golden.h"
#include "items/h_item.h"
#include "platform/text/sjis.h"
#include "items/pending.h"
#include "pad_steps.h"
#include "state/screen_fixture.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

class ItemDropTest : public ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    if (HasFatalFailure()) return;
    PadSteps::HoldGameSequence();
    RunFrames(2);
    Init_StBuff();
    for (s32 s = 0; s < ST_ITEM_SLOTS; ++s) St_SetItemId(s, ST_NONE), St_SetItemNum(s, 0);
  }
  bool At(ProcessRecord* p, s16 state) {
    return RunUntil(
        [&] {
          const ItemCursorWork* c = H_ItemCursorWork(searchProcessName("H_ItemScn1CurDraw"));
          return H_ItermDropState(p, nullptr) == state && (!c || c->mode == 1);
        },
        300);
  }
  // From the source choice (its frame first, when asked): the room, whose list must hold `length`
  // entries, and the entry at `row` handed over.
  void HandOverFromTheRoom(ProcessRecord* p, s16 length, int row, bool frame = true) {
    if (frame) {
      RunFrames(10);
      GsPicture pic = Picture();
      EXPECT_GOLDEN("items", "handover_source", pic.width, pic.height, pic.rgba);
    }
    press(PAD_DOWN);
    ASSERT_TRUE(At(p, 3));
    press(PAD_CIRCLE);
    ASSERT_TRUE(At(p, 9));
    s16 n = 0;
    H_ItermDropState(p, &n);
    EXPECT_EQ(n, length);
    for (int i = 0; i < row; ++i) {
      press(PAD_DOWN);
      ASSERT_TRUE(At(p, 9));
    }
    press(PAD_CIRCLE);
  }
  // Items of the key (bit key - 1), the first n of them.
  static std::vector<u16> Keyed(s32 key, size_t n, u8 kind = 0xFF) {
    std::vector<u16> v;
    for (u16 id = 0; id < ST_ROOM_ITEMS && v.size() < n; ++id) {
      const ItemTblRow* r = GetItemTblPtr(id);
      if ((r->mask >> (key - 1)) & 1 && (kind == 0xFF || r->kind == kind) && id != 137 && id != 209 && id != 238) v.push_back(id);
    }
    return v;
  }
};

TEST_F(ItemDropTest, TheSceneAsksForSomethingOfTheSunFromTheRoom) {
  const std::vector<u16> sun = Keyed(11, 3);
  ASSERT_EQ(sun.size(), 3u);
  St_SetRoomItemNum(sun[1], 2);
  St_SetRoomItemNum(sun[2], 1);
  St_SetItemId(5, sun[0]), St_SetItemNum(5, 1);
  ProcessRecord* p = startH_ItermDropDraw(nullptr, 11);
  ASSERT_TRUE(p);
  ASSERT_TRUE(At(p, 3));
  HandOverFromTheRoom(p, 2, 0);
  ASSERT_TRUE(At(p, 13));
  u16 item = 0;
  EXPECT_EQ(H_SyncItermDropDraw(p, &item), 1);
  EXPECT_EQ(item, sun[1]);
  EXPECT_EQ(St_GetRoomItemNum(sun[1]), 1);
  EXPECT_EQ(St_GetItemId(5), sun[0]);
  RunFrames(2);
  EXPECT_FALSE(existProcess(p));
}

TEST_F(ItemDropTest, FromTheBagTheWholeSlotGoesEquipmentToo) {
  const std::vector<u16> k = Keyed(3, 2);
  ASSERT_EQ(k.size(), 2u);
  St_SetItemId(0, 0), St_SetItemNum(0, 1);  // the gun: key 1 (bit 0) is its kana row
  St_SetItemId(7, k[1]), St_SetItemNum(7, 3);
  ProcessRecord* p = startH_ItermDropDraw(nullptr, 3);
  ASSERT_TRUE(At(p, 3));
  press(PAD_CIRCLE);  // the bag
  ASSERT_TRUE(At(p, 9));
  press(PAD_DOWN);
  ASSERT_TRUE(At(p, 9));
  press(PAD_CIRCLE);
  ASSERT_TRUE(At(p, 13));
  u16 item = 0;
  H_SyncItermDropDraw(p, &item);
  EXPECT_EQ(item, k[1]);
  EXPECT_EQ(St_GetItemId(7), ST_NONE);
  EXPECT_EQ(St_GetItemNum(7), 0);
  // An equipped weapon of the key is listed and can be handed over.
  ProcessRecord* q = startH_ItermDropDraw(nullptr, 1);
  ASSERT_TRUE(At(q, 3));
  press(PAD_CIRCLE);
  ASSERT_TRUE(At(q, 9));
  press(PAD_CIRCLE);
  ASSERT_TRUE(At(q, 13));
  H_SyncItermDropDraw(q, &item);
  EXPECT_EQ(item, 0);
  EXPECT_EQ(St_GetItemId(0), ST_NONE);
}

TEST_F(ItemDropTest, NoMatchReturnsToTheChoiceAndCrossGivesNothing) {
  ProcessRecord* p = startH_ItermDropDraw(nullptr, 5);
  ASSERT_TRUE(At(p, 3));
  press(PAD_CIRCLE);  // an empty bag: back to the choice
  ASSERT_TRUE(At(p, 3));
  press(PAD_CROSS);
  ASSERT_TRUE(At(p, 13));
  u16 item = 0;
  EXPECT_EQ(H_SyncItermDropDraw(p, &item), 1);
  EXPECT_EQ(item, ST_NONE);
}

// A key outside the 64 texts (0 would have read the entry before the first) ends at once, nothing
// chosen; keys 29-32 ask for the filler text and match nothing (their bits 28-31 mark no item).
TEST_F(ItemDropTest, KeysOutsideTheTextsEndAtOnce) {
  for (s32 key : {0, -3, 65, 1000}) {
    testing::internal::CaptureStdout();
    ProcessRecord* p = startH_ItermDropDraw(nullptr, key);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("no search key"), std::string::npos) << key;
    u16 item = 0;
    EXPECT_EQ(H_SyncItermDropDraw(p, &item), 1) << key;
    EXPECT_EQ(item, ST_NONE);
  }
  for (u16 id = 0; id < ST_ROOM_ITEMS; ++id) St_SetRoomItemNum(id, 1);
  ProcessRecord* p = startH_ItermDropDraw(nullptr, 30);
  ASSERT_TRUE(At(p, 3));
  press(PAD_DOWN);
  ASSERT_TRUE(At(p, 3));
  press(PAD_CIRCLE);
  RunFrames(5);
  ASSERT_TRUE(At(p, 3));  // nothing matches: back to the choice
  killProcess(p);
}

// The sample disc's scene ID09_01 played with the controller: a classmate asks for something of the
// sun (key 11); the player agrees, chooses the room at the source choice and hands over one piece of
// an item there. The room keeps the rest, the scene receives the id and answers by it: thanks for
// item 162, which its hand-over row wants, and another answer for any other item.
TEST_F(ItemDropTest, ASceneJudgesAPieceOfTheSunFromTheRoom) {
  const u16 wanted = 162;
  const std::vector<u16> sun = Keyed(11, 2);
  ASSERT_EQ(sun.size(), 2u);
  ASSERT_EQ(GetItemTblPtr(wanted)->mask >> 10 & 1, 1u);
  ASSERT_LT(sun[1], wanted);
  struct Case {
    const char* what;
    int row;  // in the room's list: sun[1], then 162
    u16 item, flag;
    const char* phase;
    const char* answer;
  } const cases[] = {
      {"the wanted item", 1, wanted, 80, "PHASE : 1\n", "ありがとう"_sj},
      {"another item of the sun", 0, sun[1], 81, "PHASE : 2\n", "違うかな"_sj},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    H_FadeReset();
    St_SetRoomItemNum(wanted, 2);
    St_SetRoomItemNum(sun[1], 1);
    St_SetItemId(0, sun[0]), St_SetItemNum(0, 1);
    for (u16 f : {80, 81, 82}) ClrGameFlag(f, "test", 0);
    const bool cap = !std::getenv("ADV_NOCAPTURE");
    if (cap) testing::internal::CaptureStdout();
    ProcessRecord* scene = start_Y_ScenarioScriptProc(nullptr, 3, 9, 1);
    ASSERT_NE(scene, nullptr);

    // The question's page; CIRCLE turns it, and the scene asks whether to hand something over.
    auto asking = [] { return Y_ASWork && Y_ASWork->cmdNumber == 40 && Y_ASWork->cmdStep == 3; };
    ASSERT_TRUE(RunUntil([] { return Y_AdvMessagePrintState() == 8; }, 600));
    EXPECT_NE(std::string(Y_ASWork->pageText[0]).find("たいように"_sj), std::string::npos);
    press(PAD_CIRCLE);
    ASSERT_TRUE(RunUntil(asking, 300));
    if (c.item == wanted) {
      RunFrames(20);
      GsPicture ask = Picture();
      EXPECT_GOLDEN("items", "handover_scene_question", ask.width, ask.height, ask.rgba);
    }

    // "渡す": the hand-over screen counts one item of the sun in the bag and two in the room.
    press(PAD_CIRCLE);
    ProcessRecord* p = nullptr;
    ASSERT_TRUE(RunUntil([&] { return (p = searchProcessName("H_ItermDropDraw")) != nullptr; }, 60));
    ASSERT_TRUE(At(p, 3));
    s16 bag = 0, room = 0;
    H_ItermDropCounts(p, &bag, &room);
    EXPECT_EQ(bag, 1);
    EXPECT_EQ(room, 2);

    // The room: its two items of the sun in id order.
    HandOverFromTheRoom(p, 2, c.row, c.item == wanted);
    ASSERT_TRUE(RunUntil([] { return searchProcessName("H_ItermDropDraw") == nullptr; }, 300)) << "the scene takes the answer";
    EXPECT_EQ(St_GetRoomItemNum(wanted), c.item == wanted ? 1 : 2);
    EXPECT_EQ(St_GetRoomItemNum(sun[1]), c.item == wanted ? 1 : 0);
    EXPECT_EQ(St_GetItemId(0), sun[0]);
    ASSERT_NE(Y_ASWork, nullptr);
    EXPECT_EQ(Y_ASWork->tradeItem, c.item);
    for (u16 f : {80, 81, 82}) EXPECT_EQ(ChkGameFlag(f, "test", 0), f == c.flag ? 1 : 0) << f;

    // The scene's answer to the item, then its end.
    ASSERT_TRUE(RunUntil([] { return Y_AdvMessagePrintState() == 8; }, 600));
    EXPECT_NE(std::string(Y_ASWork->pageText[0]).find(c.answer), std::string::npos);
    press(PAD_CIRCLE);
    ASSERT_TRUE(RunUntil([&] { return Y_ScenarioScriptEndCheck(scene) != 0; }, 600));
    if (cap) {
      const std::string out = testing::internal::GetCapturedStdout();
      for (const char* line : {"MTX READ END!\n", c.phase}) EXPECT_NE(out.find(line), std::string::npos) << line;
      EXPECT_NE(out.find("スクリプト終了"_sj), std::string::npos);
    }
    Y_ScenarioScriptDellProc(scene);
    RunFrames(3);
    EXPECT_EQ(Y_ASWork, nullptr);
  }
}

}  // namespace
