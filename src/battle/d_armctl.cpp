// The arms controller "D_ARMCTL": the three weapon slots, their loading, readying and putting away,
// the per-frame dispatch of the weapon buttons, the stability the rest of battle waits on, and the
// aiming of the site pointer.
#include "battle/d_armctl.h"

#include <cmath>

#include "battle/d_armctl_int.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_brkwall.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_observer.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rprandom.h"
#include "state/vost_dat.h"

namespace {
// Declared early because work() compares a record's dell callback with this function to recognise
// an arms process.
void proc_destroy(ProcessRecord* self);
}  // namespace

namespace armctl {

// Gives null for a null slot, an index out of range or an unused stock, so callers may pass stock
// numbers that the weapon does not fill.
void* stock_instance(const ArmSlot* s, s32 stock) {
  return s && stock >= 0 && stock < ARM_STOCKS && s->stock[stock] ? D_EFFSTK_GetInstance(s->stock[stock]) : nullptr;
}

// A process record is reused once its process has ended: the dungeon's arms word counts only while
// it still names a live arms process.
ProcessRecord* process() {
  DngWk* wk = k_getDngWk();
  return wk && wk->arms && existProcess(wk->arms) && work(wk->arms) ? wk->arms : nullptr;
}
// The dell callback serves as a type tag. A record reused by another kind of process carries
// another callback, so its data is not read as arms work.
ArmCtlWork* work(ProcessRecord* p) { return p && p->dell == proc_destroy ? static_cast<ArmCtlWork*>(p->data) : nullptr; }
// Depends on the dungeon's arms word. The functions that take a process work without it, which
// matters while D_ARMCTL_StartProc is still running.
ArmCtlWork* work() { return work(process()); }

BtlTarget* hero() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  return c ? c->hero : nullptr;
}

bool in_front(const BtlTarget* t) {
  // The quadrant starts at 1, so a target whose relation is not filled in counts as not in front.
  s32 quadrant = 1, facing = 0;
  D_BTLTRG_GetRelativity(t, &quadrant, &facing);
  return quadrant == 0;
}

bool in_battle() { return D_BTLCTL_RunningBattle() != 0; }

// Height is left out: two points one above the other are at distance 0.
f32 floor_distance(const RwV3d& a, const RwV3d& b) {
  const f32 dx = a.x - b.x, dz = a.z - b.z;
  return std::sqrt(dx * dx + dz * dz);
}

s32 hero_ap() {
  const BtlTarget* h = hero();
  return h ? h->ap : 0;
}

// Outside battle nothing is short, whatever the cost. A true result also requests the voice, so
// ask once per attempt rather than every frame.
bool short_of_ap(s32 cost) {
  if (!in_battle() || hero_ap() >= cost) return false;
  ReqVoiceNaviSe(29);
  return true;
}

void pay_ap(s32 cost) { D_BTLWK_HeroMinusAp(cost); }

void refresh_panel() { D_CMDPNL_UpdatePanelStat(); }

s32 map_number() {
  DngWk* wk = k_getDngWk();
  return wk && wk->hit2d ? wk->hit2d->mapId : 0;
}

}  // namespace armctl

using namespace armctl;

const RwV3d d_emit_position[5] = {
    {-0.2f, -0.4f, 0.4f}, {-0.2f, -0.4f, 0.4f}, {-0.6f, 0.2f, 0.4f}, {-0.2f, 0.8f, 0.4f}, {0.0f, 0.0f, 0.0f},
};

namespace {

// Indexed by slot, in the same order as the item slots read by St_GetItemId.
constexpr u16 kButton[ARM_SLOTS] = {PAD_SQUARE, PAD_TRIANGLE, PAD_CIRCLE};

// A negative effect number means the weapon has none. The null handle stays in the slot and is
// skipped when handles are collected.
EffStkHandle* stock_of(s32 effect, s32 count) { return effect < 0 ? nullptr : D_EFFSTK_Register(effect, count); }

bool ready_instance(const EffStkHandle* handle) { return handle && D_EFFSTK_ReadyInstance(handle); }

// Opens the gun sight at the screen centre, or counts one more user of the open one.
void open_sight(ProcessRecord* p, ArmCtlWork* w) {
  // Only the first user starts the sight. ARMCTL_SITE_OPENING then holds back attacks and further
  // equipping until proc sees that the sight is ready.
  if (w->siteUsers == 0) {
    w->gunSite = startH_GunSiteDraw(p, 256.0f, 224.0f, 169.0f);
    w->flags |= ARMCTL_AIMING | ARMCTL_SITE_OPENING;
  }
  ++w->siteUsers;
}

// One user less of the sight; the last closes it and every target loses its focus.
void close_sight(ArmCtlWork* w) {
  --w->siteUsers;
  // An unbalanced close is brought back to zero and goes on to close the sight.
  if (w->siteUsers < 0) {
    VOST_ASSERT_FAIL();
    w->siteUsers = 0;
  }
  if (w->siteUsers != 0) return;
  if (w->gunSite) killProcess(w->gunSite);
  // The pointer must not outlive the process, whose record can be reused. If ARMCTL_SITE_OPENING
  // is still set, proc drops it on its next pass because gunSite is null.
  w->gunSite = nullptr;
  w->flags &= ~ARMCTL_AIMING;
  D_BTLCTL_OutFocusAllTarget();
}

s32 gun_range_n(const ArmSlot* s) {
  if (const gun_data_fmt* g = gun(s)) return g->range;
  if (const bomb_data_fmt* b = bomb(s)) return b->range;
  return -1;
}

// The smallest range field of the readied guns (double-gun mode).
s32 smallest_readied_gun_n(const ArmCtlWork* w) {
  // -1 stands for no readied gun found yet. With ranges 5 and 3 the result is 3, so the pair is
  // limited to what both guns reach.
  s32 n = -1;
  for (const ArmSlot& s : w->slots) {
    const gun_data_fmt* g = gun(&s);
    if (!g || !(s.flags & ARM_PRESENT) || !(s.flags & ARM_READIED)) continue;
    if (n < 0 || g->range < n) n = g->range;
  }
  return n;
}

ProcWord proc(ProcessRecord* self);

}  // namespace

// ---- the process ----

ProcessRecord* D_ARMCTL_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<ArmCtlWork*>(custom_calloc(1, sizeof(ArmCtlWork), MEM_CATEGORY_GAME, "d_armctl", __LINE__));
  if (!w) {
    // Without its work the arms cannot run: the visit goes on without them.
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, 10, "D_ARMCTL", proc, proc_destroy, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    custom_free(w);
    return nullptr;
  }
  w->gunSite = nullptr;
  // The buttons need ARMCTL_ACTIVE as well, so they stay dead until D_ARMCTL_Active is called.
  w->flags = ARMCTL_ACTIVE2;
  D_ARMCTL_InitializeProjectile(p);
  // The index has to be set before D_ARMCTL_ChangeArms_, because D_ARMCTL_InitArm derives the
  // slot's sound bank from it.
  for (s32 i = 0; i < ARM_SLOTS; ++i) {
    w->slots[i].index = i;
    w->slots[i].flags = 0;
  }
  w->siteUsers = 0;
  w->wallClump = nullptr;
  D_ARMCTL_ChangeArms_(p);
  D_CMDPNL_UpdatePanelStat_ArmInit(p);
  return p;
}

ArmCtlWork* D_ARMCTL_GetWork(ProcessRecord* process) { return work(process); }

namespace {

// One frame runs in a fixed order: finished waits are cleared, the slots advance, the buttons are
// read, then the sight and the projectiles move. The later steps rely on the flags that the
// earlier ones settle.
ProcWord proc(ProcessRecord* self) {
  ArmCtlWork* w = work(self);
  if (!w) return PROC_CONTINUE;
  // A sight that could not be started never opens: the arms do not wait for it.
  if ((w->flags & ARMCTL_SITE_OPENING) && (!w->gunSite || SyncH_GunSite(w->gunSite)))
    w->flags &= ~ARMCTL_SITE_OPENING;
  // The wall-breaking process ends by itself. Until its end is noticed here, the flag keeps the
  // arms unstable.
  if ((w->flags & ARMCTL_WALLBREAK) && !existProcess(w->wallBreak)) {
    w->flags &= ~ARMCTL_WALLBREAK;
    w->wallBreak = nullptr;
    refresh_panel();
  }
  // Slots advance before the buttons are read, so a weapon that finishes loading in this frame can
  // already react in it.
  for (ArmSlot& s : w->slots) D_ARMCTL_UpdateArm(self, &s);
  if ((w->flags & ARMCTL_ACTIVE) && (w->flags & ARMCTL_ACTIVE2)) {
    if (D_BTLCTL_HeroIsStable()) {
      for (s32 i = 0; i < ARM_SLOTS; ++i) {
        ArmSlot* s = &w->slots[i];
        // A slot that is loading or being put away ignores its button. Otherwise the same button
        // attacks with a readied weapon and readies one that is not.
        if (D_ARMCTL_SyncArm(self, s)) continue;
        if (s->flags & ARM_READIED) {
          if (D_ARMCTL_GetAction(self, i, s)) {
            D_ARMCTL_ActionArm(self, s);
            refresh_panel();
          }
        } else if (D_ARMCTL_GetAction_Equip(self, i, s)) {
          D_ARMCTL_EquipArm(self, s);
          refresh_panel();
        }
      }
      // D_ARMCTL_GetAction sets this flag and refuses while it stands. Clearing it after the loop,
      // not inside it, keeps a second slot from attacking on the same pass.
      w->flags &= ~ARMCTL_ACTION;
    }
    // Asked again after the loop, since equipping above may just have started a load. Putting away
    // a slot that is still loading would break its order of states.
    bool syncing = false;
    for (const ArmSlot& s : w->slots) syncing = syncing || D_ARMCTL_SyncArm(self, &s);
    if ((padinfo[0].pressed & PAD_CROSS) && D_ARMCTL_IsStable() && D_BDYCTL_SyncStack() == 0 && !syncing &&
        !((w->flags & ARMCTL_AIMING) && (w->flags & ARMCTL_SITE_OPENING)))
      D_ARMCTL_TakeArms();
  }
  // Aiming and projectiles go on while the buttons are disabled, so shots already fired finish
  // their flight.
  if (w->flags & ARMCTL_AIMING) D_ARMCTL_MoveSitePointer(self);
  D_ARMCTL_UpdateProjectiles(self);
  return PROC_CONTINUE;
}

void proc_destroy(ProcessRecord* self) {
  ArmCtlWork* w = work(self);
  if (!w) return;
  // The slots hold registered effect stocks, which have to be given back before the work that
  // names them is freed.
  for (ArmSlot& s : w->slots) D_ARMCTL_ClearArm(self, &s);
  custom_free(w);
  // The dell callback still matches after this, so the null data is what makes work() return null
  // for this record.
  self->data = nullptr;
}

}  // namespace

// ---- slots ----

void D_ARMCTL_ChangeArms() {
  // The item screens' tests count the rebuilds they ask for, with or without a battle control.
  ++D_BTLWK_PendingCalls()->changeArms;
  if (!D_BTLCTL_GetProcess()) return;
  ProcessRecord* p = process();
  if (!p) return;
  D_ARMCTL_ChangeArms_(p);
  refresh_panel();
}

void D_ARMCTL_ChangeArms_(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  // All slots are cleared before the first is filled, so the old stocks are removed before new
  // ones are registered. Clearing also drops the readied and double flags. No slot may be loading
  // at this point.
  for (ArmSlot& s : w->slots) {
    if (s.flags & ARM_RES_LOADING) VOST_ASSERT_FAIL();
    D_ARMCTL_ClearArm(p, &s);
  }
  for (s32 k = 0; k < ARM_SLOTS; ++k) {
    ArmSlot* s = &w->slots[k];
    const u16 id = St_GetItemId(k);
    // Set before the lookups, so that both early exits below leave an empty slot behind.
    s->kind = ARM_KIND_EMPTY;
    if (id == ST_NONE) continue;
    const ItemTblRow* row = GetItemTblPtr(id);
    // The record a weapon names is its detail record's own row number.
    s32 record = -1;
    if (row && row->detail) {
      if (row->kind == ITEM_KIND_GUN) record = static_cast<const gun_data_fmt*>(row->detail)->record;
      else if (row->kind == ITEM_KIND_SWORD) record = static_cast<const sword_data_fmt*>(row->detail)->record;
      else if (row->kind == ITEM_KIND_BOMB) record = static_cast<const bomb_data_fmt*>(row->detail)->record;
    }
    if (record < 0) {
      // Another kind of item in a weapon slot: the slot stays empty.
      VOST_ASSERT_FAIL();
      continue;
    }
    D_ARMCTL_InitArm(p, s, row->kind, record);
  }
}

// Registers the effect stocks and starts the sound load; effect instances are requested later,
// when the weapon is readied. A stock number means something different for each kind, so the
// handle lists further down must change together with this function.
void D_ARMCTL_InitArm(ProcessRecord*, ArmSlot* s, s32 kind, s32 record) {
  s->flags = 0;
  // The lookups gun(), sword() and bomb() are given only the slot, so kind and record must be
  // written before them.
  s->kind = kind;
  s->record = record;
  s->burstCount = 0;
  s->cooldown = 0;
  for (EffStkHandle*& h : s->stock) h = nullptr;
  s32 set = -1;
  if (const gun_data_fmt* g = gun(s)) {
    const tama_data_fmt* t = ammo(g);
    s->stock[0] = stock_of(g->muzzleEffect, 3);
    // A gun without the dual field leaves stock 1 null, and the collecting functions pass over it.
    if (g->dual) s->stock[1] = stock_of(g->muzzle2Effect, 3);
    s->stock[2] = stock_of(g->impactEffect, 5);
    s->stock[3] = stock_of(t ? t->prjEffect : -1, 10);
    s->stock[4] = stock_of(g->damageEffect, 8);
    set = g->seSet;
  } else if (const sword_data_fmt* w = sword(s)) {
    s->stock[0] = stock_of(w->swingEffect, 1);
    s->stock[1] = stock_of(w->damageEffect, 10);
    set = w->seSet;
  } else if (const bomb_data_fmt* b = bomb(s)) {
    s->stock[0] = stock_of(b->prjEffect, 1);
    s->stock[1] = stock_of(b->impactEffect, 1);
    s->stock[2] = stock_of(b->damageEffect, 8);
    set = b->seSet;
  } else {
    // A record beyond its table: nothing to arm.
    VOST_ASSERT_FAIL();
    s->kind = ARM_KIND_EMPTY;
    return;
  }
  // Slots 0 to 2 use sound banks 4 to 6. D_ARMCTL_UpdateArm polls the same number until the bank
  // is loaded.
  SetupSe(s->index + 4, set);
  s->flags = ARM_PRESENT | ARM_SE_LOADING;
}

void D_ARMCTL_ClearArm(ProcessRecord*, ArmSlot* s) {
  // Handles are removed only for a present slot, so clearing a slot twice does not remove them
  // twice.
  if (s->flags & ARM_PRESENT) {
    EffStkHandle* h[ARM_STOCKS];
    s32 n = 0;
    D_ARMCTL_GetHandleArm(s, h, &n);
    for (s32 i = 0; i < n; ++i) D_EFFSTK_Remove(h[i]);
  }
  for (EffStkHandle*& h : s->stock) h = nullptr;
  s->flags = 0;
}

// Returns 1 while the slot is busy, the opposite sense of the stability queries.
s32 D_ARMCTL_SyncArm(ProcessRecord*, const ArmSlot* s) {
  return s->flags & (ARM_RES_LOADING | ARM_SE_LOADING | ARM_PUTTING_AWAY) ? 1 : 0;
}

// Packs the non-null handles without gaps; h needs room for ARM_STOCKS entries. A gun that lacks
// only stock 1 gives stocks 0, 2, 4, 3 and n = 4.
void D_ARMCTL_GetHandleArm(const ArmSlot* s, EffStkHandle** h, s32* n) {
  static const s32 gun_order[] = {0, 1, 2, 4, 3}, sword_order[] = {0, 1}, bomb_order[] = {0, 1, 2};
  *n = 0;
  const s32* order = nullptr;
  s32 len = 0;
  if (s->kind == ARM_KIND_GUN) order = gun_order, len = 5;
  else if (s->kind == ARM_KIND_SWORD) order = sword_order, len = 2;
  else if (s->kind == ARM_KIND_BOMB) order = bomb_order, len = 3;
  for (s32 i = 0; i < len; ++i)
    if (s->stock[order[i]]) h[(*n)++] = s->stock[order[i]];
}

// Picks the effects that must finish before the arms count as stable. A gun's impact effect is not
// waited for, and its muzzle effect only with attack type 2; swords and bombs wait for everything
// they have.
void D_ARMCTL_GetStableSyncHandleArm(const ArmSlot* s, EffStkHandle** h, s32* n) {
  *n = 0;
  if (s->kind == ARM_KIND_GUN) {
    const gun_data_fmt* g = gun(s);
    if (g && g->attackType == 2 && s->stock[0]) h[(*n)++] = s->stock[0];
    if (s->stock[4]) h[(*n)++] = s->stock[4];
    if (s->stock[3]) h[(*n)++] = s->stock[3];
    return;
  }
  D_ARMCTL_GetHandleArm(s, h, n);
}

// Only a sword's swing effect sends the signals that time a strike; other kinds give an empty
// list.
void D_ARMCTL_GetHandleAttackArm(const ArmSlot* s, EffStkHandle** h, s32* n) {
  *n = 0;
  if (s->kind == ARM_KIND_SWORD && s->stock[0]) h[(*n)++] = s->stock[0];
}

// Takes the slot through sound load, effect load, use and putting away. An early return leaves it
// in its stage, to be tried again next frame.
void D_ARMCTL_UpdateArm(ProcessRecord* p, ArmSlot* s) {
  ArmCtlWork* w = work(p);
  if (s->flags & ARM_SE_LOADING) {
    if (!SyncSetupSe(s->index + 4)) return;
    s->flags &= ~ARM_SE_LOADING;
  }
  if (s->flags & ARM_RES_LOADING) {
    EffStkHandle* h[ARM_STOCKS];
    s32 n = 0;
    D_ARMCTL_GetHandleArm(s, h, &n);
    // One instance that is not ready holds back the whole slot, so ARM_RES_READY means that all
    // its effects can be used.
    for (s32 i = 0; i < n; ++i)
      if (!D_EFFSTK_ReadyInstance(h[i])) return;
    // The callbacks go onto instances, so they can be set only after the wait above, and again
    // after each load. They keep a pointer to this slot.
    D_ARMCTL_GetHandleAttackArm(s, h, &n);
    for (s32 i = 0; i < n; ++i) {
      void* inst = D_EFFSTK_GetInstance(h[i]);
      const s32 subs = D_EFFCTL_GetInstanceNum(inst);
      for (s32 k = 0; k < subs; ++k) D_EFFCTL_SetSignalCB(inst, k, D_ARMCTL_GetEffectSignalCB, s);
    }
    s->flags = (s->flags & ~ARM_RES_LOADING) | ARM_RES_READY;
  }
  if (s->flags & ARM_PUTTING_AWAY) {
    // Unloading waits until nothing of the arms is flying or playing. The NOLost form is needed:
    // D_ARMCTL_IsStable fails while a slot is being put away, so this slot would wait for itself
    // forever.
    if (!(s->flags & ARM_RES_READY) || !D_ARMCTL_IsStable_NOLost()) return;
    D_ARMCTL_ReleaseResource(s);
    // A bomb whose item is used up leaves its slot, and the slots are rebuilt from the current
    // items.
    if (s->kind == ARM_KIND_BOMB && (St_GetItemId(s->index) == ST_NONE || St_GetItemNum(s->index) == 0)) {
      // Its effect stocks go with it: the rebuild removes only the stocks of present slots.
      D_ARMCTL_ClearArm(p, s);
      D_ARMCTL_ChangeArms_(p);
      refresh_panel();
    }
    s->flags &= ~ARM_PUTTING_AWAY;
    return;
  }
  // Counts down once a frame, but not while the slot is loading or being put away, since those
  // stages return earlier.
  if (s->cooldown > 0) --s->cooldown;
  else s->cooldown = 0;
  // The slot's flag ends the reload held in the shared work, though not before the sight has
  // opened. Until then D_ARMCTL_GetAction refuses all slots.
  if ((s->flags & ARM_RELOADED) && w && !(w->flags & ARMCTL_SITE_OPENING)) {
    s->flags &= ~ARM_RELOADED;
    w->flags &= ~ARMCTL_RELOADING;
  }
  if (!(s->flags & ARM_RES_READY)) return;
  // The strike is worked out here, not inside the effect's callback. Several signals between two
  // updates merge into one strike.
  if (s->kind == ARM_KIND_SWORD && (s->flags & ARM_STRIKE)) {
    D_ARMCTL_SwordWork(s);
    s->flags &= ~ARM_STRIKE;
  }
}

void D_ARMCTL_GetEffectSignalCB(u16 signal, u16, void* user) {
  auto* s = static_cast<ArmSlot*>(user);
  // Only signal 0 marks a strike; other signals are ignored.
  if (signal != 0 || !s) return;
  s->flags |= ARM_STRIKE;
  if (s->flags & ARM_PUTTING_AWAY) VOST_ASSERT_FAIL();
}

// Only asks for the instances. D_ARMCTL_UpdateArm finds out when they have arrived and turns
// loading into ready.
void D_ARMCTL_LoadResource(ArmSlot* s) {
  if (s->flags & ARM_RES_LOADING) VOST_ASSERT_FAIL();
  EffStkHandle* h[ARM_STOCKS];
    s32 n = 0;
  D_ARMCTL_GetHandleArm(s, h, &n);
  for (s32 i = 0; i < n; ++i) D_EFFSTK_RequestInstance(h[i]);
  s->flags |= ARM_RES_LOADING;
}

// Unloads the instances but keeps the handles in the slot, so the weapon can be readied again
// without registering. D_ARMCTL_ClearArm is what removes them.
void D_ARMCTL_ReleaseResource(ArmSlot* s) {
  if (!(s->flags & ARM_RES_READY)) VOST_ASSERT_FAIL();
  EffStkHandle* h[ARM_STOCKS];
    s32 n = 0;
  D_ARMCTL_GetHandleArm(s, h, &n);
  for (s32 i = 0; i < n; ++i) D_EFFSTK_Unload(h[i]);
  s->flags &= ~ARM_RES_READY;
}

// Returns 1 while a slot is loading, and 0 when idle or when there is no arms process.
s32 D_ARMCTL_LoadResourceSync() {
  const ArmCtlWork* w = work();
  if (!w) return 0;
  for (const ArmSlot& s : w->slots)
    if (s.flags & ARM_RES_LOADING) return 1;
  return 0;
}

// Readies a weapon beside a matching dual gun or in place of what is held. With a dual gun readied
// in slot 0, a dual gun in slot 1 forms a pair, while a sword in slot 1 sends the gun away first.
void D_ARMCTL_EquipArm(ProcessRecord* p, ArmSlot* s) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  ArmSlot* r = nullptr;
  for (ArmSlot& o : w->slots)
    if ((o.flags & ARM_READIED) && !r) r = &o;
  const gun_data_fmt* g = gun(s);
  const gun_data_fmt* rg = gun(r);
  // A gun that already belongs to a pair cannot take a third partner; both are then put away
  // instead.
  if (r && g && g->dual && rg && rg->dual && !(r->flags & ARM_DOUBLE)) {
    r->flags |= ARM_DOUBLE;
    s->flags |= ARM_DOUBLE;
    D_ARMCTL_StartDoubleGun(p);
  } else if (D_ARMCTL_StableArms()) {
    // Must run before this slot is marked readied, or the new weapon would be put away with the
    // old one. It also closes the old sight, so a fresh one can open below.
    D_ARMCTL_TakeArms_(p);
  }
  if (s->flags & (ARM_PUTTING_AWAY | ARM_READIED)) VOST_ASSERT_FAIL();
  s->flags |= ARM_READIED;
  // Readying sends bits 1 to 3 to the command panel and putting away sends bits 4 to 6: slot 1
  // gives 0x4 here and 0x20 in D_ARMCTL_TakeArm.
  k_commandPanelAction(1u << (s->index + 1));
  D_ARMCTL_UpdateWallClump();
  DngWk* wk = k_getDngWk();
  if (s->kind == ARM_KIND_SWORD) D_ARMCTL_UpdateSwordFocus(s);
  if (g) {
    // This slot is already marked readied, so the smallest range of a pair includes the new gun.
    const s32 n = (w->flags & ARMCTL_DOUBLE) ? smallest_readied_gun_n(w) : g->range;
    H_SetWeaponRangeRadarDraw(wk ? wk->radar : nullptr, n);
    if (D_BDYCTL_IsExist(11)) D_BDYCTL_LoadSkill(1, 11);
  }
  // The second gun of a pair finds the sight open and shares it without counting as a user, which
  // matches the single close in D_ARMCTL_TakeArms_.
  if ((s->kind == ARM_KIND_GUN || s->kind == ARM_KIND_BOMB) && !(w->flags & ARMCTL_AIMING)) {
    w->siteX = 256.0f;
    w->siteY = 224.0f;
    open_sight(p, w);
  }
  ReqSe(se_base(s));
  // Ammunition type 4 aims at five points, everything else at one. The count must be set before
  // the offsets are drawn, as D_ARMCTL_UpdateRandomSite loops over it.
  w->siteCount = g && g->tamaType == 4 ? 5 : 1;
  D_ARMCTL_UpdateRandomSite(p);
  // From here on D_ARMCTL_StableArms fails until the effects are in, so no other weapon can be
  // readied meanwhile.
  D_ARMCTL_LoadResource(s);
}

// Ends the use of the weapon at once but leaves its effects loaded. The flag set at the end lets
// D_ARMCTL_UpdateArm unload them when the last shot or effect is over.
void D_ARMCTL_TakeArm(ProcessRecord* p, ArmSlot* s) {
  ArmCtlWork* w = work(p);
  if (!(s->flags & ARM_READIED)) VOST_ASSERT_FAIL();
  s->flags &= ~ARM_READIED;
  k_commandPanelAction(1u << (s->index + 4));
  if (s->kind == ARM_KIND_SWORD) D_ARMCTL_UpdateSwordFocus(s);
  if (const gun_data_fmt* g = gun(s)) {
    // The first gun of a pair ends the mode for both, so the second one finds it already off.
    if (w && (w->flags & ARMCTL_DOUBLE) && g->dual) D_ARMCTL_FinishDoubleGun(p);
    DngWk* wk = k_getDngWk();
    H_SetWeaponRangeRadarDraw(wk ? wk->radar : nullptr, 0);
    if (D_BDYCTL_IsExist(11)) D_BDYCTL_Release(1, 11);
  }
  s->flags |= ARM_PUTTING_AWAY;
}

void D_ARMCTL_TakeArms() {
  if (ProcessRecord* p = process()) D_ARMCTL_TakeArms_(p);
}

// Puts away every readied slot and then releases the sight once, since a pair opened it once.
void D_ARMCTL_TakeArms_(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  for (ArmSlot& s : w->slots)
    if (s.flags & ARM_READIED) D_ARMCTL_TakeArm(p, &s);
  if (w->flags & ARMCTL_AIMING) close_sight(w);
  refresh_panel();
}

void D_ARMCTL_StartDoubleGun(ProcessRecord* p) {
  if (ArmCtlWork* w = work(p)) w->flags |= ARMCTL_DOUBLE;
  refresh_panel();
}

void D_ARMCTL_FinishDoubleGun(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  w->flags &= ~ARMCTL_DOUBLE;
  DngWk* wk = k_getDngWk();
  for (ArmSlot& s : w->slots) {
    if (!(s.flags & ARM_DOUBLE)) continue;
    // Icon numbers run against the slots: slot 0 uses 6, slot 2 uses 4.
    H_DblCmdIconDraw(wk ? wk->cmdIcon : nullptr, 6 - s.index, 0);
    s.flags &= ~ARM_DOUBLE;
  }
}

// Fills the pair in slot order. Entries stay null when no pair exists, so callers have to test
// both.
void D_ARMCTL_GetDoubleArm(ProcessRecord* p, ArmSlot** pair) {
  pair[0] = pair[1] = nullptr;
  ArmCtlWork* w = work(p);
  if (!w) return;
  s32 n = 0;
  for (ArmSlot& s : w->slots)
    if ((s.flags & ARM_DOUBLE) && n < 2) pair[n++] = &s;
}

// ---- enabling and queries ----

void D_ARMCTL_Active() {
  if (ArmCtlWork* w = work()) w->flags |= ARMCTL_ACTIVE;
}
void D_ARMCTL_Passive() {
  if (ArmCtlWork* w = work()) w->flags &= ~ARMCTL_ACTIVE;
}
void D_ARMCTL_Active2() {
  if (ArmCtlWork* w = work()) w->flags |= ARMCTL_ACTIVE2;
}
void D_ARMCTL_Passive2() {
  if (ArmCtlWork* w = work()) w->flags &= ~ARMCTL_ACTIVE2;
}
// Makes a repeating gun wait until its button is let go, so a held button does not simply fire on.
void D_ARMCTL_SetEnemyDieFlag() {
  if (ArmCtlWork* w = work()) w->flags |= ARMCTL_FIRE_HELD;
}

// Takes a new press only, and only while shots, effects, body skills and targets have all come to
// rest. Success also lifts the wait for a released button.
s32 D_ARMCTL_GetAction_Equip(ProcessRecord* p, s32 index, ArmSlot* s) {
  ArmCtlWork* w = work(p);
  if (!w || index < 0 || index >= ARM_SLOTS) return 0;
  if (!(padinfo[0].pressed & kButton[index])) return 0;
  if (D_BTLTRG_GetStatus(hero()) & (0x200 | 0x40)) return 0;
  if (!D_CMDPNL_GetReadyItem()) return 0;
  if (!(s->flags & ARM_PRESENT) || !D_ARMCTL_IsStable() || D_BDYCTL_SyncStack() || !D_BTLCTL_IsStableTargets() ||
      !D_ARMCTL_StableArms())
    return 0;
  DngWk* wk = k_getDngWk();
  if (wk && wk->frameCtl && (k_frameGetStatus(wk->frameCtl) & 0x40000000u)) return 0;
  w->flags &= ~ARMCTL_FIRE_HELD;
  return 1;
}

// Decides whether a readied weapon attacks in this frame. Success sets ARMCTL_ACTION, so the other
// slots are refused until proc clears it.
s32 D_ARMCTL_GetAction(ProcessRecord* p, s32 index, ArmSlot* s) {
  ArmCtlWork* w = work(p);
  if (!w || index < 0 || index >= ARM_SLOTS) return 0;
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (c && c->head) {
    // The head and tail nodes are only the ends of the list and are not tested. A target being
    // knocked back blocks the attack, unless it is a trap.
    for (BtlTargetNode* n = c->head->next; n && n != c->tail; n = n->next)
      if (n->target && n->target->type != BTLTRG_TRAP && (n->target->flags & BTLTRG_KNOCKBACK)) return 0;
  }
  if (w->flags & (ARMCTL_RELOADING | ARMCTL_ACTION)) return 0;
  if (D_CMDPNL_IsInvisible() || D_BDYCTL_SyncStack()) return 0;
  if (c && c->upstatMode != 0) return 0;
  const u16 button = kButton[index];
  const bool pressed = padinfo[0].pressed & button;
  const bool aim_ready = (w->flags & ARMCTL_AIMING) && !(w->flags & ARMCTL_SITE_OPENING);
  bool ok = false;
  if (s->kind == ARM_KIND_SWORD) {
    ok = pressed && D_ARMCTL_IsStable() && D_BTLCTL_IsStableTargets();
  } else if (s->kind == ARM_KIND_BOMB) {
    ok = pressed && aim_ready && D_ARMCTL_IsStable();
  } else if (const gun_data_fmt* g = gun(s)) {
    if (D_BDYCTL_IsExist(11) && D_BDYCTL_SyncLoad()) return 0;
    if (!aim_ready) return 0;
    // Guns of attack type 2 wait for their own muzzle effect to finish before firing again.
    if (g->attackType == 2) {
      void* inst = stock_instance(s, 0);
      if (!ready_instance(s->stock[0]) || D_EFFCTL_Sync(inst, 0)) return 0;
    }
    // Repeating guns are paced by their cooldown and a held button, with no stability test, so a
    // new shot can leave while earlier ones fly. A repeat of -1 needs a new press and stable arms.
    if (g->repeat != -1) {
      if (s->cooldown != 0) return 0;
      if (w->flags & ARMCTL_FIRE_HELD) {
        // Letting go of the button ends the wait, but this frame still does not fire.
        if (!(padinfo[0].held & button)) w->flags &= ~ARMCTL_FIRE_HELD;
        return 0;
      }
      ok = padinfo[0].held & button;
    } else {
      bool any = pressed;
      // Either button of a pair counts for both guns. With slots 0 and 2 paired, circle is already
      // accepted for slot 0, and ARMCTL_ACTION then keeps slot 2 from answering the same press.
      if ((w->flags & ARMCTL_DOUBLE) && (s->flags & ARM_DOUBLE)) {
        ArmSlot* pair[2];
        D_ARMCTL_GetDoubleArm(p, pair);
        for (ArmSlot* m : pair)
          if (m) any = any || (padinfo[0].pressed & kButton[m->index]);
      }
      ok = any && D_ARMCTL_IsStable();
    }
  }
  if (!ok) return 0;
  w->flags |= ARMCTL_ACTION;
  return 1;
}

s32 D_ARMCTL_IsExist(ProcessRecord* p, s32 index) {
  const ArmCtlWork* w = work(p);
  return w && index >= 0 && index < ARM_SLOTS && (w->slots[index].flags & ARM_PRESENT) ? 1 : 0;
}
s32 D_ARMCTL_IsEquip(ProcessRecord* p, s32 index) {
  const ArmCtlWork* w = work(p);
  return w && index >= 0 && index < ARM_SLOTS && (w->slots[index].flags & ARM_READIED) ? 1 : 0;
}
s32 D_ARMCTL_IsDouble(ProcessRecord* p, s32 index) {
  const ArmCtlWork* w = work(p);
  return w && index >= 0 && index < ARM_SLOTS && (w->slots[index].flags & ARM_DOUBLE) ? 1 : 0;
}

// With a pair this is the gun in the lower slot, which is also the one used for aiming.
ArmSlot* D_ARMCTL_GetEquipArm(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  if (!w) return nullptr;
  for (ArmSlot& s : w->slots)
    if ((s.flags & ARM_PRESENT) && (s.flags & ARM_READIED)) return &s;
  return nullptr;
}

s32 D_ARMCTL_CurrentArmIsGun() {
  const ArmSlot* s = D_ARMCTL_GetEquipArm(process());
  return s && s->kind == ARM_KIND_GUN ? 1 : 0;
}

s32 D_ARMCTL_IsEquipArms() { return D_ARMCTL_GetEquipArm(process()) ? 1 : 0; }

// Only loads of the sight and of present slots count, not shots in flight. Without an arms process
// the answer is stable, so callers do not wait for something that cannot come.
s32 D_ARMCTL_StableArms() {
  const ArmCtlWork* w = work();
  if (!w) return 1;
  if ((w->flags & ARMCTL_AIMING) && (w->flags & ARMCTL_SITE_OPENING)) return 0;
  for (const ArmSlot& s : w->slots)
    if ((s.flags & ARM_PRESENT) && (s.flags & ARM_RES_LOADING)) return 0;
  return 1;
}

// Full rest apart from slots being put away: no flying projectile, no load, no waited effect still
// playing, no wall being broken. D_ARMCTL_UpdateArm depends on that exception.
s32 D_ARMCTL_IsStable_NOLost() {
  const ArmCtlWork* w = work();
  if (!w) return 1;
  for (const ArmProjectile& pr : w->projectiles)
    if (pr.flags & ARMPRJ_FLYING) return 0;
  for (const ArmSlot& s : w->slots) {
    if (!(s.flags & ARM_PRESENT)) continue;
    if (s.flags & (ARM_SE_LOADING | ARM_RES_LOADING)) return 0;
    EffStkHandle* h[ARM_STOCKS];
    s32 n = 0;
    D_ARMCTL_GetStableSyncHandleArm(&s, h, &n);
    for (s32 i = 0; i < n; ++i) {
      // An instance that is not loaded cannot be playing, so it does not hold up the result.
      if (!D_EFFSTK_ReadyInstance(h[i])) continue;
      void* inst = D_EFFSTK_GetInstance(h[i]);
      const s32 subs = D_EFFCTL_GetInstanceNum(inst);
      for (s32 k = 0; k < subs; ++k)
        if (D_EFFCTL_Sync(inst, k)) return 0;
    }
  }
  if (!D_ARMCTL_StableArms()) return 0;
  return (w->flags & ARMCTL_WALLBREAK) ? 0 : 1;
}

// Adds the slots being put away to the test, so a weapon change counts as finished only after its
// effects are unloaded.
s32 D_ARMCTL_IsStable() {
  if (!D_ARMCTL_IsStable_NOLost()) return 0;
  const ArmCtlWork* w = work();
  if (!w) return 1;
  for (const ArmSlot& s : w->slots)
    if (s.flags & ARM_PUTTING_AWAY) return 0;
  return 1;
}

// The position is the origin when the dungeon or its frame does not exist, which callers cannot
// tell from a real position there.
void D_ARMCTL_GetHeroPosition(RwV3d* out) {
  *out = RwV3d{0.0f, 0.0f, 0.0f};
  DngWk* wk = k_getDngWk();
  RwFrame* f = wk && wk->frameCtl ? k_frameGetRwFrame(wk->frameCtl) : nullptr;
  if (const RwMatrix* m = f ? RwFrameGetLTM(f) : nullptr) *out = m->pos;
}

void D_ARMCTL_UpdateWallClump() {
  if (ArmCtlWork* w = work()) w->wallClump = k_getBrokenWallClump();
}

void D_ARMCTL_ChangeStat() {
  ArmCtlWork* w = work();
  if (!w) return;
  for (ArmSlot& s : w->slots)
    if (s.kind == ARM_KIND_SWORD && (s.flags & ARM_READIED)) D_ARMCTL_UpdateSwordFocus(&s);
}

// ---- aiming ----

f32 D_ARMCTL_StickStep(u8 v) {
  if (v < 90) return -8.0f * f32(90 - v) / 90.0f;
  if (v >= 166) return 8.0f * f32(v - 165) / 90.0f;
  return 0.0f;
}

namespace {

// A line query from a to b, tested against the enemies in front of the hero and the world.
void line_query(CollisQuery* q, ArmCtlWork* w, const RwV3d& a, const RwV3d& b) {
  *q = CollisQuery{};
  // The whole query has just been reset, so one object can serve several rays without keeping the
  // last hit.
  q->type = 0;
  q->start = a;
  q->end = b;
  q->callback = D_ARMCTL_BulletHitWorldCallBack;
  q->wall = w->wallClump;
}

RwV3d normalised(RwV3d v) {
  const f32 len = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
  // A zero vector is returned as it is, which avoids dividing by zero.
  if (len > 0.0f) v = RwV3d{v.x / len, v.y / len, v.z / len};
  return v;
}

}  // namespace

// Moves the pointer by the stick, casts a ray from the camera for each aim point, then a second
// one from the muzzle to see what a shot would really meet. The focus and the sight colour follow
// the second ray.
void D_ARMCTL_MoveSitePointer(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  f32 xy[2] = {w->siteX + D_ARMCTL_StickStep(padinfo[0].lx), w->siteY + D_ARMCTL_StickStep(padinfo[0].ly)};
  // The pointer is kept on the 512 by 448 screen that siteX and siteY are measured in.
  xy[0] = xy[0] < 0.0f ? 0.0f : xy[0] > 512.0f ? 512.0f : xy[0];
  xy[1] = xy[1] < 0.0f ? 0.0f : xy[1] > 448.0f ? 448.0f : xy[1];
  D_ARMCTL_SetSitePointer(p, xy);

  ArmSlot* s = D_ARMCTL_GetEquipArm(p);
  if (!s || s->kind == ARM_KIND_SWORD) {
    VOST_ASSERT_FAIL();
    return;
  }
  RwV3d m;
  D_ARMCTL_GetEmitPosition(&m, p, s);
  RwCamera* cam = getVostCameraA();
  RwFrame* cf = cam ? RwCameraGetFrame(cam) : nullptr;
  const RwMatrix* cm = cf ? RwFrameGetLTM(cf) : nullptr;
  if (!cm) return;
  const RwV2d* vw = RwCameraGetViewWindow(cam);
  RwVideoMode mode{};
  RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode());
  // The fallback sizes also keep the divisions below from meeting a zero.
  const f32 W = mode.width > 0 ? f32(mode.width) : 512.0f, H = mode.height > 0 ? f32(mode.height) : 448.0f;
  const RwV3d e = cm->pos;
  CollisQuery q;
  for (s32 k = 0; k < w->siteCount && k < ARM_SITES; ++k) {
    // Point 0 lies exactly on the pointer although a random offset is drawn for it too; only the
    // further points are scattered.
    const f32 ox = k == 0 ? 0.0f : w->siteOffset[k][0], oy = k == 0 ? 0.0f : w->siteOffset[k][1];
    // Direction in camera space. A centred pointer gives (0, 0, 1); at siteX 356 and W 512 the x
    // part is -200 / 512 of the view window, before the vector is normalised.
    RwV3d d = normalised(RwV3d{(ox + 256.0f - w->siteX) * 2.0f * vw->x / W, (oy + 224.0f - w->siteY) * 2.0f * vw->y / H,
                               1.0f});
    d = RwV3d{d.x * 20.0f, d.y * 20.0f, d.z * 20.0f};
    RwV3d f;
    RwV3dTransformPoint(&f, &d, cm);
    const RwV3d fe = normalised(RwV3d{f.x - e.x, f.y - e.y, f.z - e.z});
    // The ray starts 2 units ahead of the camera, so anything closer to it is not picked.
    const RwV3d st{e.x + 2.0f * fe.x, e.y + 2.0f * fe.y, e.z + 2.0f * fe.z};
    line_query(&q, w, st, f);
    D_ARMCTL_HitCheck(p, &q, 0);
    w->siteAim[k].muzzle = m;
    // Without a hit the aim point is the far end of the ray, 20 units out.
    w->siteAim[k].aim = (q.flags & 0x01) ? q.hitPoint : f;
  }

  // What a shot would hit now, and the focus and sight colour that show it.
  const bool single = D_ARMCTL_GetPrjTypeDirect(s) == 0;
  // The muzzle is not where the camera is, so something may block the shot although the camera
  // sees past it.
  line_query(&q, w, w->siteAim[0].muzzle, w->siteAim[0].aim);
  for_enemies([&](BtlTarget* t) {
    if (!in_front(t)) {
      if (single && (t->flags & BTLTRG_FOCUS)) D_BTLTRG_OutFocus(t);
      return;
    }
    q.owner = t;
    q.kind = 1;
    D_BTLTRG_HitCheck(t, &q);
    if (single && (t->flags & BTLTRG_FOCUS) && !((q.flags & 0x01) && q.hitOwner == t)) D_BTLTRG_OutFocus(t);
  });
  // The world is tested after the enemies, with owner and kind reset so that the last enemy does
  // not stay named as the one under test.
  q.owner = nullptr;
  q.kind = 0;
  D_COLLIS_World(&q);
  RwV3d hp;
  D_ARMCTL_GetHeroPosition(&hp);
  s32 colour = 1;
  // A hit counts only in battle and within the weapon's range, measured along the floor from the
  // hero. Otherwise the enemies lose their focus and the colour stays 1.
  if ((q.flags & 0x01) && floor_distance(q.hitPoint, hp) < D_ARMCTL_GetEquipArmRange(p) && in_battle()) {
    if (single) {
      if (q.hitKind == 1 && q.hitOwner) {
        colour = 0;
        BtlTarget* t = hit_target(q);
        if (!(t->flags & BTLTRG_FOCUS)) D_BTLTRG_InFocus(t);
      } else {
        D_BTLCTL_ClearFocusEnemys();
      }
    } else {
      const f32 radius = D_ARMCTL_GetPrjBurstArea(s);
      for_enemies([&](BtlTarget* t) {
        s32 dir = 0;
        if (D_ARMCTL_InBurstRange(t, &q.hitPoint, &dir, radius)) {
          colour = 0;
          if (!(t->flags & BTLTRG_FOCUS)) D_BTLTRG_InFocus(t);
        } else if (t->flags & BTLTRG_FOCUS) {
          D_BTLTRG_OutFocus(t);
        }
      });
    }
  } else {
    D_BTLCTL_ClearFocusEnemys();
  }
  if (w->gunSite) ChgColH_GunSite(w->gunSite, colour);
}

void D_ARMCTL_GetSitePointer(ProcessRecord* p, f32* xy) {
  const ArmCtlWork* w = work(p);
  xy[0] = w ? w->siteX : 0.0f;
  xy[1] = w ? w->siteY : 0.0f;
}

// Stores the position as given and moves the drawn sight with it. It does not clamp;
// D_ARMCTL_MoveSitePointer does.
void D_ARMCTL_SetSitePointer(ProcessRecord* p, const f32* xy) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  w->siteX = xy[0];
  w->siteY = xy[1];
  if (w->gunSite) SetPosH_GunSite(w->gunSite, w->siteX, w->siteY);
}

void D_ARMCTL_UpdateRandomSite(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  for (s32 k = 0; k < w->siteCount && k < ARM_SITES; ++k) {
    f32 x = 0.0f, y = 0.0f;
    // Draws points in a square from -100 to just under 100 and keeps the first within radius 100,
    // so they spread evenly over the disc. About 79 percent pass, so the loop is short. A low
    // 12-bit value of 2048 gives 0.
    do {
      const u32 r1 = RpRandom(), r2 = RpRandom();
      x = 200.0f * f32(r1 & 0xFFF) / 4096.0f - 100.0f;
      y = 200.0f * f32(r2 & 0xFFF) / 4096.0f - 100.0f;
    } while (std::sqrt(x * x + y * y) > 100.0f);
    w->siteOffset[k][0] = x;
    w->siteOffset[k][1] = y;
  }
}

void D_ARMCTL_MoveRandomSitePointer(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  const u32 r1 = RpRandom(), r2 = RpRandom();
  // Each axis jumps by -40 to just under 40: 0 gives -40, 2048 gives no move. The result may leave
  // the screen until D_ARMCTL_MoveSitePointer clamps it on a later frame.
  const f32 xy[2] = {w->siteX + 40.0f * (2.0f * f32(r1 & 0xFFF) / 4096.0f - 1.0f),
                     w->siteY + 40.0f * (2.0f * f32(r2 & 0xFFF) / 4096.0f - 1.0f)};
  D_ARMCTL_SetSitePointer(p, xy);
}

// Turns the range field into world distance: 3 becomes 1 + 2 * 3 = 7. Swords have no such field
// and are not expected here.
f32 D_ARMCTL_GetArmRange(ProcessRecord*, const ArmSlot* s) {
  const s32 n = gun_range_n(s);
  if (n < 0) {
    VOST_ASSERT_FAIL();
    return 0.0f;
  }
  return 1.0f + 2.0f * f32(n);
}

// A pair reaches only as far as its shorter gun. The result is 0 when nothing is readied, so no
// hit can be in range.
f32 D_ARMCTL_GetEquipArmRange(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  const ArmSlot* s = D_ARMCTL_GetEquipArm(p);
  if (!w || !s) return 0.0f;
  if ((w->flags & ARMCTL_DOUBLE) && s->kind == ARM_KIND_GUN) {
    const s32 n = smallest_readied_gun_n(w);
    return n < 0 ? 0.0f : 1.0f + 2.0f * f32(n);
  }
  return D_ARMCTL_GetArmRange(p, s);
}

// Gives the farthest range still in play, counting weapons whose shots are flying even after they
// were put away. Range fields 2 and 4 give 5 and 9, so the result is 9, where
// D_ARMCTL_GetEquipArmRange gives 5 for the same pair.
f32 D_ARMCTL_GetCurrentArmRange(ProcessRecord* p) {
  ArmCtlWork* w = work(p);
  if (!w) return 0.0f;
  bool counted[ARM_SLOTS] = {};
  for (const ArmProjectile& pr : w->projectiles)
    if ((pr.flags & ARMPRJ_FLYING) && pr.slot < ARM_SLOTS) counted[pr.slot] = true;
  for (const ArmSlot& s : w->slots)
    if ((s.flags & ARM_PRESENT) && (s.flags & ARM_READIED)) counted[s.index] = true;
  f32 best = 0.0f;
  for (s32 i = 0; i < ARM_SLOTS; ++i) {
    if (!counted[i]) continue;
    if (w->slots[i].kind == ARM_KIND_SWORD) {
      VOST_ASSERT_FAIL();
      continue;
    }
    const f32 r = D_ARMCTL_GetArmRange(p, &w->slots[i]);
    if (r > best) best = r;
  }
  return best;
}
