// Questions and the emotion task of a scene, and the personality traits.
#include <cstdio>
#include <cstring>

#include "adventure/h_kanjo.h"
#include "adventure/pending.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "adventure/y_advse.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"
#include "state/vost_dat.h"
#include "ui2d/h_msgdlg.h"
#include "ui2d/s_chrfnt.h"

namespace {

// Runs a scene's choices and its emotion input, and counts answers towards the player's trait.
// Y_AdvAskMainProcess is stepped through w->askState and starts a child process that prints the
// choices; Y_QuestionTaskFree takes it all down. The emotion task idles until
// Y_AdvInputEmotionStart wakes it, then opens the input screen, turns the answer into the scene's
// next phase and counts traits through SetPlayerSpMatter. Both report to the scene through
// Y_ASWork's phaseState, while AdvMes and AdvEmo hold their processes.
constexpr const char* kSrc = "y_advask.c";

// Clears the pointer even when the process has already ended, so no stale one is left behind.
void kill_if(ProcessRecord*& p) {
  if (p && existProcess(p)) killProcess(p);
  p = nullptr;
}

void choice_centre(f32* at) {
  // The length is in bytes and the text is two bytes a character, hence the half.
  Y_ReCenterCoordinate(at, 129.0f, 22.0f, 2, 2, Y_ASWork->choiceMaxLen / 2, 14);
}

// Steps: 0 makes the canvases, 1 prints and sets up the fades, 3 runs them, 4 waits for one to
// end, 5 is done. Y_AdvAskMainProcess polls for 5.
struct QuestionWork {
  u8 state;
};

// Stays registered after state 5, because the canvases are its children; Y_QuestionTaskFree ends
// it.
ProcWord Y_AdvQuestionRootProc(ProcessRecord* self) {
  auto* q = static_cast<QuestionWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  if (!w || !AdvMes) return PROC_CONTINUE;
  f32 at[2];
  choice_centre(at);
  switch (q->state) {
    case 0:
      // Choices stand 39 apart towards smaller x: 129, 90, 51. The cursor in Y_AdvAskMainProcess
      // uses the same formula, so the two must change together.
      for (s32 i = 0; i < w->choiceCount && i < ADV_CHOICES; ++i)
        AdvMes->choiceCanvas[i] = Y_FONT_CreateCanvas(self, 2, 1, 0xFFFFFFFFu, 129.0f - 39.0f * f32(i), at[1], 512.0f,
                                                      448.0f, 0.0f, 0.0f, 299.0f, 1.0f, 1.0f, 1.0f, 1.0f);
      q->state = 1;
      break;
    case 1:
      for (s32 i = 0; i < w->choiceCount && i < ADV_CHOICES; ++i) {
        ProcessRecord* c = AdvMes->choiceCanvas[i];
        if (!c) continue;
        Y_AdvOriginalNameChangeProc(w->choiceText[i]);
        // Printed through "%s" so that a percent sign in a choice is shown and not taken as a
        // format.
        Y_FONT_SjisPrintf(c, "%s", w->choiceText[i]);
        S_CHRFNT_SetShadow(c, ADV_SHADOW);
        AdvMes->choiceFade[i] = Y_FONT_AllFadeProc(c, s32(std::strlen(w->choiceText[i]) / 2), 0, 0, 0.0f);
        // Hidden at first; states 3 and 4 turn the text white once its fade is under way.
        S_CHRFNT_SetRgba(c, 0, 0, 0, 0);
      }
      q->state = 3;
      break;
    case 3:
      for (s32 i = 0; i < w->choiceCount && i < ADV_CHOICES; ++i) {
        ProcessRecord* f = AdvMes->choiceFade[i];
        if (!f || !existProcess(f)) continue;
        Y_FONT_FadeStartCom(f);
        if (Y_FONT_ReAllFadeStat(f) == 2) {
          q->state = 4;
          if (AdvMes->choiceCanvas[i]) S_CHRFNT_SetRgba(AdvMes->choiceCanvas[i], 255, 255, 255, 255);
        }
      }
      break;
    case 4: {
      bool any = false;
      for (s32 i = 0; i < w->choiceCount && i < ADV_CHOICES; ++i) {
        ProcessRecord* f = AdvMes->choiceFade[i];
        if (AdvMes->choiceCanvas[i]) S_CHRFNT_SetRgba(AdvMes->choiceCanvas[i], 255, 255, 255, 255);
        // One finished fade is enough to go on, since this state has already made every choice's
        // text white.
        if (!f || !existProcess(f)) any = true;
      }
      if (any) q->state = 5;
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvQuestionRootProcDell(ProcessRecord* self) {
  custom_free(self->data);
  if (AdvMes) {
    if (AdvMes->question == self) AdvMes->question = nullptr;
    // Only forgets the canvases and fades; it kills none of them.
    for (auto& c : AdvMes->choiceCanvas) c = nullptr;
    for (auto& f : AdvMes->choiceFade) f = nullptr;
  }
}

}  // namespace

// The states run 0, 2, 1, 5, 6: start the cursor, wait for it, start the question, wait until its
// text is up, then let the cursor follow the choice. The numbers are not in running order.
void Y_AdvAskMainProcess(ProcessRecord* parent) {
  Y_ASWORK* w = Y_ASWork;
  if (!AdvMes) return;
  f32 at[2];
  choice_centre(at);
  switch (w->askState) {
    case 0:
      AdvMes->cursor = startH_AdvCur(parent, at[0], at[1], u16(w->choiceMaxLen / 2), 299.0f);
      w->askState = 2;
      break;
    case 2:
      // Without a cursor the question still appears rather than waiting for good.
      if (!AdvMes->cursor || H_SyncH_AdvCur(AdvMes->cursor)) w->askState = 1;
      break;
    case 1: {
      auto* q = static_cast<QuestionWork*>(custom_calloc(1, sizeof(QuestionWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
      ProcessRecord* p = q ? regProcess__(parent, 2113, "adv question proc", Y_AdvQuestionRootProc,
                                          Y_AdvQuestionRootProcDell, q)
                           : nullptr;
      if (!p) {
        VOST_ASSERT_FAIL();
        // askState stays 1, so the next call tries again.
        custom_free(q);
        break;
      }
      AdvMes->question = p;
      w->askState = 5;
      break;
    }
    case 5: {
      ProcessRecord* p = AdvMes->question;
      // existProcess comes before the read of data, because the question's delete function frees
      // that work. phaseState 8 tells the scene that the choices are up.
      if (p && existProcess(p) && static_cast<QuestionWork*>(p->data)->state == 5) {
        w->askState = 6;
        w->phaseState = 8;
      }
      break;
    }
    case 6:
      if (AdvMes->cursor && existProcess(AdvMes->cursor) && H_SyncH_AdvCur(AdvMes->cursor))
        H_MovH_AdvCur(AdvMes->cursor, 129.0f - 39.0f * f32(w->choiceCursor), at[1]);
      break;
    default: break;
  }
}

void Y_QuestionTaskFree() {
  if (AdvMes) {
    // Canvases and fades go before the question, whose delete function clears these pointers and
    // would leave nothing here to kill.
    for (auto& c : AdvMes->choiceCanvas) kill_if(c);
    for (auto& f : AdvMes->choiceFade) kill_if(f);
    kill_if(AdvMes->question);
    kill_if(AdvMes->cursor);
  }
  // Back to 0 so that the next question starts from its cursor; done even when AdvMes is gone.
  if (Y_ASWork) Y_ASWork->askState = 0;
}

// ---------------------------------------------------------------------------------------------
// Emotion task

AdvEmoRecord* AdvEmo;
// Indexed by emotion number for the trace line; entry 0 stands for no emotion and is not printed.
const char* const KanjoTraceWord[9] = {"", "YOROKOBI", "AI", "YUU", "HI", "SAMUI", "OKORU", "TOMO", "MOERU"};

namespace {

// Answer code for each emotion, indexed by emotion - 1: emotion 1 gives 8, emotion 5 gives 7 and
// emotion 8 gives 4.
const u8 kDefaultMap[8] = {8, 1, 2, 3, 7, 5, 6, 4};

// States: 0 idle, 1 open the screen, 2 wait for the answer, 3 close up and return to 0. The same
// task can therefore serve several inputs.
struct EmotionTaskWork {
  u8 state;
  u16 result;
};

// Traits that an emotion counts (table of the system).
void count_traits(s32 emotion) {
  Y_ASWORK* w = Y_ASWork;
  switch (emotion) {
    case 0: SetPlayerSpMatter(7); break;
    case 1: SetPlayerSpMatter(w->speakerSex == 1 ? 8 : 10); break;
    case 2: {
      // This emotion can count twice: once by the speaker's sex and once for a listed speaker, so
      // speaker 8 also counts trait 21. If the first count awards a trait, the counters are
      // cleared and the second starts from zero.
      SetPlayerSpMatter(w->speakerSex == 1 ? 9 : 11);
      static const s8 kById[][2] = {{8, 21},  {9, 20},  {10, 19}, {19, 18}, {20, 17},
                                    {26, 16}, {6, 15},  {15, 14}, {18, 13}, {23, 12}};
      for (const auto& r : kById)
        if (w->speakerId == r[0]) SetPlayerSpMatter(r[1]);
      break;
    }
    case 3: SetPlayerSpMatter(3); break;
    case 4: SetPlayerSpMatter(4); break;
    case 5: SetPlayerSpMatter(5); break;
    case 6: SetPlayerSpMatter(6); break;
    case 7: SetPlayerSpMatter(1); break;
    case 8: SetPlayerSpMatter(2); break;
    default: break;
  }
}

ProcWord Y_AdvInputEmotionRootProc(ProcessRecord* self) {
  auto* t = static_cast<EmotionTaskWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  if (!w || !AdvEmo) return PROC_CONTINUE;
  switch (t->state) {
    case 1:
      t->state = 2;
      w->emotionScreen = _startH_KanjoInput(self, AdvEmo->inputKind);
      // Kind 0 takes the default map; another kind uses whatever answerMap already holds.
      if (AdvEmo->inputKind == 0) std::memcpy(AdvEmo->answerMap, kDefaultMap, 8);
      break;
    case 2: {
      auto* screen = static_cast<ProcessRecord*>(w->emotionScreen);
      u16 res = 0;
      // A screen that could not be opened answers "no emotion".
      if (screen && !GetH_KanjoInput(screen, &res)) break;
      t->result = res;
      // The high byte is the emotion and the low byte a value that is only traced. 0x0305 is
      // emotion 3, which the default map turns into answer 2, emotionBlock 7 and log choice 3.
      s32 emotion = res >> 8;
      if (emotion > 8) emotion = 0;
      w->answerCode = emotion ? AdvEmo->answerMap[emotion - 1] : 0;
      // The map can come from outside this file, so its value is checked as well as the emotion.
      if (w->answerCode > 8) w->answerCode = 0;
      if (emotion) std::printf("KANJO : %s : %d\n", KanjoTraceWord[emotion], res & 0xFF);
      // Counts the emotion the player chose, not the mapped answer code.
      count_traits(emotion);
      w->nextPhase = u16(Y_ReAdvJumpPhase(w->answerCode));
      w->emotionBlock = u8(w->answerCode + 5);
      Y_AdvSelectLogRecord(w->answerCode + 1);
      Y_CharaEmotionChanger(w->emotionBlock);
      t->state = 3;
      break;
    }
    case 3:
      // Runs a tick after the answer: the message print and the screen go first, then phaseState 9
      // and a cleared inputPending let the scene go on.
      if (AdvMes && AdvMes->print && existProcess(AdvMes->print)) killProcess(AdvMes->print);
      AdvEmo->inputKind = 0;
      if (w->emotionScreen) DellH_KanjoInput(static_cast<ProcessRecord*>(w->emotionScreen));
      w->emotionScreen = nullptr;
      t->state = 0;
      w->phaseState = 9;
      w->inputPending = 0;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvInputEmotionDellProc(ProcessRecord* self) {
  custom_free(self->data);
  // Lets go of the record only if it still names this task, so an old task's end cannot clear a
  // newer one.
  if (AdvEmo && AdvEmo->task == self) {
    AdvEmo->task = nullptr;
    AdvEmo->active = 0;
  }
}

}  // namespace

void Y_AdvInpEmotionInit() {
  AdvEmo = static_cast<AdvEmoRecord*>(custom_calloc(1, sizeof(AdvEmoRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
}

void Y_AdvInpEmotionFree() {
  if (!AdvEmo) return;
  // The task goes before the record, because its delete function still reads AdvEmo.
  if (AdvEmo->active && existProcess(AdvEmo->task)) killProcess(AdvEmo->task);
  custom_free(AdvEmo);
  AdvEmo = nullptr;
}

// The new task is idle, as its zeroed state matches no case. This function doesn't write the
// process into AdvEmo; it only returns it.
ProcessRecord* Y_AdvInpEmotionProc(ProcessRecord* parent) {
  auto* t = static_cast<EmotionTaskWork*>(custom_calloc(1, sizeof(EmotionTaskWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!t) return nullptr;
  ProcessRecord* p =
      regProcess__(parent, 2113, "adv emotion task", Y_AdvInputEmotionRootProc, Y_AdvInputEmotionDellProc, t);
  if (!p) custom_free(t);
  return p;
}

void Y_AdvInputEmotionStart(ProcessRecord* task) {
  if (task && existProcess(task)) {
    static_cast<EmotionTaskWork*>(task->data)->state = 1;
    return;
  }
  // Without the task nobody would answer: the phase goes on as with no emotion.
  Y_ASWORK* w = Y_ASWork;
  // Sets the same scene fields that end a normal input, but logs no choice and counts no trait.
  w->answerCode = 0;
  w->nextPhase = u16(Y_ReAdvJumpPhase(0));
  w->phaseState = 9;
  w->inputPending = 0;
}

// ---------------------------------------------------------------------------------------------
// Personality traits

const MettersRow metters_data[48] = {
    {0, -1, "特になし"_sj},          {1, 7, "社交的です"_sj},         {2, 7, "熱血です"_sj},
    {3, 7, "気弱です"_sj},           {4, 7, "泣き虫です"_sj},         {5, 7, "ドライです"_sj},
    {6, 7, "短気です"_sj},           {7, 7, "協調性に欠けます"_sj},   {8, 5, "女好きです"_sj},
    {9, 5, "情熱的です"_sj},         {10, 5, "男好きです"_sj},        {11, 5, "アニキです"_sj},
    {12, 2, "先生好きです"_sj},      {13, 2, "白衣好きです"_sj},      {14, 2, "巨乳好きです"_sj},
    {15, 2, "ゴスロリ好きです"_sj},  {16, 2, "執事好きです"_sj},      {17, 2, "エロ爺好きです"_sj},
    {18, 2, "探偵助手です"_sj},      {19, 2, "独眼竜です"_sj},        {20, 2, "ぽっちゃり系です"_sj},
    {21, 2, "人として危険です"_sj},  {22, 8, "発想が豊かです"_sj},    {23, 8, "地球に優しいです"_sj},
    {24, 8, "もったいないです"_sj},  {25, 6, "責任感が強いです"_sj},  {26, 3, "通販マニアです"_sj},
    {27, 3, "売店の常連です"_sj},    {28, 3, "トレーダーです"_sj},    {29, 3, "ゲーム三昧です"_sj},
    {30, 5, "情報重視です"_sj},      {31, 3, "コレクターです"_sj},    {32, 2, "用意周到です"_sj},
    {33, 2, "一匹狼です"_sj},        {34, 70, "化人ハンターです"_sj}, {35, 50, "好奇心旺盛です"_sj},
    {36, 20, "落着きが無いです"_sj}, {37, 4, "高所好きです"_sj},      {38, 10, "ほふくマニアです"_sj},
    {39, 1000, "カニっぽいです"_sj}, {40, 5, "慎重派です"_sj},        {41, 40, "刀は武士の魂です"_sj},
    {42, 40, "武闘派です"_sj},       {43, 40, "来年は四番です"_sj},   {44, 5, "めざせ甲子園です"_sj},
    {45, 5, "消しゴム戦士です"_sj},  {46, 5, "輪ゴム戦士です"_sj},    {47, 10, "モップの達人です"_sj},
};

// The counters are signed bytes in the saved data: they stop at 127 instead of wrapping negative.
void SetPlayerSpMatter(s32 trait) {
  // Trait 0 passes this check and is counted, but Y_CheckCharaMatter never awards it.
  if (trait < 0 || trait >= 48) return;
  GeneralGameData* g = GetGeneralGameDataPtr();
  if (g->spCount[trait] < 127) ++g->spCount[trait];
  Y_CheckCharaMatter();
}

void Y_CheckCharaMatter() {
  GeneralGameData* g = GetGeneralGameDataPtr();
  // Starts at 1 because row 0 has threshold -1, which any count would meet. The lowest-numbered
  // trait that reaches its threshold wins, and the search stops there.
  for (s32 t = 1; t < 48; ++t) {
    if (g->spCount[t] >= metters_data[t].threshold) {
      g->spMatter = s8(t);
      // Clears every counter, not just the winner's, so progress towards all traits starts over
      // after an award.
      InitPlayerSpMatter();
      Y_AdvSePlay(16);
      return;
    }
  }
}

const char* GetPlayerSpMatter() {
  GeneralGameData* g = GetGeneralGameDataPtr();
  // A value outside the table, as from saved data, is set back to 0 in the record itself, so the
  // index below is in range. The text belongs to the static table and must not be freed.
  if (g->spMatter >= 48 || g->spMatter < 0) g->spMatter = 0;
  return metters_data[g->spMatter].text;
}

// Clears the counters only; the trait already awarded in spMatter stays.
void InitPlayerSpMatter() {
  GeneralGameData* g = GetGeneralGameDataPtr();
  std::memset(g->spCount, 0, sizeof g->spCount);
}
