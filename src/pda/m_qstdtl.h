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

// ---- the screen ----
struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;

constexpr s32 QSTDTL_SPRITES = 11;
constexpr s32 QSTDTL_MARKS = 9;

struct QstDtlWork {
  BlbrdSprite* board[QSTDTL_SPRITES];  // a row of m_qstdtl_blbrd_param each
  BlbrdSprite* item;                   // the item picture
  BlbrdSprite* face;                   // the client's portrait
  BlbrdSprite* tens[QSTDTL_MARKS];
  BlbrdSprite* units[QSTDTL_MARKS];
  ProcessRecord* text[QSTDTL_TEXTS];
  char itemPath[32];
  char facePath[32];
  CDvdReadReq* disc[2];   // item picture, portrait
  RwWrapReq* read[2];
  RwTexture* texture[2];
  s32 state;   // 0-11
  s32 step;    // of the running animation
  s32 layout;  // 0 stand-alone, 1 guild
  s32 mode;    // 0 view, 1 accept, 2 completion
  QstWork* quest;
  s32 frame;
  f32 itemX, itemY;
  s16 sub;  // index into m_qstdtl_func
};

// The board ("M_QstDtlProc") under `parent`; null when its work or process cannot be had. The
// caller waits for the process's ending state and kills it.
ProcessRecord* startM_QstDtlProc(ProcessRecord* parent, s32 layout, s32 mode, QstWork* quest);
// The item picture's and the portrait's file for a quest.
void M_QstDtl_ItemPath(const QstWork* q, char* out, u32 size);
void M_QstDtl_FacePath(const QstWork* q, char* out, u32 size);
// The reward printers of the board `p`: in the table colour, in a colour of four components 0-1,
// and in the table colour with the given alpha.
void M_QstDtl_DrawNumFnt(ProcessRecord* p);
void M_QstDtl_DrawNumFnt2(ProcessRecord* p, s32 row, const f32* rgba);
void M_QstDtl_SetNumFnt_Alpha(ProcessRecord* p, s32 alpha);
