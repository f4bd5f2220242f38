// The PDA's content viewer: one mail, word, enemy, memo or help entry, scrolled line by line.
#pragma once
#include "platform/types.h"

constexpr s32 PDA_CONT_WINDOW = 222;  // the text window's height
constexpr s32 PDA_CONT_LINE = 21;

struct PDAContRange {
  f32 height, width;  // content size
  f32 vrange, hrange; // the largest scroll positions
  f32 hstart;         // where the horizontal position starts
};
// The viewer's content size and scroll ranges: text of `lines` lines, or a memo of one or two pages.
PDAContRange M_PDA_Cont_Range(s32 lines, s32 memo, s32 memo_pages);

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;
struct RwWrapReq;
struct RwTexture;
struct PDAContWork;

constexpr s32 PDA_CONT_PICTURES = 64;
constexpr s32 PDA_CONT_RECORDS = 80;
constexpr s32 PDA_CONT_CANVASES = 16;

// A picture item of a content entry: {billboard group (a memo: its page), animation, x, y}; a list
// ends with an item whose fields are all -1.
struct PDAContParam {
  s16 group, anim, x, y;
};
// The picture list of (kind, list, entry); an empty list outside the tables.
const PDAContParam* AddrM_PDA_ContParam(s32 kind, s32 list, s32 entry);

struct M_PDA_ContLine {
  f32 x, y;
  char text[64];
};

struct M_PDA_ContProcWork {
  void* keyLink;
  ProcessRecord* hbar;
  ProcessRecord* vbar;
  BlbrdSprite* hbarSprite;
  BlbrdSprite* vbarSprite;
  BlbrdSprite* icon;
  BlbrdSprite* picture[PDA_CONT_PICTURES];
  ProcessRecord* title;
  M_PDA_ContLine line[PDA_CONT_RECORDS];
  ProcessRecord* canvas[PDA_CONT_CANVASES];
  u16 state;  // 0 prepare, 2 loading, 3 textures, 4 fade-in, 5 input, 6 closing
  u16 close;  // 0 none, 1 CROSS, 2 TRIANGLE
  s32 kind, list, entry;
  s32 fade;
  s32* result;
  const char* titleText;
  s32 iconAnim;
  PDAContWork* cont;
  const PDAContParam* param;
  const char* const* text;
  char memoPath[2][32];
  CDvdReadReq* disc[2];
  RwWrapReq* read[2];
  RwTexture* texture[2];
  u16 memoLayout;  // 0 first page, 1 second page, 2 both, 0xFFFF not a memo
  u16 alt;         // 0xFFFF none (also -1), 0 first, 1 second, 2 both
  s32 texDone[2];
  s16 load[PDA_CONT_PICTURES];
  s32 loadReady[PDA_CONT_PICTURES];
  s32 loadCount;
  s32 items, lines;
  f32 hpos, vpos;
  f32 width, height;
  f32 hrange, vrange;
  s32 memoPages;  // pictures a memo shows (1 or 2)
  s32 groupsRequested;
};

// The content viewer under a page: the entry (kind, list, entry) is marked read at once; *result
// receives 0 (back to the page) or 1 (close the page too) when the viewer closes.
ProcessRecord* startM_PDA_ContProc(ProcessRecord* parent, void* keyLink, s32 kind, s32 list, s32 entry, s32* result,
                                   const char* title, s32 icon);
