// Alchemy: the one reader of the recipe table's rule.
#include "items/h_item.h"
#include "state/st_tbl.h"
#include "state/vost_dat.h"

namespace {
// The scan stops at the end row; the bound only guards a table that lost it.
constexpr s32 ALCHEMY_SCAN_MAX = 999;
}  // namespace

u16 _H_AnsAlchemy(u16 a, u16 b, u32* hint) {
  if (a == ST_NONE || b == ST_NONE) return ST_NONE;
  if (hint) *hint = 0;
  for (s32 i = 0; i < ALCHEMY_SCAN_MAX && i <= ALCHEMY_RECIPES; ++i) {
    const AlchemyRow& r = Alchemy_Tbl[i];
    if (r.first == ST_NONE) break;
    if (!((r.first == a && r.second == b) || (r.first == b && r.second == a))) continue;
    if (r.better == ST_NONE) return r.result;
    if (St_GetParamPreparation(ST_PC_ID) >= r.preparation) return r.better;
    if (hint) *hint = 1;
    return r.result;
  }
  return ST_NONE;
}
