/*
 * Finds a map's breakable wall in its hit map, shows the whole or the broken model to match the
 * game flag, and plays the explosion between the two. k_startBreakBrickAnim starts a process that
 * goes through states 0 to 3: load the billboard file, break the wall, fade the dust while the
 * break model plays out, then restore the dust's colour and end. Models and dust come from the
 * shared DngWk. The flag decides which model shows, so it must be set before k_switchBrokenWall is
 * called.
 */
#include "dungeon/k_brkwall.h"

#include <cstdio>

#include "battle/d_btlwk.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_camera.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fade3d.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_nego.h"
#include "particles/t_particle.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

const char kSrc[] = "k_brkwall.c";
constexpr s32 kGroup = 36;
constexpr s32 kFrames = 120;

struct BreakWallWork {
  s32 state;
  BlbrdSprite* explosion;
  ProcessRecord* blur;
  u8 dust[4];
  u8 saved[4];
  // Float copy of saved. The fade scales from it each frame, so rounding in dust never adds up.
  f32 savedReal[4];
  s32 framesLeft;
};

struct WallCell {
  u16 layer, x, y;
  s32 kind;
};

// The last qualifying wall cell of the current map.
bool find_wall(WallCell* out) {
  const Hit2DMap* m = k_getDngWk()->hit2d;
  if (!m) return false;
  bool found = false;
  for (u16 l = 0; l < m->layerNum && l < HIT2D_LAYER_MAX; ++l) {
    if (!m->cell[l]) continue;
    for (u16 y = 0; y < m->layer[l].height; ++y)
      for (u16 x = 0; x < m->layer[l].width; ++x) {
        const Hit2DCell& c = m->cell[l][size_t(y) * m->layer[l].width + x];
        const s32 kind = s32((c.param >> 24) & 0xF);
        if ((c.type & 0x1) && !(c.type & 0x8) && (kind == 3 || kind == 4)) {
          *out = WallCell{l, x, y, kind};
          found = true;
        }
      }
  }
  return found;
}

u16 wall_flag() { return u16(1000 + (k_getDngWk()->hit2d ? k_getDngWk()->hit2d->mapId : 0)); }
bool broken() { return ChkGameFlag(wall_flag(), kSrc, __LINE__) != 0; }

// Byte 0 goes lowest, matching the shifts that unpack the colour in do_break, so c[3] is the top
// byte, the one the sequence fades.
u32 pack(const u8* c) { return u32(c[0]) | u32(c[1]) << 8 | u32(c[2]) << 16 | u32(c[3]) << 24; }

void do_break(BreakWallWork* w, const WallCell& cell) {
  DngWk* d = k_getDngWk();
  f32 p[3];
  St_GetPos(0, p);
  RwV3d W{};
  k_hit2d2V3d(&W, cell.layer, cell.x, cell.y);
  const s32 dir = k_breakWallDirection(cell.kind, p[0], p[2], W.x, W.z);
  if (d->breakWall) {
    k_dffSetRotate2(d->breakWall, dir);
    k_dffSetTrans(d->breakWall, &W);
  }
  if (d->breakDust) {
    T_tsk_SetParticlePXYZ(d->breakDust, W.x, W.y, W.z);
    const u32 c = T_tsk_GetParticleColor(d->breakDust);
    for (s32 i = 0; i < 4; ++i) {
      w->dust[i] = w->saved[i] = u8(c >> (8 * i));
      w->savedReal[i] = f32(w->saved[i]);
    }
  }
  W.y += 1.4f;
  // Moves the explosion 0.9 off the wall towards the player: direction 1 means the player stands
  // at a larger z, so z grows. Direction 4 lifts instead, the dust to 3.6 above the cell's point
  // and the explosion to 4.6.
  switch (dir) {
    case 4:
      W.y += 2.2f;
      if (d->breakDust) T_tsk_SetParticlePXYZ(d->breakDust, W.x, W.y, W.z);
      W.y += 1.0f;
      break;
    case 1: W.z += 0.9f; break;
    case 2: W.x += 0.9f; break;
    case 3: W.z -= 0.9f; break;
    default: W.x -= 0.9f; break;
  }
  w->explosion = H_CreateBlbrd3D(kGroup, 0, &W, 2, 70.0f);
  std::printf("\n--------> explosion!! %f %f %f\n\n", double(W.x), double(W.y), double(W.z));
  // The base (0, 0.9, -1) is the second frame's resting place in the camera rig, so the shake
  // swings about it and ends on it.
  if (RwFrame* f = k_cameraGetSecondFrame(d->cameraCtl))
    createShakeCamera__(d->observer ? d->observer : d->cameraCtl, f, 20, 20, 20, 20, 1, 0.0f, 0.9f, -1.0f);
  if (d->breakWall) k_dffSetStatus(d->breakWall, 0xA800);
  if (d->breakDust) T_tsk_StartParticle(d->breakDust);
  ReqSe(149);
  SetGameFlag(wall_flag(), kSrc, __LINE__);
  k_switchBrokenWall(d->worldSlot);
  D_BTLWK_RegisterTrans(0, cell.layer, cell.x, cell.y, 1);
}

ProcWord sequence(ProcessRecord* self) {
  auto* w = static_cast<BreakWallWork*>(self->data);
  if (!w) return PROC_END;
  DngWk* d = k_getDngWk();
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(kGroup, kSrc, __LINE__);
      w->blur = k_createBlur(self, 160);
      if (d->breakDust) T_tsk_SetVisibleParticle(d->breakDust, 1);
      w->state = 1;
      break;
    case 1: {
      // Polled each frame until the billboard file is ready. A map with no wall cell then ends the
      // process before anything is broken.
      if (H_ChkSetupEndBlbrd(kGroup) != 1) break;
      WallCell cell{};
      if (!find_wall(&cell)) return PROC_END;
      do_break(w, cell);
      w->state = 2;
      break;
    }
    case 2:
      if (w->framesLeft >= 1) {
        --w->framesLeft;
        // Scales from the saved top byte: 240 gives 238 at 119 frames left and 120 at 60.
        w->dust[3] = u8(s32(w->savedReal[3] / f32(kFrames) * f32(w->framesLeft)));
        if (d->breakDust) T_tsk_SetParticleColor(d->breakDust, pack(w->dust));
      } else {
        // Entered once: it leaves framesLeft at -1 and the byte at 0, so later frames only do the
        // model check below.
        if (w->dust[3] != 0 || w->framesLeft == 0) {
          w->dust[3] = 0;
          if (d->breakDust) {
            T_tsk_SetParticleColor(d->breakDust, pack(w->dust));
            T_tsk_StopParticle(d->breakDust);
            T_tsk_ClearParticle(d->breakDust);
            T_tsk_SetVisibleParticle(d->breakDust, 0);
          }
          w->framesLeft = -1;
        }
        // do_break set 0x800 on the break model as part of 0xA800. The state moves on when that
        // bit is gone, or at once without a live model.
        if (!d->breakWall || !existProcess(d->breakWall) || !(k_dffGetStatus(d->breakWall) & 0x800)) w->state = 3;
      }
      break;
    default:
      if (d->breakDust) T_tsk_SetParticleColor(d->breakDust, pack(w->saved));
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void sequence_dell(ProcessRecord* self) {
  auto* w = static_cast<BreakWallWork*>(self->data);
  if (!w) return;
  if (w->explosion) H_DestroyBlbrd(w->explosion);
  _H_ReleaseBlbrdFile(kGroup, kSrc, __LINE__);
  if (ProcessRecord* nego = k_dngNegotiator()) k_negoSetDeactive(nego, NEGO_FREEZE);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Kind 4 ignores the player. Otherwise x decides, and z only when both x are exactly equal: player
// (10, 5) with wall (10, 8) gives 3, player (9, 5) gives 0.
s32 k_breakWallDirection(s32 kind, f32 px, f32 pz, f32 wx, f32 wz) {
  if (kind == 4) return 4;
  if (px == wx) return pz < wz ? 3 : 1;
  return px < wx ? 0 : 2;
}

RpClump* k_getBrokenWallClump() {
  WallCell c{};
  DngWk* d = k_getDngWk();
  const s32 slot = d->worldSlot;
  if (slot < 0 || slot >= DNG_WORLD_SLOTS || !find_wall(&c) || broken()) return nullptr;
  return d->wall[slot][0] ? k_dffGetClump(d->wall[slot][0]) : nullptr;
}

// Reports the cell even after the wall is broken, since the flag is not asked. Each pointer may be
// null, and on 0 none is written.
s32 k_getBrokenWallPosition(u16* layer, u16* x, u16* y) {
  WallCell c{};
  if (!find_wall(&c)) return 0;
  if (layer) *layer = c.layer;
  if (x) *x = c.x;
  if (y) *y = c.y;
  return 1;
}

void k_switchBrokenWall(s32 slot) {
  DngWk* d = k_getDngWk();
  if (slot < 0 || slot >= DNG_WORLD_SLOTS || !d->wall[slot][0]) return;
  ProcessRecord* whole = d->wall[slot][0];
  ProcessRecord* brk = d->wall[slot][1];
  if (broken()) {
    k_dffResetStatus(whole, 0x8000);
    if (brk) k_dffSetStatus(brk, 0x8040);
  } else {
    k_dffSetStatus(whole, 0x8040);
    if (brk) k_dffResetStatus(brk, 0x8000);
  }
}

ProcessRecord* k_startBreakBrickAnim(ProcessRecord* parent) {
  if (searchProcessName("break wall sequence")) return nullptr;
  auto* w = static_cast<BreakWallWork*>(custom_calloc(1, sizeof(BreakWallWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  w->framesLeft = kFrames;
  ProcessRecord* p = regProcess__(parent, 10, "break wall sequence", sequence, sequence_dell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  // Taken only after the process exists, because its destructor is what releases the freeze.
  if (ProcessRecord* nego = k_dngNegotiator()) k_negoSetActive(nego, NEGO_FREEZE);
  return p;
}

s32 k_breakWallState(ProcessRecord* p) {
  // The proc comparison shows that data is a BreakWallWork before the cast.
  if (!p || p->proc != sequence || !p->data) return -1;
  return static_cast<BreakWallWork*>(p->data)->state;
}
