// The message log of a scene: the ring of 255 records, the overlay that opens the log (START) or
// the command hub (SELECT) over the scene, the log display with its scrolling and scroll bar, and
// the character-name search of the speaker plate.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

constexpr s32 CALL_CHARA_ROWS = 35;
extern const char* const CallCharaName[CALL_CHARA_ROWS][7];
extern const u8 chicken_sexing[CALL_CHARA_ROWS];
extern const char* const pEmotionCom[10];

// ---- recording ----
void Y_AdvMesLogRecord(const char* text, s32 kind);
void Y_AdvSelectLogRecord(s32 code);
void Y_AdvQuestionSelectLogRecord(s32 code, const char* text);
void Y_AdvGoodFeelRecord(s32 gain);

// ---- overlay ----
u32 Y_AdvMessageLogDisp(ProcessRecord* process, u32 value);
ProcessRecord* Y_AdvMessageLogDispProc(ProcessRecord* parent);
const char* Y_AdvMessageLogAnalyze(const char* text, s32 speaker, s32 rank);
ProcessRecord* Y_AdvCommandSumProcess(ProcessRecord* parent);

// ---- names ----
s8 Y_CharaNameSearchNumber(const char* plate);
u8 Y_CharaNameSearchKind(const char* plate);
s8 Y_ReCharaSex(s32 character);

// The log display's state, rows, scroll offset and first row's x (tests).
struct LogViewInfo {
  s8 state;
  s16 rows;
  s16 scroll;
  f32 firstX, lastX;
  s16 barLength;
  u8 scrollable;
};
bool Y_AdvLogViewInfo(ProcessRecord* view, LogViewInfo* out);
