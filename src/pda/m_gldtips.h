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
