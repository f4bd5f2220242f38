// The text system: internal text codes and control words, the eight fonts with their code
// dictionaries and font images, and the glyph caches (one 256 x 256 4-bit raster per font, cut into
// cells that hold the glyphs now on screen).
#pragma once
#include "platform/types.h"

struct RwRaster;
struct ProcessRecord;

// ---- internal codes ----
// A u16 per character: a glyph index of the font, or a control code 0xFF00-0xFFFF whose bits 6-7
// give the number of parameter words that follow it. Every converted text ends with S_CODE_END.
enum : u16 {
  S_CODE_LNAME_READ = 0xFF00,   // the whole reading of the family name
  S_CODE_FNAME_READ = 0xFF01,   // the whole reading of the given name
  S_CODE_LNAME_1ST = 0xFF02,    // first character of the family name (name slot)
  S_CODE_FNAME_1ST = 0xFF03,    // first character of the given name (name slot)
  S_CODE_LNAME_1READ = 0xFF04,  // first reading part of the family name
  S_CODE_FNAME_1READ = 0xFF05,  // first reading part of the given name
  S_CODE_LREAD_1ST = 0xFF06,    // first reading character of the family name (draws nothing)
  S_CODE_FREAD_1ST = 0xFF07,    // first character of the given name's reading
  S_CODE_HALF_SPACE = 0xFF0A,
  S_CODE_FULL_SPACE = 0xFF0B,
  S_CODE_LNAME = 0xFF0C,
  S_CODE_FNAME = 0xFF0D,
  S_CODE_NEWLINE = 0xFF0E,
  S_CODE_END = 0xFF0F,
  S_CODE_VOID = 0xFF10,
  S_CODE_CALLNAME = 0xFF48,     // one parameter: the speaker n + 1
  S_CODE_COLOR = 0xFF49,        // one parameter: an index into the text colour table
};
inline bool S_IsCtrlCode(u16 c) { return c >= 0xFF00; }
inline u32 S_CtrlParamCount(u16 c) { return (c >> 6) & 3; }

constexpr u32 S_FONT_CODE_MAX = 256;  // codes of one print, the end code included
constexpr u32 S_FONT_NAME_SLOTS = 16;

// Normalises a raw string into two-byte units: double-byte characters and pre-encoded control codes
// (a unit whose second byte is 0xFF, then its parameter units) are kept, single bytes become their
// full-width forms (space and newline become the half-width space and line-break codes). Writes at
// most outSize bytes, always ending with a zero unit; returns the bytes written before it.
u32 S_SJIS_Str2SjisCodes(const char* text, u8* out, u32 outSize);
// 1 when byte n (from 1) of the text is a Shift-JIS lead byte, 2 a trail byte, else 0.
s32 S_SJIS_IsSjisCode(const char* text, s32 n);
// Converts a text into the font's internal codes followed by S_CODE_END (outMax codes at most, the end
// code included); returns the number of codes before the end code (parameter words not counted).
s32 S_FONTUTIL_Sjis2IFCode(s32 font, u16* out, const char* text, u32 outMax = S_FONT_CODE_MAX);
s32 Y_FONT_SjisCodeConversion(s32 font, u16* out, const char* text, u32 outMax = S_FONT_CODE_MAX);
// The control code of the first keyword that begins the text after an at-sign; its length in bytes
// goes to *len. 0 (and *len 0) when none matches.
u16 sarchCtrlCode(const u8* text, s32* len);
// The glyph index of a two-byte character in the font's dictionary: 6 when the font lacks it, 0 for an
// empty dictionary.
u16 getFontCode(s32 font, const u8* sjis);
u16 cnvertHtoVCode(s32 font, u16 code);
// Part n of the player's family (which 0) or given (which 1) name reading into out (outSize bytes).
char* S_FONTUTIL_GetRubiNameN(s32 which, char* out, s32 n, u32 outSize = 64);
// The ruby font's long-vowel substitution, in place.
char* Y_ReSpecialRubiFontCheck(char* text);

struct CtrlCodeRow {
  const char* keyword;
  u16 code;
};
extern const CtrlCodeRow S_CHRFNT_CtrlCodes[15];
extern const u16 str2SjisConvertDataTable[96];

// ---- code dictionaries (generated from the font sources): count, then the codes ascending ----
extern const u16 S_FNTUTL_sys16x18_sjisDicData[];
extern const u16 S_FNTUTL_rub12x12_sjisDicData[];
extern const u16 S_FNTUTL_adv24x26_sjisDicData[];
extern const u16 S_FNTUTL_AdvNameEntry_sjisDicData[];
extern const u16* const S_FNTUTL_sjisDicData[8];

// ---- font images ----
constexpr u32 FNT_MAGIC = 0x0131A366;
constexpr u32 FNT_HEADER_SIZE = 20;
constexpr u32 FNT_PALETTE_SIZE = 64;
extern u8 sys16x18dat[], rub12x12dat[], adv24x26dat[], name_entry[], adv_name_entry[];

// ---- glyph cache ----
enum : u8 { FNTRAS_BLANK = 0, FNTRAS_USED = 1, FNTRAS_CACHED = 2 };
constexpr u16 FNTRAS_NO_GLYPH = 0xFFFF;

struct FntRasCell {
  u16 x, y;
  u16 glyph;
  // The glyph entries showing the cell: effect scripts alone can keep tens of thousands of one
  // character on screen, more than 16 bits count.
  s32 ref;
  u8 state;
  u8 reserved[2];
  FntRasCell* next;
  FntRasCell* prev;
};

struct FntRasManager {
  RwRaster* raster;
  u16 width, height;
  FntRasCell* cells;
  FntRasCell* blank;
  FntRasCell* cacheHead;  // released first: the first to be reused
  FntRasCell* cacheTail;
  FntRasCell** map;       // one entry per glyph index
  u32 cellCount;
  u32 glyphCount;
  u8 cw, ch;
};

struct FntInfoData {
  u8* compiled;        // the image compiled into the program
  char name[32];
  u8 cw, ch;           // cell size
  u16 rw, rh;          // cache raster size
  u8* image;           // the image in use (compiled in, or a font file)
  FntRasManager ras;
  // The image's header resolved once when it is taken into use.
  u32 imageSize;
  u32 glyphCount;
  u32 bytesPerGlyph;
  const u8* palette;   // 16 RGBA entries, alpha 0-128
  u8* glyphs;          // glyph images in glyph-index order
};
extern FntInfoData FntInfo[8];

// Cell-selection rules of the printers.
enum : s32 { FNTRAS_RULE_PLAIN = 0, FNTRAS_RULE_CLEAR = 1, FNTRAS_RULE_NAME_AREA = 2 };

s32 S_FNTRAS_SetupRasterManager(FntRasManager* m, u32 glyphCount, u32 cw, u32 ch, u32 rw, u32 rh);
void Y_FNTRAS_AllClean(FntRasManager* m, u32 glyphCount, u32 cw, u32 ch, u32 rw, u32 rh);
void Y_FNTRAS_Free(FntRasManager* m);
void Y_FNTRAS_ReInitProc(s32 font);
FntRasCell* S_FNTRAS_GetBlankPkt(FntRasManager* m);
FntRasCell* S_FNTRAS_GetCashPkt(FntRasManager* m);
void S_FNTRAS_LinkoffCash(FntRasManager* m, FntRasCell* cell);
void S_FNTRAS_AddLinkCash(FntRasManager* m, FntRasCell* cell);
void clearRaster(RwRaster* raster, u32 width, u32 height);
void setRasterClt(RwRaster* raster, const u8* palette);

// The nibble address of pixel (x, y) in the raw layout of a 4-bit 256 x 256 texture raster.
u32 S_FNTRAS_NibbleAddress(u32 x, u32 y);
extern const u8 pxlMapAccessTbl[8][16];
// The layout the glyph writers below address: texels kept for a 16-bit transfer (S_FNTRAS_NibbleAddress)
// or plain rows of rowNibbles texels. S_FNTRAS_Lock sets it from the raster it locks.
void S_FNTRAS_UseLayout(bool transferLayout, u32 rowNibbles);
// ORs a cw x ch glyph image (two pixels a byte, left in the low nibble) into raw raster memory at (x, y).
void S_FNTRAS_OrGlyph(u8* pixels, u32 x, u32 y, const u8* glyph, u32 cw, u32 ch);
// Clears a w x h rectangle of raw raster memory to index 0.
void S_FNTRAS_ClearRect(u8* pixels, u32 x, u32 y, u32 w, u32 h);
// The raw pixels of a cache raster while a glyph is written, or null when the raster has none.
u8* S_FNTRAS_Lock(RwRaster* raster);
void S_FNTRAS_Unlock(RwRaster* raster);

// Takes glyph g of the font into a cache cell by the rule and returns the cell (its reference count
// raised), or null when the glyph cannot be placed (no such glyph, no cache, every cell on screen).
FntRasCell* S_FNTRAS_AcquireGlyph(s32 font, u16 g, s32 rule);
// Drops one reference; at none the cell goes to the cache list with its glyph kept.
void S_FNTRAS_ReleaseGlyph(s32 font, FntRasCell* cell);

// Takes a font image (compiled in or a file of size bytes) into use for the font: checks the header
// against the size, resolves its palette and glyphs. 0 (traced) when the image is refused.
s32 S_FNT_TakeImage(s32 font, u8* image, u32 size, const char* file = nullptr);
// Takes an image into use and sets up the font's cache for it (the font-file path).
s32 S_FNT_TakeFile(s32 font, u8* image, u32 size, const char* file = nullptr);

void S_CHRFNT_Init();
ProcessRecord* Y_SysFontReadTask(ProcessRecord* parent);
