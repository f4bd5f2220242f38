// The dungeon pad ("dungeon pad proc"): the first controller's buttons as the player's commands while
// the player explores. The main process stops it (flag 0x20) while the player may not act.
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_nego.h"
#include "dungeon/k_pad.h"
#include "dungeon/pending.h"

namespace {

struct PadWork {
  u16 previous;
};

ProcWord padProc(ProcessRecord* self) {
  auto* w = static_cast<PadWork*>(self->data);
  if (!w) return PROC_END;
  DngWk* wk = k_getDngWk();
  // While the rope gun's model has this bit set, which k_shootRopeGun sets with each shot, no
  // command is registered and Start is ignored.
  if (wk->wire && existProcess(wk->wire) && (k_dffGetStatus(wk->wire) & 0x800u)) return PROC_CONTINUE;
  const u16 held = padinfo[0].held;
  // Holding cross halves the frames a command is given, from 22 to 11.
  const u32 frames = (held & PAD_CROSS) ? 11 : 22;
  const bool climbing = k_frameGetStatus(wk->frameCtl) & FRAME_CLIMBING;
  const bool side = held & PAD_R2;
  u32 kind = 0;
  // One command at most per step: up wins over down, down over left, left over right.
  if (held & PAD_UP) {
    kind = climbing ? FCMD_UP : side ? FCMD_SIDE_FORWARD : FCMD_FORWARD;
  } else if (held & PAD_DOWN) {
    if (climbing) {
      // The claim is raised only while the counter reads zero, so holding down does not add
      // another claim in every frame.
      if (k_negoGetActiveCounter(wk->nego, NEGO_PANEL_MOVE) == 0) k_negoSetActive(wk->nego, NEGO_PANEL_MOVE);
      kind = FCMD_DOWN;
    } else {
      kind = side ? FCMD_SIDE_BACK : FCMD_TURN_AROUND;
    }
  } else if (held & PAD_LEFT) {
    // While climbing, left and right leave kind at 0 and nothing is registered.
    if (!climbing) kind = side ? FCMD_SIDE_LEFT : FCMD_TURN_LEFT;
  } else if (held & PAD_RIGHT) {
    if (!climbing) kind = side ? FCMD_SIDE_RIGHT : FCMD_TURN_RIGHT;
  }
  if (kind) k_frameRegistCommand(wk->frameCtl, frameCommand(kind, frames), 0);
  if (padinfo[0].pressed & PAD_START) k_switchGoggle(0);
  w->previous = held;
  return PROC_CONTINUE;
}

void padDell(ProcessRecord* self) {
  custom_free(self->data);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* k_createDungeonPad(ProcessRecord* frame) {
  auto* w = static_cast<PadWork*>(custom_calloc(1, sizeof(PadWork), MEM_CATEGORY_GAME, "k_pad", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(frame, 10, "dungeon pad proc", padProc, padDell, w);
  // After a successful registration padDell frees the block; this covers the failed one.
  if (!p) custom_free(w);
  return p;
}
