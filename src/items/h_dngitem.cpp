// The dungeon item screen's rules, and what the item screens share: which slot takes which item,
// the layout billboards, the maps without discarding, the hidden HUD, the money line.
#include "core/vosttask.h"
#include "items/h_item.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/s_numfont.h"

s32 H_ChkSlotAccept(s32 slot, u16 item) {
  if (item == ST_NONE) return 1;
  if (slot >= ST_BAG_FIRST) return 1;
  const ItemTblRow* r = GetItemTblPtr(item);
  if (!r || slot < 0) return 0;
  if (slot <= 2) return r->cls == ITEM_CLASS_WEAPON;
  if (slot == 3) return r->cls == ITEM_CLASS_ARMOUR;
  return r->cls == ITEM_CLASS_ACCESSORY;
}

s32 H_BuildItemLay(ProcessRecord* parent, const ItemLayRow* rows, BlbrdSprite** out, s32 max, const s32* skip) {
  s32 n = 0;
  for (s32 i = 0; i < max && rows[i].group >= 0; ++i) {
    bool left = false;
    for (const s32* k = skip; k && *k >= 0; ++k) left |= *k == i;
    out[i] = nullptr;
    if (left) continue;
    out[i] = H_CreateBlbrd(rows[i].group, rows[i].anim, rows[i].x, rows[i].y, BLBRD_PLAY_LOOP, rows[i].depth);
    if (out[i]) {
      __startH_BlbrdFadeInDraw(parent, out[i], 0);
      ++n;
    }
  }
  return n;
}

void H_FadeOutItemLay(ProcessRecord* parent, BlbrdSprite** lay, s32 max) {
  for (s32 i = 0; i < max; ++i)
    if (lay[i]) __startH_BlbrdFadeInDraw(parent, lay[i], 1);
}

s32 H_NoDiscardMap() {
  switch (St_GetGlobalMapId(0)) {
    case 62:
    case 63:
    case 64:
    case 65:
    case 111:
    case 134: return 1;
    default: return 0;
  }
}

void H_ItemScreenHud(s32 hide) {
  static const char* const hud[5] = {"H_RadarDraw", "H_BtlVitalDraw", "H_CmdIconDraw", "H_TalkBuddyTask", "H_VoiceDraw"};
  for (const char* name : hud) {
    ProcessRecord* p = searchProcessName(name);
    if (!p) continue;
    if (hide)
      setProcessFlag(p, PROC_FLAG_STOPPED, 0);
    else
      resetProcessFlag(p, PROC_FLAG_STOPPED, 0);
  }
}

void H_PrintItemMoney() {
  S_NumFontPrint(0, 0xFFFFFFFFu, "  %9d", St_GetPcMony(ST_PC_ID), 101.0f, 415.0f, 147.0f, 0.0f);
}
