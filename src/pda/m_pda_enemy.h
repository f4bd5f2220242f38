// The PDA's enemy data page: the enemies of one category at a time as a grid of portraits, opened
// in the content viewer with what the player has learnt of them.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;

constexpr s32 PDA_ENM_SLOTS = 19;

extern const s32 arrM_PDA_Enm_Max[3];
extern const s32 arrM_PDA_Enm_DispMaxX[3];
extern const s32 arrM_PDA_Enm_LineMax[3];
extern const s32 arrM_PDA_Enm_DispMaxY[3];
extern const s32 arrM_PDA_Enm_DispMax[3];
extern const s32 arrM_PDA_Enm_DispLenY[3];
extern const s32 arrM_PDA_Enm_BlbrdGrp[3];
extern const char* const m_pda_enm_cate[3];

struct M_PDA_EnemyProcWork {
  ProcessRecord* title;
  ProcessRecord* viewer;
  ProcessRecord* bar;
  ProcessRecord* scrollMove;
  ProcessRecord* link[PDA_ENM_SLOTS];
  void* keyLink;
  BlbrdSprite* cursor;
  BlbrdSprite* tab;
  BlbrdSprite* picture[PDA_ENM_SLOTS];
  BlbrdSprite* mark[PDA_ENM_SLOTS];
  BlbrdSprite* barSprite;
  BlbrdSprite* l1;
  BlbrdSprite* r1;
  ProcessRecord* name[3];
  u16 state;  // 0-8
  u16 style;  // 0 first display, 1 instant, 2 return from the viewer
  s32 select, column, screenRow, row, top;
  u16 category;
  u16 group;  // the loaded picture group, 0 none
  s32 frame;
  s32 result;
  u16 scroll;  // 0 none, 1 the grid moves up, 2 down
  u16 close;
};

ProcessRecord* startM_PDA_EnemyProc(ProcessRecord* pda, void* keyLink);
s32 M_PDA_Enemy_SyncWait(ProcessRecord* page);
