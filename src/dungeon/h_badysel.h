// The buddy choice screen ("H_BadyChoiceDraw"): the buddies the player has met as a photo album of
// three pages of 8 stickers. Mode 1 chooses up to two buddies for the day's visit and confirms it
// (the party's HP and skill counts are then set); mode 0 shows a new buddy's sticker flying into its
// place; mode 2 shows the album from the status screen, without the choosing controls.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;

constexpr s32 BADY_BUDDIES = 24;
constexpr s32 BADY_DAYS = 14;

enum : s16 { BADY_NEW = 0, BADY_CHOOSE = 1, BADY_SHOW = 2 };

struct BadyChoiceWork {
  BlbrdSprite* frame[20];
  BlbrdSprite* name[8];
  BlbrdSprite* photo[8];
  BlbrdSprite* face[2];
  BlbrdSprite* mark[2];
  BlbrdSprite* cursorSprite;
  BlbrdSprite* sticker;
  BlbrdSprite* newPhoto;
  BlbrdSprite* ng[8];
  s16 state;
  s16 page;
  s16 cursor;  // column = cursor / 4, row = cursor % 4
  s16 mode;
  s32 answer;
  u16 newBuddy;
  s16 counter;
  u16 statusBuddy;
  ProcessRecord* status;
  ProcessRecord* dialog;
  CDvdReadReq* disc;
  RwTexture* texture;
  RwWrapReq* read;
  s32 selectable[BADY_BUDDIES + 1];  // by buddy number 1-24
  u16 party[2];                      // the party as chosen, 0xFFFF empty
  s32 groups;                        // the billboard groups were asked for
};

// The day's forced party ids (0xFFFF none) and the buddies that may not be chosen that day (0-ended).
extern const u16 default_buddy[BADY_DAYS][2];
extern const u8 ng_buddy[BADY_DAYS][BADY_BUDDIES + 1];

ProcessRecord* startH_BuddyChoiceDraw(ProcessRecord* parent);
ProcessRecord* startH_GetBuddyDraw(ProcessRecord* parent, u16 buddy);
ProcessRecord* startH_DispBuddyDraw(ProcessRecord* parent);
s32 syncH_BuddyChoiceDraw(ProcessRecord* screen);
s32 ansH_BuddyChoiceDraw(ProcessRecord* screen);
void H_SetBadyChoiceBlbrd(ProcessRecord* screen);
BadyChoiceWork* H_BadyChoiceWork(ProcessRecord* screen);
