// The system menu: a small developer list-menu built from a word-coded description (titled,
// scrollable lists of items that start processes, open sub-menus, adjust numbers or hand a value to
// their owner), drawn with camera-space screen quads and a character grid in the debug font. The
// screen quads (dSpr...) serve the dungeon's fades and warnings and the battle's screen filters too.
#pragma once
#include <cstdint>

#include "engine/core/rwmatrix.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

struct ProcessRecord;
struct RpAtomic;
struct RpMaterial;
struct RwTexture;

// A description is a list of words, tag by tag, ending with D_SYSM_TAG_END. Words hold numbers,
// texts and functions alike, so they are as wide as a pointer.
using SysmWord = intptr_t;

enum : SysmWord {
  D_SYSM_TAG_END = 0,
  D_SYSM_TAG_VALUE = 1,  // value
  D_SYSM_TAG_FLAGS = 2,  // flags, OR-ed into the menu's
  D_SYSM_TAG_ITEM = 3,   // kind, value, item flags, caption, then the kind's own words
  D_SYSM_TAG_TITLE = 8,  // title text
  D_SYSM_TAG_POS = 11,   // pointer to the position (two floats) of the next menus
  D_SYSM_TAG_COLOR = 15, // pointer to four colour bytes, for this and the next menus
  D_SYSM_TAG_LINES = 17, // visible lines (0, or more than the items: all)
};

// Item kinds and their own words.
enum : s32 {
  D_SYSMITM_PLAIN = 0,    // none
  D_SYSMITM_PROC = 1,     // start function
  D_SYSMITM_NUM = 3,      // value, minimum, maximum, function
  D_SYSMITM_NUMPTR = 4,   // pointers to value, minimum, maximum, step, then a function
  D_SYSMITM_SUB = 5,      // function, data word
};

// Item flags.
enum : u32 {
  D_SYSMITM_CLOSE = 0x01,      // stepping past it closes this menu
  D_SYSMITM_CLOSEALL = 0x02,   // stepping past it closes the whole chain
  D_SYSMITM_RESULT = 0x04,     // choosing it makes the result ready for the owner
  D_SYSMITM_OWNER = 0x08,      // processes start under the owner and are not waited for
  D_SYSMITM_SHOWSUB = 0x10,    // kind 5: the sub-menu shows while the cursor is on the item
  D_SYSMITM_CALLCHOOSE = 0x20, // kind 3: choosing calls the function
  D_SYSMITM_CALLCHANGE = 0x40, // kind 3: a change of the number calls the function
  D_SYSMITM_HEX = 0x80,        // kind 3: the number in hexadecimal
};

// Menu flags.
enum : u32 {
  D_SYSM_READY = 0x01,
  D_SYSM_KILL = 0x02,
  D_SYSM_PASSIVE = 0x04,
  D_SYSM_FIXED = 0x08,    // the player cannot close it
  D_SYSM_OWNPOS = 0x10,   // placed at its own position, not beside the item that opened it
  D_SYSM_SHOWN = 0x20,    // shown by a parent item: closing gives the focus back
};

// Kind 1 and kind 3 functions: (parent, step, 4, the pad's repeat word) -> the started process.
using SysmProcFunc = ProcessRecord* (*)(ProcessRecord* parent, s32 step, s32 four, s32 repeat);
// Kind 5 functions: (menu, data word) -> the opened process.
using SysmSubFunc = ProcessRecord* (*)(ProcessRecord* menu, SysmWord data);

inline SysmWord sysm_word(const void* p) { return reinterpret_cast<SysmWord>(p); }
inline SysmWord sysm_word(SysmProcFunc f) { return reinterpret_cast<SysmWord>(f); }
inline SysmWord sysm_word(SysmSubFunc f) { return reinterpret_cast<SysmWord>(f); }

struct SysmItem {
  s32 kind;
  u32 flags;
  s32 value;
  const char* caption;
  SysmWord data;  // kind 5: the data word; kind 3: the number
  SysmWord func;
  s32 min, max;   // kind 3
  s32* pValue;    // kind 4
  s32* pMin;
  s32* pMax;
  s32* pStep;
};

struct DNote;

struct SysmDraw {
  f32 x, y;
  u32 flags;  // 0x01 cursor visible
  DNote* list;
  DNote* title;
  RpAtomic* frame;
  RpAtomic* back;
  RpAtomic* cursor;
  RpAtomic* scroll;
  u8 columns, lines;
  u8 colour[4];
  RpMaterial* material;
  u8 titleLen;
  s32 width;   // pixels
  s32 textY;   // the first line's top
  s32 shownFirst, shownCurrent, shownCount;  // what the cursor and scroll bar were last placed for
};

struct SysmWork {
  u16 mode;  // 0 built (or shown by a parent), 1 running, 2 ending
  u32 flags;
  s32 tagValue;
  const char* title;
  u8 colour[4];
  ProcessRecord* self;
  ProcessRecord* owner;
  ProcessRecord* runProc;
  SysmDraw* draw;
  s32 lines;
  s32 first;
  s32 current;
  s32 count;
  SysmItem* items;
  bool textDirty;
};

extern f32 d_sysm_pos[2];
extern u8 d_sysm_color[4];
extern u8 d_sysm_cursorcolor[4];
extern ProcessRecord* d_sysm_locking_process;

ProcessRecord* D_SYSM_Create(ProcessRecord* parent, const SysmWord* description);
// D_SYSM_Create as a sub-menu item's function: the item's data word is the description.
ProcessRecord* D_SYSM_CreateSub(ProcessRecord* menu, SysmWord description);
s32 D_SYSM_GetResultLock(ProcessRecord* menu, s32* value);
void D_SYSM_GetResultUnlock(ProcessRecord* menu);
SysmWord D_SYSM_GetData(ProcessRecord* menu);
ProcessRecord* D_SYSM_GetProcess(ProcessRecord* menu);
ProcessRecord* D_SYSM_GetParent(ProcessRecord* menu);
SysmItem* D_SYSM_GetCurItm(ProcessRecord* menu);
s32 D_SYSM_GetCurrentIndex(ProcessRecord* menu);
void D_SYSM_SetRunProc(ProcessRecord* menu, ProcessRecord* run);
ProcessRecord* D_SYSM_GetRunProc(ProcessRecord* menu);
void D_SYSM_Passive(ProcessRecord* menu);
void D_SYSM_Active(ProcessRecord* menu);
void D_SYSM_SetKillSignal(ProcessRecord* menu);
s32 D_SYSM_GetKillSignal(ProcessRecord* menu);
void D_SYSM_Display(ProcessRecord* menu);
s32 D_SYSM_ModeInit(ProcessRecord* menu);
void D_SYSM_GetCurPos(f32* xy);
void D_SYSM_SetCurPos(const f32* xy);
void D_SYSM_GetCursorPosition(ProcessRecord* menu, f32* xy);
// The menu's work when `p` is a live system menu, else nullptr.
SysmWork* D_SYSM_Work(ProcessRecord* p);

SysmWord D_SYSMITM_HD_GetData(const SysmItem* item);
// The columns an item's line takes (caption, and a number item's widest number and a blank).
s32 D_SYSMITM_GetColumn(const SysmItem* item);
// The item's line, `columns` wide (number right-aligned), into out (at least columns + 1 bytes).
void D_SYSMITM_GetCaption(const SysmItem* item, s32 columns, char* out, size_t size);

// Pixel layout of a menu of `columns` and `lines` with or without a title (see the drawing).
struct SysmLayout {
  s32 width, frameW, frameH, backY, backH, textY;
};
SysmLayout D_SYSMDRW_Layout(s32 columns, s32 lines, s32 titleLen);

// ---- screen quads ----
RpAtomic* dSprCreate(s32 quads, u32 geometryFlags);
void dSprRelease(RpAtomic* atomic);
void dSprSetMat(RpAtomic* atomic, s32 quad, RpMaterial* material);
RpMaterial* dSprGetMat(RpAtomic* atomic, s32 quad);
// Four screen-pixel positions (x, y) become camera-space points at distance z, in place.
void dSprFixPrj(RwV3d* pos, f32 z);
// The camera distance of a depth-buffer value: 65535 the near plane, 0 the far plane.
f32 dZBufToZDis(s32 value);

// ---- character grid in the debug font ----
struct DNote {
  u32 lock;
  RpAtomic* atomic;
  s32 uvPos;
  s32 colPos;
  RwTexture* texture;
  s32 cells;
  u8 colour[4];
};
DNote* D_NOTE_Create(s32 columns, s32 lines);
void D_NOTE_Release(DNote* note);
void D_NOTE_SetCurrent(DNote* note, s32 cell);
void D_NOTE_SetLine(DNote* note, const char* text, s32 width);
void D_NOTE_SetCol(DNote* note, const u8* rgba);
void D_NOTE_Arrange(DNote* note, s32 columns, s32 lines, f32 x, f32 y, f32 cellW, f32 cellH, f32 colGap,
                    f32 lineGap);
void D_NOTE_Unlock(DNote* note);
void D_NOTE_Render(DNote* note);
void D_NOTE_SetCameraFrame(DNote* note);
