// The item widgets and rules shared by the item screens: alchemy, item use, the icon cache, the
// category filters.
#pragma once
#include "platform/types.h"

struct ProcessRecord;
struct RwTexture;

// ---- Alchemy ----
// The item that a and b make together (in either order), 0xFFFF when they make nothing. With a hint
// flag, the flag is 1 when the recipe's better result needs more Preparation than the player has.
u16 _H_AnsAlchemy(u16 a, u16 b, u32* hint);

// ---- Item use ----
// Applies a consumable to the player: 1 used (the caller removes one piece), 0 refused (nothing has
// changed).
s32 H_UseItem(u16 item);
// The consumable record of an item, or null when the item is not a consumable with a record.
struct item_data_fmt;
const item_data_fmt* H_GetItemDataFmt(u16 item);

// ---- Item icon texture cache ----
constexpr s32 ITEM_PANEL_TEXTURES = 402;
enum : u16 {
  ITMTEX_IDLE = 0,
  ITMTEX_WANTED = 1,
  ITMTEX_READING = 2,
  ITMTEX_BUILDING = 3,
  ITMTEX_RELEASING = 5,
};
struct CDvdReadReq;
struct RwWrapReq;
struct ItemPanelTextureCash {
  RwTexture* texture;
  u16 state;
  CDvdReadReq* disc;
  u8 ref;
  RwWrapReq* read;
  u8 reported;  // the picture's failure has been said once
};
extern ItemPanelTextureCash H_ITEM_PANEL_TEXTURE_CASH[ITEM_PANEL_TEXTURES];
void H_InitItemPanelTexture();
void H_SeqItemPanelTexture();
// The cache entry of a panel: item id + 1, 0 for no item, the placeholder rows' pictures for empty
// equipment slots; -1 for an event item, which has a picture of its own.
s32 H_ItemPanelTexEntry(u16 item, s16 emptyKind);
void H_AcquireItemPanelTexture(s32 entry);
void H_ReleaseItemPanelTexture(s32 entry);
RwTexture* H_GetItemPanelTexture(s32 entry);
// A read given up by its owner (a panel destroyed while its event item picture was on the way):
// the cache's step waits for it and destroys what it gives.
void H_ItemPanelTextureAbandon(CDvdReadReq* disc, RwWrapReq* read);

// ---- Item detail panel ----
struct BlbrdSprite;
struct ItemPanel {
  u16 state;        // 0 created, 1 running, 0xFFFF destroyed
  u16 pictureStep;  // 0 not requested, 1 waiting, 2 shown
  u16 item;
  u16 quantity;
  const void* detail;  // the detail record shown (a slot's own record, or the table's)
  f32 x, y;
  f32 depth;
  RwTexture* picture;
  BlbrdSprite* frame;
  BlbrdSprite* label;
  BlbrdSprite* icon;
  ProcessRecord* name;
  s16 emptyKind;  // 1 gun, 2 sword, 3 bomb, 4 armour, 5 accessory: an empty equipment slot
  ProcessRecord* kindText[10];
  BlbrdSprite* kindSprite[30];
  BlbrdSprite* mark;
  u32 markFlag;
  BlbrdSprite* pictureSprite;
  s16 badge;
  BlbrdSprite* badgeSprite;
  s32 pictureEntry;  // the cache entry acquired, -1 none
  // An event item's picture is not in the cache: the panel reads it itself.
  CDvdReadReq* evDisc;
  RwWrapReq* evRead;
  RwTexture* evTexture;
};
void H_InitItemPanel(ItemPanel* p);
void H_ItemPanelCreate(ItemPanel* p, u16 item, u16 quantity);
void H_ItemPanelDraw(ItemPanel* p);
void H_ItemPanelDestroy(ItemPanel* p);
// Armour gauge segments for current points a of maximum m.
s32 H_ItemPanelArmourGauge(u32 a, u32 m);

struct ItemPnl2Work {
  ItemPanel panel;
  f32 curX, curY;
  f32 targetX, targetY;
  f32 startX, startY;
  f32 speed;
  u32 state;  // 0 to create, 2 moving, 1 resting
  s16 delay;
};
ProcessRecord* startH_ItmPnl2Proc(ProcessRecord* parent, f32 x, f32 y, const ItemPanel* templ);
ItemPnl2Work* H_GetItemPnlPtrItmPnlDraw2(ProcessRecord* p);
// Sends a panel process towards (x, y), after `delay` frames.
void H_ItmPnl2Move(ProcessRecord* p, f32 x, f32 y, s16 delay);
// 1 once the panel process rests (or is gone).
s32 H_ItmPnl2Rest(ProcessRecord* p);

// ---- Item cursor and sparkles ----
struct ItemCursorWork {
  f32 x, y;
  f32 targetX, targetY;
  f32 startX, startY;
  BlbrdSprite* cursor;
  BlbrdSprite* marker;
  f32 depth;
  u16 mode;  // 0 start, 1 rest, 2 gliding, 3 begin fade-out, 4 fading, 5 gone
  u16 frames;
  u16 left;
  u16 length;
  u32 markerWanted;
  ProcessRecord* sparkles;
};
ProcessRecord* startH_ItemScn1CurDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth);
void H_ItemCursorGlide(ProcessRecord* cursor, f32 x, f32 y, u16 frames);
ItemCursorWork* H_ItemCursorWork(ProcessRecord* cursor);
constexpr s32 ITEM_SPARKLES = 30;
struct ItemCursorSpark {
  u32 active;
  u16 step;
  BlbrdSprite* sprite;
  f32 fall;
  f32 x, y;
  f32 depth;
  u8 fade;
};
struct ItemCursorSparkWork {
  u16 state;
  ItemCursorSpark spark[ITEM_SPARKLES];
};
ProcessRecord* startH_ItmScn1CurSubDraw2(ProcessRecord* parent);
void startH_ItmScn1CurSubDraw(ProcessRecord* sparkles, f32 x, f32 y, f32 depth);

// ---- Balloon help ----
struct BaloonMsg1Work {
  BlbrdSprite* balloon;
  BlbrdSprite* second;
  ProcessRecord* text;
  f32 x, y;
  f32 depth;
  u32 message;
  u32 state;
  u8 alpha;
};
constexpr u32 BALOON_MESSAGES = 16;
extern const char* const h_baloon_msg[BALOON_MESSAGES];
extern const s32 h_baloon_ap[BALOON_MESSAGES];
ProcessRecord* startH_BaloonMsg1Draw(ProcessRecord* parent, f32 x, f32 y, f32 depth, u32 message);

// ---- Description window ----
struct ItemSetumeiWork {
  BlbrdSprite* sprite[100];
  ProcessRecord* text;
  ProcessRecord* partnerName[7];
  ProcessRecord* resultName[7];
  f32 x, y;
  u32 state;  // 0 build, 1 shown, 2 close
  f32 depth;
  u16 item;
  s16 counts[7][6];
  u16 partner[7];
  u16 result[7];
  s16 recipes;
};
ProcessRecord* startH_ItemSetumeiDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth, u16 item);
// Shows another item (or the same at another place): the window is built again next frame.
void H_ItemSetumeiShow(ProcessRecord* window, f32 x, f32 y, u16 item);
// The recipes that use the item (a result of 376 is left out), in table order.
s32 H_ItemSetumeiRecipes(u16 item, s32 which, u16* partner, u16* result, u32* hint);

// ---- Counting helpers of the panels ----
u16 H_CountSlots(u16 item, s32 first, s32 end);
u16 H_GetItemDetailU16(const void* detail, u32 offset);

// ---- Shared by the item screens ----
// 1 when the item may lie in the slot: weapons in 0-2, armour in 3, an accessory in 4, anything in
// the bag; an empty item fits everywhere. An id outside the table fits the bag only.
s32 H_ChkSlotAccept(s32 slot, u16 item);
struct ItemLayRow {
  s32 group, anim;
  f32 depth, x, y;
};
// Creates the layout's billboards (rows until group -1) with a 30-frame fade-in each; rows listed in
// `skip` (ended by -1) are left out. Returns how many were made.
s32 H_BuildItemLay(ProcessRecord* parent, const ItemLayRow* rows, BlbrdSprite** out, s32 max, const s32* skip);
void H_FadeOutItemLay(ProcessRecord* parent, BlbrdSprite** lay, s32 max);
// The maps where nothing may be discarded.
s32 H_NoDiscardMap();
// Hides (or shows again) the dungeon's HUD processes where they exist.
void H_ItemScreenHud(s32 hide);
void H_PrintItemMoney();

// ---- Category item list ----
constexpr s32 ITEM_LIST_MAX = 120;
extern const char* const h_msg_cat_list[20];
extern const char* const h_sea_key_name[28];
void H_SortItemScreenL(u8 category, u64 mask, u16* list);
s16 H_CatNumBagItem(u8 category, u64 mask);
s32 H_ItemListLength(const u16* list);
struct CatItemScn1Work {
  BlbrdSprite* frame[3];
  BlbrdSprite* heading[2];
  BlbrdSprite* rowFrame[11];
  BlbrdSprite* rowA[11];
  BlbrdSprite* rowB[11];
  ProcessRecord* cursor;
  ProcessRecord* rowText[11];
  f32 x, y;
  s8 choice;
  s16 state;
  u16 room[11];
  u16 bag[11];
  s16 row;
  s16 top;
  s16 blink;
};
ProcessRecord* startH_CatItemScn1(ProcessRecord* parent);
CatItemScn1Work* H_CatItemScn1Work(ProcessRecord* p);
void SetH_CatItemScn1Sub(ProcessRecord* p);
s8 GetChoiceH_CatItemScn1(ProcessRecord* p);
u64 GetSeaChoiceH_CatItemScn1(ProcessRecord* p);
void SetChoiceH_CatItemScn1(ProcessRecord* p, s8 choice);

// ---- Alchemy result dialog ----
// place: 1 the bag, category + 2 a storage category.
ProcessRecord* startH_AlcDlgDisp(ProcessRecord* parent, s16 place, u16 item);

// ---- House item screen ----
ProcessRecord* startH_HouseItemScreen(ProcessRecord* parent);
s32 H_CheckChgHouseItemScreen(ProcessRecord* screen);
s32 H_ExecChgHouseItemScreen(ProcessRecord* screen);
s32 H_CheckUseHouseItemScreen(ProcessRecord* screen);
s32 H_ExecUseHouseItemScreen(ProcessRecord* screen);
s32 H_AlchemyHouseItemScreen(ProcessRecord* screen, u16* made);
s16 H_HouseItemScreenState(ProcessRecord* p);
s16 H_HouseItemScreenCursor(ProcessRecord* p, s16* col);
const u16* H_HouseItemScreenList(ProcessRecord* p);

// ---- Item get screen ----
struct GetItemEntry;
s16 H_ItemGetScreenState(ProcessRecord* p, s16* level, s16* count);
const GetItemEntry* H_ItemGetScreenList(ProcessRecord* p);

// ---- Item hand-over screen ----
s16 H_ItermDropState(ProcessRecord* p, s16* length);
// The matching items the source choice counts in the bag and in the room (0 without a screen).
void H_ItermDropCounts(ProcessRecord* p, s16* bag, s16* room);

// ---- Dungeon item screen ----
ProcessRecord* startH_DmgItemScreen(ProcessRecord* parent);
ProcessRecord* startH_DngItemUseScreen(ProcessRecord* parent);
s32 SyncH_DngItemUseScreen(ProcessRecord* screen, s16* result);
s32 H_CheckChgSlots(s32 a, s32 b);
s32 H_CheckUseSlots(s32 a, s32 b);
void H_ExecChgSlots(s32 a, s32 b);
s32 H_ExecUseSlot(s32 slot);
u16 H_AlchemySlots(s32 f, s32 s);
void H_ReloadSlots(s32 f, s32 s);
s32 H_CheckChgDngItemScreen(ProcessRecord* screen);
s32 H_CheckUseDngItemScreen(ProcessRecord* screen);
void H_ExecChgDngItemScreen(ProcessRecord* screen);
s32 H_ExecUseDngItemScreen(ProcessRecord* screen);
s16 H_DngItemScreenState(ProcessRecord* p, s16* curA, s16* curB, s16* active);

// ---- Event item screens ----
constexpr s32 EVITEM_COUNT = 45;
extern const s16 arrEvItemNo[EVITEM_COUNT];
const char* strEvItemNameRubi(s32 n);
const char* strEvItemDetail(s32 i);
s32 M_EvItem_Held(s32 n);
s32 M_EvItem_Spent(s32 n);
void M_EvItem_CalcNumWH(s32 p, s32* col, s32* row);
s32 M_EvItem_Position(s32 col, s32 row);
void M_EvItem_Place(s32 p, f32* x, f32* y);
s32 M_EvItem_PositionOf(s32 n);
s32 M_EvItem_HitSeaCatNum(u64 mask);
// Results: the event item number 0-44, -1 (65535) backed out, -2 (65534) the carried items wanted.
ProcessRecord* startM_DngEvItemGetScreen(ProcessRecord* parent, u16 item);
ProcessRecord* startM_DngEvItemUseScreen(ProcessRecord* parent);
ProcessRecord* startM_EvItemTradeDraw(ProcessRecord* parent, u64 mask);
s32 syncM_EvItemDraw(ProcessRecord* screen, s16* result);
s32 syncM_DngEvItemUseScreen(ProcessRecord* screen, s16* result);
s32 syncM_DngEvItemGetScreen(ProcessRecord* screen);
ProcessRecord* startM_ObjGetDraw(ProcessRecord* parent, u16 item);
ProcessRecord* startM_ObjGetDraw_test(ProcessRecord* parent);
ProcessRecord* startM_EvItemDraw_test(ProcessRecord* parent);
s16 M_EvItemDrawState(ProcessRecord* p, s32* col, s32* row, s16* current);
s16 M_EvItemPaletteState(ProcessRecord* p);
