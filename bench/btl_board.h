// A battle on a hit map, without the rest of the game, for the battle's benchmarks: the console's
// memory and kernel, the store, the battle control with its hero and a running turn process; and
// the transfer log's lines sent nowhere while a benchmark runs.
#pragma once
#include <cstdint>
#include <cstdio>

#include <fcntl.h>
#include <unistd.h>

#include "battle/d_btlctl.h"
#include "battle/d_btltrg.h"
#include "battle/d_btlwk.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_hit2d.h"
#include "platform/ee/memory.h"
#include "platform/kernel/kernel.h"
#include "state/vost_dat.h"

namespace btlbench {

// The transfer log says every cell it is told: the figures are of the battle, not of the terminal,
// so its lines go nowhere while a benchmark runs and the reporter has the terminal back after.
struct Quiet {
  Quiet() {
    std::fflush(stdout);
    saved = dup(1);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, 1);
    close(null);
  }
  ~Quiet() {
    std::fflush(stdout);
    dup2(saved, 1);
    close(saved);
  }
  Quiet(const Quiet&) = delete;
  Quiet& operator=(const Quiet&) = delete;
  int saved;
};

// The battle up on the map (which it owns from then on) and down again, so that no job thread
// outlives a benchmark. `hero` is the control's hero; `ok` is false when there was no map.
struct Board {
  explicit Board(Hit2DMap* map) {
    ee_memory_init();
    ee_kernel_init();
    Init_StBuff();
    k_clearDngWkAll();
    k_getDngWk()->hit2d = map;
    if (!map) return;
    ctl = D_BTLCTL_StartProc(nullptr);
    ProcessRecord* wk = D_BTLWK_StartProc(ctl);
    BtlCtlWork* w = D_BTLCTL_GetCtlWork();
    w->btlWk = wk;
    w->flags |= BTLCTL_RUNNING;
    hero = w->hero;
    ok = true;
  }
  ~Board() {
    if (ctl) {
      D_BTLCTL_GetCtlWork()->flags &= ~BTLCTL_RUNNING;
      killProcess(ctl);
      for (int i = 0; i < 3; ++i) processMain();  // the turn process ends its job thread
    }
    k_deleteHit2D(k_getDngWk()->hit2d);
    k_getDngWk()->hit2d = nullptr;
  }
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;
  ProcessRecord* ctl = nullptr;
  BtlTarget* hero = nullptr;
  bool ok = false;
};

// A target's full reach field, as the job thread computes it.
inline void field(BtlTarget* t) {
  D_BTLWK_ResetTargetField(t);
  D_BTLWK_CalculateTargetField(u32(uintptr_t(t)));
  t->lastTrans = D_BTLWK_GetLastTrans();
}

}  // namespace btlbench
