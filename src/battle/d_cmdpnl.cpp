/*
 * Runs the command panel as one process that reads pad 0 each frame and carries at most one
 * command at a time. D_CMDPNL_Proc first serves the weapon wait and a running command, then hiding
 * and page switching, and only then lets idle_commands start something new. A started command sets
 * CMDPNL_RUNNING and locks the player; sync_command polls it, and D_CMDPNL_FinishCommandMode
 * unlocks the player again. The flags in CmdPnlWork join these steps, while the page shown is read
 * back from the icon display rather than stored here.
 */
#include "battle/d_cmdpnl.h"

#include <cstdio>

#include "battle/d_bdyctl.h"
#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "battle/d_upstat.h"
#include "battle/pending.h"
#include "core/hh_pad.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/h_btlvital.h"
#include "dungeon/h_cmdicon.h"
#include "dungeon/h_radar.h"
#include "dungeon/h_voice.h"
#include "dungeon/k_check.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_observer.h"
#include "dungeon/pending.h"
#include "state/h_cmdsum.h"
#include "state/vost_dat.h"

namespace {

ProcessRecord* g_panel;

// The hero may not act under this bad status: no face-button command, no jump, no item.
constexpr u32 kHeroBound = 0x40;
constexpr s32 kCheckAp = 10;
constexpr s32 kJumpAp = 60;
// The hub's command that leaves the dungeon.
constexpr u16 kHubLeave = 17;

// The existence check comes before the data is read, so callers get null once the panel process
// has gone.
CmdPnlWork* work() { return g_panel && existProcess(g_panel) ? static_cast<CmdPnlWork*>(g_panel->data) : nullptr; }

bool in_battle() { return D_BTLCTL_RunningBattle() != 0; }

// Without a control work or a hero this gives 0, which in battle refuses each command that costs
// AP.
s32 hero_ap() {
  const BtlCtlWork* c = D_BTLCTL_GetCtlWork();
  return c && c->hero ? D_BTLTRG_GetAp(c->hero) : 0;
}

bool hero_bound() { return (St_GetBadStatus(0) & kHeroBound) != 0; }

void lock_player() { k_negoSetActive(k_getDngWk()->nego, NEGO_CMDPANEL); }
void release_player() { k_negoSetDeactive(k_getDngWk()->nego, NEGO_CMDPANEL); }

void put_away() {
  D_ARMCTL_TakeArms();
  D_ARMCTL_Passive();
}

// The weapons wake again when the ring shows the weapon page.
void wake_on_weapon_page() {
  if (D_CMDPNL_GetMode() == 1) D_ARMCTL_Active();
}

// The first party slot from `from` on whose active skill has uses left, or -1.
s32 slot_with_uses(s32 from) {
  const s32 n = D_BDYCTL_GetBuddyNum();
  for (s32 s = from < 0 ? 0 : from; s < n && s < 2; ++s)
    if (D_BDYCTL_GetBuddyActiveCount(s) > 0) return s;
  return -1;
}

void start(CmdPnlWork* w, s32 mode) {
  w->mode = mode;
  w->flags |= CMDPNL_RUNNING;
}

// The face buttons of the command page.
void proc_command(ProcessRecord* self, CmdPnlWork* w) {
  // Input is dropped until the weapons have settled, and for as long as the bad status binds the
  // hero.
  if (!D_ARMCTL_IsStable() || hero_bound()) return;
  const u16 pressed = padinfo[0].pressed;
  if (pressed & PAD_CIRCLE) {
    // The price counts in battle only: 9 AP is refused with the voice cue, 10 is enough.
    if (in_battle() && hero_ap() < kCheckAp) {
      ReqVoiceNaviSe(29);
      return;
    }
    w->command = k_createCheckup(self);
    // Leaving before start() keeps CMDPNL_RUNNING clear, so idle_commands does not lock the player
    // for a command that was never made.
    if (!w->command) return;
    start(w, CMDPNL_CMD_CHECK);
    std::printf("cmdpnl : check command start.\n");
    // D_CMDPNL_FinishCommandMode makes the closing call, for the check and item modes alike.
    if (in_battle()) D_BTLWK_StartItemWork();
  } else if (pressed & PAD_SQUARE) {
    if (in_battle() && hero_ap() < kJumpAp) {
      ReqVoiceNaviSe(29);
      return;
    }
    if (H_RadarJumpSet(k_getDngWk()->radar) && k_checkJumpButton()) {
      start(w, CMDPNL_CMD_JUMP);
      ReqSe(147);
      std::printf("cmdpnl : jump command start.\n");
    }
  } else if (pressed & PAD_TRIANGLE) {
    w->command = k_createUseEventItem(self);
    if (!w->command) return;
    start(w, CMDPNL_CMD_ITEM);
    ReqSe(1);
    std::printf("cmdpnl : item command start.\n");
    if (in_battle()) D_BTLWK_StartItemWork();
  }
}

// The buddy skill selection while it is open.
void update_command(ProcessRecord* self, CmdPnlWork* w) {
  if (w->mode != CMDPNL_CMD_BUDDY || !(w->flags & CMDPNL_SKILL_SELECT)) return;
  // Buttons are ignored while a skill loads or the stack still works, so the focus cannot move
  // under a skill that was just chosen.
  if (D_BDYCTL_SyncLoad() || D_BDYCTL_SyncStack()) return;
  const u16 pressed = padinfo[0].pressed;
  if (pressed & PAD_L1) {
    D_BDYCTL_OutFocus();
    // Starts after the current slot, so a buddy with no uses left is skipped.
    const s32 next = slot_with_uses(w->buddy + 1);
    if (next < 0) {
      D_CMDPNL_FinishSkillMode(self);
      return;
    }
    w->buddy = next;
    D_BDYCTL_InFocus(next);
    ReqSe(3);
    return;
  }
  // Also closes the selection without a button once the chosen buddy has no uses left. After a
  // last use this waits for the load and stack checks above.
  if ((pressed & PAD_CROSS) || D_BDYCTL_GetBuddyActiveCount(w->buddy) <= 0) {
    D_BDYCTL_OutFocus();
    D_CMDPNL_FinishSkillMode(self);
    return;
  }
  // A skill is accepted only with the targets stable and, in battle, with no end check pending.
  // Otherwise the press is lost and the selection stays open.
  if ((pressed & PAD_CIRCLE) && D_BTLCTL_IsStableTargets() && !(in_battle() && D_BTLWK_SyncEndCheck())) {
    D_BDYCTL_RegisterSkill(0, D_BDYCTL_GetBuddyId(w->buddy));
    // With bit 0x40 set the skill is registered but costs no use.
    if (!(g_btlctl_flags2 & 0x40)) D_BDYCTL_DecBuddyActiveCount(w->buddy);
  }
}

// 1 while the running command goes on.
s32 sync_command(CmdPnlWork* w) {
  switch (w->mode) {
    case CMDPNL_CMD_HUB: {
      if (w->command && existProcess(w->command)) {
        // Starts at a value that differs from kHubLeave, so the dungeon is left only if the hub
        // really reported that choice.
        u16 chosen = 0xFFFF;
        if (!H_GetCmdSum(w->command, &chosen)) return 1;
        if (chosen == kHubLeave) k_dngeonSetStatus(DNG_LEAVE_HOME);
      }
      // Reached both after a choice and when the hub process has ended by itself; either way the
      // weapons put away at the start wake again.
      w->command = nullptr;
      D_ARMCTL_Active();
      return 0;
    }
    case CMDPNL_CMD_CHECK:
    case CMDPNL_CMD_ITEM:
      if (w->command && existProcess(w->command)) return 1;
      w->command = nullptr;
      return 0;
    case CMDPNL_CMD_JUMP:
      // The jump goes on while either side is busy: the global jump itself or the radar.
      return D_UPSTAT_SyncGlobalJump() || !H_RadarSync(k_getDngWk()->radar) ? 1 : 0;
    case CMDPNL_CMD_BUDDY: return (w->flags & CMDPNL_SKILL_SELECT) ? 1 : 0;
    default: return 0;
  }
}

// The commands of a frame with the panel allowed and the player idle.
void idle_commands(ProcessRecord* self, CmdPnlWork* w) {
  const u16 pressed = padinfo[0].pressed;
  const bool battle = in_battle();
  // SELECT has two meanings: outside battle it opens the hub, in battle it ends the hero's turn,
  // which also needs an idle buddy stack.
  if ((pressed & PAD_SELECT) && !battle && D_ARMCTL_IsStable()) {
    w->command = start2H_CmdSumDraw(self, 3);
    start(w, CMDPNL_CMD_HUB);
    put_away();
  } else if ((pressed & PAD_L1) && D_BDYCTL_GetBuddyNum() > 0 && D_ARMCTL_IsStable()) {
    D_BDYCTL_Change();
    const s32 s = slot_with_uses(0);
    // With no uses left in either slot nothing starts, and the weapons stay out.
    if (s >= 0) {
      put_away();
      w->buddy = s;
      D_BDYCTL_InFocus(s);
      ReqSe(3);
      start(w, CMDPNL_CMD_BUDDY);
      w->flags |= CMDPNL_SKILL_SELECT;
    }
  } else if ((pressed & PAD_SELECT) && battle && D_ARMCTL_IsStable() && !D_BDYCTL_SyncStack()) {
    ReqSe(3);
    put_away();
    D_BTLCTL_FinishHeroTurn();
  } else if (D_CMDPNL_GetMode() == 0 && !D_CMDPNL_PanelMoveing()) {
    proc_command(self, w);
  }
  // One lock for all branches, taken only if a command started; ending the hero's turn sets no
  // running flag and so takes none here.
  if (w->flags & CMDPNL_RUNNING) lock_player();
}

ProcWord D_CMDPNL_Proc(ProcessRecord* self) {
  auto* w = static_cast<CmdPnlWork*>(self->data);
  if (!w) return PROC_CONTINUE;
  const u16 held = padinfo[0].held, pressed = padinfo[0].pressed;
  // Outside battle the panel stands still until the weapons are stable, then frees the player
  // locked by D_CMDPNL_StartSyncArm. In battle the flag stays set and the rest of the frame runs.
  if (w->flags & CMDPNL_SYNC_ARM) {
    if (!in_battle()) {
      if (!D_ARMCTL_IsStable()) return PROC_CONTINUE;
      w->flags &= ~CMDPNL_SYNC_ARM;
      release_player();
    }
  }
  // A running command takes the whole frame, so neither the HUD nor the page can change under it.
  // Update comes before sync, so a selection closed in this frame also finishes in it.
  if (w->flags & CMDPNL_RUNNING) {
    update_command(self, w);
    if (!sync_command(w)) D_CMDPNL_FinishCommandMode(self);
    return PROC_CONTINUE;
  }
  // The HUD stays hidden only as long as L2 is held; on release it returns and the frame carries
  // on.
  if (w->flags & CMDPNL_HIDDEN) {
    if (held & PAD_L2) return PROC_CONTINUE;
    D_CMDPNL_Visible(self);
  }
  // Both permissions are needed. A new panel has only CMDPNL_BATTLE, so it takes no commands until
  // D_CMDPNL_EnableExternalControl is called.
  if ((w->flags & (CMDPNL_EXTERNAL | CMDPNL_BATTLE)) != (CMDPNL_EXTERNAL | CMDPNL_BATTLE)) return PROC_CONTINUE;
  if (pressed & PAD_L2) {
    D_CMDPNL_Invisible(self);
    return PROC_CONTINUE;
  }
  if (in_battle() && !D_BTLCTL_IsStableTargets()) return PROC_CONTINUE;
  if (D_BDYCTL_SyncStack() || D_CMDPNL_PanelMoveing()) return PROC_CONTINUE;
  const bool weapons = D_CMDPNL_GetMode() == 1;
  // Set by R1 below and handled only after the panel has stopped moving, because the new page
  // cannot be read before that.
  if (w->flags & CMDPNL_PAGE_SWITCH) {
    if (weapons) D_ARMCTL_Active();
    w->flags &= ~CMDPNL_PAGE_SWITCH;
  }
  // On the weapon page a held face button belongs to the weapons and blocks page switch, buddy
  // selection and SELECT.
  if (weapons && (held & (PAD_SQUARE | PAD_TRIANGLE | PAD_CIRCLE))) return PROC_CONTINUE;
  if ((pressed & PAD_R1) && D_ARMCTL_IsStable()) {
    if (weapons) put_away();
    k_commandPanelAction(1);
    D_CMDPNL_ChangePanel();
    w->flags |= CMDPNL_PAGE_SWITCH;
    return PROC_CONTINUE;
  }
  if (D_CMDPNL_EnableCommand()) idle_commands(self, w);
  return PROC_CONTINUE;
}

void D_CMDPNL_ProcDestroy(ProcessRecord* self) {
  // Clears the pointer only if it still names this panel, so a panel started later keeps its
  // place.
  if (self == g_panel) g_panel = nullptr;
  custom_free(self->data);
  self->data = nullptr;
}

// The colour and flash of one weapon icon (slot 0-2 on icons 6, 5 and 4).
void weapon_icon(ProcessRecord* icons, ProcessRecord* arms, s32 slot, bool battle, s32 ap) {
  const s32 icon = 6 - slot;
  s32 cost = 0;
  // The order matters: D_ARMCTL_EnableAction fills in cost before AP is compared with it. In
  // battle a cost of 30 with 29 AP dims the icon; outside battle AP is not looked at.
  const bool usable = D_ARMCTL_IsExist(arms, slot) && D_ARMCTL_EnableAction(arms, slot, &cost) &&
                      (!battle || ap >= cost);
  H_ChgColorCmdIconDraw(icons, icon, usable ? 0 : 1);
  H_ChgFlickerCmdIconDraw(icons, icon, usable && D_ARMCTL_IsEquip(arms, slot) ? 1 : 0);
  H_DblCmdIconDraw(icons, icon, D_ARMCTL_IsDouble(arms, slot) ? 1 : 0);
}

void update_panel_stat(ProcessRecord* arms) {
  ProcessRecord* icons = k_dngGetCmdIconProc();
  if (!icons) return;
  const bool battle = in_battle(), bound = hero_bound();
  const s32 ap = battle ? hero_ap() : 0;
  const bool jump = k_checkJumpButton() && !bound && (!battle || ap >= kJumpAp);
  H_ChgColorCmdIconDraw(icons, 3, jump ? 0 : 1);
  H_ChgColorCmdIconDraw(icons, 2, bound ? 1 : 0);
  k_changeIcon2D(k_getDngWk()->frameCtl);
  for (s32 slot = 0; slot < 3; ++slot) weapon_icon(icons, arms, slot, battle, ap);
}

}  // namespace

CmdPnlWork* D_CMDPNL_GetWork() { return work(); }

ProcessRecord* D_CMDPNL_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<CmdPnlWork*>(custom_calloc(1, sizeof(CmdPnlWork), MEM_CATEGORY_GAME, "d_cmdpnl", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "D_CMDPNL", D_CMDPNL_Proc, D_CMDPNL_ProcDestroy, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  w->flags = CMDPNL_BATTLE;
  g_panel = p;
  return p;
}

void D_CMDPNL_EnableExternalControl() {
  if (CmdPnlWork* w = work()) w->flags |= CMDPNL_EXTERNAL;
  D_ARMCTL_Active();
}
void D_CMDPNL_DisableExternalControl() {
  if (CmdPnlWork* w = work()) w->flags &= ~CMDPNL_EXTERNAL;
  D_ARMCTL_Passive();
}
void D_CMDPNL_EnableExternalControl2() {
  if (CmdPnlWork* w = work()) w->flags |= CMDPNL_BATTLE;
  D_ARMCTL_Active2();
}
// A hidden HUD is brought back here at once, without waiting for L2 to be released.
void D_CMDPNL_DisableExternalControl2() {
  CmdPnlWork* w = work();
  if (w) w->flags &= ~CMDPNL_BATTLE;
  D_ARMCTL_Passive2();
  if (w && (w->flags & CMDPNL_HIDDEN)) D_CMDPNL_Visible(g_panel);
}

s32 D_CMDPNL_EnableCommand() { return k_frameGetMoveStat(k_getDngWk()->frameCtl) == FRAME_MOVE_IDLE ? 1 : 0; }
s32 D_CMDPNL_GetReadyItem() { return D_CMDPNL_EnableCommand() && D_CMDPNL_GetMode() == 1 ? 1 : 0; }

// Key 4 in place 0 means the weapon page. Each other key gives 0, even the 0 read while the ring
// turns, so a caller that wants the command page must also ask D_CMDPNL_PanelMoveing.
s32 D_CMDPNL_GetMode() {
  CmdIconKey key{};
  return H_GetKeyCmdIconDraw(k_dngGetCmdIconProc(), 0, &key) == 4 ? 1 : 0;
}
s32 D_CMDPNL_PanelMoveing() {
  CmdIconKey key{};
  return H_GetKeyCmdIconDraw(k_dngGetCmdIconProc(), 0, &key) == 0 ? 1 : 0;
}

namespace {
void show_hud(s32 on) {
  DngWk* d = k_getDngWk();
  H_SetVisibleRadarDraw(d->radar, on);
  SetVisibleH_PcVaital(d->vital, on);
  SetVisibleH_CmdIconDraw(d->cmdIcon, on);
  SetVisibleH_VoiceDraw(d->voice, on);
  SetVisibleH_TalkBuddy(d->buddyPanel, on);
}
}  // namespace

// The HUD is switched even without a panel; only the flag needs one.
void D_CMDPNL_Visible(ProcessRecord* panel) {
  show_hud(1);
  if (auto* w = panel ? static_cast<CmdPnlWork*>(panel->data) : nullptr) w->flags &= ~CMDPNL_HIDDEN;
}
void D_CMDPNL_Invisible(ProcessRecord* panel) {
  show_hud(0);
  if (auto* w = panel ? static_cast<CmdPnlWork*>(panel->data) : nullptr) w->flags |= CMDPNL_HIDDEN;
}
s32 D_CMDPNL_IsInvisible() {
  const CmdPnlWork* w = work();
  return w && (w->flags & CMDPNL_HIDDEN) ? 1 : 0;
}

void D_CMDPNL_ChangePanel() {
  // A refused switch is treated as a programming error, so callers check first that the ring is at
  // rest.
  if (!H_R1ChgCmdIconDraw(k_dngGetCmdIconProc())) VOST_ASSERT_FAIL();
}

void D_CMDPNL_Update() { D_ARMCTL_ChangeStat(); }

void D_CMDPNL_UpdatePanelStat() { update_panel_stat(k_getDngWk()->arms); }
// Takes the weapon process from the caller instead of reading it from the dungeon work.
void D_CMDPNL_UpdatePanelStat_ArmInit(ProcessRecord* arms) { update_panel_stat(arms); }

void D_CMDPNL_StartSyncArm() {
  CmdPnlWork* w = work();
  if (!w) return;
  w->flags |= CMDPNL_SYNC_ARM;
  lock_player();
}

// Does nothing unless a buddy command is running. Both finish calls are made here because the
// selection must close before the command does, and the player is free on return instead of a
// frame later.
void D_CMDPNL_SetSilentMode(ProcessRecord* panel) {
  auto* w = panel && existProcess(panel) ? static_cast<CmdPnlWork*>(panel->data) : nullptr;
  if (!w || !(w->flags & CMDPNL_RUNNING) || w->mode != CMDPNL_CMD_BUDDY) return;
  // The event script may only start once the chosen skill has played.
  if (D_BDYCTL_SyncLoad() || D_BDYCTL_SyncStack()) VOST_ASSERT_FAIL();
  D_BDYCTL_OutFocus();
  D_CMDPNL_FinishSkillMode(panel);
  D_CMDPNL_FinishCommandMode(panel);
}

void D_CMDPNL_FinishSkillMode(ProcessRecord* panel) {
  auto* w = panel ? static_cast<CmdPnlWork*>(panel->data) : nullptr;
  if (!w) return;
  wake_on_weapon_page();
  ReqSe(3);
  // Clearing this flag is what makes sync_command report the buddy command as over.
  w->flags &= ~CMDPNL_SKILL_SELECT;
}

void D_CMDPNL_FinishCommandMode(ProcessRecord* panel) {
  auto* w = panel ? static_cast<CmdPnlWork*>(panel->data) : nullptr;
  if (!w) return;
  DngWk* d = k_getDngWk();
  k_frameClearNoActionTime(d->frameCtl);
  release_player();
  w->flags &= ~CMDPNL_RUNNING;
  // The mode outlives the running flag, so it still tells which command ended.
  if ((w->mode == CMDPNL_CMD_CHECK || w->mode == CMDPNL_CMD_ITEM) && in_battle()) D_BTLWK_FinishItemWork();
  static const char* const kNames[] = {"thumbnail", "check", "jump", "item", "buddy"};
  if (w->mode >= 0 && w->mode <= CMDPNL_CMD_BUDDY) std::printf("cmdpnl : %s command finish.\n", kNames[w->mode]);
}
