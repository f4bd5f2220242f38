// The message window of a scene: page analysis, printing and page advance, the player-name codes,
// the speaker and place plates, questions, the emotion task and the personality traits.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct Y_ASWORK;

// The scenes give their text shadows the value 200, which the console's shift takes modulo 32: a
// shift of 8, a black shadow.
constexpr u8 ADV_SHADOW = 200 & 31;

// ---- page analysis ----
const char* Y_AdvMessageAnalyze(const char* text);
void Y_AdvMessageRubiCheck(char* line, s32 index);
s32 Y_AdvRubiCheckForParagraph(const char* text);
s32 Y_AdvRubiCheckForClear(const char* text);
s32 Y_AdvRubiCounter(const char* text);
s32 Y_AdvRubiCommandDistance(const char* text);
const char* Y_AdvSmallFontCheck(const char* text);
const char* Y_AdvSmallFontCheckRubi(const char* text);
s32 ReAppointWordCheck(const char* text, const char* character);
s32 ReControlCodeUnLockNum(const char* text);
s8 ReWordArrangement(const char* text);
void Y_ReCenterCoordinate(f32* out, f32 x, f32 y, s32 axis, s32 baseFont, s32 readCount, s32 baseCount);
s32 Y_CheckChapLastMessage(const char* text);
extern const s32 FontTypeSize[3];

// ---- printing ----
struct AdvMesRecord {
  ProcessRecord* print;
  ProcessRecord* choiceCanvas[4];
  ProcessRecord* question;
  ProcessRecord* cursor;
  ProcessRecord* backdrop;
  ProcessRecord* choiceFade[4];
  u8 skipRequest;
  s8 curLine;
  s16 fadePos[3];
};
extern AdvMesRecord* AdvMes;
extern const u32 AdvMessageColorData[3];
extern const s16 AutoMesWaitCnt[8];
void Y_AdvMessageProcInit();
void Y_AdvMessageProcFree();
const char* Y_AdvFontProc(ProcessRecord* process, const char* text);
void Y_AdvMessageFadeProcess(ProcessRecord* process);
ProcessRecord* Y_AdvMessageRootProc(ProcessRecord* parent, s32 font, s32 flag, u32 colour, f32 x, f32 y);
void AutoSkipKeyCommand();
// The print record's state, or -1 without a page process (tests).
s32 Y_AdvMessagePrintState();

// ---- player-name codes ----
char* Y_AdvOriginalNameChangeProc(char* text);
char* Y_OriginalNameChange(char* text, s32 speaker, s32 form);
char* ReFontChangeCode(s32 speaker, const char* text);
s32 ReAdvNameCommand(const char* text, s32 which);
s32 Y_CheckMyName();

// ---- plates ----
struct ChNameRecord {
  ProcessRecord* plate;
  u8 active;
  s8 loopState;
  u8 shownId, shownKind;
  u8 newId, newKind;
};
struct PlNameRecord {
  ProcessRecord* plate;
  u8 active;
};
extern ChNameRecord* ChName;
extern PlNameRecord* PlName;
void Y_AdvCharaNameInit();
void Y_AdvCharaNameFree();
ProcessRecord* Y_AdvCharaNameProc(ProcessRecord* parent);
const char* Y_AdvCharaNameMainLoop(ProcessRecord* plate, const char* text);
const char* Y_AdvCharaNameAnalyze(const char* text);
void Y_AdvCharaNameRubiProc(char* text);
void Y_AdvCharaNameTaskDellProc(ProcessRecord* plate);
void Y_AdvPlaceNameDispInit();
void Y_AdvPlaceNameDispFree();
ProcessRecord* Y_AdvPlaceNameDisp(ProcessRecord* parent);
const char* Y_AdvPlaceNameDispProc(const char* text);
const char* Y_AdvPlaceNameAnalyze(const char* text);
// The plate processes' states (tests).
s32 Y_AdvCharaNamePlateState();
s32 Y_AdvPlaceNamePlateState();

// ---- questions and emotion input ----
struct AdvEmoRecord {
  ProcessRecord* task;
  u8 active;
  s8 inputKind;
  u8 answerMap[8];
};
extern AdvEmoRecord* AdvEmo;
void Y_AdvAskMainProcess(ProcessRecord* parent);
void Y_QuestionTaskFree();
void Y_AdvInpEmotionInit();
void Y_AdvInpEmotionFree();
ProcessRecord* Y_AdvInpEmotionProc(ProcessRecord* parent);
void Y_AdvInputEmotionStart(ProcessRecord* task);
extern const char* const KanjoTraceWord[9];

// ---- personality traits ----
struct MettersRow {
  s16 number;
  s16 threshold;
  const char* text;
};
extern const MettersRow metters_data[48];
void SetPlayerSpMatter(s32 trait);
void Y_CheckCharaMatter();
const char* GetPlayerSpMatter();
void InitPlayerSpMatter();
