// The dungeon words of the event scripts: the word look-up, the reading of arguments, the waits, the
// event tests and the object, item, player and camera words.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "adventure/h_fade.h"
#include "battle/d_btlctl.h"
#include "battle/pending.h"
#include "dngscript_fixture.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngcmd.h"
#include "dungeon/k_dngobj.h"
#include "state/vost_dat.h"

namespace {

using dngtest::DngScriptTest;

// In each pair below where one word begins another, the longer has the lower index: PUT_BAGBUFF is
// 3 and PUT_BAG 83. Were PUT_BAG taken first, "PUT_BAGBUFF401,1" would come back as PUT_BAG, with
// "BUFF401,1" left to be read as its arguments. A new word that begins with an existing one has to
// keep this order.
TEST(DngWordTable, EveryWordFindsItselfAndTheLongerPrefixComesFirst) {
  ASSERT_EQ(dngwords::kWords, 165);
  for (int i = 0; i < dngwords::kWords; ++i) {
    const std::string word = DngObjEffCommand[size_t(i)].word;
    const char* end = nullptr;
    // The digits follow the word directly, as in the scripts' text, so the look-up has to find the
    // end of the word without a separator.
    EXPECT_EQ(GetDngScriptCommand(nullptr, (word + "12,3").c_str(), &end, nullptr), i) << word;
    EXPECT_EQ(DngObjEffCommand[size_t(i)].length, s32(word.size()));
  }
  // kWords leaves out the closing entry, whose word is empty.
  EXPECT_EQ(DngObjEffCommand[165].word[0], '\0');
  struct Case {
    const char* text;
    int index;
    int length;
  } cases[] = {
      {"PUT_BAGBUFF401,1", 3, 11}, {"PUT_BAG", 83, 7},         {"PUT_BAGS", 83, 7},    {"SET_OBJCPY1", 0, 10},
      {"SET_OBJINF1", 1, 10},      {"SET_OBJ1", 4, 7},         {"SET_OBJX", 4, 7},     {"MOVE_OBJ3D1", 2, 10},
      {"MOVE_OBJ1", 28, 8},        {"P_POSPAD#L,", 7, 8},      {"P_POS_SET0", 8, 9},   {"P_POS#L,", 9, 5},
      {"SET2_OBJINF1", 137, 11},   {"SETENTER_ALLENEMY", 164, 17}, {"OPEN_DOOR#A,", 136, 9},
  };
  for (const Case& c : cases) {
    const char* end = nullptr;
    char copy[24] = {};
    EXPECT_EQ(GetDngScriptCommand(nullptr, c.text, &end, copy), c.index) << c.text;
    // The end pointer stands on the first character after the word. Text that follows does not
    // spoil a match: "PUT_BAGS" gives PUT_BAG with the end on the S.
    EXPECT_EQ(end, c.text + c.length) << c.text;
    EXPECT_EQ(std::string(copy), std::string(c.text, size_t(c.length)));
  }
  // An empty text, a word cut short, an unknown word and a word in small letters all fail. The end
  // pointer starts at the text, so finding it null shows that a failed look-up writes it too.
  for (const char* t : {"", "PUT_BA", "NOWORD1", "set_obj1"}) {
    const char* end = t;
    EXPECT_EQ(GetDngScriptCommand(nullptr, t, &end, nullptr), -1) << t;
    EXPECT_EQ(end, nullptr);
  }
}

// For direction 1 the turn is -180 + 90 = -90 degrees, which takes right from +x to +z and up from
// -z to +x. After the tilt the at axis lies along y, the axis of the turn, so it is (0, 1, 0) for
// all four directions.
TEST(DngWordTable, TheEffectMatrixTiltsThenTurnsByTheDirection) {
  struct Case {
    s32 dir;
    RwV3d right, up, at;
  } cases[] = {
      // -90 about x lays y onto -z; then -180 + 90 dir about y.
      {2, {1, 0, 0}, {0, 0, -1}, {0, 1, 0}},
      {0, {-1, 0, 0}, {0, 0, 1}, {0, 1, 0}},
      {1, {0, 0, 1}, {1, 0, 0}, {0, 1, 0}},
      {3, {0, 0, -1}, {-1, 0, 0}, {0, 1, 0}},
  };
  for (const Case& c : cases) {
    RwMatrix m;
    const RwV3d pos{3.0f, 1.5f, -7.0f};
    k_dngEffMatrix(&m, c.dir, &pos);
    // Compared with a tolerance, since sines and cosines of right angles in floats need not be
    // exactly 0 or 1.
    auto near = [](const RwV3d& a, const RwV3d& b) {
      return std::fabs(a.x - b.x) < 1e-5f && std::fabs(a.y - b.y) < 1e-5f && std::fabs(a.z - b.z) < 1e-5f;
    };
    EXPECT_TRUE(near(m.right, c.right)) << c.dir << ": " << m.right.x << " " << m.right.y << " " << m.right.z;
    EXPECT_TRUE(near(m.up, c.up)) << c.dir << ": " << m.up.x << " " << m.up.y << " " << m.up.z;
    EXPECT_TRUE(near(m.at, c.at)) << c.dir << ": " << m.at.x << " " << m.at.y << " " << m.at.z;
    EXPECT_TRUE(near(m.pos, pos));
  }
}

// ---- the dispatcher ----

TEST_F(DngScriptTest, ActionsFinishInTheirFrameAndTheScriptGoesOn) {
  load("D_CNT_SET 5,7\nD_CNT_INC 5\nD_CNT_INC 5\nD_CNT_DEC 6\nEND\n");
  SetGameCounter(6, 1);
  // One frame is enough for all the statements: counter 5 goes 7, 8, 9 and counter 6 goes from 1
  // to 0 before END is reached.
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(GetGameCounter(5), 9);
  EXPECT_EQ(GetGameCounter(6), 0);
}

TEST_F(DngScriptTest, ANumberAfterABlankReadsAsZeroAndTheRestLandsEarly) {
  // The game's text has no blanks: a blank after a separator is a character of its own.
  const std::string text = "D_CNT_SET5, 7END";
  std::vector<u8> qze(text.begin(), text.end());
  qze.push_back(0);
  // A start value other than 0 and 7 tells the outcomes apart: 9 would mean the statement never
  // ran, 7 that the blank was skipped.
  SetGameCounter(5, 9);
  testing::internal::CaptureStderr();
  // The label index starts with its number of entries, so a single 0 is an index without labels.
  loadRaw(qze, {0});
  run();
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(GetGameCounter(5), 0);
}

TEST_F(DngScriptTest, AWaitTakesThreeCallsEvenWhenItsConditionHoldsAtOnce) {
  load("D_FSYNC_SCREEN 0\nD_CNT_INC 1\nEND\n");
  SetGameCounter(1, 0);
  // The fade has to be over before the script starts, so that the frames counted below belong to
  // the wait itself and not to a fade still running.
  ASSERT_EQ(H_SyncFade(), 1);
  frame();
  EXPECT_EQ(GetGameCounter(1), 0);
  EXPECT_EQ(work->dngSubStep, 1);
  frame();
  EXPECT_EQ(GetGameCounter(1), 0);
  // The sub-step goes from 1 to 11 in the second call. The third call finishes the wait and runs
  // the statements after it at once, so the counter changes and the script ends in that same
  // frame.
  EXPECT_EQ(work->dngSubStep, 11);
  frame();
  EXPECT_EQ(GetGameCounter(1), 1);
  EXPECT_NE(work->runState, 4);
}

TEST_F(DngScriptTest, UnknownWordsAndWordsThatDoNothingAreSteppedOverWithOneLineEach) {
  // Raw: the assembler refuses an unknown word itself.
  const std::string text =
      "D_NO_SUCH_THING1,2D_CK_O_HP#HERE,1,2,3D_CK_O_HP#HERE,1,2,3D_READ_SPLINE3D_CNT_SET2,4END:HERE,D_CNT_SET2,99END";
  std::vector<u8> qze(text.begin(), text.end());
  qze.push_back(0);
  std::vector<u8> esf{1};
  // One entry of the label index takes 31 bytes: the length of the name, then the name, the rest
  // left at zero here.
  const u8 e[31] = {4, 'H', 'E', 'R', 'E'};
  esf.insert(esf.end(), e, e + 31);
  loadRaw(qze, esf);
  const std::string out = runTraced();
  // A value of 4 shows two things: the script found its way to the next statement after the
  // unknown word, and neither CK_O_HP jumped to HERE, which would have left 99.
  EXPECT_EQ(GetGameCounter(2), 4);
  EXPECT_NE(out.find("unknown dungeon word \"NO_SUCH_THING1\""), std::string::npos) << out;
  EXPECT_NE(out.find("O_HP does nothing here"), std::string::npos) << out;
  // The first and the last place found are the same, so the line is printed once although the
  // script holds the statement twice.
  EXPECT_EQ(out.find("O_HP does nothing here"), out.rfind("O_HP does nothing here")) << out;
  EXPECT_NE(out.find("READ_SPLINE does nothing here"), std::string::npos) << out;
}

// The first label has 15 characters, one more than allowed; the second is well formed but the
// index lists only THERE; the third ends with the text before any comma.
TEST_F(DngScriptTest, LabelsTooLongUnclosedOrMissingFinishTheTestWithoutJumping) {
  // Raw texts: the assembler refuses such labels itself.
  struct Case {
    const char* text;
    const char* said;
  } cases[] = {
      {"D_CK_MADAME#ABCDEFGHIJKLMNO,D_CNT_SET3,1END:ABCDEFGHIJKLMN,D_CNT_SET3,2END", "longer than 14"},
      {"D_CK_MADAME#NOWHERE,D_CNT_SET3,1END:THERE,D_CNT_SET3,2END", "not in the label index"},
      {"D_CK_MADAME#THERE", "not closed by ','"},
  };
  for (const Case& c : cases) {
    std::string text = c.text;
    std::vector<u8> qze(text.begin(), text.end());
    qze.push_back(0);
    std::vector<u8> esf{1};
    u8 e[31] = {5, 'T', 'H', 'E', 'R', 'E'};
    esf.insert(esf.end(), e, e + 31);
    SetGameCounter(3, 0);
    // The record has to match D_CK_MADAME, which tests for kind 8; otherwise the test would fail
    // on the event and the label would not matter.
    k_getDngWk()->event.kind = 8;
    testing::internal::CaptureStderr();
    loadRaw(qze, esf);
    run();
    const std::string out = testing::internal::GetCapturedStderr();
    EXPECT_NE(out.find(c.said), std::string::npos) << c.text << "\n" << out;
    // Only the statement behind a label sets 2. The check is not for 1, because the third text has
    // no statement that sets the counter and leaves it at 0.
    EXPECT_NE(GetGameCounter(3), 2) << c.text;
  }
}

// ---- event tests ----

struct EventCase {
  const char* test;  // the test statement, jumping to HIT
  // The record that lets the test pass. The loop below raises its compared fields one at a time.
  CheckupEvent match;
};

TEST_F(DngScriptTest, EachEventTestJumpsOnItsRecordAndOnNoRecordThatDiffersInOneField) {
  const EventCase cases[] = {
      {"D_CK_OPEN_DOOR#HIT,104,2", {2, 104, 2, 0, 0, 0, 0, 0, 0}},
      {"D_CK_OPEN_BOX#HIT,104,2", {3, 104, 2, 0, 0, 0, 0, 0, 0}},
      {"D_CK_GET_ITEM#HIT,104,2", {6, 104, 2, 0, 0, 0, 0, 0, 0}},
      {"D_CK_MOVE_LSWITCH#HIT,104,2,1,0", {4, 104, 2, 0, 0, 1, 0, 0, 0}},
      {"D_CK_MADAME#HIT,", {8, 0, 0, 0, 0, 0, 0, 0, 0}},
      {"D_CK_OBJECT#HIT,104,2,0", {9, 104, 2, 0, 0, 0, 0, 0, 0}},
  };
  for (const EventCase& c : cases) {
    load(std::string(c.test) + "\nD_CNT_SET 7,1\nEND\n:HIT,\nD_CNT_SET 7,2\nEND\n");
    // The matching record jumps and is cleared.
    k_getDngWk()->event = c.match;
    SetGameCounter(7, 0);
    run();
    // The counter tells the way taken: 2 is set only behind the label, 1 only when the test falls
    // through.
    EXPECT_EQ(GetGameCounter(7), 2) << c.test;
    EXPECT_EQ(k_getDngWk()->event.kind, 0) << c.test;
    // Records that differ in one compared field do not jump and are kept.
    const bool kindOnly = c.match.kind == 8;
    // The number of compared fields depends on the kind: 1 for kind 8, which looks at the kind
    // alone, 3 + 2 = 5 for kind 4, which also compares the two switch positions, and 3 for the
    // others. The last argument of D_CK_OBJECT is a minimum and not a field of the record, so it
    // is not varied here.
    for (int field = 0; field < (kindOnly ? 1 : 3) + (c.match.kind == 4 ? 2 : 0); ++field) {
      CheckupEvent e = c.match;
      s32* f[] = {&e.kind, &e.modelId, &e.userNo, &e.swNew, &e.swOld};
      *f[field] += 1;
      k_getDngWk()->event = e;
      SetGameCounter(7, 0);
      // The script has already run to its end, so it has to be started again for the changed
      // record.
      restart();
      run();
      EXPECT_EQ(GetGameCounter(7), 1) << c.test << " field " << field;
      EXPECT_EQ(k_getDngWk()->event.kind, e.kind) << c.test;
    }
  }
}

TEST_F(DngScriptTest, APassingTestClearsTheRecordSoASecondTestOfTheEventFallsThrough) {
  load("D_CK_MADAME#ONE,\nEND\n:ONE,\nD_CNT_INC 8\nD_CK_MADAME#TWO,\nEND\n:TWO,\nD_CNT_INC 8\nEND\n");
  SetGameCounter(8, 0);
  k_getDngWk()->event.kind = 8;
  run();
  // The second D_CK_MADAME finds no record any more and runs into END, so the counter stops at 1
  // instead of 2.
  EXPECT_EQ(GetGameCounter(8), 1);
}

TEST_F(DngScriptTest, AHistoryBelowTheObjectsMinimumKeepsTheRecord) {
  load("D_CK_OBJECT#HIT,104,2,20\nEND\n:HIT,\nD_CNT_SET 7,2\nEND\n");
  // The last argument of D_CK_OBJECT, 20, is compared with skill parameter 4. At 10 the test fails
  // and the record stays, so raising the parameter is enough for a later run to pass on the same
  // record. Exactly 20 passes.
  St_SetSkillParam(0x8000, 4, 10);
  k_getDngWk()->event = CheckupEvent{9, 104, 2, 0, 0, 0, 0, 0, 0};
  SetGameCounter(7, 0);
  run();
  EXPECT_EQ(GetGameCounter(7), 0);
  EXPECT_EQ(k_getDngWk()->event.kind, 9);
  St_SetSkillParam(0x8000, 4, 20);
  restart();
  run();
  EXPECT_EQ(GetGameCounter(7), 2);
}

TEST_F(DngScriptTest, TheRectangleTestTakesItsCornersInAnyOrderEdgesIncluded) {
  // The corners (5, 9) and (2, 3) span x 2 to 5 and y 3 to 9. The local map has to be 0 and the
  // direction 1 as well, so the last two cases fail although their cell (3, 5) lies inside.
  load("D_CK_PRECT_POS#IN,0,5,9,2,3,1\nD_CNT_SET 7,1\nEND\n:IN,\nD_CNT_SET 7,2\nEND\n");
  struct Case {
    u16 lmap, x, y, dir;
    bool in;
  } cases[] = {{0, 2, 3, 1, true},  {0, 5, 9, 1, true},  {0, 3, 6, 1, true},  {0, 1, 5, 1, false},
               {0, 6, 5, 1, false}, {0, 3, 2, 1, false}, {0, 3, 10, 1, false}, {0, 3, 5, 0, false},
               {1, 3, 5, 1, false}};
  for (const Case& c : cases) {
    St_SetLocalMapId(0, c.lmap);
    St_Set2D_X(0, c.x);
    St_Set2D_Y(0, c.y);
    St_SetDir(0, c.dir);
    SetGameCounter(7, 0);
    restart();
    run();
    EXPECT_EQ(GetGameCounter(7), c.in ? 2 : 1) << c.lmap << " " << c.x << " " << c.y << " " << c.dir;
  }
}

TEST_F(DngScriptTest, ParametersRiseWithinTheStoresCaps) {
  St_SetParam(0x8000, 1, 95);
  St_SetSkillParam(0x8000, 4, 28);
  load("D_ADD_PARAM 1,10\nD_ADD_SKILL 4,5\nD_ADD_PARAM 9,5\nEND\n");
  runTraced();
  // 95 + 10 = 105 is held at 99, and below 28 + 5 = 33 is held at 30: the two stores have
  // different caps.
  EXPECT_EQ(St_GetRealParam(0x8000, 1), 99);
  EXPECT_EQ(St_GetRealSkillParam(0x8000, 4), 30);
  load("D_ADD_PARAM 1,-200\nEND\n");
  run();
  // 99 - 200 is below zero and is held at 0.
  EXPECT_EQ(St_GetRealParam(0x8000, 1), 0);
}

TEST_F(DngScriptTest, BattleWordsFinishAtOnceWhileBattlesAreUnlinked) {
  load("D_LOAD_EMRES 3\nD_LSYNC_EMRES\nD_SET_ENEMY 3,1,0,4,4,2\nD_SET_TRAP 1,2,0,5,5,0\nD_ENTER_BATTLE\n"
       "D_CK_E_DES#GONE,1\nD_CK_ALLE_DES#GONE,\nD_CK_P_TARNEND -1,#GONE,\nD_E_POS#GONE,1,0,1,1,0\n"
       "D_CNT_SET 7,1\nEND\n:GONE,\nD_CNT_SET 7,2\nEND\n");
  SetGameCounter(7, 0);
  // Even the sync word ends in the first frame here, unlike D_FSYNC_SCREEN, which takes three
  // calls. None of the four tests jumps, so the counter ends at 1.
  EXPECT_EQ(run(), 1);
  EXPECT_EQ(GetGameCounter(7), 1);
  EXPECT_FALSE(D_BTLCTL_RunningBattle());
}

TEST_F(DngScriptTest, DngEndLeavesByBitOneForZeroAndBitTwoOtherwise) {
  load("D_DNG_END 0\nEND\n");
  run();
  EXPECT_EQ(k_dngeonGetStatus() & 3u, 1u);
  // Status bits add up, so the bit of the first script has to be cleared or the mask would show 3
  // after the second.
  k_getDngWk()->status = 0;
  load("D_DNG_END 3\nEND\n");
  run();
  EXPECT_EQ(k_dngeonGetStatus() & 3u, 2u);
  EXPECT_EQ(work->runState, 3);
}

TEST_F(DngScriptTest, EffectSlotsOutsideTheTableAreRefused) {
  load("D_LOAD_EFFECT 44\nD_CREATE_EFF 40,44,1\nD_CREATE_EFF 3,44,1\nD_CSYNC_EFF 3\nD_DELETE_EFF 3\nEND\n");
  const s32 before = D_EFFCTL_PendingInstances();
  const std::string out = runTraced();
  EXPECT_NE(out.find("CREATE_EFF: slot 40 is not one of 0 to 31"), std::string::npos) << out;
  // Slot 40 makes no instance, and the one made in slot 3 is deleted again, so the count is back
  // where it started. The effect itself stays loaded because the script does not release it.
  EXPECT_EQ(D_EFFCTL_PendingInstances(), before);
  EXPECT_GE(D_EFFCTL_PendingLoaded(44), 1);
}

TEST_F(DngScriptTest, ASlotWhoseInstanceWentWithItsEffectIsEmpty) {
  // The last reference let go releases the effect's instances: the commands on the slot after it
  // find it empty, and so do the visit's end and a new instance in it.
  load("D_LOAD_EFFECT 44\nD_LSYNC_EFFECT 44\nD_CREATE_EFF 3,44,1\nD_CSYNC_EFF 3\nD_RELEASE_EFFECT 44\n"
       "D_STOP_EFF 3,0\nD_REQ_HERO_EFF 3,0\nD_DELETE_EFF 3\nEND\n");
  const s32 before = D_EFFCTL_PendingInstances();
  run();
  EXPECT_EQ(k_dngEffSlot(3), nullptr);
  EXPECT_EQ(D_EFFCTL_PendingInstances(), before);
  EXPECT_EQ(D_EFFCTL_PendingLoaded(44), 0);
  // Releasing all slots must not let go a second time of the instance that went with its effect,
  // so the count stays the same.
  k_dngEffSlotsRelease();
  EXPECT_EQ(D_EFFCTL_PendingInstances(), before);
}

TEST_F(DngScriptTest, SyncAdvWaitsOnlyForASceneAndLeavesAnotherScreenKeptInItsWord) {
  // The item-get screen of PUT_BAG in the word SYNC_ADV reads.
  load("D_PUT_BAGBUFF 401,1\nD_PUT_BAG\nD_SYNC_ADV\nEND\n");
  // A positive result means the script ended within ten frames; a wait on the item-get screen
  // would have used them up and given -1.
  EXPECT_GT(run(10), 0) << "no scene to wait for";
  ProcessRecord* screen = k_getDngWk()->waitProc;
  ASSERT_NE(screen, nullptr);
  EXPECT_TRUE(existProcess(screen)) << "the screen is not the scene's to end";
  killProcess(screen);
  // A screen without work, in its first frame.
  load("D_SYNC_ADV\nEND\n");
  k_getDngWk()->waitProc = vostClosedScreen(owner, "a closed screen");
  EXPECT_GT(run(10), 0);
  for (int i = 0; i < 3; ++i) Idle();
}

TEST_F(DngScriptTest, SystemMessagesOutsideTheTableAreRefused) {
  load("D_SYS_MES 0,18\nD_CNT_SET 7,5\nEND\n");
  const std::string out = runTraced();
  EXPECT_NE(out.find("SYS_MES: message 18 is not one of 0 to 17"), std::string::npos) << out;
  // The script goes on after the refused message: 18 is one past the last, and the next statement
  // still runs.
  EXPECT_EQ(GetGameCounter(7), 5);
}

// ---- objects ----

TEST_F(DngScriptTest, LockingABoxAPotOrADoorGivesTheInfoIdOfItsLock) {
  load("D_SET_BOX 104,1,0,2,2,0\nD_SET_POT 105,1,0,3,2,0\nEND\n");
  run();
  ASSERT_EQ(k_getDngWk()->objectNum[0], 2);
  ProcessRecord* box = k_searchDngObject(104, 1, 0)->first;
  ProcessRecord* pot = k_searchDngObject(105, 1, 0)->first;
  // The info id and the radar flag are kept per entity and not per model, so the checks need the
  // entity number each model holds.
  const u16 boxE = u16(k_dffGetCBuffId(box)), potE = u16(k_dffGetCBuffId(pot));
  EXPECT_EQ(St_GetInfoId(boxE), 1000);
  EXPECT_EQ(St_GetInfoId(potE), 1006);
  EXPECT_EQ(St_GetRadarVisible(potE), 1u);
  struct Case {
    const char* statement;
    u16 entity;
    u16 info;
  } cases[] = {
      {"D_LOCK_OBJ 104,1,5", boxE, 1001}, {"D_LOCK_OBJ 104,1,40", boxE, 1002}, {"D_LOCK_OBJ 104,1,0", boxE, 1000},
      {"D_LOCK_OBJ 105,1,31", potE, 1007}, {"D_LOCK_OBJ 105,1,32", potE, 1008},
  };
  // The objects outlive the change of script, so each lock replaces the one before: the box goes
  // to 1001, 1002 and back to 1000. The pot's cases show the border, where 31 gives its second id
  // and 32 its third.
  for (const Case& c : cases) {
    load(std::string(c.statement) + "\nEND\n");
    run();
    EXPECT_EQ(St_GetInfoId(c.entity), c.info) << c.statement;
  }
  // With this status bit set the box gets 1004, where a lock of 3 would otherwise give 1001, as 5
  // did above.
  k_dffSetStatus(box, 0x20000);
  load("D_LOCK_OBJ 104,1,3\nEND\n");
  run();
  EXPECT_EQ(St_GetInfoId(boxE), 1004);
}

TEST_F(DngScriptTest, AttributesSetTheBlockingBitsAndTheRadarFlagOfTheObjectAndItsPartners) {
  load("D_SET_OBJ 11,2,0,4,4,0\nEND\n");
  run();
  ProcessRecord* m = k_searchDngObject(11, 2, 0)->first;
  const u16 e = u16(k_dffGetCBuffId(m));
  EXPECT_EQ(St_GetSwitchPos(e), 0);
  // A partner entity: the object's list entry with the partner bit.
  const u16 partner = 40;
  St_SetExist(partner, 1);
  // The partner shares the object's id apart from the added bit, which is how a change of the
  // radar flag reaches it.
  St_SetObjectId(partner, 0x40000000u | St_GetObjectId(e));
  struct Case {
    s32 attr;
    u32 bits;
    u32 radar;
  } cases[] = {{0, 0x100000, 1}, {1, 0x200000, 1}, {2, 0, 0}, {3, 0, 1}, {4, 0x100000, 0}, {5, 0x200000, 0}};
  for (const Case& c : cases) {
    k_dffResetStatus(m, 0x300000);
    if (c.attr == 0 || c.attr == 4) k_dffSetStatus(m, 0x200000);  // attributes 0 and 4 leave 0x200000 as it is
    load("D_SETATR_OBJ 11,2," + std::to_string(c.attr) + "\nEND\n");
    run();
    // Attribute 0 adds 0x100000 to the 0x200000 set beforehand, so 0x300000 is expected. Attribute
    // 1 starts from neither bit and ends with 0x200000 alone.
    const u32 expect = c.bits | ((c.attr == 0 || c.attr == 4) ? 0x200000u : 0u);
    EXPECT_EQ(k_dffGetStatus(m) & 0x300000u, expect) << c.attr;
    EXPECT_EQ(St_GetRadarVisible(e), c.radar) << c.attr;
    EXPECT_EQ(St_GetRadarVisible(partner), c.radar) << c.attr;
  }
  load("D_SETATR_OBJ 11,2,6\nEND\n");
  // Attribute 5 has left 0x200000 in the status; attribute 6 is outside the range and must leave
  // it unchanged.
  const u32 before = k_dffGetStatus(m);
  run();
  EXPECT_EQ(k_dffGetStatus(m), before);
  St_SetExist(partner, 0);
}

TEST_F(DngScriptTest, AnObjectThatIsNotThereMakesEveryObjectWordFinishWithoutEffect) {
  load("D_VIS_OBJ 9,9\nD_LOCK_OBJ 9,9,3\nD_MOVE_OBJ 9,9,0,10,1\nD_MSYNC_OBJ 9,9\nD_ANM_OBJ 9,9,1\n"
       "D_ASYNC_OBJ 9,9\nD_FSYNC_OBJ 9,9\nD_CK_O_POS#HIT,9,9,0,1,1,0\nD_CK_MOVE_SWITCH#HIT,9,9,0\n"
       "D_CNT_SET 7,1\nEND\n:HIT,\nD_CNT_SET 7,2\nEND\n");
  SetGameCounter(7, 0);
  EXPECT_LE(run(), 12);
  // A 1 shows that the script got past the sync words, which have no object to wait for, and that
  // neither test jumped to HIT.
  EXPECT_EQ(GetGameCounter(7), 1);
}

TEST_F(DngScriptTest, SwitchPositionsAndForcedDirections) {
  load("D_SET_OBJ 11,2,0,4,4,0\nD_SET_SWPOS 11,2,2\nEND\n");
  run();
  const u16 e = u16(k_dffGetCBuffId(k_searchDngObject(11, 2, 0)->first));
  EXPECT_EQ(St_GetSwitchPos(e), 2);
  load("D_SET_SWPOS 11,2,-1\nEND\n");
  run();
  EXPECT_EQ(St_GetSwitchForceDir(e), 1);
  // -1 and -2 store the forced directions 1 and 2. -3 is ignored: the direction stays 2, and the
  // position stays at the 2 set first.
  load("D_SET_SWPOS 11,2,-2\nD_SET_SWPOS 11,2,-3\nEND\n");
  run();
  EXPECT_EQ(St_GetSwitchForceDir(e), 2);
  EXPECT_EQ(St_GetSwitchPos(e), 2);
  // This test compares the position stored for the object and passes without an event record.
  load("D_CK_MOVE_SWITCH#HIT,11,2,2\nEND\n:HIT,\nD_CNT_SET 7,2\nEND\n");
  SetGameCounter(7, 0);
  run();
  EXPECT_EQ(GetGameCounter(7), 2);
}

TEST_F(DngScriptTest, PuttingAnItemTakesOneFromTheCarriedSlotAndEmptiesItAtTheLast) {
  St_SetItemId(6, 120);
  St_SetItemNum(6, 1);
  load("D_CK_PUT_ITEM#HIT,12,1,120\nEND\n:HIT,\nD_CNT_SET 7,2\nEND\n");
  // One field packs two numbers: 1 in the low 16 bits and the carried slot, 6, in the bits above,
  // which makes 0x60001. It has to name the slot filled above, since the item is taken from there.
  k_getDngWk()->event = CheckupEvent{7, 12, 1, 0, 0, 0, 0, s32(1 | 6 << 16), 0};
  SetGameCounter(7, 0);
  run();
  EXPECT_EQ(GetGameCounter(7), 2);
  // An item id of 0xFFFF marks the slot as empty. With a count of 1, taking one item is taking the
  // last.
  EXPECT_EQ(St_GetItemId(6), 0xFFFF);
  EXPECT_EQ(k_getDngWk()->event.kind, 0);
}

}  // namespace
