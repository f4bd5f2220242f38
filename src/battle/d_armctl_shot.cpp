// Using the readied weapon: its AP cost, the rounds and bombs it consumes, reloading from the bag,
// and the sword's strike over the cells in front of the hero.
#include <cstring>

#include "adventure/y_advmes.h"
#include "battle/d_armctl.h"
#include "battle/d_armctl_int.h"
#include "battle/d_btlwk.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/vost_assert.h"
#include "dungeon/k_brkwall.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "state/vost_dat.h"

using namespace armctl;

namespace {

// A slot counts as half of a pair only while the work's own double flag is set as well. A null
// work gives false, but s must be valid.
bool double_member(const ArmCtlWork* w, const ArmSlot* s) {
  return w && (w->flags & ARMCTL_DOUBLE) && (s->flags & ARM_DOUBLE);
}

s32 loaded(const ArmSlot* s) { return D_ARMCTL_GetBulletNum(s); }

// An empty gun is priced at its reload, because using it in D_ARMCTL_ShotArm reloads instead of
// firing; a loaded gun is priced at its shot.
s32 gun_cost(const ArmSlot* s) {
  const gun_data_fmt* g = gun(s);
  if (!g) return 0;
  return loaded(s) > 0 ? g->apCost : g->reloadAp;
}

// Stores an absolute count in the item's raw data, held within 0 to 65535, so taking one round
// from an empty gun stores 0 and not a wrapped value. A slot without item data is left alone.
void set_rounds(const ArmSlot* s, s32 n) {
  ItemData* d = St_GetItemData(s->index);
  if (!d) return;
  const u16 v = u16(n < 0 ? 0 : n > 0xFFFF ? 0xFFFF : n);
  std::memcpy(d->raw + GUN_OFS_TAMA_NOW, &v, 2);
}

// The ammunition type of an ammunition item, -1 for another item.
s32 ammo_type_of(u16 item) {
  if (item == ST_NONE) return -1;
  const ItemTblRow* row = GetItemTblPtr(item);
  if (!row || row->kind != ITEM_KIND_AMMO || !row->detail) return -1;
  return static_cast<const tama_data_fmt*>(row->detail)->tamaType;
}

// Throws away the thrown bomb: the slot refills from the first stack of the same bomb in the bag,
// or, with none left, the arms are put away.
void use_bomb(ArmSlot* s) {
  const s32 k = s->index;
  const u16 n = St_GetItemNum(k);
  // The count is unsigned, so a stack already at 0 is kept there instead of wrapping to 65535.
  St_SetItemNum(k, u16(n > 0 ? n - 1 : 0));
  if (St_GetItemNum(k) != 0) return;
  St_SetItemId(k, ST_NONE);
  for (s32 b = 5; b <= 19; ++b) {
    const u16 id = St_GetItemId(b);
    if (id == ST_NONE) continue;
    const ItemTblRow* row = GetItemTblPtr(id);
    if (!row || row->kind != ITEM_KIND_BOMB || !row->detail) continue;
    // Stacks are matched by bomb record and not by item id, so the slot takes over the id of the
    // stack found.
    if (static_cast<const bomb_data_fmt*>(row->detail)->record != s->record) continue;
    St_SetItemId(k, id);
    St_SetItemNum(k, St_GetItemNum(b));
    St_CopyItemData(k, id);
    // The whole stack has moved into the arm slot, so its bag slot must be emptied or the bombs
    // would exist twice.
    St_SetItemId(b, ST_NONE);
    St_SetItemNum(b, 0);
    return;
  }
  D_ARMCTL_TakeArms();
  refresh_panel();
}

// Registers one projectile per sight, at most ARM_SITES. g must be a gun, since its data is read
// unchecked; second picks the other muzzle effect, for the second gun of a pair.
void shoot_gun(ProcessRecord* p, ArmCtlWork* w, ArmSlot* g, bool second) {
  const gun_data_fmt* gd = gun(g);
  const tama_data_fmt* t = ammo(gd);
  if (void* muzzle = stock_instance(g, second ? 1 : 0)) D_EFFCTL_RequestAdapt(muzzle, D_BTLCTL_CameraFrontFrame(), nullptr);
  for (s32 k = 0; k < w->siteCount && k < ARM_SITES; ++k) {
    RwV3d start, v;
    D_ARMCTL_GetEmitPosition(&start, p, g);
    D_ARMCTL_GetEmitDirection(&v, p, g, k);
    // The emit direction is cut to a sixtieth before it becomes the projectile's vector: a
    // component of 30 becomes 0.5. The bomb branch of D_ARMCTL_ShotArm scales the same way.
    v = RwV3d{v.x / 60.0f, v.y / 60.0f, v.z / 60.0f};
    g->cooldown = gd->repeat;
    D_ARMCTL_RegistProjectile(p, t && t->prjRadius > 0 ? 1 : 0, g->index, &start, &v);
  }
}

}  // namespace

// Swords and bombs have a fixed price, while a gun's depends on whether it is loaded. A pair costs
// as much as its dearer member, not the sum: a loaded gun at 3 beside an empty one with a reload
// of 5 gives 5.
s32 D_ARMCTL_GetCostAp(ProcessRecord* p, const ArmSlot* s) {
  if (const sword_data_fmt* sw = sword(s)) return sw->apCost;
  if (const bomb_data_fmt* b = bomb(s)) return b->apCost;
  if (!gun(s)) return 0;
  const ArmCtlWork* w = work(p);
  if (double_member(w, s)) {
    ArmSlot* pair[2];
    D_ARMCTL_GetDoubleArm(p, pair);
    s32 c = 0;
    for (ArmSlot* m : pair)
      if (m && gun_cost(m) > c) c = gun_cost(m);
    return c;
  }
  return gun_cost(s);
}

// Takes the dearer shot price of the pair and ignores the rounds. With both guns loaded, the only
// case in which D_ARMCTL_ShotArm pays it, it equals the price that was just checked through
// D_ARMCTL_GetCostAp.
s32 D_ARMCTL_GetShotAp_DoubleGun(ProcessRecord* p) {
  ArmSlot* pair[2];
  D_ARMCTL_GetDoubleArm(p, pair);
  s32 c = 0;
  for (ArmSlot* m : pair)
    if (const gun_data_fmt* g = gun(m)) c = g->apCost > c ? g->apCost : c;
  return c;
}

// Works in two stages: first AP and ammunition are checked and spent, then sounds, effects and
// projectiles follow. Each early return in the first stage means that nothing was fired, and a use
// that ends in a reload also returns there.
void D_ARMCTL_ShotArm(ProcessRecord* p, ArmSlot* s) {
  ArmCtlWork* w = work(p);
  if (!w) return;
  const bool dbl = double_member(w, s);
  ArmSlot* pair[2] = {nullptr, nullptr};
  if (s->kind == ARM_KIND_SWORD || s->kind == ARM_KIND_BOMB) {
    const s32 cost = D_ARMCTL_GetCostAp(p, s);
    if (short_of_ap(cost)) return;
    pay_ap(cost);
    if (s->kind == ARM_KIND_BOMB) use_bomb(s);
  } else if (s->kind == ARM_KIND_GUN) {
    if (dbl) {
      D_ARMCTL_GetDoubleArm(p, pair);
      ArmSlot* a = pair[0];
      ArmSlot* b = pair[1];
      if (!a || !b) return;
      // A pair fires only when both guns hold a round; one loaded gun does not fire alone, and the
      // use turns into a reload attempt.
      if (loaded(a) > 0 && loaded(b) > 0) {
        if (short_of_ap(D_ARMCTL_GetCostAp(p, s))) return;
        pay_ap(D_ARMCTL_GetShotAp_DoubleGun(p));
        D_ARMCTL_SubBulletNum(a, 1);
        D_ARMCTL_SubBulletNum(b, 1);
      } else {
        const bool ra = D_ARMCTL_ValuableReloadGun(a), rb = D_ARMCTL_ValuableReloadGun(b);
        if (!ra && !rb) {
          ReqSe(se_base(a) + 2);
          ReqSe(se_base(b) + 2);
          ReqVoiceNaviSe(17);
          return;
        }
        // Each gun of the pair with ammunition in the bag has to be affordable before either is
        // reloaded. With reload costs of 4 and 6 and 5 AP, the voice plays and nothing is loaded.
        if (in_battle()) {
          for (ArmSlot* m : pair) {
            if (!D_ARMCTL_ValuableReloadGun(m)) continue;
            if (hero_ap() < gun(m)->reloadAp) {
              ReqVoiceNaviSe(29);
              return;
            }
          }
        }
        // One gun is reloaded per use, the first of the pair before the second, so two empty guns
        // need two uses. If the empty gun has no ammunition in the bag, only the voice plays.
        if (loaded(a) == 0 && ra) D_ARMCTL_ReloadGun(p, a);
        else if (loaded(b) == 0 && rb) D_ARMCTL_ReloadGun(p, b);
        else ReqVoiceNaviSe(17);
        return;
      }
    } else {
      const gun_data_fmt* g = gun(s);
      if (!g) return;
      if (loaded(s) == 0) {
        if (D_ARMCTL_ValuableReloadGun(s)) {
          // Only the check is made here; D_ARMCTL_ReloadGun does the paying, so a pay_ap at this
          // point would charge twice in battle.
          if (short_of_ap(g->reloadAp)) return;
          D_ARMCTL_ReloadGun(p, s);
        } else {
          ReqSe(se_base(s) + 2);
          ReqVoiceNaviSe(17);
        }
        return;
      }
      const s32 cost = D_ARMCTL_GetCostAp(p, s);
      if (short_of_ap(cost)) return;
      pay_ap(cost);
      D_ARMCTL_SubBulletNum(s, 1);
    }
  } else {
    return;
  }

  // The use itself.
  if (dbl) {
    for (ArmSlot* m : pair)
      if (m) ReqSe(se_base(m) + 1);
  } else {
    ReqSe(se_base(s) + 1);
  }
  if (const gun_data_fmt* g = gun(s)) {
    h_req_pad_act(10, 150, 10, 0);
    // Attack type 2 registers no projectile here. It starts the gun's effect and sets a signal
    // callback on it instead.
    if (g->attackType != 2) {
      if (dbl) {
        for (s32 i = 0; i < 2; ++i)
          if (pair[i]) shoot_gun(p, w, pair[i], i == 1);
      } else {
        shoot_gun(p, w, s, false);
      }
    } else if (void* beam = stock_instance(s, 0)) {
      D_EFFCTL_Request(beam, 0, D_BTLCTL_CameraFrontFrame(), nullptr);
      D_EFFCTL_SetSignalCB(beam, 0, D_ARMCTL_GetEffectSignalCB2, p);
    }
  } else if (const bomb_data_fmt* b = bomb(s)) {
    RwV3d start, v;
    D_ARMCTL_GetEmitPosition(&start, p, s);
    D_ARMCTL_GetEmitDirection(&v, p, s, 0);
    v = RwV3d{v.x / 60.0f, v.y / 60.0f, v.z / 60.0f};
    D_ARMCTL_RegistProjectile(p, b->prjRadius > 0 ? 1 : 0, s->index, &start, &v);
    if (s->record == 18) SetPlayerSpMatter(45);
    else if (s->record == 15) SetPlayerSpMatter(44);
    if (!in_battle()) D_CMDPNL_StartSyncArm();
  } else if (s->kind == ARM_KIND_SWORD) {
    // Only the swing effect starts here. Damage is dealt by D_ARMCTL_SwordWork, which this
    // function does not call.
    if (void* swing = stock_instance(s, 0)) D_EFFCTL_RequestAdapt(swing, D_BTLCTL_CameraFrontFrame(), nullptr);
  }
  D_ARMCTL_UpdateRandomSite(p);
  if (D_BTLTRG_GetStatus(hero()) & 0x10) D_ARMCTL_MoveRandomSitePointer(p);
  // Reached after swords and bombs as well as guns, and only when the use went through. It comes
  // after the payment and the removal of rounds, so passives are judged on what is left.
  D_BDYCTL_RegisterSkillTrigger(4);
}

// In battle D_BTLWK_ShotWork runs even when D_ARMCTL_ShotArm returned early, for instance for lack
// of AP.
void D_ARMCTL_ActionArm(ProcessRecord* p, ArmSlot* s) {
  D_ARMCTL_ShotArm(p, s);
  if (in_battle()) D_BTLWK_ShotWork();
}

// Returns 1 and writes the price to ap when the arm can be used or reloaded. On 0 the price is not
// written, so callers must test the result first. The price is not compared with the hero's AP
// here.
s32 D_ARMCTL_EnableAction(ProcessRecord* p, s32 index, s32* ap) {
  ArmCtlWork* w = work(p);
  if (!w || index < 0 || index >= ARM_SLOTS) return 0;
  ArmSlot* s = &w->slots[index];
  if (D_BTLTRG_GetStatus(hero()) & (0x200 | 0x40)) return 0;
  switch (s->kind) {
    case ARM_KIND_SWORD: *ap = D_ARMCTL_GetCostAp(p, s); return 1;
    case ARM_KIND_BOMB:
      if (St_GetItemId(s->index) == ST_NONE || St_GetItemNum(s->index) == 0) return 0;
      *ap = D_ARMCTL_GetCostAp(p, s);
      return 1;
    case ARM_KIND_GUN: break;
    default: VOST_ASSERT_FAIL(); return 0;
  }
  if (double_member(w, s)) {
    ArmSlot* partner = nullptr;
    // The partner is the first other slot that carries the double flag.
    for (ArmSlot& o : w->slots)
      if (&o != s && (o.flags & ARM_DOUBLE) && !partner) partner = &o;
    if (!partner) return 0;
    ArmSlot* m[2] = {s, partner};
    if (loaded(s) > 0 && loaded(partner) > 0) {
      *ap = D_ARMCTL_GetCostAp(p, s);
      return 1;
    }
    if (!D_ARMCTL_ValuableReloadGun(s) && !D_ARMCTL_ValuableReloadGun(partner)) return 0;
    for (s32 k = 0; k < 2; ++k) {
      if (loaded(m[k]) == 0 && D_ARMCTL_ValuableReloadGun(m[1 - k])) {
        *ap = gun(m[1 - k])->reloadAp;
        return 1;
      }
    }
    return 0;
  }
  if (loaded(s) > 0) {
    *ap = D_ARMCTL_GetCostAp(p, s);
    return 1;
  }
  // An empty gun remains usable as long as the bag can feed it, and D_ARMCTL_GetCostAp then yields
  // the reload price.
  if (!D_ARMCTL_ValuableReloadGun(s)) return 0;
  *ap = D_ARMCTL_GetCostAp(p, s);
  return 1;
}

// ---- rounds ----

s32 D_ARMCTL_ValuableReloadGun(const ArmSlot* s) {
  const gun_data_fmt* g = gun(s);
  if (!g) return 0;
  // Looks only for a stack of the right ammunition type in bag slots 5 to 19; whether the gun has
  // room for more rounds is not considered.
  for (s32 b = 5; b <= 19; ++b)
    if (St_GetItemNum(b) > 0 && ammo_type_of(St_GetItemId(b)) == g->tamaType) return 1;
  return 0;
}

// Gathers rounds from the bag up to the gun's capacity, across several stacks if needed. The total
// replaces the gun's count, and the callers here use it on an empty gun.
void D_ARMCTL_ReloadGun(ProcessRecord* p, ArmSlot* s) {
  const gun_data_fmt* g = gun(s);
  if (!g) return;
  const s32 capacity = St_GetMaxTamaNumBag(s->index);
  s32 taken = 0;
  for (s32 b = 5; b <= 19 && taken < capacity; ++b) {
    if (ammo_type_of(St_GetItemId(b)) != g->tamaType) continue;
    const s32 c = St_GetItemNum(b);
    // With capacity 6 and stacks of 4 and 5, the first stack is used up and the second gives 2 and
    // keeps 3. A stack that fits exactly takes the path below, so no item with a count of 0 stays
    // behind.
    if (capacity - taken < c) {
      St_SetItemNum(b, u16(c - (capacity - taken)));
      taken = capacity;
      break;
    }
    taken += c;
    St_SetItemId(b, ST_NONE);
    St_SetItemNum(b, 0);
  }
  D_ARMCTL_LoadBullet(p, s, taken);
  if (in_battle()) pay_ap(g->reloadAp);
}

// Sets the count to rounds instead of adding to it, touches neither bag nor AP, and reopens the
// gun sight.
void D_ARMCTL_LoadBullet(ProcessRecord* p, ArmSlot* s, s32 rounds) {
  ArmCtlWork* w = work(p);
  set_rounds(s, rounds);
  ReqSe(se_base(s) + 10);
  ReqVoiceNaviSe(18);
  if (!w) return;
  s->flags |= ARM_RELOADED;
  w->flags |= ARMCTL_RELOADING;
  // The reloading gun first gives up its use of the sight. With one user the count falls to 0, the
  // sight process is killed, and the block below starts a new one and brings the count back to 1.
  if (w->flags & ARMCTL_AIMING) {
    --w->siteUsers;
    if (w->siteUsers < 0) {
      VOST_ASSERT_FAIL();
      w->siteUsers = 0;
    }
    if (w->siteUsers == 0) {
      if (w->gunSite) killProcess(w->gunSite);
      w->gunSite = nullptr;
      w->flags &= ~ARMCTL_AIMING;
      D_BTLCTL_OutFocusAllTarget();
    }
  }
  if (w->siteUsers == 0) {
    w->gunSite = startH_GunSiteDraw(p, 256.0f, 224.0f, 169.0f);
    w->flags |= ARMCTL_AIMING | ARMCTL_SITE_OPENING;
    ++w->siteUsers;
  }
}

s32 D_ARMCTL_GetBulletNum(const ArmSlot* s) { return St_GetNowTamaNumBag(s->index); }

void D_ARMCTL_SubBulletNum(ArmSlot* s, s32 n) { set_rounds(s, D_ARMCTL_GetBulletNum(s) - n); }

s32 D_ARMCTL_GetCurrentGunBulletNum() {
  const ArmSlot* s = D_ARMCTL_GetEquipArm(process());
  if (!s) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  return D_ARMCTL_GetBulletNum(s);
}

// The kind is tested first, so the assert for a missing arm is not reached when the current arm is
// no gun.
s32 D_ARMCTL_CurrentGunIsEmpty() { return D_ARMCTL_CurrentArmIsGun() && D_ARMCTL_GetCurrentGunBulletNum() == 0 ? 1 : 0; }

// Fills the gun without using the bag or AP. Buddy 11's passive reloads through it.
void D_ARMCTL_LoadCurrentGunBulletMax() {
  ProcessRecord* p = process();
  ArmSlot* s = D_ARMCTL_GetEquipArm(p);
  if (!s || s->kind != ARM_KIND_GUN) {
    VOST_ASSERT_FAIL();
    return;
  }
  D_ARMCTL_LoadBullet(p, s, St_GetMaxTamaNumBag(s->index));
}

// ---- swords ----

void D_ARMCTL_UpdateSwordFocus(ArmSlot* s) {
  const sword_data_fmt* sw = sword(s);
  const BtlTarget* h = hero();
  if (!sw || !h) return;
  s32 count = 0;
  // The returned cells are not needed here, but the call must come before the focus and radar
  // calls, which are given no area of their own.
  D_BTLCTL_GetArea(h->lmap, h->x, h->y, h->dir, sw->areaShape, sw->range, &count);
  if (s->flags & ARM_READIED) D_BTLCTL_SetFocusAreaEnemys();
  else D_BTLCTL_ClearFocusEnemys();
  D_BTLCTL_ClearRadarArea();
  if (s->flags & ARM_READIED) D_BTLCTL_SetRadarArea();
}

void D_ARMCTL_SwordWork(ArmSlot* s) {
  const sword_data_fmt* sw = sword(s);
  BtlTarget* h = hero();
  if (!sw) {
    VOST_ASSERT_FAIL();
    return;
  }
  if (!h) return;
  s32 count = 0;
  const BtlAreaCell* area = D_BTLCTL_GetArea(h->lmap, h->x, h->y, h->dir, sw->areaShape, sw->range, &count);
  // struck has BTL_AREA_MAX entries and gains at most one per cell, so this limit keeps it from
  // overrunning.
  if (count > BTL_AREA_MAX) count = BTL_AREA_MAX;
  BtlTarget* struck[BTL_AREA_MAX];
  s32 nstruck = 0;
  // Cells are walked from last to first, so a body over several cells is struck at its last cell
  // in the area, and the damage direction is taken from that cell. A null area skips the loop.
  for (s32 i = count - 1; area && i >= 0; --i) {
    const BtlAreaCell& c = area[i];
    BtlTarget* t = D_BTLCTL_SearchTargetPosition(c.lmap, c.x, c.y);
    // The hero never strikes itself, and a body over several cells is struck once.
    if (!t || t == h) continue;
    bool seen = false;
    for (s32 k = 0; k < nstruck && !seen; ++k) seen = struck[k] == t;
    if (seen) continue;
    BtlDamageReq req;
    D_BTLTRG_InitDamage(&req);
    req.kind = 0;
    req.flags = 0;
    req.dir = u32(D_BTLTRG_GetDamageDir(h, c.lmap, c.x, c.y));
    req.attacker = h->id;
    req.knockBack = sw->knockBack;
    req.weaponClass = u32(s->kind);
    req.weaponRow = u32(s->record);
    // The effect is replaced only if the sword has one in stock; otherwise the value from
    // D_BTLTRG_InitDamage stays.
    if (void* e = stock_instance(s, 1)) req.effect = e;
    D_BTLTRG_Damage(t, &req);
    struck[nstruck++] = t;
    ReqSe(se_base(s) + 2);
  }
  // Wall breaking looks only at the cell directly ahead of the hero, whatever the sword's area,
  // and does not depend on a target being struck.
  if (sw->wallBreak) {
    BtlCellPosition pos{h->lmap, h->x + BTL_DIR_X[h->dir & 3], h->y + BTL_DIR_Y[h->dir & 3]};
    const Hit2DCell* cell =
        D_BTLCTL_GetRegularCellPosition(&pos) ? k_hit2dGetHitCell(u16(pos.lmap), u16(pos.x), u16(pos.y)) : nullptr;
    if (cell && (cell->type & 0x1) && !(cell->type & 0x8)) {
      // The kind sits in bits 24 to 27 of the parameter: 0x03000000 gives 3. The wall breaks only
      // while the map's own flag, 1000 plus the map number, is clear.
      const u32 kind = (cell->param >> 24) & 0xF;
      if ((kind == 3 || kind == 4) && !ChkGameFlag(u16(1000 + map_number()), "d_armctl", __LINE__))
        k_startBreakBrickAnim(D_BTLCTL_GetProcess());
    }
  }
  switch (s->record) {
    case 0: SetPlayerSpMatter(41); break;
    case 6: SetPlayerSpMatter(42); break;
    case 13: SetPlayerSpMatter(43); break;
    case 21: SetPlayerSpMatter(46); break;
    default: break;
  }
}
