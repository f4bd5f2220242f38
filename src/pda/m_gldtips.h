// The guild's tips window: a long text shown sixteen lines at a time, with the owner page's sprite
// as its scroll thumb.
#pragma once
#include "platform/types.h"

constexpr s32 GLDTIPS_VISIBLE = 16;
constexpr s32 GLDTIPS_TRACK = 284;

extern const char* const m_gldtips_str[];

// The number of lines of a null-ended line table.
s32 M_GldTips_LineCount(const char* const* table);
// The first shown line after one UP (dir -1) or DOWN (+1), kept within 0 .. count - 16.
s32 M_GldTips_Scroll(s32 first, s32 count, s32 dir);
// Where the thumb stands on the scroll bar for the first shown line.
f32 M_GldTips_ThumbY(f32 bar_y, s32 first, s32 count);

struct ProcessRecord;
struct BlbrdSprite;

struct GldTipsWork {
  s16 state;  // 0-6
  BlbrdSprite* frame;
  BlbrdSprite* owner;
  BlbrdSprite* ornament;
  ProcessRecord* bar;
  ProcessRecord* canvas[GLDTIPS_VISIBLE];
  ProcessRecord* move;
  s32 counter;
  const char* const* table;
  f32 startX, startY;
  f32 frameX, frameY, frameDepth;
  f32 ornX, ornY, ornDepth;
  f32 barX, barY, barDepth;
  s16 first;
  s16 layout;
  f32 textX, textY;
  s16 lines;
  s16 visible;  // the canvases made: 16, or the lines of a shorter table
  s32 ornamentFlag;
};

// The tips window under `parent` (layout 0 the guild site, 1 the shop), with the owner page's sprite
// as its thumb; it ends by itself once the player has closed it, the owner's sprite back in place.
ProcessRecord* startM_GldTipsProc(ProcessRecord* parent, BlbrdSprite* owner, const char* const* table, s32 layout);
