// The scene commands for sounds, voices, movies, vibration, money, items, school subjects, buddies and
// mail: their argument forms, what they change in the status store, and that none of them can hold
// the text for good on a malformed argument.
#include <cstring>
#include <functional>
#include <string>

#include "adv_logic_fixture.h"
#include "adventure/pending.h"
#include "dungeon/h_badysel.h"
#include "adventure/y_advchara.h"
#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advqtvr.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "state/st_tbl.h"

namespace {

// A command text refused for one of its values, and what its line names (see ExpectRefused).
struct Refusal {
  const char* text;
  const char* why;
};

class SceneCommandTest : public AdvLogicTest {
 protected:
  // Sounds that other tests left playing would hold the voice waits.
  void SetUp() override {
    AdvLogicTest::SetUp();
    AllSoundStop();
  }
  void TearDown() override {
    AllSoundStop();
    AdvLogicTest::TearDown();
  }
  // Runs one command to its end with the scheduler and the sound driver stepped after every call, so
  // that the screens the command opens run (the placeholders of screens not built yet close at once)
  // and sounds end. A PDA the command opens by itself is closed at once, as a player would.
  int Run(const char* text, const char** after = nullptr) {
    const char* t = text;
    int calls = 0;
    do {
      t = Y_AdvScenarioAnalyzeCommand(t);
      if (ProcessRecord* pda = searchProcessName("M_PDA_AutoProc"))
        if (getProcessStat(pda) != PROC_STATE_ENDING) killProcess(pda);
      processMain();
      H_SndDriver();
      ++calls;
    } while (w->cmdState != 0 && calls < 2000);
    if (after) *after = t;
    return calls;
  }
  GetItemEntry* Queued(int i) { return GetPtrGetItemBuff(i); }
  // A command refused for one of its values: it ends in `calls` calls, the text goes on after it, and
  // the line it prints names why.
  void ExpectRefused(const char* text, const char* why, int calls) {
    SCOPED_TRACE(text);
    testing::internal::CaptureStderr();
    const char* after = nullptr;
    EXPECT_EQ(Run(text, &after), calls);
    EXPECT_EQ(after, text + std::strlen(text));
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find(why), std::string::npos) << err;
  }
};

// Every command's argument forms: the calls it takes (fetch and analysis included), where the text
// goes on, and what it leaves in the scene's work or the status store.
TEST_F(SceneCommandTest, ArgumentForms) {
  struct Case {
    const char* text;
    int calls;
    int after;  // bytes used
    std::function<void(Y_ASWORK*)> check;
  } cases[] = {
      {"mr5", 3, 3, [](Y_ASWORK* w) { EXPECT_EQ(w->bgmNumber, 5); }},
      {"mt200", 3, 5, [](Y_ASWORK* w) { EXPECT_EQ(w->bgmTempo, 200); }},
      {"ms12", 3, 4, [](Y_ASWORK* w) { EXPECT_EQ(w->bgmFadeOut, 12); }},
      {"mp7", 3, 3, [](Y_ASWORK* w) { EXPECT_EQ(w->bgmFadeIn, 7); }},
      {"mo10", 3, 4, [](Y_ASWORK* w) { EXPECT_EQ(w->bgmFadeOut, 10); }},  // not playing: no fade
      {"sbr2se41000", 4, 11, [](Y_ASWORK* w) { EXPECT_EQ(w->seBank[2], 41000); }},
      {"sbr3", 4, 4, [](Y_ASWORK* w) { EXPECT_EQ(w->seBank[3], 0); }},       // no "se": nothing stored
      {"sbr9se5x", 3, 7, [](Y_ASWORK* w) { EXPECT_EQ(w->seBank[5], 0); }},  // slot 9 of 0-5: refused
      {"sbi0bk2", 5, 7, nullptr},
      {"sbo20bk2", 5, 8, nullptr},
      {"sbi0bk6", 4, 7, nullptr},  // refused slot
      {"si3se20", 4, 7, [](Y_ASWORK* w) {
         EXPECT_EQ(w->sysSePlaySlot, 3);
         EXPECT_EQ(w->sysSeNumber, 20);
       }},
      {"so4se200", 4, 8, [](Y_ASWORK* w) {
         EXPECT_EQ(w->sysSeStopSlot, 4);
         EXPECT_EQ(w->sysSeNumber, s8(200));  // a signed byte
       }},
      {"vo40012", 2, 7, [](Y_ASWORK* w) { EXPECT_EQ(w->voiceNumber, 40012); }},
      {"vow", 2, 3, nullptr},  // the voice is not playing
      {"exvew3", 2, 6, nullptr},  // not playing
      {"nvo37", 2, 5, nullptr},
      {"entryvo3", 2, 8, nullptr},
      {"ans200t40b5f6", 3, 13, [](Y_ASWORK* w) {
         EXPECT_EQ(pad_act_depth, 200);
         EXPECT_EQ(w->vibLoop, 0);
       }},
      {"fans100t30b2f3", 3, 14, [](Y_ASWORK* w) {
         EXPECT_EQ(w->vibLoop, 1);
         EXPECT_EQ(w->vibCounter, 0);
       }},
      {"ane", 2, 3, [](Y_ASWORK* w) { EXPECT_EQ(w->vibLoop, 0); }},
      {"gc500", 3, 5, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(0, "t", 0), 1); }},
      {"gc501", 3, 5, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(0, "t", 0), 0); }},
      // The item-get screen with nothing pending ends at once (with the entry "ig" queues, it would
      // wait for the player).
      {"iget", 6, 4, [](Y_ASWORK* w) { EXPECT_EQ(w->inputPending, 0); }},
      {"ig0n12c3", 5, 8, nullptr},
      {"ec0n7", 3, 5, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(1, "t", 0), 1); }},
      {"ec0n8", 3, 5, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(1, "t", 0), 0); }},
      // An item past the 16 bits of item numbers is none held, not the item it wraps to (7).
      {"ec0n65543", 3, 9, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(1, "t", 0), 0); }},
      {"ec0n-65529", 3, 10, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(1, "t", 0), 0); }},
      {"kc2p20f120", 2, 10, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(120, "t", 0), 1); }},
      {"kc2p21f120", 2, 10, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(120, "t", 0), 0); }},
      // A flag past the 16 bits of flag numbers changes no flag, not the one it wraps to (120).
      {"kc2p20f65656", 2, 12, [](Y_ASWORK*) { EXPECT_EQ(ChkGameFlag(120, "t", 0), 0); }},
      {"ku2p-25", 2, 7, [](Y_ASWORK*) { EXPECT_EQ(St_GetParamMathematical(0x8000), 0); }},
      {"ku2p25", 2, 6, [](Y_ASWORK*) { EXPECT_EQ(St_GetParamMathematical(0x8000), 25); }},
      {"ku2p25", 2, 6, [](Y_ASWORK*) { EXPECT_EQ(St_GetParamMathematical(0x8000), 30); }},  // the store caps it
      // A step of any size is added in full width and held to the 16 bits the level is stored in.
      {"ku2p2147483647", 2, 14, [](Y_ASWORK*) { EXPECT_EQ(St_GetParamMathematical(0x8000), 30); }},
      {"ku2p-2147483647", 2, 15, [](Y_ASWORK*) { EXPECT_EQ(St_GetParamMathematical(0x8000), 0); }},
      {"ku17p5", 2, 6, nullptr},  // no such subject
      // The mail rings first; the arrival task stores it when the ring ends.
      {"mail4", 2, 5, [](Y_ASWORK*) { EXPECT_NE(searchProcessName("M_PDA_GetMailProc"), nullptr); }},
      {"sfmail9t120", 2, 11, [](Y_ASWORK*) {
         EXPECT_EQ(AddrMailDatWork(0)->no, 9);
         EXPECT_EQ(AddrMailDatWork(0)->frames, 120);
       }},
      {"sfmail10", 2, 8, [](Y_ASWORK*) {  // no "t": no delay
         EXPECT_EQ(AddrMailDatWork(1)->no, 10);
         EXPECT_EQ(AddrMailDatWork(1)->frames, 0);
       }},
      {"atmail6", 139, 7, [](Y_ASWORK* w) {
         EXPECT_TRUE(AddrPDAMailWork()[4].flags & 1);
         EXPECT_TRUE(AddrPDAMailWork()[6].flags & 1);
         EXPECT_EQ(w->mailTimer, 120);
       }},
      {"ensnow", 2, 6, nullptr},
      {"dgc", 2, 3, [](Y_ASWORK*) { EXPECT_EQ(getVost3dDrawFlag(), 0); }},
      {"ds120bn", 3, 7, [](Y_ASWORK* w) { EXPECT_EQ(w->nameHideRequest, 1); }},
      {"ds4bn", 3, 5, [](Y_ASWORK* w) { EXPECT_EQ(w->bgShakeTask, nullptr); }},
      {"gft40k1", 3, 7, nullptr},   // no such hand-over row
      {"dialog43", 3, 8, nullptr},  // no such text
  };
  Y_AdvQtvrInit();  // the background record the "ds" keys fill
  St_SetPcMony(0x8000, 500);
  St_SetItemId(3, 7);
  St_SetItemNum(3, 1);
  St_SetParamMathematical(0x8000, 20);
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    const char* after = nullptr;
    EXPECT_EQ(Run(c.text, &after), c.calls) << c.text;
    EXPECT_EQ(after, c.text + c.after) << c.text;
    if (c.check) c.check(w);
  }
  // "gbaddy" opens the album's new-buddy screen and waits until it has ended; buddy 5 joins only
  // when the player has seen the sticker land and pressed CIRCLE.
  {
    const char* text = "gbaddy5";
    EXPECT_EQ(Run(text), 2000) << "waits for the screen";
    ProcessRecord* screen = searchProcessName("H_BadyChoiceDraw");
    ASSERT_NE(screen, nullptr);
    ASSERT_NE(H_BadyChoiceWork(screen), nullptr);
    EXPECT_EQ(H_BadyChoiceWork(screen)->mode, BADY_NEW);
    EXPECT_EQ(H_BadyChoiceWork(screen)->newBuddy, 0x8005);
    killProcess(screen);
    const char* after = nullptr;
    EXPECT_LT(Run(text, &after), 10);
    EXPECT_EQ(after, text + 7);
    EXPECT_EQ(ChkGameFlag(505, "t", 0), 0);
    EXPECT_EQ(w->backdropState, 4);
    EXPECT_EQ(w->inputPending, 0);
  }
  const std::string err = testing::internal::GetCapturedStderr();
  for (const char* why : {"sound slot 9", "sound slot 6", "no school subject 17", "\"sfmail\" without \"t\"",
                          "no hand-over row 40", "no dialog text 43", "flag 65656", "no item 65543"})
    EXPECT_NE(err.find(why), std::string::npos) << why;
  Y_AdvQtvrFree();
  // "ig" queued its item for the next item-get screen.
  EXPECT_EQ(Queued(0)->item, 12);
  EXPECT_EQ(Queued(0)->num, 3);
}

// The profile form and the two shops wait for the player: the command holds while its screen runs
// and goes on after its key once the screen has ended.
TEST_F(SceneCommandTest, ScreenCommandsWaitForTheirScreens) {
  struct Case {
    const char* text;
    const char* screen;
    size_t after;
  } cases[] = {{"op", "H_PcStatusInput", 2}, {"trade", "M_TradeProc", 5}, {"shop", "M_StoreDraw", 4}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const char* t = c.text;
    int calls = 0;
    do {
      t = Y_AdvScenarioAnalyzeCommand(t);
      processMain();
      ++calls;
      if (calls == 10) {
        ProcessRecord* s = searchProcessName(c.screen);
        ASSERT_NE(s, nullptr);
        EXPECT_NE(w->cmdState, 0);
        killProcess(s);
      }
    } while (w->cmdState != 0 && calls < 200);
    EXPECT_GT(calls, 10);
    EXPECT_LT(calls, 200);
    EXPECT_EQ(t, c.text + c.after);
    EXPECT_EQ(w->logAllowed, 0);
    processMain();
  }
}

// A value past the field its command keeps it in is refused with a line, not wrapped to another
// value of the field (a dialog 256 shown as dialog 0, a hand-over row 65536 asked as row 0, a
// glossary row 256 recorded as row 0, a display number 65539 taken for the shake 3). The command
// goes on after its arguments at once, and nothing it would change has changed.
TEST_F(SceneCommandTest, ValuesPastTheirFieldsAreRefused) {
  Y_AdvQtvrInit();
  Y_AdvCharaDispInit();
  const Refusal cases[] = {
      {"dialog256", "dialog 256"},
      {"dialog-1", "dialog -1"},
      {"gft65536k1", "hand-over row 65536"},
      {"gft3k256", "list 256"},
      {"gword256n3", "glossary row 256"},
      {"gword0n259", "glossary word 259"},
      {"fla256g0b0f10", "red 256"},
      {"fla0g0b-1", "blue -1"},
      {"ans70000t40b5f6", "depth 70000"},
      {"fans100t65536b2f3", "t 65536"},
      {"ds65539w8h4cn", "display number 65539"},
      {"ds2ci20x65546ch305", "x 65546"},
      {"ds30bi30w-40000bg4005", "w -40000"},
      {"ds0vt256", "stored view 256"},
      {"ef256is", "weather kind 256"},
  };
  SetGameFlag(80, "t", 0);
  w->dialogArg = 7;
  w->giftItem = 5;
  w->giftKey = 2;
  w->wordArg[0] = w->wordArg[1] = 9;
  w->flashR = w->flashG = w->flashB = 40;
  w->flashFrames = 12;
  w->vibArg[0] = 33;
  w->effW = 6;
  w->weatherKind = 1;
  AdvChBg->reqChara = 4;
  AdvChBg->effect = 11;
  AdvChBg->fadeFrames = 13;
  AdvBgDat->bgNumber = 1;
  AdvBgDat->viewPreset = 3;
  pad_act_depth = 0;
  for (const Refusal& c : cases) ExpectRefused(c.text, c.why, 2);
  EXPECT_EQ(ChkGameFlag(80, "t", 0), 1);
  EXPECT_EQ(w->dialogArg, 7);
  EXPECT_EQ(w->dialogTask, nullptr);
  EXPECT_EQ(w->giftItem, 5);
  EXPECT_EQ(w->giftKey, 2);
  EXPECT_EQ(w->wordArg[0], 9);
  EXPECT_EQ(w->wordArg[1], 9);
  EXPECT_EQ(AddrPDAContWork(1, 0, 3)->flags & 1, 0u);
  EXPECT_EQ(w->flashR, 40);
  EXPECT_EQ(w->flashB, 40);
  EXPECT_EQ(w->flashFrames, 12);
  EXPECT_EQ(w->vibArg[0], 33);
  EXPECT_EQ(w->vibLoop, 0);
  EXPECT_EQ(pad_act_depth, 0);
  EXPECT_EQ(w->effW, 6);
  EXPECT_EQ(w->weatherKind, 1);
  EXPECT_EQ(w->inputPending, 0);
  EXPECT_EQ(AdvChBg->reqChara, 4);
  EXPECT_EQ(AdvChBg->effect, 11);
  EXPECT_EQ(AdvChBg->fadeFrames, 13);
  EXPECT_EQ(AdvBgDat->bgNumber, 1);
  EXPECT_EQ(AdvBgDat->viewPreset, 3);
  // The largest values the fields keep are taken as before.
  Y_AdvScenarioAnalyzeCommand(Y_AdvScenarioAnalyzeCommand("gword255n255"));  // read, not run
  w->cmdState = 0;
  EXPECT_EQ(w->wordArg[0], 255);
  EXPECT_EQ(w->wordArg[1], 255);
  Run("ds0vt255");
  EXPECT_EQ(AdvBgDat->viewPreset, 255);
  Run("ds-32768x32767w-32768bn");
  EXPECT_EQ(w->effX, 32767);
  EXPECT_EQ(w->effW, -32768);
  EXPECT_EQ(AdvBgDat->effect, -32768);
  Y_AdvCharaDispFree();
  Y_AdvQtvrFree();
}

// The same for the commands that read their own number: a music number or fade past the byte that
// keeps it ("mr261" played music 5, "mo200" faded out over -56 frames, that is at once), a buddy
// past its byte ("gbaddy261" took on buddy 5), a stored view past its byte ("va258" was kept as view
// 2 for the next panorama).
TEST_F(SceneCommandTest, OwnNumbersPastTheirFieldsAreRefused) {
  Y_AdvQtvrInit();
  const Refusal cases[] = {
      {"mr261", "\"mr\": 261"}, {"mr-129", "\"mr\": -129"}, {"mp200", "\"mp\": 200"},
      {"mo128", "\"mo\": 128"}, {"mi300", "\"mi\": 300"},   {"mt256", "\"mt\": 256"},
      {"gbaddy261", "buddy 261"}, {"va258", "stored view 258"}, {"va-300", "stored view -300"},
  };
  w->bgmNumber = 3;
  w->bgmFadeIn = 4;
  w->bgmTempo = 9;
  w->bgmPlaying = 1;
  AdvBgDat->viewPreset = 3;
  for (const Refusal& c : cases) ExpectRefused(c.text, c.why, 2);
  EXPECT_EQ(w->bgmNumber, 3);
  EXPECT_EQ(w->bgmFadeIn, 4);
  EXPECT_EQ(w->bgmTempo, 9);
  EXPECT_EQ(w->bgmPlaying, 1);
  EXPECT_EQ(ChkGameFlag(505, "t", 0), 0);
  EXPECT_EQ(w->inputPending, 0);
  EXPECT_EQ(AdvBgDat->viewPreset, 3);
  // The ends of the bytes are taken as before.
  Run("mr-128");
  EXPECT_EQ(w->bgmNumber, -128);
  Run("mt255");
  EXPECT_EQ(w->bgmTempo, 255);
  w->bgmPlaying = 0;
  Y_AdvQtvrFree();
}

// A glossary word outside the glossary ("gword" with a row past its ten rows, or a word past its
// row, though both fit their bytes) is refused with a line: nothing can be recorded, and no dialog
// tells that it was. A word inside is recorded and told as before.
TEST_F(SceneCommandTest, GlossaryWordsOutsideTheGlossaryAreRefused) {
  const Refusal cases[] = {
      {"gword10n0", "no glossary row 10"},
      {"gword255n255", "no glossary row 255"},
      {"gword0n64", "no glossary word 64"},
      {"gword9n8", "no glossary word 8"},
  };
  for (const Refusal& c : cases) {
    ExpectRefused(c.text, c.why, 3);
    EXPECT_EQ(w->inputPending, 0) << c.text;
  }
  // The last word of the last row is recorded by the command's first step. Its dialog is not run:
  // it draws, and this fixture has no device to draw with.
  ASSERT_NE(AddrPDAContWork(1, 9, 7), nullptr);
  EXPECT_EQ(AddrPDAContWork(1, 9, 7)->flags & 1, 0u);
  Y_AdvScenarioAnalyzeCommand(Y_AdvScenarioAnalyzeCommand(Y_AdvScenarioAnalyzeCommand("gword9n7")));
  EXPECT_EQ(w->cmdStep, 2);
  EXPECT_EQ(AddrPDAContWork(1, 9, 7)->flags & 1, 1u);
  w->cmdState = w->cmdStep = 0;
  w->inputPending = 0;
}

// A looped vibration ("fans") asks for its pulse again 5 frames after each pulse ("t" frames, any
// 16-bit count) has run: the scene's duties, once a frame, until the pad is asked again.
TEST_F(SceneCommandTest, LoopedVibrationRepeatsAfterItsLongestPulses) {
  for (s32 t : {30, 32762, 32763, 65535}) {
    SCOPED_TRACE(t);
    Run(("fans100t" + std::to_string(t) + "b2f3").c_str());
    ASSERT_EQ(w->vibLoop, 1);
    pad_act_depth = 0;
    u32 log = 0;
    s32 frames = 0;
    while (pad_act_depth == 0 && frames < 70000) {
      Y_AdvScenarioDrawDuties(nullptr, &log);
      ++frames;
    }
    EXPECT_EQ(frames, t + 6);
  }
  Run("ane");
}

// Forms that would hold the text for good: a required key missing, a character without voices, a
// movie hold of 0. Each goes on after what it could read.
TEST_F(SceneCommandTest, MalformedFormsDoNotHoldTheText) {
  struct Case {
    const char* text;
    int after;
  } cases[] = {
      {"si3x", 3},    {"so3", 3},    {"sbi30x", 5},   {"sbo30", 5},  {"ig5n2", 5}, {"ig5", 3},
      {"ec4", 3},     {"envew40", 7}, {"exvew0", 6},  {"st9t0", 5},  {"ss1", 3},   {"kc3p5", 5},
  };
  testing::internal::CaptureStderr();
  for (const Case& c : cases) {
    const char* after = nullptr;
    EXPECT_LT(Run(c.text, &after), 10) << c.text;
    EXPECT_EQ(after, c.text + c.after) << c.text;
  }
  const std::string err = testing::internal::GetCapturedStderr();
  EXPECT_NE(err.find("\"si\" without \"se\""), std::string::npos);
  EXPECT_NE(err.find("character 40 has no greeting"), std::string::npos);
  // A movie start always marks the movie; its end command clears the mark.
  EXPECT_EQ(ChkGameFlag(2500, "t", 0), 0);
}

TEST_F(SceneCommandTest, GreetingVoiceFollowsTheFeelingAverage) {
  struct Case {
    s32 character;
    s16 e0, e1, e2;
    s32 entry;  // -1 none
  } cases[] = {
      {1, 1500, 1500, 1500, 40006}, {12, 1500, 1500, 1499, 40284}, {3, 1000, 1000, 1000, 40058},
      {25, 999, 1000, 1000, 40950}, {33, 9999, 9999, 9999, 40814}, {0, 0, 0, 0, -1},
      {34, 2000, 2000, 2000, -1},
  };
  for (const Case& c : cases) {
    if (c.character >= 1 && c.character < 30) {
      St_SetEtcCharKanjo(u16(c.character), 0, c.e0);
      St_SetEtcCharKanjo(u16(c.character), 1, c.e1);
      St_SetEtcCharKanjo(u16(c.character), 2, c.e2);
    }
    if (c.character == 33) continue;  // beyond the emotion rows: average 0
    EXPECT_EQ(CharaEntryVoiceNumber(c.character, 0), c.entry) << c.character;
    EXPECT_EQ(CharaEntryVoiceNumber(c.character, 1), c.entry < 0 ? -1 : c.entry + 1) << c.character;
  }
  // Character 33 has no emotion row of its own here: it greets with the lowest level.
  EXPECT_EQ(CharaEntryVoiceNumber(33, 0), 40808 + 10);
}

// The get-item queue holds 64 entries: "ig" beyond them is dropped by the store; items outside the
// table and counts below 1 never reach it.
TEST_F(SceneCommandTest, ItemGiftsAndTheirLimits) {
  testing::internal::CaptureStderr();
  Run("ig0n446c1");
  Run("ig0n5c0");
  EXPECT_EQ(Queued(0)->used, 0u);
  for (int i = 0; i < 65; ++i) {
    std::string text = "ig0n" + std::to_string(10 + i) + "c1";
    Run(text.c_str());
  }
  testing::internal::GetCapturedStderr();
  EXPECT_EQ(Queued(0)->item, 10);
  EXPECT_EQ(Queued(63)->item, 73);
  // The mail queue holds 8: a ninth mail makes the one due soonest (the first of equals) arrive now.
  for (int i = 0; i < 9; ++i) Run(("sfmail" + std::to_string(20 + i) + "t5").c_str());
  EXPECT_EQ(AddrMailDatWork(0)->no, 28);
  EXPECT_EQ(AddrMailDatWork(7)->no, 27);
  EXPECT_NE(searchProcessName("M_PDA_GetMailProc"), nullptr);
  // Possession: the room counts as well as the bag's first 20 slots.
  St_SetItemId(25, 9);
  St_SetItemNum(25, 1);
  Run("ec0n9");
  EXPECT_EQ(ChkGameFlag(1, "t", 0), 0);
}

}  // namespace
