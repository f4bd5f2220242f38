/*
 * Tracks up to two buddies of the party, decides when their passive skills fire and owns the
 * objects that carry the skills out. The slots are read from the saved state. Load calls at set
 * points of a turn put skill objects in a registered list, triggers then put pointers to them in a
 * queue, and the process works through that queue from the front, one object at a time. An object
 * must therefore be loaded before it is triggered, and releasing it takes it out of both lists.
 * All this state hangs on one work reached through g_bdyctl.
 */
#include "battle/d_bdyctl.h"

#include <initializer_list>


#include "battle/d_btlctl.h"
#include "battle/d_btllog.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_skill.h"
#include "battle/pending.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"
#include "engine/plugins/rprandom.h"
#include "state/st_btltbl.h"
#include "state/vost_dat.h"

// The single running process, set in D_BDYCTL_ProcInit and cleared in D_BDYCTL_ProcDestroy. While
// it is null, work() returns null and the functions built on it do nothing or return a default.
ProcessRecord* g_bdyctl;
// Bit 0x8 makes D_BDYCTL_Random return 0.
u32 g_btlctl_flags2;

namespace {

constexpr u32 kCategory = 0x40000;
// A party character's id is this base plus the buddy id: 0x8012 is buddy 18. The bare base is what
// the party lookups take.
constexpr u16 kParty = 0x8000;
constexpr u32 kBanner = 1;

// Skill flags of the battle control.
enum : u32 { SKB_DRAIN = 1, SKB_RATE = 2, SKB_HIBIKI = 16, SKB_RUIRI = 32 };

BdyCtlWork* work() { return g_bdyctl ? static_cast<BdyCtlWork*>(g_bdyctl->data) : nullptr; }
// The skill bits live in the battle control's work, not in this one, so without it bit() is false
// and set_bit() does nothing.
u32* skill_bits() { return D_BTLCTL_GetCtlWork() ? &D_BTLCTL_GetCtlWork()->skillBits : nullptr; }
bool bit(u32 b) { return skill_bits() && (*skill_bits() & b); }
void set_bit(u32 b, bool on) {
  if (u32* s = skill_bits()) *s = on ? *s | b : *s & ~b;
}

// Turns a saved level, counted from 1, into a table index from 0 to 7: level 1 gives 0, a level of
// 0 also gives 0, and 9 gives 7.
s32 level_of(u16 chr, s32 emotion) {
  const s32 l = St_GetBuddySkillLv(chr, emotion) - 1;
  return l < 0 ? 0 : l > 7 ? 7 : l;
}

// Returns the first object that matches both kind and id. The optional index is for
// D_BDYCTL_Release, which has to close the gap in the list.
D_SKILL* find(BdyCtlWork* w, s32 kind, s32 id, s32* index) {
  for (s32 i = 0; i < w->registeredNum; ++i)
    if (w->registered[i] && w->registered[i]->kind == kind && w->registered[i]->id == id) {
      if (index) *index = i;
      return w->registered[i];
    }
  return nullptr;
}

void load_if(s32 buddy) {
  if (D_BDYCTL_IsExist(buddy)) D_BDYCTL_LoadSkill(1, buddy);
}
void release_if(s32 buddy) {
  if (D_BDYCTL_IsExist(buddy)) D_BDYCTL_Release(1, buddy);
}

s32 hero_hp_below_max() { return St_GetHp(0) < St_GetMaxHp(0) ? 1 : 0; }
BtlTarget* hero() { return D_BTLCTL_GetCtlWork() ? D_BTLCTL_GetCtlWork()->hero : nullptr; }

// A chance below the rate (percent), logged with its outcome words.
bool chance(u32 rate, u32* roll) {
  *roll = D_BDYCTL_Random() % 100;
  // The comparison is strict: a rate of 30 passes rolls 0 to 29, 0 never passes and 100 always
  // does. A roll forced to 0 passes at any rate above 0.
  return *roll < rate;
}

}  // namespace

// ---- the process ----

ProcessRecord* D_BDYCTL_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<BdyCtlWork*>(custom_calloc(1, sizeof(BdyCtlWork), kCategory, "d_bdyctl.cpp", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "D_BDYCTL", D_BDYCTL_Proc, D_BDYCTL_ProcDestroy, w);
  if (!p) {
    // Until the process is registered the work belongs to this function; afterwards
    // D_BDYCTL_ProcDestroy frees it.
    custom_free(w);
    return nullptr;
  }
  D_BDYCTL_ProcInit(p);
  return p;
}

void D_BDYCTL_ProcInit(ProcessRecord* self) {
  if (g_bdyctl) VOST_ASSERT_FAIL();
  // Must be set before the calls below, because D_BDYCTL_Change, D_BDYCTL_IsExist and
  // D_BDYCTL_LoadSkill reach the work through it.
  g_bdyctl = self;
  BdyCtlWork* w = work();
  for (s32 i = 0; i < 2; ++i) {
    w->buddy[i].slot = i;
    D_BDYCTL_ClearBuddy(&w->buddy[i]);
  }
  D_BDYCTL_Change();
  // Buddy 20's passive is not among those D_BDYCTL_ReleaseBattleSkill drops, so it outlasts a
  // battle.
  if (D_BDYCTL_IsExist(20)) D_BDYCTL_LoadSkill(1, 20);
}

ProcWord D_BDYCTL_Proc(ProcessRecord* self) {
  auto* w = static_cast<BdyCtlWork*>(self->data);
  if (!w) return PROC_END;
  // The banner process ends by itself, so its pointer is checked for existence before its state is
  // read, then dropped. Clearing the flag lets the next message start.
  if ((w->flags & kBanner) && (!w->banner || !existProcess(w->banner) || getProcessStat(w->banner) == PROC_STATE_ENDING)) {
    w->banner = nullptr;
    w->flags &= ~kBanner;
  }
  // Every registered object is updated, not just the one at the front of the queue.
  for (s32 i = 0; i < w->registeredNum; ++i) D_SKILL_Update(w->registered[i]);
  // While the front object is busy the queue waits. Once it is done the rest move up and the new
  // front is requested; if that one is done at once, the loop goes on within the same call.
  while (w->queued > 0) {
    if (D_SKILL_Sync(w->queue[0])) break;
    for (s32 i = 1; i < w->queued; ++i) w->queue[i - 1] = w->queue[i];
    w->queue[--w->queued] = nullptr;
    if (w->queued > 0) D_SKILL_Request(w->queue[0]);
  }
  return PROC_CONTINUE;
}

void D_BDYCTL_ProcDestroy(ProcessRecord* self) {
  auto* w = static_cast<BdyCtlWork*>(self->data);
  if (!w) return;
  // The registered list owns the objects and the queue only borrows them, so each is released once
  // here and the queue just has its count reset.
  for (s32 i = 0; i < w->registeredNum; ++i) D_SKILL_Release(w->registered[i]);
  w->registeredNum = 0;
  w->queued = 0;
  for (BdyCtlSlot& s : w->buddy) D_BDYCTL_ClearBuddy(&s);
  custom_free(w);
  self->data = nullptr;
  if (g_bdyctl == self) g_bdyctl = nullptr;
}

BdyCtlWork* D_BDYCTL_GetWork() { return work(); }

// ---- the party ----

void D_BDYCTL_Change() {
  BdyCtlWork* w = work();
  if (!w) return;
  w->count = 0;
  for (s32 i = 0; i < 2; ++i) {
    const u16 c = St_GetBuddy(kParty, i);
    BdyCtlSlot& s = w->buddy[i];
    s.slot = i;
    // Accepts 0x8001 to 0x801A, which are buddies 1 to 26; any other value clears the slot.
    if (c < 0xFFFF && c > kParty && c - kParty <= 26) {
      s.id = c - kParty;
      s.active = level_of(c, 0);
      s.passive = level_of(c, 1);
      // Lookups scan only the first count slots, so they rely on buddies being filled in from slot
      // 0.
      ++w->count;
    } else {
      D_BDYCTL_ClearBuddy(&s);
    }
  }
  // A focus equal to the count means that no buddy is in focus; the range checks in
  // D_BDYCTL_Update and D_BDYCTL_OutFocus depend on this.
  w->focused = w->count;
}
void D_BDYCTL_UpdateBuddy() { D_BDYCTL_Change(); }

s32 D_BDYCTL_GetBuddyNum() { return work() ? work()->count : 0; }
s32 D_BDYCTL_GetBuddyId(s32 slot) { return work() && slot >= 0 && slot < 2 ? work()->buddy[slot].id : -1; }

s32 D_BDYCTL_IsExist(s32 buddy) {
  BdyCtlWork* w = work();
  if (!w || buddy < 1) return 0;
  for (s32 i = 0; i < w->count && i < 2; ++i)
    if (w->buddy[i].id == buddy) return 1;
  return 0;
}

// The buddy must be in the party, or this asserts and returns null. D_BDYCTL_IsExist asks the same
// question without an assert.
BdyCtlSlot* D_BDYCTL_GetBuddy(s32 buddy) {
  BdyCtlWork* w = work();
  for (s32 i = 0; w && i < w->count && i < 2; ++i)
    if (w->buddy[i].id == buddy) return &w->buddy[i];
  VOST_ASSERT_FAIL();
  return nullptr;
}
s32 D_BDYCTL_GetBuddyIndex(s32 buddy) {
  const BdyCtlSlot* s = D_BDYCTL_GetBuddy(buddy);
  return s ? s->slot : 0;
}
// The fallback of 0 for a missing buddy is also the lowest valid level, so the result does not
// show whether the buddy is there.
s32 D_BDYCTL_GetActiveLevel(s32 buddy) {
  const BdyCtlSlot* s = D_BDYCTL_GetBuddy(buddy);
  return s ? s->active : 0;
}
s32 D_BDYCTL_GetPassiveLevel(s32 buddy) {
  const BdyCtlSlot* s = D_BDYCTL_GetBuddy(buddy);
  return s ? s->passive : 0;
}
void D_BDYCTL_ClearBuddy(BdyCtlSlot* s) {
  if (!s) return;
  s->id = -1;
  s->active = s->passive = 0;
}

s32 D_BDYCTL_GetBuddyActiveCount(s32 slot) { return St_GetBuddySkillCount(kParty, slot); }
// Returns the uses left after taking one, so 3 gives 2. At 0 it asserts and leaves the stored
// count alone.
s32 D_BDYCTL_DecBuddyActiveCount(s32 slot) {
  const s32 n = St_GetBuddySkillCount(kParty, slot);
  if (n <= 0) {
    VOST_ASSERT_FAIL();
    return 0;
  }
  St_SetBuddySkillCount(kParty, slot, s16(n - 1));
  return n - 1;
}

// ---- the active skill in focus ----

void D_BDYCTL_InFocus(s32 slot) {
  BdyCtlWork* w = work();
  if (!w || slot < 0 || slot >= w->count) return;
  // Set first, because D_BDYCTL_Update takes the buddy and its level from the focus.
  w->focused = slot;
  DispBuddySkill(k_getDngWk()->buddyPanel, slot, 1, 0);
  D_BDYCTL_Update();
  D_BDYCTL_LoadSkill(0, w->buddy[slot].id);
}

void D_BDYCTL_OutFocus() {
  BdyCtlWork* w = work();
  if (!w) return;
  ClrBuddySkill(k_getDngWk()->buddyPanel);
  D_BTLCTL_OutFocusAllTarget();
  D_BTLCTL_ClearArea();
  // The active skill loaded by D_BDYCTL_InFocus is released here, before the focus is reset, since
  // its id is found through the focus.
  if (w->focused >= 0 && w->focused < w->count) D_BDYCTL_Release(0, w->buddy[w->focused].id);
  w->focused = w->count;
}

void D_BDYCTL_Update() {
  BdyCtlWork* w = work();
  BtlTarget* h = hero();
  if (!w || w->focused < 0 || w->focused >= w->count) return;
  const s32 id = w->buddy[w->focused].id;
  // An id outside the table falls back to row 0, so the index stays in range.
  const SkillActiveRow& r = g_skill_active_tbl[id > 0 && id < SKILL_ACTIVE_ROWS ? id : 0];
  const s32 level = w->buddy[w->focused].active;
  const bool area = r.type <= 2 || r.type == 7;
  if (area && h) {
    s32 count = 0;
    D_BTLCTL_GetArea(h->lmap, h->x, h->y, h->dir, r.shape[level], r.distance[level], &count);
    D_BTLCTL_SetFocusAreaEnemys();
  } else if (r.type == 5) {
    D_BTLCTL_SetFocusAllEnemys();
  }
  // The whole 15 by 15 radar is wiped before the area is drawn, so cells of an earlier skill do
  // not remain. Skills without an area leave it blank.
  for (s32 y = 0; y < 15; ++y)
    for (s32 x = 0; x < 15; ++x) H_SetColorRadar(k_getDngWk()->radar, f32(x), f32(y), 0);
  if (area) D_BTLCTL_SetRadarArea();
}

// ---- skill objects and the queue ----

void D_BDYCTL_LoadSkill(s32 kind, s32 buddy) {
  BdyCtlWork* w = work();
  if (!w) return;
  // Checked before anything is created, so a full list cannot leave an object without an owner.
  if (w->registeredNum >= BDYCTL_REGISTERED_MAX) {
    VOST_ASSERT_FAIL();
    return;
  }
  // Kind 2 ignores the buddy argument, kind 1 makes a passive and any other kind an active skill.
  // Duplicates are not filtered out: loading the same skill twice registers two objects, and each
  // needs its own release.
  D_SKILL* o = kind == 2 ? D_SKILL_CreateManitouMagnetic()
               : kind == 1 ? D_SKILL_CreateBuddyPassive(buddy)
                           : D_SKILL_CreateBuddyActive(buddy);
  if (!o) return;
  D_SKILL_Load(o);
  w->registered[w->registeredNum++] = o;
}

s32 D_BDYCTL_SyncLoad() {
  BdyCtlWork* w = work();
  for (s32 i = 0; w && i < w->registeredNum; ++i)
    if (D_SKILL_SyncLoad(w->registered[i])) return 1;
  return 0;
}

void D_BDYCTL_Release(s32 kind, s32 buddy) {
  BdyCtlWork* w = work();
  if (!w) return;
  if (w->registeredNum == 0) {
    VOST_ASSERT_FAIL();
    return;
  }
  s32 index = 0;
  D_SKILL* o = find(w, kind, buddy, &index);
  if (!o) return;
  // An object still queued leaves the queue with it: the queue never holds a freed object.
  for (s32 i = 0; i < w->queued;) {
    if (w->queue[i] == o) {
      for (s32 k = i + 1; k < w->queued; ++k) w->queue[k - 1] = w->queue[k];
      w->queue[--w->queued] = nullptr;
      // If the removed object was at the front, its successor has to be requested here, since
      // D_BDYCTL_Proc requests the next one only when a front object finishes. The index is not
      // advanced, because the next entry has moved into its place.
      if (i == 0 && w->queued > 0) D_SKILL_Request(w->queue[0]);
    } else {
      ++i;
    }
  }
  D_SKILL_Release(o);
  for (s32 i = index + 1; i < w->registeredNum; ++i) w->registered[i - 1] = w->registered[i];
  w->registered[--w->registeredNum] = nullptr;
}

void D_BDYCTL_RegisterSkill(s32 kind, s32 buddy) {
  BdyCtlWork* w = work();
  if (!w) return;
  D_SKILL* o = find(w, kind, buddy, nullptr);
  if (!o) {
    // Buddy 20's passive may be asked for before it is loaded: nothing is queued then.
    if (!(kind == 1 && buddy == 20)) VOST_ASSERT_FAIL();
    return;
  }
  if (w->queued >= BDYCTL_QUEUE_MAX) {
    VOST_ASSERT_FAIL();
    return;
  }
  w->queue[w->queued++] = o;
  // Only an object that enters an empty queue starts at once. Later ones are requested when they
  // reach the front, in D_BDYCTL_Proc or D_BDYCTL_Release.
  if (w->queued == 1) D_SKILL_Request(o);
}

s32 D_BDYCTL_SyncStack() { return work() ? work()->queued : 0; }

void D_BDYCTL_RequestSkillMessage(s32 buddy) {
  BdyCtlWork* w = work();
  if (!w) return;
  // One banner at a time: callers wait until D_BDYCTL_SyncSkillMessage returns 0, which happens
  // after D_BDYCTL_Proc has seen the banner end.
  if (w->flags & kBanner) {
    VOST_ASSERT_FAIL();
    return;
  }
  w->banner = startM_BtlEffDraw(g_bdyctl, 2, buddy);
  w->flags |= kBanner;
}
s32 D_BDYCTL_SyncSkillMessage() { return work() && (work()->flags & kBanner) ? 1 : 0; }

void D_BDYCTL_RegisterSkillTrigger(s32 point) {
  BdyCtlWork* w = work();
  if (!w) return;
  for (s32 i = 0; i < w->count && i < 2; ++i) {
    s32 kind = 1;
    // The test may change the kind, as it does for buddy 12, and the object of that kind must
    // already be loaded.
    if (D_BDYCTL_GetBuddySkill(&w->buddy[i], point, &kind)) D_BDYCTL_RegisterSkill(kind, w->buddy[i].id);
  }
}

s32 D_BDYCTL_ExecuteRuiriPassive(s32 level) {
  u32 bits = 0;
  // Levels add up: level 2 covers the status bits of rows 0, 1 and 2.
  for (s32 i = 0; i <= level && i < 8; ++i) bits |= g_skill_passive_ruiri_stat_tbl[i];
  return (St_GetBadStatus(0) & bits) ? 1 : 0;
}

// Decides whether a buddy's passive fires at the given point and which kind of object to queue. It
// is not a pure test: it can draw random numbers, write the log and, for buddy 11, reload the gun.
s32 D_BDYCTL_GetBuddySkill(const BdyCtlSlot* s, s32 point, s32* kind) {
  if (!s || s->id < 1) return 0;
  *kind = 1;
  const s32 l = s->passive < 0 ? 0 : s->passive > 7 ? 7 : s->passive;
  u32 roll = 0;
  switch (point) {
    case BDYCTL_TRIG_INTRO:
      switch (s->id) {
        case 6: case 7: case 8: case 9: case 10: case 14: case 23: return 1;
        default: return 0;
      }
    case BDYCTL_TRIG_HERO_PHASE:
      return s->id == 18 && D_BDYCTL_ExecuteRuiriPassive(l);
    case BDYCTL_TRIG_ENEMY_PHASE:
      if (s->id == 24) {
        if (!D_BDYCTL_ExistEnemy_Around()) return 0;
        dprintf_btl("bydctl: passive skill [jade]\n");
        return 1;
      }
      if (s->id == 15) {
        if (!D_BDYCTL_ExistEnemy_Around()) return 0;
        const bool ok = chance(g_skill_passive_hutaki_rate_tbl[l], &roll);
        dprintf_btl("bydctl: passive skill [hutaki]\n");
        dprintf_btl("bdyctl: level:%d rate:%d rnd:%d -> %s\n", l, g_skill_passive_hutaki_rate_tbl[l], s32(roll),
                    ok ? "valid" : "invalid");
        return ok;
      }
      if (s->id == 25) return hero_hp_below_max();
      if (s->id == 5) return hero() && D_BTLTRG_GetAp(hero()) >= 10 && hero_hp_below_max();
      return 0;
    case BDYCTL_TRIG_ENEMY_ACTIONS:
      if (s->id == 12) {
        *kind = 2;
        return bit(SKB_DRAIN);
      }
      return s->id == 16 && D_BDYCTL_ExistEnemy_Around();
    case BDYCTL_TRIG_GUN_FIRED:
      if (s->id == 11) {
        // Tested before the roll, so a gun with rounds left draws no random number.
        if (!D_ARMCTL_CurrentGunIsEmpty()) return 0;
        const bool ok = chance(g_skill_passive_sumiki_rate_tbl[l], &roll);
        // The gun is filled at the moment of the decision, before the skill object is queued.
        if (ok) D_ARMCTL_LoadCurrentGunBulletMax();
        dprintf_btl("btltrg: passive skill [sumiki]\n");
        dprintf_btl("btltrg: level:%d rate:%d rnd:%d -> %s\n", l, g_skill_passive_sumiki_rate_tbl[l], s32(roll),
                    ok ? "reload" : "through");
        return ok;
      }
      if (s->id == 22) {
        // Needs a running battle and a hero with exactly 0 AP. The gain from the table is only
        // logged below, not added here.
        if (!D_BTLCTL_RunningBattle() || !hero() || D_BTLTRG_GetAp(hero()) != 0) return 0;
        const bool ok = chance(g_skill_passive_maikusa_rate_tbl[l], &roll);
        dprintf_btl("btltrg: passive skill [maikusa]\n");
        dprintf_btl("btltrg: level:%d rate:%d rnd:%d hero ap +%d\n", l, g_skill_passive_maikusa_rate_tbl[l], s32(roll),
                    ok ? g_skill_passive_maikusa_ap_tbl[l] : 0);
        return ok;
      }
      return 0;
    default:
      return 0;
  }
}

s32 D_BDYCTL_EnemiesAround(BtlTarget* out[4]) {
  BtlTarget* h = hero();
  if (!h) return 0;
  s32 n = 0;
  // Visits the four neighbours in the order y-1, x-1, y+1, x+1, so out never needs more than four
  // entries. An enemy that covers two of these cells is listed once.
  for (s32 dir = 0; dir < 4; ++dir) {
    s32 x = h->x, y = h->y;
    switch (dir) {
      case 0: --y; break;
      case 1: --x; break;
      case 2: ++y; break;
      default: ++x; break;
    }
    BtlCellRequest req{0, h->lmap, h->x, h->y, dir};
    BtlCellInfo info{0, h->lmap, x, y, nullptr, nullptr};
    D_BTLCTL_GetCellInfo(&info, &req);
    BtlTarget* t = (info.flags & BTLCELL_TARGET) ? info.target : nullptr;
    if (!t || t->type != BTLTRG_ENEMY) continue;
    bool seen = false;
    for (s32 i = 0; i < n; ++i) seen = seen || out[i] == t;
    if (!seen) out[n++] = t;
  }
  return n;
}

s32 D_BDYCTL_ExistEnemy_Around() {
  BtlTarget* around[4] = {};
  return D_BDYCTL_EnemiesAround(around) > 0 ? 1 : 0;
}

// ---- feelings and chance ----

void D_BDYCTL_IncAffect() {
  // In battle the gains are collected in the battle work and reach the buddies through
  // D_BDYCTL_ShiftBattleAffect; outside battle they are stored directly.
  if (D_BTLCTL_RunningBattle()) {
    if (BtlWork* bw = D_BTLCTL_GetBtlWork()) ++bw->affect[0], ++bw->affect[1];
    return;
  }
  BdyCtlWork* w = work();
  for (s32 i = 0; w && i < w->count && i < 2; ++i)
    for (s32 e = 0; e < 2; ++e) {
      const u16 c = u16(kParty + w->buddy[i].id);
      St_SetEtcCharKanjo(c, e, St_GetEtcCharKanjo(c, e) + 1);
    }
}

void D_BDYCTL_ShiftBattleAffect() {
  BtlWork* bw = D_BTLCTL_GetBtlWork();
  BdyCtlWork* w = work();
  if (!bw) return;
  for (s32 i = 0; w && i < w->count && i < 2; ++i)
    for (s32 e = 0; e < 2; ++e) {
      const u16 c = u16(kParty + w->buddy[i].id);
      St_SetEtcCharKanjo(c, e, St_GetEtcCharKanjo(c, e) + bw->affect[e]);
    }
  // Cleared after the transfer, so a second call adds nothing. Three gains in battle raise both
  // feelings of each buddy by 3 once.
  bw->affect[0] = bw->affect[1] = 0;
}

u32 D_BDYCTL_Random() { return (g_btlctl_flags2 & 0x8) ? 0 : RpRandom(); }

// ---- loading and releasing by turn point ----

void D_BDYCTL_LoadSkill_StartBattle() {
  for (s32 b : {6, 7, 8, 9, 10, 14, 23}) load_if(b);
}
void D_BDYCTL_LoadSkill_Intro() {
  // This call releases. Of the passives loaded at the start of battle, 6, 7 and 8 are not released
  // here and stay until D_BDYCTL_ReleaseBattleSkill.
  for (s32 b : {9, 10, 14, 23}) release_if(b);
}
void D_BDYCTL_LoadSkill_StartShiftHero() {
  if (!D_BDYCTL_IsExist(18) || !D_BDYCTL_ExecuteRuiriPassive(D_BDYCTL_GetPassiveLevel(18))) return;
  D_BDYCTL_LoadSkill(1, 18);
  // The bit records that the object was loaded, so the release does not depend on a bad status
  // that may have changed since.
  set_bit(SKB_RUIRI, true);
}
void D_BDYCTL_ReleaseSkill_StartShiftHero() {
  if (!bit(SKB_RUIRI)) return;
  release_if(18);
  set_bit(SKB_RUIRI, false);
}
void D_BDYCTL_LoadSkill_StartShiftHero2() { load_if(22); }
void D_BDYCTL_ReleaseSkill_StartShiftEnemy() { release_if(22); }
void D_BDYCTL_LoadSkill_StartShiftEnemy() {
  for (s32 b : {15, 25, 24, 5}) load_if(b);
}
void D_BDYCTL_LoadSkill_ShiftEnemyTurn() {
  for (s32 b : {1, 12, 13, 21, 3, 19, 17, 2, 26, 4}) load_if(b);
}
void D_BDYCTL_LoadSkill_StartEnemyTurn() {
  if (bit(SKB_DRAIN) && D_BDYCTL_IsExist(12)) D_BDYCTL_LoadSkill(2, 12);
  if (D_BDYCTL_IsExist(16) && D_BDYCTL_ExistEnemy_Around()) {
    D_BDYCTL_LoadSkill(1, 16);
    // Remembered because enemies may no longer be next to the hero when the release comes.
    set_bit(SKB_HIBIKI, true);
  }
}
void D_BDYCTL_ReleaseSkill_StartEnemyTurn() {
  // The drain bit alone does not prove that the object was loaded, so the list is searched before
  // the release.
  if (bit(SKB_DRAIN) && work() && find(work(), 2, 12, nullptr)) D_BDYCTL_Release(2, 12);
  if (bit(SKB_HIBIKI)) {
    release_if(16);
    set_bit(SKB_HIBIKI, false);
  }
}
void D_BDYCTL_ReleaseSkill_StartEnemyMove() {
  for (s32 b : {15, 25, 24, 5}) release_if(b);
}
void D_BDYCTL_ReleaseSkill_ShiftNextTurn() {
  // Must name the same buddies as D_BDYCTL_LoadSkill_ShiftEnemyTurn, or an object would stay
  // registered and be loaded again next turn.
  for (s32 b : {1, 12, 13, 21, 3, 19, 17, 4, 2, 26}) release_if(b);
}
void D_BDYCTL_ReleaseBattleSkill() {
  BdyCtlWork* w = work();
  if (!w) return;
  // The index moves on only past objects that are kept, because D_BDYCTL_Release closes the gap
  // and puts the next object at the same index. Active skills and buddy 20's passive are kept.
  for (s32 i = 0; i < w->registeredNum;) {
    D_SKILL* o = w->registered[i];
    const s32 id = o->id;
    const bool battle = o->kind == 2 ||
                        (o->kind == 1 && ((id >= 1 && id <= 8) || id == 12 || id == 13 || (id >= 15 && id <= 19) ||
                                          id == 21 || id == 22 || id == 24 || id == 25 || id == 26));
    // The intro's passives are released after the intro; one still here is reported and released.
    const bool intro = o->kind == 1 && (id == 9 || id == 10 || id == 14 || id == 23);
    if (intro) VOST_ASSERT_FAIL();
    if (battle || intro) D_BDYCTL_Release(o->kind, id);
    else ++i;
  }
}
