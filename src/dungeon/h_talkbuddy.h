// The buddy panel ("H_TalkBuddyTask"): the faces of the party's two buddies at the bottom of the
// dungeon screen, each in its frame with its skill count; short buddy talks in a speech balloon above
// them; and a caption with a buddy's skill name while battle focuses on that buddy.
#pragma once
#include <array>

#include "engine/core/rwengine.h"
#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;

constexpr s32 TALKBDY_TALKS = 601;
constexpr s32 TALKBDY_ENTRIES = 8;
constexpr s32 TALKBDY_SKILL_NAMES = 27;

// One entry of a talk: its speaker (a buddy number in the low bits) and its two lines; an entry without
// a first line ends the talk.
struct TalkBuddyEntry {
  u32 kind;
  u32 speaker;
  const char* line1;
  const char* line2;
};
struct TalkBuddyRecord {
  TalkBuddyEntry entry[TALKBDY_ENTRIES];
};
extern const std::array<TalkBuddyRecord, TALKBDY_TALKS> h_talk_buddy_data_tbl;
extern const char* const buddy_skill_name[TALKBDY_SKILL_NAMES];

struct TalkBuddyPart {
  s32 group, anim;
  f32 depth, x, y;
};
extern const TalkBuddyPart talk_buddy_part[];

struct TalkBuddyWork {
  s16 state;      // 0-7
  s16 talkState;  // 8-13
  s16 talk;
  s16 countdown;
  s16 line;
  s16 captionState;  // 0 none, 1 asked, 2 shown
  u16 buddy[2];      // party ids, 0xFFFF empty
  u32 disp, dispSeen;
  ProcessRecord* scale;    // the first of the panel's vertical scales
  ProcessRecord* zoom[2];  // the balloon's zooms
  ProcessRecord* text[2];  // the talk's two lines
  BlbrdSprite* panel[10];  // 0-1 frame and overlay of face 0, 2-3 of face 1
  BlbrdSprite* talkSprite[10];  // 0 balloon pointer, 1 balloon body
  BlbrdSprite* count[2];
  CDvdReadReq* pack[2];
  RwTexture* face[2][3];
  RwWrapReq* read[2];
  RwIm2DVertex quad[2][4];
  s16 side;  // 0 the buddy of slot 0 speaks
  // The skill caption.
  s16 captionSlot;
  u32 captionA, captionB;
  BlbrdSprite* captionBase;
  BlbrdSprite* captionDetail[3];
  ProcessRecord* captionText;
  ProcessRecord* captionOther;
  u32 visible;
};

ProcessRecord* startH_TalkBuddyTask(ProcessRecord* parent);
TalkBuddyWork* H_TalkBuddyWork(ProcessRecord* panel);
void SetVisibleH_TalkBuddy(ProcessRecord* panel, s32 on);
s32 H_DispBuddyDraw(ProcessRecord* panel, s32 on);
// Starts talk n (0-600; others are not played).
void H_ExecTalkBuddyTask(ProcessRecord* panel, s32 talk);
// The skill caption of a party slot: 1 and shown when the panel is displayed and settled, else 0.
s32 DispBuddySkill(ProcessRecord* panel, s32 slot, s32 a, s32 b);
void ClrBuddySkill(ProcessRecord* panel);
// The party changed by the dungeon script (the visit's panel): the buddy of slot 0 leaves, or
// character 0x801A joins in slot 0; the panel then rebuilds itself and battle re-reads the party.
void ClrBuddyZoruzuvo();
void AddBuddyZoruzuvo();
void H_TrgTalkBuddyTask();
