// The command panel ("D_CMDPNL"): one process per dungeon visit that reads the buttons and starts the
// player's commands (the command hub, examine, jump, item use, a buddy's active skill), flips the ring
// of command icons between its command page and its weapon page, hides the HUD while L2 is held, ends
// the hero's turn in battle, and keeps the icons' enabled and flashing states in line with the hero's
// AP, statuses and weapons. In battle it takes input only during the hero's move phase.
#pragma once
#include "platform/types.h"

struct ProcessRecord;

// The running command.
enum : s32 {
  CMDPNL_CMD_HUB = 0,
  CMDPNL_CMD_CHECK = 1,
  CMDPNL_CMD_JUMP = 2,
  CMDPNL_CMD_ITEM = 3,
  CMDPNL_CMD_BUDDY = 4,
};

// Flags of the panel.
enum : u32 {
  CMDPNL_PAGE_SWITCH = 0x1,     // a page switch was asked; the weapons wake when it settles
  CMDPNL_RUNNING = 0x2,         // a command runs
  CMDPNL_EXTERNAL = 0x8,        // the negotiator (and battle sleep) let the panel act
  CMDPNL_BATTLE = 0x10,         // the battle lets the panel act (hero move phase, outside battle)
  CMDPNL_HIDDEN = 0x20,         // the HUD is hidden
  CMDPNL_SKILL_SELECT = 0x80,   // a buddy skill selection is open
  CMDPNL_SYNC_ARM = 0x800,      // waiting for the weapons to settle after a shot
};

struct CmdPnlWork {
  ProcessRecord* command;  // the process of the running command (hub, examination, item use)
  s32 mode;                // CMDPNL_CMD_*
  u32 flags;
  s32 buddy;               // the party slot whose active skill is in focus
};

ProcessRecord* D_CMDPNL_StartProc(ProcessRecord* parent);
// The visit's panel work (0 without a panel).
CmdPnlWork* D_CMDPNL_GetWork();

void D_CMDPNL_EnableExternalControl();
void D_CMDPNL_DisableExternalControl();
void D_CMDPNL_EnableExternalControl2();
void D_CMDPNL_DisableExternalControl2();
// 1 when the player controller stands idle.
s32 D_CMDPNL_EnableCommand();
// 1 when commands are enabled and the ring shows the weapon page.
s32 D_CMDPNL_GetReadyItem();
// 1 on the weapon page; 1 while the ring is turning or hidden.
s32 D_CMDPNL_GetMode();
s32 D_CMDPNL_PanelMoveing();
void D_CMDPNL_Visible(ProcessRecord* panel);
void D_CMDPNL_Invisible(ProcessRecord* panel);
s32 D_CMDPNL_IsInvisible();
void D_CMDPNL_ChangePanel();
void D_CMDPNL_Update();
void D_CMDPNL_UpdatePanelStat();
void D_CMDPNL_UpdatePanelStat_ArmInit(ProcessRecord* arms);
void D_CMDPNL_StartSyncArm();
void D_CMDPNL_SetSilentMode(ProcessRecord* panel);
void D_CMDPNL_FinishSkillMode(ProcessRecord* panel);
void D_CMDPNL_FinishCommandMode(ProcessRecord* panel);
