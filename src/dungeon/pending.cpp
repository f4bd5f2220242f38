// Placeholders for dungeon exploration: each does the least that its callers rely on.
#include "dungeon/pending.h"
#include "scripts/y_effscript.h"

#include <cstdio>

#include "core/d_sysm.h"
#include "core/memory.h"
#include "core/vost.h"
#include "dungeon/k_area.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "core/vosttask.h"
#include "platform/notbuilt.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"

// The dungeon visit ends at once by its first kind of exit: back to the school (7), or, for the entry
// at global map 1, after the player has reached global map 65 (the episode's end, 11). The player
// then stands on no dungeon map.
namespace {

ProcWord buddy_choice_proc(ProcessRecord*) { return PROC_END; }

}  // namespace

ProcessRecord* startH_BuddyChoiceDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_BuddyChoiceDraw");
  return regProcess__(parent, 2113, "H_BadyChoiceDraw", buddy_choice_proc, nullptr, nullptr);
}


// The buddy choice is over at once with buddies chosen.
s32 syncH_BuddyChoiceDraw(ProcessRecord*) {
  vostNotBuilt("syncH_BuddyChoiceDraw");
  return 1;
}
s32 ansH_BuddyChoiceDraw(ProcessRecord*) { return 1; }
// The display of the current buddies, opened from the status screen: it closes at once.
ProcessRecord* startH_DispBuddyDraw(ProcessRecord* parent) {
  vostNotBuilt("startH_DispBuddyDraw");
  return vostClosedScreen(parent, "H_DispBuddyDraw");
}

namespace {
ProcWord madame_proc(ProcessRecord*) { return PROC_END; }
}  // namespace

ProcessRecord* startH_GetBuddyDraw(ProcessRecord* parent, u16 buddy) {
  vostNotBuilt("startH_GetBuddyDraw");
  const s32 n = buddy & 0xFF;
  if (n >= 1 && n <= 26) SetGameFlag(u16(500 + n), "h_badysel.c", __LINE__);
  return regProcess__(parent, 2113, "H_BadyChoiceDraw", madame_proc, nullptr, nullptr);
}


ProcessRecord* k_createDungeonMain_forBromelCall(ProcessRecord* menu, s32, s32, s32) {
  vostNotBuilt("k_createDungeonMain_forBromelCall");
  ProcessRecord* p = vostClosedScreen(D_SYSM_GetParent(menu), "dungeon main proc");
  D_SYSM_SetRunProc(menu, p);
  return p;
}

namespace {
s32 g_script_shake;
}  // namespace

s32* k_dngScriptShakeWord() {
  vostNotBuilt("k_dngScriptShakeWord");
  return &g_script_shake;
}

// The examine icon is not refreshed until examination is built.
void k_changeIcon2D(ProcessRecord*) { vostNotBuilt("k_changeIcon2D"); }

// ---- what battle asks of the dungeon ----
s32 k_returnBGM = -1;
s32 k_soundSwitch = 1;
