// The quest detail board: one quest in full, with the client's letter, the requested item, the
// reward and the riddle words.
#pragma once
#include "platform/types.h"
#include "state/vost_dat.h"

constexpr s32 QSTDTL_TEXTS = 29;
constexpr s32 QSTDTL_TEXT_BYTES = 64;

struct QstDtlAnchor {
  s16 x[2], y[2];  // by layout: 0 stand-alone, 1 guild
};
struct QstDtlFnt {
  s32 anchor;
  s32 font;
  s32 colour;
  f32 x, y;
};

extern const QstDtlAnchor m_qstdtl_parts[4];
extern const QstDtlFnt m_qstdtl_nmlfnt_param[QSTDTL_TEXTS];
extern const f32 m_qst_nmlfnt_col[12][4];
extern const u32 m_qst_numfnt_col[7];

// The text of row 0..28 of the board for a quest: the five letter lines (and their four outline
// copies), the item's name and the three riddle words. A word or sentence outside the quest tables
// (a damaged save) gives an empty text.
void M_QstDtl_MakeText(const QstWork* q, s32 row, char* out, u32 size);
// Where a row's text starts on the screen, centred on its place.
f32 M_QstDtl_TextX(s32 row, s32 layout, const char* text);
f32 M_QstDtl_TextY(s32 row, s32 layout);
// The reward's text ("\" and the amount) and where it starts.
void M_QstDtl_RewardText(const QstWork* q, char* out, u32 size);
f32 M_QstDtl_RewardX(s32 layout, const char* text);

// Accepting the board's quest: it goes into the first free quest slot, whose search-step flag is
// cleared; the slot, or -1 with all six in use (nothing happens then).
s32 M_QstDtl_Accept(const QstWork* q);
