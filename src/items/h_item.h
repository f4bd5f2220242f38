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
