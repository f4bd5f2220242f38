/*
 * Plays one turn-shift effect as a process. The item kinds register their effect in
 * D_BTLPROC_InitProc, wait in state 0 until its instance is ready and stay in state 1 until it is
 * over. The status kinds wait in state 2 until D_BTLPROC_StartWork starts the hero's animation and
 * moves them to state 1. State 1 ends the process, and the destructor gives back the effect and
 * the work.
 */
#include "battle/d_btlproc.h"

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/pending.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "dungeon/pending.h"

namespace {

constexpr u32 kCategory = 0x40000;
constexpr u32 kStarted = 1;

BtlProcWork* work(ProcessRecord* p) { return p ? static_cast<BtlProcWork*>(p->data) : nullptr; }

void se(s32 n) {
  if (k_soundSwitch) ReqSe(n);
}

// The item strike: one request of kind 10 by the hero on each enemy next to him, in direction order.
void strike() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  BtlTarget* hero = c ? c->hero : nullptr;
  if (!hero) return;
  D_BTLCTL_ClearArea();
  // A hero at (5,5) checks (5,4), (4,5), (5,6) and (6,5), for directions 0 to 3.
  for (s32 dir = 0; dir < 4; ++dir) {
    s32 x = hero->x, y = hero->y;
    switch (dir) {
      case 0: --y; break;
      case 1: --x; break;
      case 2: ++y; break;
      default: ++x; break;
    }
    BtlCellRequest req{0, hero->lmap, hero->x, hero->y, dir};
    BtlCellInfo info{0, hero->lmap, x, y, nullptr, nullptr};
    D_BTLCTL_GetCellInfo(&info, &req);
    BtlTarget* t = (info.flags & BTLCELL_TARGET) ? info.target : nullptr;
    if (t && t->type == BTLTRG_ENEMY) {
      // Item area damage, struck from the hero's side.
      BtlDamageReq r;
      D_BTLTRG_InitDamage(&r);
      r.kind = 10;
      r.dir = u32(dir);
      D_BTLTRG_Damage(t, &r);
    }
  }
}

bool anyDying() {
  BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  if (!c || !c->head) return false;
  for (BtlTargetNode* n = c->head->next; n && n != c->tail; n = n->next)
    if (n->target && (n->target->flags & (BTLTRG_DYING | BTLTRG_KNOCKBACK))) return true;
  return false;
}

}  // namespace

ProcessRecord* D_BTLPROC_StartProc(s32 kind) {
  auto* w = static_cast<BtlProcWork*>(custom_calloc(1, sizeof(BtlProcWork), kCategory, "d_btlproc.cpp", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(D_BTLCTL_GetProcess(), 10, "D_BTLPROC", D_BTLPROC_Proc, D_BTLPROC_ProcDestructor, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // Called only after the registration, so a failed start has no effect to give back.
  D_BTLPROC_InitProc(w, kind);
  return p;
}

void D_BTLPROC_InitProc(BtlProcWork* w, s32 kind) {
  w->kind = kind;
  if (kind == BTLPROC_ITEM_STRIKE || kind == BTLPROC_ITEM_HEAL) {
    w->effect = D_EFFSTK_Register(kind == BTLPROC_ITEM_STRIKE ? 326 : 150, 1);
    D_EFFSTK_RequestInstance(w->effect);
    w->state = 0;
    return;
  }
  w->state = 2;
  w->flags |= kStarted;
}

namespace {
// The hero's status-damage animation calls back with the hero's process; the damage it stands for
// is the one of the process that started it (one plays at a time).
void (*g_status_damage)() = nullptr;
// The process passed in is ignored: what to call comes from g_status_damage.
void status_damage_hit(ProcessRecord*) {
  if (g_status_damage) g_status_damage();
}
}  // namespace

void D_BTLPROC_StartWork(ProcessRecord* p, void (*damage)()) {
  BtlProcWork* w = work(p);
  if (!w || (w->kind != BTLPROC_STATUS_A && w->kind != BTLPROC_STATUS_B)) {
    VOST_ASSERT_FAIL();
    return;
  }
  w->damage = damage;
  // Set before the animation starts, so its callback finds the function however early it comes.
  g_status_damage = damage;
  D_EFFHERO_StatusDamageStart(w->kind, status_damage_hit);
  w->state = 1;
}

ProcWord D_BTLPROC_Proc(ProcessRecord* self) {
  BtlProcWork* w = work(self);
  if (!w) return PROC_END;
  switch (w->state) {
    case 0: {
      // Polled at each step until ready. The heal or the strike then happens once, in the step
      // that starts the effect, because the state moves on to 1 right after it.
      if (!D_EFFSTK_ReadyInstance(w->effect)) return PROC_CONTINUE;
      w->flags |= kStarted;
      D_EFFCTL_Request(D_EFFSTK_GetInstance(w->effect), 0, D_BTLCTL_CameraFrontFrame(), nullptr);
      if (w->kind == BTLPROC_ITEM_HEAL) {
        se(25);
        BtlCtlWork* c = D_BTLCTL_GetCtlWork();
        if (c && c->hero) D_BTLTRG_AddHp(c->hero, 50);
      } else {
        se(564);
        strike();
      }
      w->state = 1;
      return PROC_CONTINUE;
    }
    case 1:
      if (w->kind == BTLPROC_ITEM_HEAL) return D_EFFCTL_Sync(D_EFFSTK_GetInstance(w->effect), 0) ? PROC_CONTINUE : PROC_END;
      // A strike outlasts its own effect while a target is still dying or being knocked back.
      if (w->kind == BTLPROC_ITEM_STRIKE)
        return D_EFFCTL_Sync(D_EFFSTK_GetInstance(w->effect), 0) || anyDying() ? PROC_CONTINUE : PROC_END;
      return D_EFFHERO_Sync() ? PROC_CONTINUE : PROC_END;
    default:
      return PROC_CONTINUE;
  }
}

void D_BTLPROC_ProcDestructor(ProcessRecord* self) {
  BtlProcWork* w = work(self);
  if (!w) return;
  // The status kinds register no effect, so for them there is nothing to remove.
  if (w->effect) D_EFFSTK_Remove(w->effect);
  custom_free(w);
  self->data = nullptr;
}
