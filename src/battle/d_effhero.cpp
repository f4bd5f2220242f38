/*
 * Plays one screen effect at a time on the hero's camera and colour filter. A start function
 * claims the work record with the busy flag and a mode, and D_EFFHERO_Proc then advances that mode
 * once per run until D_EFFHERO_Finish frees the record. Camera effects stop the normal camera
 * control, move the camera frame along six key curves and hand control back when the frame
 * animation ends. Colour effects count frames in the shared counter. A death asked for during
 * another effect is queued, and D_EFFHERO_Finish starts it. The start functions reach the record
 * through g_hero and do nothing before D_EFFHERO_StartProc has run.
 */
#include "battle/d_effhero.h"

#include <cstdio>

#include "battle/d_fltcl.h"
#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_camera.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_fade3d.h"
#include "dungeon/pending.h"
#include "engine/core/rwcamera.h"
#include "engine/plugins/rprandom.h"

namespace {

// The first number of a key is its time in seconds and the second its value, with times rising
// along the row. The last time sets how long the curve runs, for instance 4 s for the death
// camera.
#define KEYS(name, ...) constexpr D_ANMKEY name[] = {__VA_ARGS__}
KEYS(g_herocam_die_transx, {0, 0}, {0.5f, -0.2f}, {0.8f, -0.4f}, {0.81f, -0.35f}, {0.83f, -0.38f}, {0.86f, -0.34f},
     {0.88f, -0.42f}, {0.89f, -0.37f}, {0.9f, -0.4f}, {4.0f, -0.4f});
KEYS(g_herocam_die_transy, {0, 0}, {0.15f, 0}, {0.2f, -0.1f}, {0.5f, -0.1f}, {0.75f, -0.2f}, {0.8f, -0.3f},
     {0.81f, -0.2f}, {0.83f, -0.3f}, {0.86f, -0.25f}, {0.88f, -0.3f}, {0.89f, -0.23f}, {0.9f, -0.3f}, {4.0f, -0.3f});
KEYS(g_herocam_die_transz, {0, 0}, {0.75f, 0}, {0.8f, 0.3f}, {0.81f, 0.32f}, {0.83f, 0.28f}, {0.86f, 0.31f},
     {0.88f, 0.3f}, {0.89f, 0.29f}, {0.9f, 0.3f}, {4.0f, 0});
KEYS(g_herocam_die_rotatex, {0, 0}, {0.49f, 0}, {0.5f, 5}, {0.75f, 15}, {0.8f, 25}, {1.49f, 25}, {2.3f, 60}, {4.0f, 80});
KEYS(g_herocam_die_rotatey, {0, 0}, {2.3f, 0}, {3.2f, -10}, {4.0f, -10});
KEYS(g_herocam_die_rotatez, {0, 0}, {1.5f, 0}, {1.8f, 10}, {2.3f, 60}, {2.8f, 80}, {3.2f, 130}, {3.4f, 170}, {4.0f, 190});
// Both keys are zero, so the axis stays still, yet the curve lasts the same 1.5 s as the moving
// curves beside it.
KEYS(g_herocam_duck_flat, {0, 0}, {1.5f, 0});
KEYS(g_herocam_duck_transy, {0, 0}, {0.8f, -0.1f}, {1.3f, -0.3f}, {1.5f, 0});
KEYS(g_herocam_duck_rotatex, {0, 0}, {0.2f, 4}, {0.5f, 10}, {0.8f, 14}, {1.0f, 12}, {1.3f, 14}, {1.5f, 0});
KEYS(g_herocam_duck_rotatey, {0, 0}, {0.5f, 3}, {1.0f, 2.2f}, {1.3f, 0.9f}, {1.5f, 0});
KEYS(g_herocam_duck2_transx, {0, 0}, {0.2f, 0.4f}, {0.8f, 0});
KEYS(g_herocam_duck2_flat, {0, 0}, {0.8f, 0});
KEYS(g_herocam_duck2_transz, {0, 0}, {0.2f, -0.4f}, {0.8f, 0});
KEYS(g_herocam_duck2_rotatex, {0, 0}, {0.2f, -10}, {0.8f, 0});
KEYS(g_herocam_duck2_rotatez, {0, 0}, {0.2f, -3}, {0.8f, 0});
KEYS(g_herocam_duck3_transz, {0, 0}, {0.4f, 1.0f}, {0.8f, 0});
// The turn ends at 360 degrees, the same heading as 0, so no jump shows when the normal camera
// takes over again.
KEYS(g_herocam_duck3_rotatey, {0, 0}, {0.2f, 60}, {0.4f, 180}, {0.8f, 360});
KEYS(g_herocam_duck3_rotatez, {0, 0}, {0.4f, 30}, {0.8f, 0});
KEYS(d_effhero_zero, {0, 0}, {1.5f, 0});
KEYS(d_effhero_type_colour, {0, 0}, {0.3f, 0.8f}, {1.0f, 1.0f}, {1.5f, 0});
KEYS(d_effhero_type_alpha, {0, 0}, {0.5f, 1.0f}, {1.2f, 0.2f}, {1.5f, 0});
#undef KEYS

struct Curve {
  const D_ANMKEY* keys;
  u16 count;
};
// The key count comes from the array type, so adding a key to a table needs no second edit.
// g_herocam_die_transx, for example, gives a count of 10.
template <size_t N>
constexpr Curve C(const D_ANMKEY (&k)[N]) {
  return {k, u16(N)};
}

// The six curves stand in the order of the animation's elements: x, y, z movement, then x, y, z
// rotation. startCamera copies them across by index, so the order must be kept.
struct Path {
  Curve c[6];
  s32 blur;
};
const Path kDie = {{C(g_herocam_die_transx), C(g_herocam_die_transy), C(g_herocam_die_transz),
                    C(g_herocam_die_rotatex), C(g_herocam_die_rotatey), C(g_herocam_die_rotatez)},
                   220};
const Path kDuck = {{C(g_herocam_duck_flat), C(g_herocam_duck_transy), C(g_herocam_duck_flat),
                     C(g_herocam_duck_rotatex), C(g_herocam_duck_rotatey), C(g_herocam_duck_flat)},
                    220};
const Path kDuck2 = {{C(g_herocam_duck2_transx), C(g_herocam_duck2_flat), C(g_herocam_duck2_transz),
                      C(g_herocam_duck2_rotatex), C(g_herocam_duck2_flat), C(g_herocam_duck2_rotatez)},
                     220};
const Path kDuck3 = {{C(g_herocam_duck2_flat), C(g_herocam_duck2_flat), C(g_herocam_duck3_transz),
                      C(g_herocam_duck2_flat), C(g_herocam_duck3_rotatey), C(g_herocam_duck3_rotatez)},
                     110};

ProcessRecord* g_hero;

// Does nothing when the dungeon has no camera control process, so callers need not test for one.
void cameraStopped(bool on) {
  ProcessRecord* cam = k_getDngWk()->cameraCtl;
  if (!cam) return;
  if (on) setProcessFlag(cam, PROC_FLAG_STOPPED, 0);
  else resetProcessFlag(cam, PROC_FLAG_STOPPED, 0);
}

// The camera control is stopped first, so that it does not move the camera while the animation
// drives the same frame. If the animation process cannot be started, frameAnim stays null and
// cameraEnded gives the camera back at the next step.
void startCamera(ProcessRecord* p, EffHeroWork* w, const Path& path) {
  cameraStopped(true);
  w->frameAnim = D_FRMANM_StartProc(p);
  if (w->frameAnim) {
    D_FRMANM_SetFrame(w->frameAnim, CameraA ? RwCameraGetFrame(CameraA) : nullptr);
    D_ANIM* a = D_FRMANM_GetAnim(w->frameAnim);
    for (s32 i = 0; i < 6; ++i) D_ANMELEM_Set(&a->elem[i], path.c[i].keys, path.c[i].count);
    D_FRMANM_StartAnim(w->frameAnim);
  }
  w->blur = k_createBlur(p, path.blur);
}

// Existence is tested before the state, so the state of a process that is already gone is not
// read. Once the camera has ended, further calls return true again and do no harm, which the
// status effect relies on while its colour fade is still running.
bool cameraEnded(EffHeroWork* w) {
  if (w->frameAnim && existProcess(w->frameAnim) && getProcessStat(w->frameAnim) != PROC_STATE_ENDING) return false;
  w->frameAnim = nullptr;
  cameraStopped(false);
  if (w->blur && existProcess(w->blur)) killProcess(w->blur);
  w->blur = nullptr;
  return true;
}

void startDeath(ProcessRecord* p, EffHeroWork* w) {
  startCamera(p, w, kDie);
  w->deathFrames = 0;
  w->flags |= EFFHERO_DEATH_CAMERA;
}

// Must be called with an effect running. A queued death is started within the same call, so
// D_EFFHERO_Sync shows no idle gap between the two effects.
void D_EFFHERO_Finish(ProcessRecord* p, EffHeroWork* w) {
  if (!(w->flags & EFFHERO_BUSY)) VOST_ASSERT_FAIL();
  w->flags &= ~u32(EFFHERO_BUSY | EFFHERO_DAMAGE | EFFHERO_DEATH_CAMERA);
  w->mode = EFFHERO_NONE;
  if (w->queued) {
    // Entries are taken from the end of the queue. The order does not matter, because
    // D_EFFHERO_DieStart stores just one kind.
    const u32 kind = w->queue[--w->queued];
    if (kind == EFFHERO_MODE_DIE) {
      w->flags |= EFFHERO_BUSY;
      w->mode = EFFHERO_MODE_DIE;
      startDeath(p, w);
    }
  }
}

// The death camera of mode 2 (and of a status damage turned into one): true when it has ended.
bool stepDeath(EffHeroWork* w) {
  // The count is tested before it is raised, so the sound is asked for once, on the 51st step of
  // the death camera.
  if (w->deathFrames == 50 && k_soundSwitch) ReqSe(124);
  ++w->deathFrames;
  return cameraEnded(w);
}

ProcWord D_EFFHERO_Proc(ProcessRecord* p) {
  EffHeroWork* w = D_EFFHERO_Work(p);
  if (!w) return PROC_CONTINUE;
  switch (w->mode) {
    case EFFHERO_MODE_DAMAGE:
      if (w->counter >= 1) {
        // The red value is 64 plus a random 0 to 127, so it flickers between 64 and 191. With a
        // counter of 30 this lasts 30 steps, and the last one also hides the filter and finishes.
        D_FLTCL_SetColor(w->filter, u8(64 + (RpRandom() & 127)), 0, 0, 128);
        --w->counter;
      }
      if (w->counter == 0) {
        D_FLTCL_Invisible(w->filter);
        D_EFFHERO_Finish(p, w);
      }
      break;
    case EFFHERO_MODE_DIE:
      if (stepDeath(w)) D_EFFHERO_Finish(p, w);
      break;
    case EFFHERO_MODE_DUCK:
    case EFFHERO_MODE_DUCK2:
    case EFFHERO_MODE_DUCK3:
      if (cameraEnded(w)) D_EFFHERO_Finish(p, w);
      break;
    case EFFHERO_MODE_STATUS: {
      // The counter moves on further down in the same step, so this block runs once per effect.
      // The callback comes before the signal test, so a D_EFFHERO_SendDieSignal made inside it
      // starts the death camera at once.
      if (w->counter == 60) {
        if (w->callback) w->callback(p);
        if (w->flags & EFFHERO_DEATH_SIGNAL) {
          startDeath(p, w);
          w->flags &= ~u32(EFFHERO_DEATH_SIGNAL);
        }
      }
      if (w->counter < 90) {
        // Turns the frame count into seconds: counter 30 gives 0.5, and the last value, 89, gives
        // about 1.48, just inside the 1.5 s curves.
        const f32 t = f32(w->counter) / 60.0f;
        u8 c[4];
        for (s32 k = 0; k < 4; ++k) {
          D_ANMELEM_AddTime(&w->curve[k], t);
          f32 v = 255.0f * D_ANMELEM_GetData(&w->curve[k], t);
          // Clamped before the cast, since converting a float outside 0 to 255 to u8 is undefined.
          v = v < 0.0f ? 0.0f : v > 255.0f ? 255.0f : v;
          c[k] = u8(v);
        }
        D_FLTCL_SetColor(w->filter, c[0], c[1], c[2], c[3]);
        ++w->counter;
        if (w->counter == 90) D_FLTCL_Invisible(w->filter);
      }
      if (w->flags & EFFHERO_DEATH_CAMERA) {
        // stepDeath stands first so that the camera advances on every step. The effect finishes
        // when both the camera and the 90 frames of colour are done, whichever takes longer.
        if (stepDeath(w) && w->counter >= 90) D_EFFHERO_Finish(p, w);
      } else if (w->counter >= 90) {
        D_EFFHERO_Finish(p, w);
      }
      break;
    }
    default:
      break;
  }
  return PROC_CONTINUE;
}

ProcWord D_EFFHERO_DrawProc(ProcessRecord*) { return PROC_CONTINUE; }

// Clearing g_hero turns later start and query calls into no-ops. It is cleared just when it still
// names this process, so a newer one stays registered.
void D_EFFHERO_ProcDestroy(ProcessRecord* p) {
  EffHeroWork* w = D_EFFHERO_Work(p);
  if (w && (w->flags & (EFFHERO_DEATH_CAMERA)) ) cameraStopped(false);
  if (w) custom_free(w);
  p->data = nullptr;
  if (g_hero == p) g_hero = nullptr;
}

// Starts a hero effect other than death: refused while another one runs.
EffHeroWork* begin(u32 mode) {
  EffHeroWork* w = D_EFFHERO_Work(g_hero);
  if (!w) return nullptr;
  if (w->flags & EFFHERO_BUSY) {
    std::fprintf(stderr, "vost: battle: hero effect %u refused: effect %u is running\n", mode, w->mode);
    return nullptr;
  }
  w->flags |= EFFHERO_BUSY;
  w->mode = mode;
  return w;
}

void duck(u32 mode, const Path& path) {
  if (EffHeroWork* w = begin(mode)) startCamera(g_hero, w, path);
}

}  // namespace

EffHeroWork* D_EFFHERO_Work(ProcessRecord* p) { return p ? static_cast<EffHeroWork*>(p->data) : nullptr; }
ProcessRecord* D_EFFHERO_Process() { return g_hero; }

ProcessRecord* D_EFFHERO_StartProc(ProcessRecord* parent) {
  auto* w = static_cast<EffHeroWork*>(custom_calloc(1, sizeof(EffHeroWork), MEM_CATEGORY_GAME, "d_effhero", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "D_EFFHERO", D_EFFHERO_Proc, D_EFFHERO_ProcDestroy, w);
  if (!p) {
    // No process took the record over, so its destroy function will not free it.
    custom_free(w);
    return nullptr;
  }
  w->filter = D_FLTCL_StartProc(p);
  D_FLTCL_SetDepth(w->filter, 65500);
  w->queued = 0;
  regProcess(p, "D_EFFHERO_Draw", 2113, D_EFFHERO_DrawProc, nullptr, nullptr);
  g_hero = p;
  return p;
}

s32 D_EFFHERO_Sync() {
  EffHeroWork* w = D_EFFHERO_Work(g_hero);
  return w && (w->flags & EFFHERO_BUSY) ? 1 : 0;
}

u32 D_EFFHERO_GetMode() {
  EffHeroWork* w = D_EFFHERO_Work(g_hero);
  return w ? w->mode : 0;
}

void D_EFFHERO_DamageStart(s32) {
  EffHeroWork* w = begin(EFFHERO_MODE_DAMAGE);
  if (!w) return;
  // Made fully clear before it is shown, so that the colour of an earlier effect does not flash
  // up.
  D_FLTCL_SetColor(w->filter, 0, 0, 0, 0);
  D_FLTCL_Visible(w->filter);
  ProcessRecord* cam = k_getDngWk()->cameraCtl;
  if (RwFrame* f = cam ? k_cameraGetSecondFrame(cam) : nullptr)
    createShakeCamera__(g_hero, f, 25, 25, 0, 30, 1, 0.0f, 0.9f, -1.0f);
  w->counter = 30;
  w->flags |= EFFHERO_DAMAGE;
}

// A busy record does not refuse a death as begin does with other effects. The request waits for
// D_EFFHERO_Finish, and the limit of three keeps the write inside the queue array.
void D_EFFHERO_DieStart() {
  EffHeroWork* w = D_EFFHERO_Work(g_hero);
  if (!w) return;
  if (w->flags & EFFHERO_BUSY) {
    // One death waits; more have nothing to add.
    if (w->queued < 3) w->queue[w->queued++] = EFFHERO_MODE_DIE;
    return;
  }
  w->flags |= EFFHERO_BUSY;
  w->mode = EFFHERO_MODE_DIE;
  startDeath(g_hero, w);
}

void D_EFFHERO_DuckStart() { duck(EFFHERO_MODE_DUCK, kDuck); }
void D_EFFHERO_Duck2Start() { duck(EFFHERO_MODE_DUCK2, kDuck2); }
void D_EFFHERO_Duck3Start() { duck(EFFHERO_MODE_DUCK3, kDuck3); }

void D_EFFHERO_StatusDamageStart(s32 type, EffHeroCallBack callback) {
  EffHeroWork* w = begin(EFFHERO_MODE_STATUS);
  if (!w) return;
  D_FLTCL_SetColor(w->filter, 0, 0, 0, 0);
  w->callback = callback;
  w->counter = 0;
  const bool blue = type == 1;
  // Type 1 fades blue and other types fade red. The key count must change together with the table:
  // 4 for the colour curve, 2 for the zero curve.
  D_ANMELEM_Set(&w->curve[0], blue ? d_effhero_zero : d_effhero_type_colour, blue ? 2 : 4);
  D_ANMELEM_Set(&w->curve[1], d_effhero_zero, 2);
  D_ANMELEM_Set(&w->curve[2], blue ? d_effhero_type_colour : d_effhero_zero, blue ? 4 : 2);
  D_ANMELEM_Set(&w->curve[3], d_effhero_type_alpha, 4);
  for (D_ANMELEM& e : w->curve) D_ANMELEM_SetTime(&e, 0.0f);
  D_FLTCL_Visible(w->filter);
}

void D_EFFHERO_SendDieSignal() {
  if (EffHeroWork* w = D_EFFHERO_Work(g_hero)) w->flags |= EFFHERO_DEATH_SIGNAL;
}
