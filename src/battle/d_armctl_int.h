// What the arms' units share: the weapon rows of a slot, its sounds and effect instances, the
// battle's hero and the walk over the enemies of the target list.
#pragma once
#include "battle/d_armctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_collis.h"
#include "battle/d_btltrg.h"
#include "battle/pending.h"
#include "state/st_tbl.h"

namespace armctl {

inline const gun_data_fmt* gun(const ArmSlot* s) {
  return s && s->kind == ARM_KIND_GUN ? GetItemGunTblPtr(s->record) : nullptr;
}
inline const sword_data_fmt* sword(const ArmSlot* s) {
  return s && s->kind == ARM_KIND_SWORD ? GetItemSwordTblPtr(s->record) : nullptr;
}
inline const bomb_data_fmt* bomb(const ArmSlot* s) {
  return s && s->kind == ARM_KIND_BOMB ? GetItemBombTblPtr(s->record) : nullptr;
}
inline const tama_data_fmt* ammo(const gun_data_fmt* g) { return g ? GetItemTamaTblPtr(g->tamaType) : nullptr; }

// The slot's eleven sounds start here: readying, use, empty / contact / hit, ...
inline s32 se_base(const ArmSlot* s) { return 187 + 11 * s->index; }

// The frames a projectile flies for its table life: the low byte of it, where a low byte of 0
// counts the full 256 frames instead of wrapping past zero.
inline u16 flight_frames(s32 life) {
  const u16 f = u16(life & 0xFF);
  return f == 0 ? 256 : f;
}

// The effect instance of a stock, 0 when the slot has none.
void* stock_instance(const ArmSlot* s, s32 stock);

// The arms process of the dungeon work (0 when none lives) and its work.
ProcessRecord* process();
ArmCtlWork* work();
ArmCtlWork* work(ProcessRecord* p);

BtlTarget* hero();
// The target a query's held hit belongs to (the caller's battle target), 0 none.
inline BtlTarget* hit_target(const CollisQuery& q) {
  return static_cast<BtlTarget*>(const_cast<void*>(q.hitOwner));
}
// Every enemy target of the list, in list order.
template <class F>
void for_enemies(F&& f) {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!c || !c->head) return;
  for (BtlTargetNode* n = c->head->next; n && n != c->tail;) {
    BtlTargetNode* next = n->next;
    if (n->target && n->target->type == BTLTRG_ENEMY) f(n->target);
    n = next;
  }
}
// 1 when the enemy lies in the quarter in front of the hero.
bool in_front(const BtlTarget* t);
bool in_battle();
// Distance on the floor (x and z).
f32 floor_distance(const RwV3d& a, const RwV3d& b);
s32 hero_ap();
// 0 when the AP suffices (or no battle runs); else voice 29 and 1.
bool short_of_ap(s32 cost);
void pay_ap(s32 cost);
void refresh_panel();
s32 map_number();

}  // namespace armctl
