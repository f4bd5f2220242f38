/*
 * Decides which control mode the dungeon is in when several callers ask for different ones.
 * Requests are counted per mode in the work block of a process; each change of a counter picks the
 * mode with the highest count and applies it at once, and the process applies it again on every
 * run. Applying a mode means setting flags on the camera, pad and observer processes and switching
 * the battle and the command panel. Apart from negotiation, setNego and the switches can be called
 * directly, but a running process puts its own mode back on its next run.
 */
#include "dungeon/k_nego.h"

#include "battle/pending.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"

namespace {

struct NegoWork {
  u32 run;  // 0 apply the current mode every frame, 1 end
  u32 mode;
  s32 counter[NEGO_MODES];
  // Copy of the counters from the start of the latest run. k_negoGetActiveCounter reads this one,
  // so a new request shows there only after the process has run again.
  s32 snapshot[NEGO_MODES];
};

NegoWork* nego_work(ProcessRecord* p) { return p && p->data ? static_cast<NegoWork*>(p->data) : nullptr; }

// A process that does not exist is skipped, so a mode can be applied while some of the controlled
// processes are absent.
void set_flag(ProcessRecord* p, u32 flag, bool on) {
  if (!p) return;
  if (on) setProcessFlag(p, flag, 0);
  else resetProcessFlag(p, flag, 0);
}

// Every mode that raises the running maximum during the scan is applied in turn; the last, the
// highest (the lower mode on a tie), stays current. With every counter at 0 nothing changes.
void evaluate(NegoWork* w) {
  s32 best = 0;
  for (s32 m = 0; m < NEGO_MODES; ++m) {
    if (w->counter[m] > best) {
      best = w->counter[m];
      w->mode = u32(m);
      setNego(m);
    }
  }
}

ProcWord nego(ProcessRecord* self) {
  NegoWork* w = nego_work(self);
  if (!w) return PROC_END;
  // Taken before the end check, so the last run still refreshes the counts.
  for (s32 m = 0; m < NEGO_MODES; ++m) w->snapshot[m] = w->counter[m];
  if (w->run == 1) return PROC_END;
  setNego(s32(w->mode));
  return PROC_CONTINUE;
}

void negoDell(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

bool valid_mode(s32 mode) { return mode >= 0 && mode < NEGO_MODES; }

}  // namespace

ProcessRecord* k_createNego3D(ProcessRecord* parent) {
  auto* w = static_cast<NegoWork*>(custom_calloc(1, sizeof(NegoWork), MEM_CATEGORY_GAME, "k_nego", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "3d negotiater", nego, negoDell, w);
  if (!p) custom_free(w);
  return p;
}

// Requests add up: two calls for a mode need two k_negoSetDeactive calls, or one
// k_negoClearActive, to withdraw them.
void k_negoSetActive(ProcessRecord* p, s32 mode) {
  NegoWork* w = nego_work(p);
  if (!w || !valid_mode(mode)) return;
  ++w->counter[mode];
  evaluate(w);
}

void k_negoSetDeactive(ProcessRecord* p, s32 mode) {
  NegoWork* w = nego_work(p);
  if (!w || !valid_mode(mode)) return;
  // The floor at 0 keeps a surplus release from cancelling a later request. When the last request
  // of all goes, evaluate finds no winner and the current mode stays in force.
  if (w->counter[mode] > 0) --w->counter[mode];
  evaluate(w);
}

void k_negoClearActive(ProcessRecord* p, s32 mode) {
  NegoWork* w = nego_work(p);
  if (!w || !valid_mode(mode)) return;
  w->counter[mode] = 0;
  evaluate(w);
}

// Gives the live mode, not a snapshot. Without a work block the result is 0, which is also a valid
// mode number.
s32 k_negoGetActive(ProcessRecord* p) {
  NegoWork* w = nego_work(p);
  return w ? s32(w->mode) : 0;
}

s32 k_negoGetActiveCounter(ProcessRecord* p, s32 mode) {
  NegoWork* w = nego_work(p);
  return w && valid_mode(mode) ? w->snapshot[mode] : 0;
}

ProcessRecord* k_dngNegotiator() { return k_getDngWk()->nego; }

// ---- the switches ----

void k_dungeonNormalEnable() {
  DngWk* wk = k_getDngWk();
  set_flag(wk->cameraCtl, PROC_FLAG_STOPPED, false);
  set_flag(wk->pad, PROC_FLAG_STOPPED, false);
  set_flag(wk->observer, PROC_FLAG_NEUTRAL_PAD, false);
}
void k_dungeonNormalDisable() { set_flag(k_getDngWk()->pad, PROC_FLAG_STOPPED, true); }
void k_dungeonFreezeEnable() {
  DngWk* wk = k_getDngWk();
  set_flag(wk->cameraCtl, PROC_FLAG_STOPPED, true);
  set_flag(wk->pad, PROC_FLAG_STOPPED, true);
  set_flag(wk->observer, PROC_FLAG_NEUTRAL_PAD, false);
}
void k_dungeonFreezeDisable() {}
void k_dungeonCameraFreezeEnable() {
  DngWk* wk = k_getDngWk();
  set_flag(wk->cameraCtl, PROC_FLAG_STOPPED, true);
  set_flag(wk->pad, PROC_FLAG_STOPPED, false);
  set_flag(wk->observer, PROC_FLAG_NEUTRAL_PAD, false);
}
void k_dungeonCameraFreezeDisable() {}
void k_dungeonEventEnable() {
  DngWk* wk = k_getDngWk();
  set_flag(wk->cameraCtl, PROC_FLAG_STOPPED, true);
  set_flag(wk->pad, PROC_FLAG_STOPPED, true);
  set_flag(wk->observer, PROC_FLAG_NEUTRAL_PAD, true);
}
void k_dungeonEventDisable() {}
void k_dungeonAllFreezeEnable() {
  DngWk* wk = k_getDngWk();
  set_flag(wk->cameraCtl, PROC_FLAG_STOPPED, true);
  set_flag(wk->pad, PROC_FLAG_STOPPED, true);
  set_flag(wk->observer, PROC_FLAG_NEUTRAL_PAD, true);
}

// Within a case the Disable calls must come before the Enable call, because k_dungeonNormalDisable
// stops the pad. In NEGO_CAMERA the later k_dungeonCameraFreezeEnable lets the pad run again; in
// reverse order it would stay stopped. The battle is awake in NEGO_BATTLE only.
void setNego(s32 mode) {
  switch (mode) {
    case NEGO_ALL_FREEZE:
      k_dungeonAllFreezeEnable();
      D_BTLCTL_SleepBattle();
      D_CMDPNL_DisableExternalControl();
      break;
    case NEGO_EVENT:
      k_dungeonNormalDisable();
      k_dungeonFreezeDisable();
      k_dungeonCameraFreezeDisable();
      D_BTLCTL_SleepBattle();
      k_dungeonEventEnable();
      D_CMDPNL_DisableExternalControl();
      break;
    case NEGO_CAMERA:
      k_dungeonNormalDisable();
      k_dungeonFreezeDisable();
      k_dungeonEventDisable();
      D_BTLCTL_SleepBattle();
      k_dungeonCameraFreezeEnable();
      D_CMDPNL_DisableExternalControl();
      break;
    case NEGO_FREEZE:
      k_dungeonNormalDisable();
      k_dungeonCameraFreezeDisable();
      k_dungeonEventDisable();
      D_BTLCTL_SleepBattle();
      k_dungeonFreezeEnable();
      D_CMDPNL_DisableExternalControl();
      break;
    case NEGO_JUMP:
    // Only the pad flag is written here. Camera and observer keep what the previous mode left,
    // including one that evaluate applied a moment earlier in the same scan.
    case NEGO_CMDPANEL:
      k_dungeonNormalDisable();
      k_dungeonFreezeDisable();
      k_dungeonCameraFreezeDisable();
      D_BTLCTL_SleepBattle();
      D_CMDPNL_DisableExternalControl();
      break;
    // Same process flags as NEGO_CAMERA; the difference is that the command panel accepts external
    // control.
    case NEGO_PANEL_MOVE:
      k_dungeonNormalDisable();
      k_dungeonFreezeDisable();
      k_dungeonEventDisable();
      D_BTLCTL_SleepBattle();
      k_dungeonCameraFreezeEnable();
      D_CMDPNL_EnableExternalControl();
      break;
    case NEGO_BATTLE:
      k_dungeonNormalDisable();
      k_dungeonFreezeDisable();
      k_dungeonCameraFreezeDisable();
      k_dungeonEventDisable();
      // k_dungeonNormalDisable touches only the pad, so a camera stopped by an earlier mode has to
      // be released here.
      set_flag(k_getDngWk()->cameraCtl, PROC_FLAG_STOPPED, false);
      D_BTLCTL_WakeupBattle();
      D_CMDPNL_EnableExternalControl();
      break;
    case NEGO_NORMAL:
      k_dungeonFreezeDisable();
      k_dungeonCameraFreezeDisable();
      k_dungeonEventDisable();
      D_BTLCTL_SleepBattle();
      k_dungeonNormalEnable();
      D_CMDPNL_EnableExternalControl();
      break;
    default: break;
  }
}
