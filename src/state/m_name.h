// The name entry: the hero's family and given names typed on an on-screen keyboard and converted
// through the name dictionary, then their readings; its display processes and the conversion list.
#pragma once
#include <cstdint>

#include "platform/types.h"

struct ProcessRecord;
struct BlbrdSprite;
struct CDvdReadReq;

constexpr s32 NAME_CAND_MAX = 512;
constexpr u32 NAME_CAND_SIZE = 16;  // a candidate's bytes with its terminator
constexpr u32 NAME_HEAD_SIZE = 32;  // a group head's reading with its terminator
constexpr s32 NAME_LIST_ROWS = 10;

struct NameEntryWork {
  s32 state;
  s32 sub;  // 0 typing, 1 choosing a candidate
  s32 intro;
  s32 keyCol, keyRow;
  s32 compLen;
  char keyChar[2];
  char comp[16];
  char chosen[16];
  ProcessRecord* compCanvas;
  BlbrdSprite* compBar;
  s32 pos;
  char lname[16], fname[16], lread[16], fread[16];
  ProcessRecord* field[4];
  s32 answer;
  ProcessRecord* guild;
  ProcessRecord* keyboard;
  ProcessRecord* prompt;
  ProcessRecord* conv;
  CDvdReadReq* dicReq;
  const u8* dic;
  u32 scan;
  u32 dicSize;
  s32 candCount;
  s32 visible;
  s32 selected;
  s32 firstShown;
  s32 listRow;
  const char* defaults[4];
  // The cursors and slot frames, which the entry starts and replaces.
  ProcessRecord* keyCur;
  ProcessRecord* posCur;
  ProcessRecord* frames;
};

struct NameConvWork {
  BlbrdSprite* previewBar;
  BlbrdSprite* cursorBar;
  BlbrdSprite* window;
  ProcessRecord* scrollBar;
  u16 state;
  char reading[16];
  char scratch[16];
  char cand[NAME_CAND_MAX][NAME_CAND_SIZE];
  ProcessRecord* preview;
  ProcessRecord* rows[NAME_LIST_ROWS];
};

struct NameKeyboardWork {
  BlbrdSprite* back;
  BlbrdSprite* button[7][3];
  ProcessRecord* rows[7];
  ProcessRecord* reveal[7];
  u16 state;
  s32 counter;
  s32 shown;
};

struct NameCurWork {
  BlbrdSprite* sprite;
  u16 state;
  u16 kind;  // position cursor: 0 name, 1 reading
};

struct NameFrameWork {
  BlbrdSprite* name[6];
  BlbrdSprite* reading[12];
  u16 state;
};

struct NamePromptWork {
  BlbrdSprite* bar;
  ProcessRecord* canvasA;
  ProcessRecord* canvasB;
  ProcessRecord* revealA;
  ProcessRecord* revealB;
  u16 state;
  u16 cursor;  // 0 yes, 1 no
  u16 mode;    // 0 name prompt, 1 reading prompt, 2 question, 3 closing messages
  s32 answer;
  s32 counter;
};

// Reads one dictionary line: the bytes from the cursor up to CR LF into buf (at most limit bytes,
// then a terminator: buf holds limit + 1), the cursor past the CR LF. Returns buf, or null when the
// line is longer than limit (the cursor then stands limit bytes on) or the data ends without CR LF
// (the cursor then stands at the end).
struct NameCfile {
  const u8* data;
  u32 pos;
  u32 size;
};
char* M_CFILE_gets(char* buf, u32 limit, NameCfile* cur);
// Katakana form of a Shift-JIS text into dst (zero-filled by the caller), two bytes per character.
char* M_Char_CnvHtoK(char* dst, const char* src);
// 0 all hiragana or long-vowel marks, 1 some, 2 none (also for an empty text).
s32 M_Char_ChkHira(const char* text);
// The candidates for a reading: as typed, in katakana, and the dictionary's forms of its group. Each is
// a terminated Shift-JIS text of at most 15 bytes. Returns the count (at most NAME_CAND_MAX).
s32 M_Name_MakeCandidates(const char* reading, const u8* dic, u32 size, char (*cand)[NAME_CAND_SIZE]);

ProcessRecord* startM_NameEntryProc(ProcessRecord* parent);
intptr_t M_NameEntryProc(ProcessRecord* self);
void M_NameEntryProcDel(ProcessRecord* self);
ProcessRecord* startM_Name_CnvDraw(ProcessRecord* entry);
ProcessRecord* startM_Name_KeyBoardDraw(ProcessRecord* entry);
ProcessRecord* startM_Name_ChkProc(ProcessRecord* entry, u16 mode);
ProcessRecord* startM_Name_CurFrmDraw(ProcessRecord* entry);
ProcessRecord* startM_Name_KeyCurDraw(ProcessRecord* entry);
ProcessRecord* startM_Name_PosCurDraw(ProcessRecord* entry, u16 kind);
void M_Name_DrawCanvas(ProcessRecord* entry, s32 kind, const char* text);
// The name entry's list keys (sub-mode 1).
void M_Name_CnvKeys(ProcessRecord* entry);

extern const char* const m_name_keychar[7];
extern const char* const m_name_msg[8];
extern const f32 m_name_rgba_p[4][4];
