// The retro mini-game's state block and the calls its units make into one another. Everything the
// mini-game keeps lives in RfWork (reached through `rf`); the five data files are kept as the raw bytes
// the disc holds and read through the offset accessors below, never through record casts.
#pragma once
#include <cstddef>
#include <cstring>

#include "platform/types.h"

// Defines the state and the calls that the mini-game's units share. RfWork holds the raw data
// files, the working state, the script queue and the timers in one block, with the player and
// battle blocks allocated separately behind pl and bb. The offset functions turn a record number
// into a byte position, and the bounded accessors read or write there, so a number outside an area
// gives 0 or no write. The units meet through rf, so one function's change to a mode, timer or
// cursor is seen by the others.
struct ProcessRecord;
struct RwTexture;
struct RwRaster;
struct RwCamera;
struct RwFrame;
struct CDvdReadReq;
struct BlbrdSprite;

// Areas of the raw data files in RfWork and the sizes their formats need.
constexpr u32 RF_ENM_AREA = 1728, RF_ENM_REC = 84, RF_ENM_COUNT = 20, RF_ENM_NEED = 8 + 20 * 84;
// An 8-byte header and 100 records of 106 bytes need 10608 bytes; the area leaves 16 to spare.
constexpr u32 RF_ITM_AREA = 10624, RF_ITM_REC = 106, RF_ITM_COUNT = 100, RF_ITM_NEED = 8 + 100 * 106;
// 88 bytes of header and ten floors of 29 * 29 four-byte cells make 88 + 33640 = 33728, so the map
// fills its area exactly.
constexpr u32 RF_MAP_AREA = 33728, RF_MAP_NEED = 33728;
constexpr u32 RF_EVE_AREA = 13824, RF_EVE_REC = 138, RF_EVE_COUNT = 100, RF_EVE_NEED = 8 + 100 * 138;
// 40 records fill the area exactly, 8 + 6760 = 6768, but a file with a single record is long
// enough. The number present can therefore vary, and code has to compare a word number with
// wrdCount, not with RF_WRD_MAX.
constexpr u32 RF_WRD_AREA = 6768, RF_WRD_REC = 169, RF_WRD_MAX = 40, RF_WRD_NEED = 8 + 169;
constexpr s32 RF_FLOORS = 10, RF_W = 29;

// Little-endian reads and writes inside one area; a field that would reach past the area reads 0 and
// is not written.
template <size_t N>
inline u8 rf_u8(const u8 (&a)[N], u32 off) { return off < N ? a[off] : 0; }
template <size_t N>
inline s8 rf_s8(const u8 (&a)[N], u32 off) { return s8(rf_u8(a, off)); }
// The low byte comes first: 2C 01 reads as 300. Both bytes must lie inside the area, or the result
// is 0.
template <size_t N>
inline u16 rf_u16(const u8 (&a)[N], u32 off) { return off + 2 <= N ? u16(a[off] | a[off + 1] << 8) : 0; }
// Goes through the unsigned read, so FF FF becomes -1.
template <size_t N>
inline s16 rf_s16(const u8 (&a)[N], u32 off) { return s16(rf_u16(a, off)); }
template <size_t N>
inline u32 rf_u32(const u8 (&a)[N], u32 off) {
  // Each byte is widened to u32 before its shift, since a byte shifted by 24 as a plain int could
  // run into the sign bit.
  return off + 4 <= N ? u32(a[off]) | u32(a[off + 1]) << 8 | u32(a[off + 2]) << 16 | u32(a[off + 3]) << 24 : 0;
}
template <size_t N>
inline void rf_put8(u8 (&a)[N], u32 off, u8 v) { if (off < N) a[off] = v; }
template <size_t N>
inline void rf_put32(u8 (&a)[N], u32 off, u32 v) {
  // Either all four bytes are written or none, so a value at the edge of the area is never cut in
  // half.
  if (off + 4 <= N)
    for (int i = 0; i < 4; ++i) a[off + u32(i)] = u8(v >> (8 * i));
}
// A zero-terminated text field of at most `len` bytes: its start, or an empty text outside the area.
template <size_t N>
inline const char* rf_text(const u8 (&a)[N], u32 off, u32 len) {
  // Both conditions are needed: the whole field must lie inside the area, and a zero must come
  // within len bytes. Callers can then use the result as a C string without knowing the field's
  // size.
  return off + len <= N && std::memchr(a + off, 0, len) ? reinterpret_cast<const char*>(a + off) : "";
}

// ---- records of the game ------------------------------------------------------------------------------

struct RfPitfall { s8 floor, x, y, state; };
struct RfTreasure { s8 floor, x, y, state; u16 event; };
// code has the width of a map cell, four bytes.
struct RfLockDoor { s8 floor, x, y, state; u32 code; };
// rf_ProcWordInput sets state to 1 after a right answer, for the entry whose index
// rf_HitCheckSphinxInfo returns.
struct RfSphinx { s8 floor, x, y, state; u16 event; };

// The block is reset with a memset over its whole size, so members have to stay plain data; one
// with a constructor or owned memory would be broken by it.
struct RfPlayerPara {
  char name[32];
  // A new game starts on floor 0 at 23, 23. Coordinates run from 0 to 28, so s8 is wide enough.
  s8 floor, x, y, dir;
  s8 pfloor, px, py;
  // level starts at 1 and its table row is level - 1, so level 1 reads row 0. Strength and speed
  // reach 70 in the table and fit in s8.
  s8 level, str, spd;
  u8 marks[8];
  // The table stops at 999 HP, well within s16. rfDamageHPMAX works in s32 and clamps at 0 before
  // it stores hp.
  s16 hp, showHp, maxHp;
  s8 btlItem;
  // Three pairs; an unused one holds item -1 and count 0, which the reset writes after clearing
  // the block.
  s8 gain[3][2];  // item, count
  // exp and nextExp are both running totals, so the distance to the next level is their
  // difference: 30 - 0 at the start.
  u32 exp, showExp, nextExp;
  s16 damage;
  u32 btlExp;
  u32 reserved;
  u32 status;
  s8 cnt[4];  // poison, paralysis, sleep, ward
  s16 weapon;
  // Holds item numbers, 1 and 2 after a reset. The equipped marks of the items are kept apart from
  // these and have to be set with rf_itm_set_equipped.
  s16 equip[2];  // weapon, gun
};

struct RfEnemySlot {
  char name[32];
  s8 kind, type, letter;
  s16 hp;
  s8 atk, spd;
  s8 res[10];
  s8 ailChance, ailKind, ailElem;
  u8 reward[5][4];
  u32 exp;
  u8 acted;
};
// The same idea as the player's status and cnt, but with three counters instead of four.
struct RfEnemyAil { u32 bits; s8 cnt[3]; };

// Allocated together with the player block but not cleared by rf_ParaInitialize when it already
// exists, so old values last into a new game unless other code resets them.
struct RfBattleBlock {
  s32 target, actor, second, count, first, groups;
  s32 gsize[2];
  s32 selGroup, damage, spread;
  // Eight entries, like slot and ail below, so one slot number from 0 to 7 fits all three.
  s32 slotDamage[8];
  s32 fade[2], fadeOut[2];
  RfEnemySlot slot[8];
  RfEnemyAil ail[8];
};

// Stored by value inside RfWork, unlike RfBattleBlock, so it needs no allocation of its own and
// lives as long as the work block.
struct RfBattleState {
  u8 encount, autoOn;
  s8 scripted, afterEvent, rewItem, rewLeast, rewLargest;
  u8 initiativeLost;
  s32 phase, atkAllowed, atkMade, result;
  u8 beaten[8];
  u8 beatenNow;
  s8 actCheck;
  // attack effects and letterings
  u8 effOn, enmStrOn;
  s32 effX[2], effY[2];
  s32 strX, strY, strW, strH;
  s32 effKind, effTimer, strTable, strWTimer, strTimer, effStep, strStep, strRepeat;
  s32 enmStrX, enmStrY, enmStrKind, enmStrTimer, enmStrStep, enmStrRepeat, enmStrWTimer;
  s8 grpKind[2], grpBeaten[2];
  s16 rewardItem[2];
  u8 rewardShare[2];
  s8 rewardLargest[2];
  s32 tick;
};

// Filled in two steps: rf_SetWordInput writes the event, the mode and starting values, and the
// first step of rf_ProcWordInput loads the texts and works out the rest. The texts are not current
// before that step.
struct RfRiddleState {
  // letters counts cells, without voicing marks. pos is the hidden letter now being filled, or -1
  // if there is none, in which case the riddle can only be read.
  s32 letters, lastBlank, pos, reveal, event;
  // Mode 0 shows the complete answer; other modes blank the letters named by mask. word is written
  // only when a record was found, so otherwise it keeps its earlier value.
  u8 mode, word;
  char question[128];
  // Twelve bytes of the record's field and a terminator, so a field filled to the end still fits.
  char answer[13];
  u8 mask;
  // The record's field is also 48 bytes long; one is given to the terminator, so at most 47 are
  // copied.
  char caption[48];
  // A letter, its optional voicing mark and a zero, which lets a cell be printed as a text. An
  // empty cell is a letter not yet filled in.
  char cell[12][3];
};

struct RfPlane {
  s16 slot, x, y, w, h, jx, jy, ax, ay;
  s32 jFrames, jInterval;
  s16 col[3], tint[3];
  s32 tFrames, tInterval;
  s16 sx0, sy0, tx, ty;
  s32 stepX, stepY, framesX, framesY;
  s32 wait;
};

using RfSceneFunc = void (*)();

// A fixed size lets commands sit in plain arrays. area is a byte array at offset 4, so wider
// values, such as a pointer on a 64-bit platform, may be unaligned there and should be copied in
// and out with memcpy.
struct RfCmd {
  s32 op;
  u8 area[128];
};

struct RfScenario {
  u8 running, nameOn, msgDone, black, white;
  char name[31];
  s32 var[10];
  s32 battleResult, choice;
  s32 count, phase, autoAdv, wait, fadeKind, fadeCount, typeKind;
  // The plane commands take an index into an array like this one, so 0 to 3 are the valid numbers
  // here.
  RfPlane plane[4];
  RfCmd staging;
};

struct RfStaffLine {
  s32 kind, line;
  u8 spare[4];
  f32 y, speed;
  char text[52];
};
struct RfStaff {
  s32 counter, records, last, cur, again;
  f32 scroll;
  // Room for 200 lines; the index has to stay below that.
  RfStaffLine line[200];
};

// The raw areas come first and are arrays, not pointers, which the accessors need: they take their
// bound from the array's size at compile time.
struct RfWork {
  u8 enm[RF_ENM_AREA];
  u8 itm[RF_ITM_AREA];
  u8 map[RF_MAP_AREA];
  // The same size and layout as map, so one offset from rf_cell_off names the same cell in both.
  u8 map0[RF_MAP_AREA];
  u8 eve[RF_EVE_AREA];
  // Not read-only: loading a riddle sets byte 115 of its record to 1 here.
  u8 wrd[RF_WRD_AREA];
  // The riddle joins the filled cells here before it compares them, up to 24 bytes and a zero, so
  // earlier text is lost when the last letter is entered.
  char text[1024];
  char plain[1024];
  char hint[512];
  char freeMsg[256];
  u8 resume;
  s8 resumeScene;
  u8 winOpen, typeKind;
  u8 pushKey;
  s32 saveCount;
  s32 msgReq, msgShown, msgReveal, msgPrevReveal;
  // Added to drawing positions to shake the picture. The trap draws a new pair from -4 to 3 on
  // each step and sets both to 0 at the end.
  s32 offX, offY;
  s32 grpOffX[2], grpOffY[2], grpShown[2];
  s32 stepX, stepY;
  // rf_SetWordInput writes 768 here to select the riddle.
  s32 mode;
  s32 fade;
  u32 wall[RF_W * RF_W];
  u32 view[45];
  s32 ynCancel;
  u32 flash;
  u32 explain;
  u32 seStop[50];
  // Four words with room for 128 one-bit flags, all cleared when the player is reset.
  u32 eflag[4];
  RfPitfall pit[20];
  RfTreasure tre[50];
  RfLockDoor lock[50];
  RfSphinx sph[30];
  s32 itemScroll, itemMsgTimer;
  // Column 0 to 14 and row 0 to 5 of the kana grid. The input loop wraps at the edges and steps
  // over gaps.
  s32 kanaCol, kanaRow;
  s32 eventWord;
  s32 sceneCall[2];
  // Owned by this block through rf_ParaInitialize and rf_ParaTerminate, and null outside that
  // span. rf_ParaInitialValueSet, rf_MoveMyPosition and rfDamageHPMAX use it without a test, so
  // they must be called in between.
  RfPlayerPara* pl;
  RfBattleBlock* bb;
  RfBattleState btl;
  RfRiddleState mon;
  RfScenario scn;
  RfCmd queue[400];
  RfStaff staff;
  s32 titleCursor;
  s32 cmdCursor, sysCursor, cmdWord[2], itemCursor, btlCursor, tgtCursor, ynCursor, selCursor, spare[6];
  // The riddle uses entry 0 for the blinking answer cell, 1 for the grid cursor, 8 for the result
  // and 10 for the opening windows. It only resets and reads them, so code that reuses one of
  // these numbers meanwhile would disturb it.
  u32 timer[20];
  s32 music;
  u8 gainsFlag;
  s16 gains[23];
  // Not part of the files: what the install measured, so that readers keep to what was delivered.
  s32 wrdCount;
};

// rf_ParaTerminate accepts a null rf; the other player and riddle functions expect the block to
// exist.
extern RfWork* rf;
extern RfBattleState* rfbtl;
// The riddle code works through this pointer and through rf, so both must be set before
// rf_SetWordInput is called.
extern RfRiddleState* rfmon;

// Offsets of the records inside their areas.
inline u32 rf_enm_off(s32 kind) { return 8 + RF_ENM_REC * u32(kind); }
// The last item, 99, starts at 8 + 106 * 99 = 10502 and ends at 10608, inside the area.
inline u32 rf_itm_off(s32 item) { return 8 + RF_ITM_REC * u32(item); }
// A negative number wraps to a huge offset: -1 gives 4294967166, which the bounded accessors
// reject.
inline u32 rf_eve_off(s32 e) { return 8 + RF_EVE_REC * u32(e); }
inline u32 rf_wrd_off(s32 w) { return 8 + RF_WRD_REC * u32(w); }
// Rows follow one another within a floor, and floors follow one another: floor 1, x 2, y 3 gives
// 88 + 3364 + 4 * 89 = 3808. The last cell, floor 9 at 28, 28, starts at 33724 and ends with the
// area.
inline u32 rf_cell_off(s32 f, s32 x, s32 y) { return 88 + 3364 * u32(f) + 4 * u32(29 * y + x); }
// Needed before a cell offset is formed from loose coordinates, because the area's bound does not
// catch a step over a row's end: x 29 in row 0 has the same offset as x 0 in row 1.
inline bool rf_in_grid(s32 x, s32 y) { return x >= 0 && x < RF_W && y >= 0 && y < RF_W; }
// The working map's cell; 0xFFFF outside the grid or the floors.
u32 rf_map_cell(s32 f, s32 x, s32 y);
void rf_map_set(s32 f, s32 x, s32 y, u32 code);

// Item record fields.
const char* rf_itm_name(s32 item);
u8 rf_itm_count(s32 item);
void rf_itm_set_count(s32 item, s32 n);
s8 rf_itm_s8(s32 item, u32 field);
u16 rf_itm_power(s32 item);
s16 rf_itm_s16(s32 item, u32 field);
bool rf_itm_equipped(s32 item);
void rf_itm_set_equipped(s32 item, bool on);
const char* rf_enm_name(s32 kind);
s8 rf_enm_s8(s32 kind, u32 field);
s16 rf_enm_s16(s32 kind, u32 field);
u32 rf_enm_u32(s32 kind, u32 field);
// Riddles take the word number from field 60 and the gift's item, least and largest count from
// fields 63 to 65.
s8 rf_eve_s8(s32 e, u32 field);
s16 rf_eve_s16(s32 e, u32 field);
const char* rf_eve_text(s32 e);

// Event flags.
bool rf_ChkEventFlag(s32 n);
void rf_SetEventFlag(s32 n);
void rf_ClrEventFlag(s32 n);

// ---- main ---------------------------------------------------------------------------------------------
void rf_init_darivere();
void _InitValue();
ProcessRecord* rf_initDariVereProc(ProcessRecord* parent);
ProcessRecord* rf_initTestProc();
void rf_TimerAdditional();
void rf_Set_SUB_GM_COMMAND_to_GM_COMMAND();
void rf_Set_SUB_GM_COMMAND_to_GM_START();
// Windows and riddles use 0 for a cursor step, 1 for confirming, 2 for going back, 4 and 5 for
// windows opening and closing, 8 for damage and 15 for a right answer.
void rfPLAY_SE(s32 n, u32 frames);
void rfSTOP_SE(s32 n);
void rfTitleBGMcall();
void rfTitleBGMstop();
void _dungeon_bgm_play();
void _dungeon_bgm_stop();
void RF_ClrRF2VOSTpara();
void RF_CpySaveRF2VOSTpara();
void RF_CpyLoadRF2VOSTpara();
void rfDBGD(s32 col, s32 row, const char* fmt, ...);
// rf_ParaInitialize tests the player pointer after this call and skips the reset when it is null.
void* SAVE_NEW_func(u32 size);
void SAFE_DELETE_func(void* p);
s32 _game_loop(s32 state);
extern s32 rf_top_code;  // `_code`

// ---- start controller ---------------------------------------------------------------------------------
ProcessRecord* rf_CreateDarivereStart_Controler(ProcessRecord* parent);
s32 rf_tsk_GetDarivereStartStatus(ProcessRecord* controller);
s32 _DataInstall(s32 mode);
f32 _ScaleCalc(f32 angle);
// Checks the installed data files; false with the reason (for the "vost: minigame:" line).
bool rf_CheckInstalledData(const u32 sizes[5], const char** why);
void rf_AfterInstall();

// ---- sprite layer -------------------------------------------------------------------------------------
struct RfSlot {
  s32 w, h;
  u16 depth;
  u8 fast, loaded;
  char name[128];
  CDvdReadReq* req;
};
struct RfBltState {
  s32 queued, refused;
  // tex and ras have 163 entries each, so slot numbers run from 0 to 162. The riddle screen draws
  // from 96 and 98, and the window frames from 98.
  RwTexture* tex[163];
  RwRaster* ras[163];
  void* packets;  // 4,000 quads of four vertices
  s32* slotOf;
  RfSlot* slots;
  RwCamera* camera;
  RwFrame* frame;
  RwRaster* zras;
  void* screen;  // four vertices of the screen quad
  RwRaster* copy;
  char path[512];
  char name[512];
};
extern RfBltState* bs;
extern u8 _RandTable[256];
s32 rf_BltInitialize();
s32 rf_BltTerminate();
void rf_RandTableUpdate();
s32 rf_LoadImage_W(s32 slot, const char* name);
s32 rf_LoadImage_N(s32 slot, const char* name);
s32 rf_SyncImage(s32 slot);
void rf_ReleaseTexture(s32 slot);
void rf_ReleaseTexture_All();
void _rf_BltRectR(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a, f32 scx, f32 scy);
void rf_BltRect(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h);
void rf_BltRectRGBA(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a);
void rf_BltRectR(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, f32 scx, f32 scy);
void rf_BltRectRA(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 a, f32 scx, f32 scy);
void rf_BltFastRect(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h);
void rf_BltFastRectR(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, f32 scx, f32 scy);
// Takes no slot, so it paints plain colour. The last two arguments scale the rectangle, which lets
// the window code stretch an 8 by 8 square over its whole inside.
void rf_BltRectR_NT(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a, f32 scx, f32 scy);
void rf_BltRect_NT(s32 x, s32 y, s32 w, s32 h, s32 r, s32 g, s32 b, s32 a);
void rf_BltRectEff33(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 level);
void rf_BltRectEff66(s32 slot, s32 x, s32 y, s32 sx, s32 sy, s32 w, s32 h, s32 level);
void rf_BltDrawEX(s32 mode);
void rf_BltDraw();
void _Create2PathCamera(s32 worldIdx, RwRaster* copy);
void rfCreateScreenPoly(RwCamera* camera);
void rfBackBufferToRaster(RwRaster* raster);
void rf_ScreenOut();

// ---- windows and player -------------------------------------------------------------------------------
extern s8* rfWin;
// This extern declaration is what gives the table external linkage; a const array defined at
// namespace scope would otherwise be private to its own unit.
extern const s32 rf_nExpHP_Data[100][5];
s8* rf_WindowInit();
void rf_WindowTerm();
void rf_WindowSync();
s32 _WindowPutRGBA(s32 x, s32 y, s32 w, s32 h, s32 blue, s32 opening, s32 r, s32 g, s32 b, s32 a);
s32 rf_WindowPut(s32 x, s32 y, s32 w, s32 h, s32 blue, s32 opening);
s32 rf_WindowPutRGBA(s32 x, s32 y, s32 w, s32 h, s32 blue, s32 opening, s32 r, s32 g, s32 b, s32 a);
void rf_ParaInitialize();
void rf_ParaInitialValueSet();
void rf_MoveMyPosition(s8 floor, s8 x, s8 y, s8 dir);
void rf_ParaTerminate();
void setDebugPara();
void rfDamageHPMAX(s32 minPct, s32 maxPct);

// ---- power-on and widgets -----------------------------------------------------------------------------
void rf_HzChange_Init();
s32 rf_HzChange_Loop();
void rf_SystemPut(s32 blink);
void rf_YesNoInit(s32 cursor, s32 cancel);
s32 rf_YesNoPut();
// UP and DOWN (repeating) move a cursor over n entries, wrapping; true when one of them moved it.
bool rf_CursorKeys(u16 rep, s32* cursor, s32 n);
void rf_CursorPut(s32 x, s32 y, s32 blink);
// The riddle calls this once, when the answer is judged, and then rf_PushAnyKeyPut on each step
// while it waits for a button.
void rf_PushAnyKeyFlagSet();
void rf_PushAnyKeyPut(s32 dx, s32 dy);
void rf_DamagePut();

// ---- staff roll ---------------------------------------------------------------------------------------
s32 rf_InitStaffroll();
s32 staff_queue_set();
s32 rf_ProcStaffroll();

// ---- title --------------------------------------------------------------------------------------------
s32 _title_loop(s32 state);
void _Setting_NewGame();
void _Setting_Continue();

// ---- font and messages --------------------------------------------------------------------------------
s32 rf_FontBlt_Ex(s32 x, s32 y, s32 count, s32 kind, s32 r, s32 g, s32 b, s32 a, const char* fmt, ...);
// The text argument is a format, so text from the data files has to be passed through "%s"; a
// percent sign in it would otherwise be read as a conversion.
s32 rf_FontBlt(s32 x, s32 y, s32 count, const char* fmt, ...);
s32 rf_FontBltRGBA(s32 x, s32 y, s32 count, s32 r, s32 g, s32 b, s32 a, const char* fmt, ...);
s32 rf_FontBlt_Hint(s32 x, s32 y, s32 count, const char* fmt, ...);
// The renderer on an already formatted text (what rf_FontBlt_Ex does after formatting).
s32 rf_FontDraw(s32 x, s32 y, s32 count, s32 kind, s32 r, s32 g, s32 b, s32 a, const char* text);
void rf_MessageInitialize();
void rf_MessageTerminate();
void rf_SetMessage(s32 n);
void rf_SetMessage2(s32 n);
void rf_SetMessageStr(const char* text);
void rf_ClearMessage();
void rf_MessagePut();
void rf_MessageCompose(s32 n);
const char* rf_MessageText();
void rf_StatusPut();
void rf_CompasMiniMapPut();
extern const char _EnmOlderStr[9][10];

// ---- map and view -------------------------------------------------------------------------------------
void rf_MapConvert(s32 floor);
void rf_ScreenPartsGet();
void rf_ScreenPartsPut();
void rf_MapPut();
void rf_MapDirectionPut(s32 floor);
void rf_MapPutSub(s32 x, s32 y, s32 col0, s32 row0, s32 cols, s32 rows);
void rf_MyAlwPutSub(s32 x, s32 y, s32 col, s32 row);
s32 rf_HitCheckTreasureInfo();
s32 rf_HitCheckLockdoorInfo();
// Gives an index into rf->sph; the riddle treats a negative result as no sphinx here and changes
// no state.
s32 rf_HitCheckSphinxInfo();
s32 rf_HitCheckEventInfo(s32 kind);
bool rf_EventConditionOk(s32 e);
u32 rf_GetFrontMapParts();
void rf_SetFrontMapParts(u32 code);
void rf_Battle_Encount();
// Takes the same arguments as _Battle_Encount in the same order, apart from the leading scripted.
void rf_Battle_Encount_EventScene(s32 ev, s32 k1, s32 c1, s32 k2, s32 c2, s32 item, s32 least, s32 largest, s32 ambush);
// Refuses a map whose walkable cells reach the border band (the view reads four cells around).
bool rf_MapValid(const u8* map, const char** why);

// ---- walking ------------------------------------------------------------------------------------------
void rf_GameScreen();
void _GoAhead();
s32 rf_CommandMenu(s32 state);
s32 _CheckNowPlace();
void _CheckAfterActivate(s32 kind, s32 fromMenu);
void _OpenAfterActivate(s32 kind);
extern s32 _nowPcheckEve;
extern u8 rf_activateDone;

// ---- battle -------------------------------------------------------------------------------------------
void _Battle_Encount(s32 scripted, s32 ev, s32 k1, s32 c1, s32 k2, s32 c2, s32 item, s32 least, s32 largest, s32 ambush);
void _GetEnmChgIdx();
void _CalcAttackCount();
s32 _CalcDamege(s32 side);
s32 _CalcDamege_DarivereToEnemy(s32 slot, s32* critical);
s32 rf_CalcEnmTolerance(s32 kind, s32 element);
s32 _RunCheck();
void rf_MyStatusClear(s32 all);
void rf_MyStatusAdd(u32 bit, s32 counter);
void rf_MyStatusSub(u32 bit);
void rf_EnmStatusClear(s32 slot);
void rf_EnmStatusAdd(s32 slot, u32 bit, s32 counter);
void rf_EnmStatusSub(s32 slot, u32 bit);
s32 _GetItemFromEnemy();
void _AtkEffClear();
void _AtkEffSetting(s32 slot, s32 kind, s32 enemy);
void _AtkEffIndicate(s32 enemy);
void _SoundEffect_Weapon();
void _battle_bgm_play();
void _battle_bgm_stop();
void rf_BattleMode();
void rf_EnemyDraw();
s32 _BeatEnemy(s32 slot, s32 poison);
void _EmemyDeathCheck();
void rf_RemoveSlot(s32 slot);

// ---- items --------------------------------------------------------------------------------------------
s32 rf_GetItem(s32 item, s32 count);
s32 rf_UseItem(s32 item, s32 mode, s32 lock);
s32 rf_ItemMenu(s32 mode);
const char* rf_item_desc(s32 item);

// ---- riddles ------------------------------------------------------------------------------------------
void rf_SetWordInput(s32 mode, s32 event);
s32 rf_ProcWordInput();
s32 _GetAnswerLength(const char* answer);
void _WordInputDraw(s32 cursor);
extern s32 _wicode;

// ---- scenario -----------------------------------------------------------------------------------------
void _ClearScriptQueue();
void rf_ScriptStart();
void rf_ScriptEntry();
void rf_ScriptEntry_CallScene(s32 call, s32 scene);
void ScriptSaveCommandRemove();
void _ScrptAddQueue(s32 op, s32 a, const void* b);
s32 rf_ScriptProc();
void rfcommandLOADIMAGE(s32 slot, const char* name);
void rfcommandPLANECLEAR(s32 plane);
void rfcommandPUTIMAGE(s32 plane, s32 slot, s32 x, s32 y);
void rfcommandSCROLLIMAGE_X(s32 plane, s32 tx, s32 frames, s32 wait);
void rfcommandSCROLLIMAGE_Y(s32 plane, s32 ty, s32 frames, s32 wait);
void rfcommandALLRELEASEIMAGE();
void rfcommandFADE(s32 kind);
void rfcommandFADE_WAIT();
void rfcommandNAME(const char* text);
void rfcommandNAMEOFF();
void rfcommandMESSAGE(const char* text, s32 frames);
void rfcommandITEMGET(s32 item, s32 count);
void rfcommandWAIT(s32 frames);
void rfcommandSETEVENTFLAG(s32 flag, s32 value);
void rcommandIF(s32 kind, s32 value, RfSceneFunc scene);
void rfcommandCHANGESCENE(RfSceneFunc scene);
void rfcommandSELECT2(const char* a, const char* b);
void rfcommandSAVE();
void rfcommandQUIT();
void rfcommandTINTPLANE(s32 plane, s32 r, s32 g, s32 b, s32 frames, s32 interval);
void rfcommandJOGGLEPLANE(s32 plane, s32 ax, s32 ay, s32 frames, s32 interval);
void rfcommandPOSITIONMOVE(s32 floor, s32 x, s32 y, s32 dir);
void rfcommandBGM(s32 music);
void rfcommandSE(s32 effect, s32 on);
// The pointers themselves are constant, so a scene cannot be swapped at run time. Valid indices
// are 0 to 71.
extern RfSceneFunc const _SN01_call_scene[72];
void rf_s01_scene_start001();
void rf_s01_game_start();
void rf_s01_game_return();
void rf_s01_scene_gameover();
void rf_s01_ending_start();

// ---- events and save ----------------------------------------------------------------------------------
extern s32 _eventidx;
extern s32 _pcode;
void rf_SetEventNo(s32 e);
void rf_EventAfterSetFlag();
void rf_InitMessageEvent(const char* text, s32 e);
s32 rf_ProcMessageEvent();
// Whether an event's gift names an item the item file holds (0 is no gift).
bool rf_GiftItemKnown(s32 item);
// Returns nothing, so a caller cannot learn from it whether the gift was accepted; the riddle
// therefore asks rf_GiftItemKnown first.
void rf_InitItemGetEvent(s8 item, s8 least, s8 largest, s32 e);
void rf_InitDamageEvent(s8 poison, s8 para, s8 sleep, s8 damage, s8 limit, s8 amount, s32 e);
void rf_InitADVEvent(s32 call, s32 scene, s32 e);
s32 rf_ProcADVEvent(s32 closing);
s32 rf_ADV_Event(s32 call);
void rf_SetEventCell_Entry();
void rf_SetEventCell_Continue();
void rf_SetTreasure();
void rf_ProcTreasure();
void rf_OpenTreasure();
void rf_InitPushAnyKey_Treasure();
s32 rf_ProcPushAnyKey_Treasure();
void rf_TresurePlatePut();
void rf_SetLadder(s32 up);
s32 rf_ProcLadder();
void rf_SetFade(s32 kind);
s32 rf_ProcFade();
void rf_SetPitfall();
s32 rf_ProcPitfall();
void rf_SetSavePoint();
s32 rf_ProcSavePoint();
void rf_toDataSaveStructSet();
void rf_fromDataSaveStructSet();
void rf_SetEndCheck();
s32 rf_ProcEndCheck();
void rf_InitPushAnyKey();
s32 rf_ProcPushAnyKey();
void rf_GameOverFlag(s32 kind);
void rf_SetGameover();
s32 rf_ProcGameover();
void rf_SetEnding();
void rf_ProcEnding();
void rf_DungeonWindowPut();
extern u8 rf_trapDeath;

// Pad words of the running process (pad 0).
u16 rf_pad_new();
// The riddle moves its cursor with this repeating word but takes circle and cross from rf_pad_new,
// so holding a direction keeps moving while a held button enters just one letter.
u16 rf_pad_rep();
void rf_pad_drop();
