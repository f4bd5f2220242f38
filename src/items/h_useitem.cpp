// Item use: the one rule book for taking a consumable. It never touches the bag; the screens remove
// the piece when it reports the item used.
#include "battle/pending.h"
#include "core/h_snd.h"
#include "dungeon/k_dngmain.h"
#include "dungeon/pending.h"
#include "items/h_item.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {

constexpr u32 BS_NAUSEA = 0x8;
constexpr u32 BS_PROTECT = 0x100;
constexpr u16 USE_CLASS_ALWAYS = 6;  // from here on an item may be taken while nauseous
constexpr u16 EFFECT_NONE_FROM = 55;
constexpr s32 SE_RESTORE = 25;
constexpr s32 SE_PARAM = 18;

// The status part of the codes 13..54, by place in a run of fourteen: the bit cleared, 0 for the
// full cure that keeps the protection, BS_PROTECT for the grant.
constexpr u32 cure_bits[14] = {0x1, 0x2, 0x4, 0x8, 0x10, 0x20, 0x80, 0x200, 0x400, 0x800, 0x1000, 0x2000, 0,
                               BS_PROTECT};

void restore_hp(u16 amount) {
  s32 hp = St_GetHp(0) + amount;
  if (hp >= St_GetMaxHp(0)) hp = St_GetMaxHp(0);
  St_SetHp(0, hp);
}

void status_part(s32 place) {
  const u32 bit = cure_bits[place];
  if (bit == BS_PROTECT) {
    // The store's infliction rule may refuse; the item counts as used either way.
    St_SetBadStatusOverWrite(0, BS_PROTECT);
    return;
  }
  const u32 now = St_GetBadStatus(0);
  St_SetBadStatus(0, bit ? now & ~bit : now & BS_PROTECT);
}

void raise_param(u16 effect, u16 amount) {
  switch (effect) {
    case 4: St_SetParamPower(ST_PC_ID, St_GetRealParamPower(ST_PC_ID) + amount); break;
    case 5: St_SetParamInteli(ST_PC_ID, St_GetRealParamInteli(ST_PC_ID) + amount); break;
    case 6: St_SetParamHp(ST_PC_ID, St_GetRealParamHp(ST_PC_ID) + amount); break;
    case 7: St_SetParamMp(ST_PC_ID, St_GetRealParamMp(ST_PC_ID) + amount); break;
    case 8: St_SetParamInsight(ST_PC_ID, St_GetRealParamInsight(ST_PC_ID) + amount); break;
    case 9: St_SetParamIntuition(ST_PC_ID, St_GetRealParamIntuition(ST_PC_ID) + amount); break;
    case 10: St_SetParamQuick(ST_PC_ID, St_GetRealParamQuick(ST_PC_ID) + amount); break;
    default: break;
  }
}

}  // namespace

const item_data_fmt* H_GetItemDataFmt(u16 item) {
  const ItemTblRow* row = GetItemTblPtr(item);
  if (!row || row->kind != ITEM_KIND_ITEM || !row->detail || row->detailSize < sizeof(item_data_fmt)) return nullptr;
  return static_cast<const item_data_fmt*>(row->detail);
}

s32 H_UseItem(u16 item) {
  const item_data_fmt* d = H_GetItemDataFmt(item);
  if (!d) return 0;
  if (d->useClass == 0) return 0;
  if ((St_GetBadStatus(0) & BS_NAUSEA) && d->useClass < USE_CLASS_ALWAYS) return 0;
  const u16 effect = d->effect, amount = d->amount;
  if (effect >= EFFECT_NONE_FROM) return 1;
  if (effect == 0) return 0;
  if (effect >= 4 && effect <= 10) {
    ReqSe(SE_PARAM);
    raise_param(effect, amount);
    return 1;
  }
  if (effect == 11 || effect == 12) return 1;
  // Everything else restores, and only in the dungeon.
  if (!k_existDungeon()) return 0;
  ReqSe(SE_RESTORE);
  switch (effect) {
    case 1: restore_hp(amount); return 1;
    case 2: D_BTLWK_StartApCure(amount); return 1;
    case 3: {
      // Summed wide, so a charge near the top of 16 bits cannot wrap below the maximum.
      s32 charge = St_GetBattery(ST_PC_ID) + s32(amount);
      if (charge >= St_GetBatteryMax(ST_PC_ID)) charge = St_GetBatteryMax(ST_PC_ID);
      St_SetBattery(ST_PC_ID, s16(charge));
      return 1;
    }
    default: break;
  }
  const s32 run = (effect - 13) / 14, place = (effect - 13) % 14;
  status_part(place);
  if (run == 1) restore_hp(amount);
  if (run == 2) D_BTLWK_StartApCure(amount);
  return 1;
}
