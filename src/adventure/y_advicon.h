// The scene icons (end of page, speed gauge, log scroll bar, glossary kinds) and the mail and level
// icons that live for the whole game.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// ---- scene icons ----
void Y_AdvIconInit();
void Y_AdvIconFree();
ProcessRecord* Y_AdvIconProcess(ProcessRecord* parent);
void Y_AdvIconDisp(ProcessRecord* process, s32 slot, f32 x, f32 y, s32 mode, f32 depth);
void Y_AdvIconUnDisp(ProcessRecord* process, s32 slot);
void Y_AutoMessageScrollBarDisp(ProcessRecord* process);
void Y_AdvMessageEndIconDisp(ProcessRecord* process, s32 kind);
void Y_AdvDicKindIconDisp(ProcessRecord* process, f32 x, f32 y, s32 kind, s32 show);
void Y_MessageScrollBarDisp(ProcessRecord* process, f32 x, f32 y, f32 width);
void Y_MessageMoveProc(ProcessRecord* process, f32 x);
ProcessRecord* Y_AdvIconTask();
// The sprite of an icon slot (tests), or null.
struct BlbrdSprite;
BlbrdSprite* Y_AdvIconSprite(ProcessRecord* process, s32 slot);

// ---- mail and level icons ----
ProcessRecord* Y_MailLevelIconInit(ProcessRecord* parent);
void Y_MailLevelIconFree();
void Y_MLIconDispCom();
void Y_MLIconUnDispCom();
void Y_MailIconAppearCom();
void Y_LavelIconAppearCom();
void Y_MLIconDepth(f32 depth);
void H_ChgPosIcon(s32 raised);
void Y_AdvMailLevelIconDisp();
// The icon process's state (tests), or -1.
s32 Y_MLIconState();

// ---- item hand-over choice ----
// The choice's manager: the task, its cursor and where it stands, and the answer the hand-over
// command moves (0 hand over, 1 keep).
struct AdvFlagRecord {
  ProcessRecord* task;
  ProcessRecord* cursor;
  u8 active;
  u8 cursorAlive;
  f32 pos[2];
  u8 answer;
};
extern AdvFlagRecord* AdvFlag;
void Y_AdvItemTradeInit();
ProcessRecord* Y_AdvItemTradeProcess(ProcessRecord* parent);
void Y_AdvItemTradeAllFree();
void Y_ItemTradeSelectCom(ProcessRecord* task);
void Y_AdvItemTradeFree(ProcessRecord* task);
void Y_ItemTradeLogRecord(ProcessRecord* task, s32 answer);
