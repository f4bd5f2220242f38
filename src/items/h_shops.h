// The status and profile screens, the three shops, the music collection and the dungeon's object
// screens (analysis window, item-use display, object cursor, lock opening, highlights, goggles).
#pragma once
#include "platform/types.h"

#include "engine/core/rwengine.h"

struct ProcessRecord;
struct BlbrdSprite;

// A target's screen rectangle: x, y, width, height in pixels of the 512 x 448 screen.
struct ObjDtlRect {
  s32 x, y, w, h;
};

// ---- Profile vocabulary and the status page ----
extern const char* const sex_msg[2];
extern const char* const blood_msg[4];
extern const char* const chimei_msg[51];
extern const char* const tokui_msg[17];
extern const char* const bukatu_msg[28];
extern const char* const bad_status_msg[15];
extern const char* const h_stu_param[31];
// The buddy skill texts of buddy n (1-26): 19 texts, the active skill's name, its level texts 1-8,
// the passive skill's name, its level texts 1-8 and an empty last entry.
const char* const* buddy_skill(s32 n);
// The condition text index of a bad-status word: 0 good, b + 1 for the lowest set bit b of 0-13.
s32 H_PcStuConditionIndex(u32 bad);
// Colours of the page for a fade of 0-30.
u32 H_PcStuColour(s32 which, s32 fade);  // 0 black, 1 red, 2 green, 3 blue, 4 white

constexpr s32 PCSTU_SPRITES = 30;
struct PcStuWork {
  BlbrdSprite* sprite[PCSTU_SPRITES];
  f32 px, py;
  ProcessRecord* cursor;
  ProcessRecord* dialog;
  ProcessRecord* name[4];
  ProcessRecord* skillName[2];
  u16 mode;
  s16 timer;
  s16 fade;
  s16 acaValue[16];
  s16 acaAllot[16];
  s16 acaMod[16];
  s32 parValue[7];
  s32 parAllot[7];
  s32 parMod[7];
  u16 chara;
  u16 row[2];
  u16 column;
  ProcessRecord* cached[7];
  ProcessRecord* buddyScreen;
  BlbrdSprite* skillPanel;
  ProcessRecord* skillText[4];
  u32 groups;  // the billboard groups were requested
};
struct PcStuCurWork {
  BlbrdSprite* sprite;
  f32 x, y, sx, sy, tx, ty;
  f32 depth;
  u16 state;  // 0 create, 1 idle, 2 moving
  u16 left;
  u16 frames;
};
ProcessRecord* start_H_PcStuDraw(ProcessRecord* parent, u16 character);
PcStuWork* H_PcStuWork(ProcessRecord* screen);
void H_PcStuDrawCom(ProcessRecord* screen);
void H_PcStuAcaDraw(f32 x, f32 y, s32 shown, s32 modifier, s32 highlighted, s32 fade);
ProcessRecord* start_H_PcStuCurDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth);
s32 H_SyncPcStuCurDraw(ProcessRecord* cursor);
void H_MovePcStuCurDraw(ProcessRecord* cursor, f32 x, f32 y);

// ---- Profile entry form ----
extern const s8 hosei[12][12];
extern const s8 hosei2[4][4];
struct ClubBonus {
  s8 kind, number, amount;
};
extern const ClubBonus hosei3[27][4];
s32 H_GetSeiza(s32 month, s32 day);
void H_InitParamSet();
struct PcStatusInputWork {
  u16 mode;
  s16 row;
  s16 top;
  s16 timer;
  s16 step;
  BlbrdSprite* sprite[20];
  BlbrdSprite* field[10];
  f32 px, py;
  ProcessRecord* choice[16];
  ProcessRecord* name[4];
  ProcessRecord* answerText[10];
  ProcessRecord* dialog;
  ProcessRecord* bar;
  s16 answer[10];
  u32 groups;
};
ProcessRecord* start_H_PcStatusInput(ProcessRecord* parent);
PcStatusInputWork* H_PcStatusInputWork(ProcessRecord* form);
void H_PcStatusInputSub(ProcessRecord* form, s32 lastEntry, s32 lastRow);
void H_PcStatusInputSubDraw(ProcessRecord* form);
// Entries of a field's list (step 0-9) for the answers so far.
s32 H_PcStatusInputEntries(const PcStatusInputWork* w, s32 step);

// ---- ZUDI shop ----
struct ZudiStockRow {
  u32 item;
  s32 price;
  s32 english;  // only the low 16 bits are compared
};
extern const ZudiStockRow shopsite_commodity_data[48];
extern const char* const h_shopqa_str[95];  // 94 lines and a null end
s32 H_ZudiUnitPrice(s32 price, s32 ne);
struct ZudiWork {
  u16 mode;
  s16 choice;
  s16 row;
  s16 top;
  s16 count;
  BlbrdSprite* sprite[20];
  BlbrdSprite* rowFrame;
  BlbrdSprite* help;
  ProcessRecord* cursor;
  ProcessRecord* bar;
  ProcessRecord* zoom;
  ProcessRecord* tips;
  ProcessRecord* itemPanel[4];
  ProcessRecord* pricePanel[4];
  s16 list[64];
  s16 cart[64];
  s16 bought[64];
  u32 groups;
  u32 delivered;
};
struct ZudiCurWork {
  u16 state;
  s16 frame;
  BlbrdSprite* sprite[2];
  f32 sx, sy, tx, ty;
};
struct ZudiKakakuWork {
  u16 state;
  s16 count;
  BlbrdSprite* sprite[10];
  s32 price;
  f32 x, y;
  u32 highlight;
};
ProcessRecord* startH_ZudiDraw(ProcessRecord* parent);
ZudiWork* H_ZudiWork(ProcessRecord* shop);
ProcessRecord* startH_ZudiCurDraw(ProcessRecord* parent, f32 x, f32 y);
void H_MvZudiCurDraw(ProcessRecord* cursor, f32 x, f32 y);
s32 H_SyncZudiCurDraw(ProcessRecord* cursor);
BlbrdSprite* H_GatBlbZudiCurDraw(ProcessRecord* cursor);
ProcessRecord* startH_ZudiKakakuPanel(ProcessRecord* parent, f32 x, f32 y, s32 price, s32 count);
ZudiKakakuWork* H_ZudiKakakuWork(ProcessRecord* panel);
void H_SetNumZudiKakakuPanel(ProcessRecord* panel, s32 count, u32 highlight);
void H_SetPosZudiKakakuPanel(ProcessRecord* panel, f32 x, f32 y);

// ---- School shop ----
struct StoreOfferRow {
  u32 item;
  s32 price;  // a negative price ends the table
  s16 firstDay;
  s16 flag;  // -1 none
};
extern const StoreOfferRow schoolshop_commodity_data[17];
s32 M_StoreUnitPrice(s32 price, s32 ne);
struct StoreWork {
  s16 state;
  s16 row;
  s16 top;
  s16 count;
  BlbrdSprite* lay[20];
  BlbrdSprite* cursor;
  ProcessRecord* bar;
  ProcessRecord* itemPanel[4];
  ProcessRecord* pricePanel[4];
  s16 list[64];
  s16 pending[64];
  s16 bought[64];
  s16 limit[64];
  s32 total;
  ProcessRecord* itemGet;
  u32 groups;
  u32 delivered;
};
struct StoreKakakuWork {
  s16 state;
  s16 count;
  BlbrdSprite* sprite[10];
  s32 price;
  f32 x, y;
  u32 unpaid;
};
ProcessRecord* startM_StoreDraw(ProcessRecord* parent);
StoreWork* M_StoreWork(ProcessRecord* shop);
ProcessRecord* startM_StoreKakakuPanel(ProcessRecord* parent, f32 x, f32 y, s32 price, s32 count);
StoreKakakuWork* M_StoreKakakuWork(ProcessRecord* panel);
void H_SetNumStoreKakakuPanel(ProcessRecord* panel, s32 count, u32 unpaid);
void H_SetPosStoreKakakuPanel(ProcessRecord* panel, f32 x, f32 y);

// ---- Trade shop ----
struct TradeOfferRow {
  u16 received;
  u16 required;
  s32 trades;
  s32 firstDay;
  s32 unused;
};
extern const TradeOfferRow tradeshop_commodity_data[30];
extern const char* const strM_Trade_MsgDlg[3];
extern const f32 m_trdcur2_pos_x[3];
// The rows of the offer table listed for a trade count and a day; returns how many.
s32 M_TradeListOffers(u32 trades, s32 day, s16* list, s32 max);
struct TradeWork {
  BlbrdSprite* lay[3];
  ProcessRecord* bar;
  ProcessRecord* move;
  ProcessRecord* chooser;
  ProcessRecord* dialog;
  ProcessRecord* itemGet;
  ProcessRecord* itemPanel[4];
  ProcessRecord* tradePanel[4];
  s16 list[64];
  s16 count;
  s32 state;
  s16 index, prevIndex;
  s16 row, prevRow;
  s16 top, prevTop, positions;
  s16 scroll;  // 0 none, 1 down, 2 up
  BlbrdSprite* cursor;
  s32 source;
  s16 answer;
  u16 answered;
  char msg[256];
  u32 groups;
};
struct TradePanelWork {
  BlbrdSprite* sprite[3];
  ProcessRecord* name;
  ProcessRecord* yen;
  s32 row;
  s16 state;
  u16 item;
  u16 carried, equipped, home;
};
struct TradeCur2Work {
  BlbrdSprite* sprite[4];
  ProcessRecord* move;
  ProcessRecord* glide;
  s32 state;
  s32 source, previous;
  s32 row;
  u16 home, carried, equipped;
  u16 moving;
};
ProcessRecord* startM_TradeProc(ProcessRecord* parent);
TradeWork* M_TradeWork(ProcessRecord* shop);
ProcessRecord* startM_TradePanelDraw(ProcessRecord* parent, s32 row, u16 required);
TradePanelWork* M_TradePanelWork(ProcessRecord* panel);
void M_TradePanel_SetItem(ProcessRecord* panel, u16 required);
ProcessRecord* startM_TradeCur2(ProcessRecord* parent, ProcessRecord* panel);
TradeCur2Work* M_TradeCur2Work(ProcessRecord* chooser);

// ---- Object highlight effects ----
struct ObjEffOutline {
  u8 alpha;
  ObjDtlRect rect;
  RwIm2DVertex v[4];  // top-left, top-right, bottom-left, bottom-right
};
struct ObjEffSquareWork {
  u16 mode;
  s16 kind;
  s32 frame;
  s32 done;
  ObjDtlRect rect;  // x, y the centre
  ObjEffOutline outline[7];
};
struct ObjEffCell {
  s32 active;
  RwIm2DVertex v[4];
};
struct ObjEffGridDrawWork {
  ObjEffCell* cell;
  s32 count;
};
struct ObjEffGridWork {
  ProcessRecord* draw;
  u16 mode;
  u16 frame;
  s32 count;
  s32 now;
  s32 done;
  s32 end;
  ObjDtlRect rect;
  u16 cols, rows;
  s16* order;
};
ProcessRecord* startM_ObjEffSquareDraw(ProcessRecord* parent, s32 kind, const ObjDtlRect* rect);
s32 syncM_ObjEffSquareDraw(ProcessRecord* task);
ObjEffSquareWork* M_ObjEffSquareWork(ProcessRecord* task);
ProcessRecord* startM_ObjEffGridProc(ProcessRecord* parent, const ObjDtlRect* rect);
void endM_ObjEffGridProc(ProcessRecord* task);
ObjEffGridWork* M_ObjEffGridWork(ProcessRecord* task);
ObjEffGridDrawWork* M_ObjEffGridDrawWork(ProcessRecord* task);
void M_MakeRandomList(s16* list, s32 n);
void M_ObjEffSquare_InitPrim(ObjEffOutline* o, const ObjDtlRect* r, u8 alpha);
void M_ObjEffSquare_ExpnPrim(ObjEffOutline* o, s32 step, s32 steps);
void M_ObjEffGrid_InitPrim(ObjEffCell* c, f32 x, f32 y);
void M_ObjEffGrid_DrawPrim(ObjEffCell* c);

// ---- Goggles filter ----
struct GogglesWork {
  s16 mode;
  s32 frame;
  s32 end;
  RwIm2DVertex v[4];  // top-left, top-right, bottom-left, bottom-right
};
ProcessRecord* startM_GogglesDraw(ProcessRecord* parent);
void endM_GogglesDraw(ProcessRecord* filter);
GogglesWork* M_GogglesWork(ProcessRecord* filter);
void M_Goggles_DrawFilter(ProcessRecord* filter);

// ---- Lock opening ----
extern const char* const strM_Unlock[3];
struct UnlockWork {
  BlbrdSprite* sprite[3];
  ProcessRecord* canvas;
  s16 state;
  s32 frame;
  f32 t;
  f32 step;
  s32 duration;
  s32 result;
  s16 level;
  s16 math;
  f32 x, y;
  f32 ratio;
  s32 sub;  // frame counter of the entrance and the exit
};
// The outcome and timing of a lock: math and level after the raise of 0s, the duration in frames,
// the ratio the gauge reaches and whether the lock opens.
struct UnlockPlan {
  s32 math, level, duration;
  f32 ratio, t, step;
  s32 opens;
};
UnlockPlan M_UnlockPlan(s32 math, s32 level);
ProcessRecord* startM_UnlockDraw(ProcessRecord* parent, s32 level, f32 x, f32 y);
s32 syncM_UnlockDraw(ProcessRecord* lock, s32* result);
UnlockWork* M_UnlockWork(ProcessRecord* lock);

// ---- Music collection ----
extern const char* const strCollectName[12];
extern const char* const strCollectDetail[48];
extern const s16 arrCollectBgm[12];
const char* GetCollectName(s32 n);
s32 M_CollectHave(s32 n);  // game flag 3301 + n
struct CollectFade {
  BlbrdSprite* s;
  s16 from, to, t;
};
struct CollectWork {
  ProcessRecord* move;
  ProcessRecord* pictureFade;
  BlbrdSprite* lay[6];
  BlbrdSprite* icon[12];
  BlbrdSprite* picture;
  ProcessRecord* name;
  ProcessRecord* line[4];
  s32 frame;
  s32 selected;
  s16 state;
  s16 restore;
  s16 column, row;
  u32 played;
  CollectFade fades[24];
  u32 groups;
};
ProcessRecord* startM_CollectDraw(ProcessRecord* parent);
void M_Collect_Intermission(ProcessRecord* screen);
CollectWork* M_CollectWork(ProcessRecord* screen);

// ---- Dungeon object cursor ----
struct DngObjCurWork {
  ProcessRecord* square;
  ProcessRecord* grid;
  ProcessRecord* canvas;
  ProcessRecord* hintText;
  BlbrdSprite* hint[2];
  s32 state;
  s32 frame;
  ObjDtlRect rect;
  f32 x, y;
  s32 hintFlag;
  s32 label;
  s32 disp;
  s32 toggle;
  s32 hintVisible;
  s32 end;
  s32 fadeLeft;
  u32 groups;
};
ProcessRecord* startM_DngObjCurDraw(ProcessRecord* parent, const ObjDtlRect* rect, s32 hint, s32 label);
DngObjCurWork* M_DngObjCurWork(ProcessRecord* cursor);
s32 rwaitM_DngObjCurDraw(ProcessRecord* cursor);
void dispM_DngObjCurDraw(ProcessRecord* cursor);
s32 waitM_DngObjCurDraw(ProcessRecord* cursor);
void dispselM_DngObjCurDraw(ProcessRecord* cursor);
void endM_DngObjCurDraw(ProcessRecord* cursor);
void M_DngObjCur_Create(ProcessRecord* cursor);
s32 M_DngObjCur_Disp(ProcessRecord* cursor);

// ---- Dungeon item-use screens ----
struct DngItemUseHelpRow {
  s32 group, anim;
  f32 depth, x, y;
};
extern const DngItemUseHelpRow DngItemUseHelpRows[12];
struct DngItemUseWork {
  ProcessRecord* help;
  ProcessRecord* itemScreen;
  ProcessRecord* evScreen;
  u16 state;
  s16 kind;       // 0 event items, 1 carried items
  u16 firstKind;  // the list opened first
  s16 index;
};
struct DngItemUseHelpWork {
  BlbrdSprite* sprite[12];
  u16 state;
  s16 kind;
  u32 shown;
  ProcessRecord* glide;
  u32 gliding;
  s32 fadeRow, fadeLeft;
  u32 groups;
};
struct DngItemUseDraw2Work {
  ProcessRecord* cursor;
  ProcessRecord* nameText;
  BlbrdSprite* sprite[3];  // the refusal mark and the label plate
  ProcessRecord* canvas;
  s32 state;
  s32 frame;
  ObjDtlRect rect;
  f32 x, y;
  u16 item;
  s32 fits;
  s32 others;
  ObjDtlRect pendingRect;
  s32 pendingFits;
  s32 update;
  s32 end;
  u32 groups;
};
u16 M_DngItemUse_GetItemId(s32 kind, s32 index);
ProcessRecord* startM_DngItemUseDraw(ProcessRecord* parent);
DngItemUseWork* M_DngItemUseWork(ProcessRecord* chooser);
DngItemUseHelpWork* M_DngItemUseHelpWork(ProcessRecord* help);
void M_DngItemUse_SetInitType(ProcessRecord* chooser, s32 kind);
s32 syncM_DngItemUseDraw(ProcessRecord* chooser, s16* kind, s16* index);
ProcessRecord* startM_DngItemUseDraw2(ProcessRecord* parent, u16 item, const ObjDtlRect* rect, s32 fits, s32 others);
DngItemUseDraw2Work* M_DngItemUseDraw2Work(ProcessRecord* display);
void updateM_DngItemUseDraw2(ProcessRecord* display, const ObjDtlRect* rect, s32 fits);
void endM_DngItemUseDraw2(ProcessRecord* display);
ProcessRecord* startM_DngItemUseDraw2_test(ProcessRecord* parent);
ProcessRecord* startM_UnlockDraw_test(ProcessRecord* parent);

// ---- Object analysis window and target marker ----
struct ObjDtlTextRow {
  const char* name;
  const char* line[4];  // an empty line is not shown
  const char* reading;
};
struct ObjDtlPictRow {
  s32 group, anim, x, y;  // a group of -1 ends a list, another negative group is skipped
};
struct ObjDtlCaptionRow {
  const char* text;  // null ends a list
  s32 x, y;
  u32 colour;  // R, G, B in the three low bytes
};
extern const char* const strM_ObjDtl_CmdAct[14];
extern const ObjDtlPictRow m_objdtl_enm_blb_0000[3];
extern const ObjDtlCaptionRow m_objdtl_enm_chr_0000[7];
// Entry n of the enemy names: 0-49 the names of the PDA enemy types, 50-99 their readings.
const char* strM_ObjDtl_EnmName(s32 n);
// The text row of an analysis id (0-399 normal, 1000-1199 additional; any other id reads no data).
const ObjDtlTextRow* M_ObjDtl_TextRow(s32 id);
// A caption copied into its 32-byte buffer: at most 31 bytes, never half a two-byte character.
void M_ObjDtl_CopyCaption(char* out, const char* text);
s32 M_ObjDtl_FramePosY(const ObjDtlRect& r);
s32 M_ObjDtl_GridRound(s32 v);
struct ObjDtlTrgWork {
  ProcessRecord* square;
  BlbrdSprite* marker;
  s32 grid;
  ObjDtlRect* rect;
  s32 count;
  u8 state;
  u8 frame;
  s32 index;
  u32 groups;
};
struct ObjDtlWork {
  ProcessRecord* cursor;
  ProcessRecord* panel;
  s32 state;
  s32 endReq, change, grabStart, grabUpdate, grabInputReq;
  s32 fully;
  u8 grabMask, grabInput;
  s16 kind, cmd;
  s32 id;
  ObjDtlRect rect;
  s32 others;
  s16 pendKind, pendCmd;
  s32 pendId;
  ObjDtlRect pendRect;
  u32 groups;
};
struct ObjDtlDatWork {
  ProcessRecord* enemyDisplay;
  BlbrdSprite* frame[3];
  BlbrdSprite* verb[2];
  BlbrdSprite* grab[5];
  ProcessRecord* name;
  ProcessRecord* reading;
  ProcessRecord* line[4];
  ProcessRecord* verbCanvas;
  ProcessRecord* capCanvas[10];
  ProcessRecord* nameText;
  ProcessRecord* lineText[4];
  ProcessRecord* verbText;
  ProcessRecord* capText[10];
  u16 state, step, counter;
  s16 countdown;
  s16 kind, cmd;
  u8 grabMask, newMask, inputBit;
  s32 update, input, startDisplay, end;
  s16 extraGroup[16];
  s32 extra;
  s32 pictures, captions;
  BlbrdSprite* picture[16];
  s16 pictureRow[16];
  s32 id, enemyKind;
  ObjDtlRect rect;
  f32 x, y, fx, fy;
  s32 table;
  s32 pdaType, pdaLevel, pdaCategory, pdaEntry;
  char capBuf[10][32];
  const ObjDtlPictRow* pict;
  const ObjDtlCaptionRow* caption;
  s16 lineOf[4];
  s32 lines;
  s32 grabFade;
  BlbrdSprite* flashSprite;
  s32 flashLeft;
  u32 groups;
};
ProcessRecord* startM_ObjDtlTrgProc(ProcessRecord* parent, const ObjDtlRect* rects, s32 count, s32 grid);
void M_ObjDtlTrg_SetDrawGrid(ProcessRecord* marker, s32 on);
ObjDtlTrgWork* M_ObjDtlTrgWork(ProcessRecord* marker);
ProcessRecord* startM_ObjDtlDraw(ProcessRecord* parent, s32 kind, s32 cmd, s32 id, const ObjDtlRect* rect, s32 others);
ObjDtlWork* M_ObjDtlWork(ProcessRecord* window);
ObjDtlDatWork* M_ObjDtlDatWork(ProcessRecord* panel);
void M_ObjDtlDraw_Change(ProcessRecord* window, s32 kind, s32 cmd, s32 id, const ObjDtlRect* rect);
void M_ObjDtlDraw_SetEnd(ProcessRecord* window);
void M_ObjDtlDraw_SetGrab(ProcessRecord* window, u8 mask);
void M_ObjDtlDraw_UpdateGrab(ProcessRecord* window, u8 mask);
void M_ObjDtlDraw_InputGrab(ProcessRecord* window, u8 bit);
s32 M_ObjDtlDraw_ChkAllDisp(ProcessRecord* window);
void M_ObjDtl_ChrFntDraw(ProcessRecord* panel, ObjDtlDatWork* d);
void M_ObjDtl_DatMoveDisp(ProcessRecord* panel, u8 mask);
s32 M_ObjDtl_DatMoveInput(ObjDtlDatWork* d);
s32 M_ObjDtl_DatMoveUpdate(ObjDtlDatWork* d);
ProcessRecord* startM_ObjDtlDraw_test(ProcessRecord* parent);
ProcessRecord* startM_ObjDtlTrgProc_test(ProcessRecord* parent);
