// The scenario commands: the look-up by first prefix match, the argument parse with the "ds"/"ef"
// keys, the number reader, and the frames commands take.
#include <cstring>
#include <string>

#include "adv_logic_fixture.h"
#include "adventure/pending.h"
#include "state/h_gmseq.h"

namespace {

using CommandTest = AdvLogicTest;

TEST_F(CommandTest, FirstPrefixMatchInTableOrder) {
  struct Case {
    const char* text;
    s32 row;
    size_t word;
  } cases[] = {
      {"mailoff", 59, 7}, {"mailon", 58, 6}, {"mail3", 60, 4},  {"escoff12", 55, 6}, {"esc2", 57, 3},
      {"escf4", 54, 4},   {"escstop6", 56, 7}, {"vow", 15, 3},  {"vo5", 16, 2},      {"w30", 20, 1},
      {"kc1p2f3", 67, 2}, {"pm1", 24, 2},    {"pnyh", 25, 2},   {"ds1ch305", 48, 2}, {"ef3is", 46, 2},
      {"iget", 43, 4},    {"ig5n2c1", 44, 2}, {"_", 17, 1},     {"ensnow", 104, 6},  {"edoff", 73, 5},
      {"zz9", -1, 0},
  };
  for (const Case& c : cases) {
    const char* next = reinterpret_cast<const char*>(1);
    char name[16] = {};
    EXPECT_EQ(GetAdvCommandNumber(c.text, &next, name), c.row) << c.text;
    if (c.row < 0) {
      EXPECT_EQ(next, nullptr) << c.text;
    } else {
      EXPECT_EQ(next, c.text + c.word) << c.text;
      EXPECT_EQ(std::strlen(name), c.word) << c.text;
    }
  }
  // The argument keys in their own order: "ci" before "ch", a separator, no match.
  const char* next = nullptr;
  EXPECT_EQ(GetEffectCommand("ci20", &next, nullptr), 6);
  EXPECT_EQ(GetEffectCommand("|x", &next, nullptr), 0);
  EXPECT_EQ(GetEffectCommand("q1", &next, nullptr), -1);
}

TEST_F(CommandTest, NumberReader) {
  struct Case {
    const char* text;
    s32 used, value;
    const char* copy;
  } cases[] = {
      {"+12a", 3, 12, "12"}, {"-7", 2, -7, "-7"}, {"--7", 0, 0, ""}, {"a1", 0, 0, ""},
      {"5-", 1, 5, "5"},     {"+", 0, 0, ""},     {"99999999999999999999x", 20, 0x7FFFFFFF, "999999999999999"},
  };
  for (const Case& c : cases) {
    char buf[16];
    EXPECT_EQ(StrWordCpy(buf, c.text), c.used) << c.text;
    EXPECT_STREQ(buf, c.copy) << c.text;
    const char* next = reinterpret_cast<const char*>(1);
    EXPECT_EQ(StrGet10Int(c.text, &next), c.value) << c.text;
    EXPECT_EQ(next, c.used ? c.text + c.used : nullptr) << c.text;
  }
}

// The analysed forms: each row gives the command text, the row finally selected, where the parse
// stops (bytes from the start of the text) and the fields it writes.
TEST_F(CommandTest, ArgumentGrammar) {
  Y_AdvCharaDispInit();
  Y_AdvNormalBgInit();
  Y_AdvQtvrInit();
  struct Case {
    const char* text;
    s16 row;
    int stop;
  } cases[] = {
      {"fla255g128b0f30", 71, 15}, {"fla255", 71, 6},      {"ds1ch305", 48, 8},   {"ds2x10y20x30", 48, 9},
      {"ds30bi30bg4005", 48, 14},  {"ds3bn", 50, 5},       {"ds100co2", 52, 8},   {"ds3w8h4bn", 50, 9},
      {"ds3bnw8h4", 50, 5},        {"ds2ci20", 51, 7},     {"ef3is", 46, 5},      {"ef3ie", 47, 5},
      {"ds0vt7", 48, 6},           {"ds4|x1|y2", 48, 9},   {"gft12k3", 40, 7},    {"ans200t40b5f6", 38, 13},
      {"gword7n2", 80, 8},         {"afew300", 82, 7},     {"dialog9", 86, 7},    {"ds5cn", 53, 5},
  };
  w->flashG = 77;
  for (const Case& c : cases) {
    const char* t = Y_AdvScenarioAnalyzeCommand(c.text);
    ASSERT_EQ(w->cmdState, 2) << c.text;
    Y_AdvScenarioAnalyzeCommand(t);
    EXPECT_EQ(w->cmdNumber, c.row) << c.text;
    EXPECT_EQ(w->argCursor, c.text + c.stop) << c.text;
    w->cmdState = 0;
    if (!std::strcmp(c.text, "fla255g128b0f30")) {
      EXPECT_EQ(w->flashR, 255);
      EXPECT_EQ(w->flashG, 128);
      EXPECT_EQ(w->flashB, 0);
      EXPECT_EQ(w->flashFrames, 30);
      w->flashG = 77;
    }
    if (!std::strcmp(c.text, "fla255")) {
      EXPECT_EQ(w->flashG, 77);
    }  // a field behind an absent key stays
    if (!std::strcmp(c.text, "ds1ch305")) {
      EXPECT_EQ(AdvChBg->reqChara, 3);
      EXPECT_EQ(AdvChBg->reqPose, 5);
      EXPECT_EQ(AdvChBg->effect, 1);
    }
    if (!std::strcmp(c.text, "ds2x10y20x30")) {
      EXPECT_EQ(w->effX, 10);
      EXPECT_EQ(w->effY, 20);
    }
    if (!std::strcmp(c.text, "ds30bi30bg4005")) {
      EXPECT_EQ(AdvBgDat->fadeFrames, 30);
      EXPECT_EQ(AdvBgDat->bgNumber, 4005);
      EXPECT_EQ(AdvBgDat->effect, 30);
    }
    if (!std::strcmp(c.text, "ds3w8h4bn")) {
      EXPECT_EQ(w->effW, 8);
      EXPECT_EQ(w->effH, 4);
    }
    if (!std::strcmp(c.text, "ds0vt7")) {
      EXPECT_EQ(AdvBgDat->viewPreset, 7);
    }
    if (!std::strcmp(c.text, "gft12k3")) {
      EXPECT_EQ(w->giftItem, 12);
      EXPECT_EQ(w->giftKey, 3);
    }
    if (!std::strcmp(c.text, "ans200t40b5f6")) {
      EXPECT_EQ(w->vibArg[0], 200);
      EXPECT_EQ(w->vibArg[3], 6);
    }
    if (!std::strcmp(c.text, "afew300")) {
      EXPECT_EQ(w->flagWait, 300 & 0xFF);
    }
  }
  Y_AdvCharaDispFree();
  Y_AdvNormalBgFree();
  Y_AdvQtvrFree();
}

TEST_F(CommandTest, FramesPerCommand) {
  struct Case {
    const char* text;
    int calls;
    int after;  // bytes consumed
  } cases[] = {
      {"w30", 32, 3}, {"r", 2, 1}, {"_", 3, 1}, {"td5", 3, 3}, {"c", 3, 1}, {"sn1203", 2, 6}, {"escoff12", 2, 8},
  };
  for (const Case& c : cases) {
    const char* after = nullptr;
    EXPECT_EQ(RunCommand(c.text, &after), c.calls) << c.text;
    EXPECT_EQ(after, c.text + c.after) << c.text;
  }
  EXPECT_EQ(GetGeneralGameDataPtr()->scnHi, 12);
  EXPECT_EQ(GetGeneralGameDataPtr()->scnLo, 3);
}

// The scene number's halves are kept (and saved) in 16 bits each: a number whose halves do not fit
// ("sn6553700", chapter 65537; "sn-5", scene 65531) leaves the scene number as it was, with a line.
TEST_F(CommandTest, SceneNumberPastItsFieldsIsRefused) {
  const char* after = nullptr;
  RunCommand("sn1203", &after);
  testing::internal::CaptureStderr();
  for (const char* text : {"sn6553700", "sn-5", "sn2147483647"}) {
    EXPECT_EQ(RunCommand(text, &after), 2) << text;
    EXPECT_EQ(after, text + std::strlen(text)) << text;
    EXPECT_EQ(GetGeneralGameDataPtr()->scnHi, 12) << text;
    EXPECT_EQ(GetGeneralGameDataPtr()->scnLo, 3) << text;
  }
  EXPECT_NE(testing::internal::GetCapturedStderr().find("scene 6553700"), std::string::npos);
  RunCommand("sn6553599", &after);
  EXPECT_EQ(GetGeneralGameDataPtr()->scnHi, 65535);
  EXPECT_EQ(GetGeneralGameDataPtr()->scnLo, 99);
}

TEST_F(CommandTest, WaitWithoutNumberWaitsForTheKey) {
  for (const char* text : {"w", "w0"}) {
    const char* after = nullptr;
    w->phaseState = 0;
    RunCommand(text, &after);
    EXPECT_EQ(w->phaseState, 11) << text;
    EXPECT_EQ(after, text + std::strlen(text)) << text;
  }
}

// Words the original would stall on: an unknown word, "[", "(", "mailon", "gotitle", a command whose
// number is missing. Each finishes and the text moves on.
TEST_F(CommandTest, NoCommandHoldsTheText) {
  struct Case {
    const char* text;
    int after;
  } cases[] = {
      {"zq", 1}, {"[", 1}, {"(", 1}, {"mailon", 6}, {"mailoff", 7}, {"gotitle", 7}, {"sn", 2}, {"fc", 2},
      {"mi20", 4}, {"sbi30bk2", 8}, {"vr10y5s3", 8}, {"ec3n4", 5}, {"envew40", 7},
  };
  std::snprintf(Y_ASWork->mtxName, sizeof Y_ASWork->mtxName, "%s", "adv/TEST01_02.MTX");
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    const char* after = nullptr;
    EXPECT_LT(RunCommand(c.text, &after), 10) << c.text;
    EXPECT_EQ(after, c.text + c.after) << c.text;
  }
  std::string err = testing::internal::GetCapturedStderr();
  // The scene file is named, so a damaged one is found.
  EXPECT_NE(err.find("vost: scene: VOL:\\ADV\\TEST01_02.MTX: unknown command word at \"zq\""), std::string::npos) << err;
  EXPECT_NE(err.find("gotitle"), std::string::npos);
  EXPECT_EQ(w->mailIconHold, 0);  // "mailon" set it, "mailoff" cleared it
}

TEST_F(CommandTest, FlowCommands) {
  const char* after = nullptr;
  // "bt" picks the next game mode; "800" also sets the day part.
  RunCommand("bt800", &after);
  EXPECT_EQ(H_NEXT_GAME_MODE, 3);
  EXPECT_EQ(GetGeneralGameDataPtr()->daypart, 1);
  // "day" rolls over months and the year.
  GeneralGameData* g = GetGeneralGameDataPtr();
  struct Day {
    u8 m, d, m2, d2;
  } days[] = {{12, 31, 1, 1}, {2, 29, 3, 1}, {4, 30, 5, 1}, {4, 29, 4, 30}};
  for (const Day& d : days) {
    g->month = d.m;
    g->mday = d.d;
    RunCommand("day", &after);
    EXPECT_EQ(g->month, d.m2);
    EXPECT_EQ(g->mday, d.d2);
  }
  // "fx": a lower level asks for a fade, a higher one only records it.
  w->backdropLevel = 200;
  RunCommand("fx120", &after);
  EXPECT_EQ(w->backdropState, 2);
  w->backdropLevel = 50;
  RunCommand("fx120", &after);
  EXPECT_EQ(w->backdropState, 1);
  EXPECT_EQ(w->backdropTarget, 120);
  // "nw" turns the forced delay on and off.
  RunCommand("nw300", &after);
  EXPECT_EQ(w->forcedText, 300 % 256);
  EXPECT_EQ(w->forcedTextOn, 1);
  EXPECT_EQ(w->inputPending, 1);
  RunCommand("nw0", &after);
  EXPECT_EQ(w->forcedTextOn, 0);
  // "escf"/"escoff" set and clear flags; flag numbers beyond the store are ignored.
  RunCommand("escf700", &after);
  EXPECT_EQ(ChkGameFlag(700, "t", 0), 1);
  RunCommand("escoff700", &after);
  EXPECT_EQ(ChkGameFlag(700, "t", 0), 0);
  RunCommand("escf9999", &after);
  // "kj" fills the answer map.
  Y_AdvInpEmotionInit();
  RunCommand("kj0", &after);
  const u8 def[8] = {8, 1, 2, 3, 7, 5, 6, 4};
  EXPECT_EQ(std::memcmp(AdvEmo->answerMap, def, 8), 0);
  RunCommand("kj3", &after);
  for (u8 v : AdvEmo->answerMap) EXPECT_EQ(v, 6);
  EXPECT_EQ(AdvEmo->inputKind, 3);
}

// "escstop" ends the effect script that "esc" started under the same number, any number: one past
// 16 bits is neither missed nor taken for the number it wraps to (70000 for 4464).
TEST_F(CommandTest, EffectScriptStopMatchesItsStart) {
  const char* after = nullptr;
  testing::internal::CaptureStderr();
  for (const char* n : {"12", "70000", "-70000", "2147483647"}) {
    SCOPED_TRACE(n);
    RunCommand((std::string("esc") + n).c_str(), &after);
    const s32 slot = w->effSlot;
    ASSERT_GE(slot, 0);
    ASSERT_TRUE(existProcess(static_cast<ProcessRecord*>(w->effSlotProc[slot])));
    const s32 wrapped = s16(std::stol(n));
    if (wrapped != std::stol(n)) {
      RunCommand(("escstop" + std::to_string(wrapped)).c_str(), &after);
      EXPECT_EQ(w->effSlotActive[slot], 1);
    }
    RunCommand((std::string("escstop") + n).c_str(), &after);
    EXPECT_EQ(w->effSlotActive[slot], 0);
    EXPECT_EQ(w->effSlotProc[slot], nullptr);
    processMain();
    processMain();
    processMain();
  }
  testing::internal::GetCapturedStderr();
}

TEST_F(CommandTest, AfewEndsWithoutAScriptToSetItsFlag) {
  const char* after = nullptr;
  SetGameFlag(40, "t", 0);
  testing::internal::CaptureStderr();
  EXPECT_EQ(RunCommand("afew40x", &after), 3);
  EXPECT_EQ(ChkGameFlag(40, "t", 0), 0);  // taken and cleared
  EXPECT_STREQ(after, "x");
  RunCommand("afew41", &after);
  EXPECT_NE(testing::internal::GetCapturedStderr().find("afew 41"), std::string::npos);
}

}  // namespace
