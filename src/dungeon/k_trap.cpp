// The trap effect processes' common part (creation, loading, readiness), the one-shot particles 03,
// 10 and 19 and the burners 04 and 12-17.
#include "dungeon/k_trap.h"

#include <cstdio>
#include <cstring>

#include "adventure/h_fade.h"
#include "battle/pending.h"
#include "core/h_cdvd.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "dungeon/k_camefct.h"
#include "dungeon/k_camera.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/k_frame.h"
#include "dungeon/k_hit2d.h"
#include "dungeon/k_trapfx.h"
#include "dungeon/pending.h"
#include "particles/t_particle.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace trapfx {
namespace {

// Runs trap effects as processes, one TrapEffectCtl each, with the behaviour of a kind supplied by
// its KindOps hooks. After create, trapProc waits for the pack in state 0, makes the models and
// the particle, waits for them in state 1, and from state 2 on calls the kind's run hook. The fire
// functions go through fireable, which lets only a loaded, unbroken trap of the right kind pass. A
// one-shot fires once by raising its phase; a burner burns in state 3 and then returns to ready.
// The other functions are helpers for sound, shaking, fades and cells.
constexpr u32 kCategory = 0x40000;
constexpr const char kDir[] = "3D/trap/pack/";

// One entry per kind, not per process: the latest create of a kind sets the hooks for its existing
// effects too.
const KindOps* g_ops[TRAP_KINDS];
s32 g_fires[TRAP_KINDS];

// Indexed by kind: up to two models, then a particle. Kind 4 loads cp003, kind 8 is the one with
// two models, and kinds 7 and 18 name neither.
const Assets kAssets[TRAP_KINDS] = {
    {{"cm093", nullptr}, nullptr}, {{"cm291", nullptr}, nullptr}, {{"cm292", nullptr}, nullptr},
    {{nullptr, nullptr}, "cp043"}, {{nullptr, nullptr}, "cp003"}, {{"cm293", nullptr}, nullptr},
    {{"cm223", nullptr}, nullptr}, {{nullptr, nullptr}, nullptr}, {{"cm186", "cm187"}, nullptr},
    {{"cm284", nullptr}, nullptr}, {{nullptr, nullptr}, "cp046"}, {{nullptr, nullptr}, "cp048"},
    {{nullptr, nullptr}, "cp004"}, {{nullptr, nullptr}, "cp005"}, {{nullptr, nullptr}, "cp006"},
    {{nullptr, nullptr}, "cp007"}, {{nullptr, nullptr}, "cp008"}, {{nullptr, nullptr}, "cp010"},
    {{nullptr, nullptr}, nullptr}, {{nullptr, nullptr}, "cp045"},
};

void packPath(char* out, size_t n, s32 kind) { std::snprintf(out, n, "%strap%02d.bin", kDir, kind); }

ProcWord trapProc(ProcessRecord* self) {
  TrapEffectCtl* t = ctl(self);
  if (!t) return PROC_END;
  const KindOps* ops = t->kind >= 0 && t->kind < TRAP_KINDS ? g_ops[t->kind] : nullptr;
  const Assets& a = assets(t->kind);
  char path[96];
  switch (t->state) {
    case 0: {
      if (t->pack && !H_ReqCdvdReadSync(t->pack)) return PROC_CONTINUE;
      if (ops && ops->group && H_ChkSetupEndBlbrd(ops->group) != 1) return PROC_CONTINUE;
      if (!t->pack || t->pack->missing) {
        char pack[64];
        packPath(pack, sizeof pack, t->kind);
        // Its members may still be among the loaded files; each one that is not is named below.
        std::fprintf(stderr, "vost: battle: the trap pack \"%s\" cannot be read\n", pack);
      }
      // The boulder belongs to the area: it is made under the area's reader.
      ProcessRecord* parent = self;
      if (t->kind == 0 && k_getDngWk()->areaCtl) parent = k_getDngWk()->areaCtl;
      for (s32 i = 0; i < 2; ++i) {
        if (!a.model[i]) continue;
        std::snprintf(path, sizeof path, "%s%s.dff", kDir, a.model[i]);
        memberPresent(t, path);
        t->model[i] = k_createDffCTL2(parent, path, 1048);
        if (!t->model[i]) t->broken = 1;
      }
      if (a.particle) {
        std::snprintf(path, sizeof path, "%s%s.dff", kDir, a.particle);
        const bool present = memberPresent(t, path);
        std::snprintf(path, sizeof path, "%s%s", kDir, a.particle);
        // The presence check takes the .dff name, the creation the bare one. An absent particle is
        // not created, whereas a model is still asked for after its warning.
        t->particle = present ? T_CreateParticleDff_Controler(self, path) : nullptr;
        if (!t->particle) t->broken = 1;
      }
      if (ops && ops->created) ops->created(self, t);
      t->state = 1;
      return PROC_CONTINUE;
    }
    case 1: {
      for (ProcessRecord* m : t->model)
        if (m && !k_dffCheckReadEnd(m)) return PROC_CONTINUE;
      // A particle process that has already ended must not hold up the wait; checkParticle then
      // marks the trap broken.
      if (t->particle && existProcess(t->particle) && !T_dfftexCheckReadEnd(t->particle)) return PROC_CONTINUE;
      for (s32 i = 0; i < 2; ++i)
        if (t->model[i]) checkModel(t, t->model[i], a.model[i]);
      if (a.particle && t->particle) checkParticle(t, a.particle);
      if (t->pack) H_CDvdFree(t->pack);
      t->pack = nullptr;
      // Without a hook changing it, this goes from 0 to 1, the phase in which the fire functions
      // accept a trap. The state turns 2 only after the loaded hook, so sync still answers 0
      // inside it.
      ++t->phase;
      if (ops && ops->loaded) ops->loaded(self, t);
      t->state = 2;
      return PROC_CONTINUE;
    }
    default:
      // States from 2 up all land here, so a kind may use further states of its own, as the
      // burners do with 3.
      if (ops && ops->run) ops->run(self, t);
      return PROC_CONTINUE;
  }
}

void trapDell(ProcessRecord* self) {
  // Taken straight from the record rather than through ctl, so the release does not depend on the
  // process still passing the checks there.
  auto* t = static_cast<TrapEffectCtl*>(self->data);
  if (!t) return;
  const KindOps* ops = t->kind >= 0 && t->kind < TRAP_KINDS ? g_ops[t->kind] : nullptr;
  if (ops && ops->dell) ops->dell(t);
  if (t->pack) H_CDvdFree(t->pack);
  custom_free(t);
  self->data = nullptr;
}

}  // namespace

ProcessRecord* create(ProcessRecord* parent, s32 kind, const KindOps* ops) {
  if (kind < 0 || kind >= TRAP_KINDS) return nullptr;
  g_ops[kind] = ops;
  auto* t = static_cast<TrapEffectCtl*>(custom_calloc(1, sizeof(TrapEffectCtl), kCategory, "k_trap.cpp", __LINE__));
  if (!t) return nullptr;
  t->kind = kind;
  t->entity = -1;
  char name[24];
  // ctl recognises a trap by the first 11 characters of this name. With a two-digit kind it takes
  // 21 characters and fits the buffer.
  std::snprintf(name, sizeof name, "trap effect%02d control", kind);
  ProcessRecord* p = regProcess__(parent, 10, name, trapProc, trapDell, t);
  if (!p) {
    custom_free(t);
    return nullptr;
  }
  if (ops && ops->group) _H_SetupBlbrdFile(ops->group, "k_trap.cpp", __LINE__);
  char pack[64];
  packPath(pack, sizeof pack, kind);
  t->pack = H_ReqCDvdRead(pack, 1);
  return p;
}

// The name is checked before the cast, so a handle to another sort of process gives null instead
// of foreign data read as a trap.
TrapEffectCtl* ctl(ProcessRecord* p) {
  if (!p || !existProcess(p) || std::strncmp(p->name, "trap effect", 11) != 0) return nullptr;
  return static_cast<TrapEffectCtl*>(getProcessData(p));
}

// Answers the phase only in state 2: 1 when ready, 2 for a one-shot that has fired, 0 while
// loading and while a burner is burning.
s32 sync(ProcessRecord* p) {
  const TrapEffectCtl* t = ctl(p);
  return t && t->state == 2 ? s32(t->phase) : 0;
}

TrapEffectCtl* fireable(ProcessRecord* p, s32 kind) {
  // Counted before the checks, so refused calls are in the total too.
  if (kind >= 0 && kind < TRAP_KINDS) ++g_fires[kind];
  TrapEffectCtl* t = ctl(p);
  if (!t || t->kind != kind || !sync(p)) return nullptr;
  return t->broken ? nullptr : t;
}

const Assets& assets(s32 kind) {
  static const Assets none{};
  return kind >= 0 && kind < TRAP_KINDS ? kAssets[kind] : none;
}

bool memberPresent(TrapEffectCtl* t, const char* path) {
  if (H_NameToPtrCDvd(path, nullptr)) return true;
  char pack[64];
  packPath(pack, sizeof pack, t->kind);
  std::fprintf(stderr, "vost: battle: the trap pack \"%s\" lacks \"%s\"\n", pack, path);
  t->broken = 1;
  return false;
}

void checkModel(TrapEffectCtl* t, ProcessRecord* model, const char* name) {
  if (k_dffGetClump(model)) return;
  char path[96], pack[64];
  std::snprintf(path, sizeof path, "%s%s.dff", kDir, name);
  packPath(pack, sizeof pack, t->kind);
  // An absent file was already reported by memberPresent, so only a present one that gave no clump
  // is called damaged. Both cases mark the trap broken.
  if (H_NameToPtrCDvd(path, nullptr))
    std::fprintf(stderr, "vost: battle: the trap pack \"%s\": \"%s\" is damaged\n", pack, path);
  t->broken = 1;
}

void checkParticle(TrapEffectCtl* t, const char* name) {
  const TParticleObject* o = existProcess(t->particle) ? T_tsk_GetParticlePointer(t->particle) : nullptr;
  if (o && o->clump) return;
  char path[96], pack[64];
  std::snprintf(path, sizeof path, "%s%s.dff", kDir, name);
  packPath(pack, sizeof pack, t->kind);
  std::fprintf(stderr, "vost: battle: the trap pack \"%s\": \"%s\" is damaged\n", pack, path);
  // A particle that failed ends its own process: the trap keeps no handle of it.
  t->particle = nullptr;
  t->broken = 1;
}

void se(s32 n) {
  if (k_soundSwitch) ReqSe(n);
}
// Not tied to k_soundSwitch, so a sound begun before the switch went off can still be stopped.
void stopSe(s32 n) { StopSe(n); }

ProcessRecord* shake(ProcessRecord* self, s32 amplitude, s32 frames, bool decay) {
  RwFrame* second = k_cameraGetSecondFrame(k_getDngWk()->cameraCtl);
  if (!second) return nullptr;
  return createShakeCamera__(self, second, amplitude, amplitude, amplitude, frames, decay ? 1 : 0, 0.0f, 0.9f, -1.0f);
}

void startRumble(ProcessRecord* self, TrapEffectCtl* t) {
  if (t->rumble && existProcess(t->rumble)) return;
  t->rumble = shake(self, 2, -1, false);
}

void endRumble(TrapEffectCtl* t) {
  if (t->rumble && existProcess(t->rumble)) killProcess(t->rumble);
  t->rumble = nullptr;
}

void vibrate(s32 depth) { h_req_pad_act(60, depth, 60, 0); }

void fade(bool out, s32 frames, s32 r, s32 g, s32 b) {
  H_SetFadeType(4);
  H_SetFadeRGB(r, g, b);
  H_SetFadeFrame(frames);
  if (out) H_ReqFadeOut();
  else H_ReqFadeIn();
}

Player player() { return {St_GetLocalMapId(0), St_Get2D_X(0), St_Get2D_Y(0), u16(St_GetDir(0) & 3)}; }

bool cellPos(RwV3d* out, u16 lmap, s32 x, s32 y) {
  *out = RwV3d{0.0f, 0.0f, 0.0f};
  // Checked before the narrowing to u16, which would turn -1 into 65535 and ask for a wrong cell.
  // A refused cell leaves out at the origin.
  if (x < 0 || y < 0 || x > 0xFFFF || y > 0xFFFF) return false;
  return k_hit2d2V3d(out, lmap, u16(x), u16(y)) != 0;
}

bool open(u16 lmap, s32 x, s32 y, bool* missing) {
  const Hit2DCell* c = x >= 0 && y >= 0 && x <= 0xFFFF && y <= 0xFFFF ? k_hit2dGetHitCell(lmap, u16(x), u16(y)) : nullptr;
  *missing = c == nullptr;
  return c && !(c->type & HIT2D_SPECIAL);
}

// Directions 0 to 3 are y-1, x-1, y+1 and x+1, so dir + 2 is the opposite way. The mask wraps
// other values: 5 steps like 1, from (5, 5) to (4, 5).
void step(s32 dir, s32* x, s32* y) {
  switch (dir & 3) {
    case 0: --*y; break;
    case 1: --*x; break;
    case 2: ++*y; break;
    default: ++*x; break;
  }
}

// The boulder's model belongs to the area and may have ended before the trap: a model is used only
// while its process exists.
bool alive(ProcessRecord* model) { return model && existProcess(model); }

void place(ProcessRecord* model, const RwV3d& pos) {
  if (alive(model)) k_dffSetTrans(model, &pos);
}

void show(ProcessRecord* model, bool on) {
  if (!alive(model)) return;
  if (on) k_dffSetStatus(model, DFF_ST_DRAW);
  else k_dffResetStatus(model, DFF_ST_DRAW);
}

// Divides the remaining distance by the remaining frames, which gives equal steps: from 0 to 12
// with 3 frames left it passes 4, 8 and 12, then answers true. With 0 or fewer frames it jumps to
// the target at once. The final copy removes rounding.
bool moveStep(RwV3d* pos, const RwV3d& target, s32* framesLeft) {
  if (*framesLeft > 0) {
    const f32 n = f32(*framesLeft);
    pos->x += (target.x - pos->x) / n;
    pos->y += (target.y - pos->y) / n;
    pos->z += (target.z - pos->z) / n;
    --*framesLeft;
  }
  if (*framesLeft > 0) return false;
  *pos = target;
  return true;
}

void queueCommand(u32 kind, u32 frames) {
  if (ProcessRecord* f = k_dngGetFrameCtrl()) k_frameRegistCommand(f, frameCommand(kind, frames), 1);
}

}  // namespace trapfx

using namespace trapfx;

TrapEffectCtl* k_trapEffectGetCtl(ProcessRecord* trap) { return ctl(trap); }
s32 vostPendingTrapFires(s32 kind) { return kind >= 0 && kind < TRAP_KINDS ? g_fires[kind] : 0; }
void vostPendingTrapFiresReset() {
  for (s32& n : g_fires) n = 0;
}

// ---- one-shot particles ----

namespace {

void oneShotDell(TrapEffectCtl* t) {
  if (t->kind == 3 || t->kind == 19) stopSe(166);
}
const KindOps kOneShot{nullptr, nullptr, nullptr, oneShotDell, 0};

s32 fireOneShot(ProcessRecord* p, s32 kind) {
  TrapEffectCtl* t = fireable(p, kind);
  // Phase 1 is passed once: firing raises it to 2 and nothing lowers it again, so another shot
  // needs a new trap process.
  if (!t || t->phase != 1) return 0;
  if (kind == 3 || kind == 19) se(166);
  T_tsk_SetVisibleParticle(t->particle, 1);
  T_tsk_StartParticle(t->particle);
  ++t->phase;
  return 1;
}

// ---- burners ----

s32 burnerIndex(s32 kind) { return kind == 4 ? 0 : kind - 11; }

void burnerRun(ProcessRecord*, TrapEffectCtl* t) {
  if (t->state != 3) return;
  const s32 index = burnerIndex(t->kind);
  const s32 duration = k_trapBurnerLines[index].frames;
  if (t->frames < duration) {
    // The damage falls on the 61st call, when the counter reads 60, and depends on the hit noted
    // at the firing; where the player stands by now does not matter. Kind 4, with 120 frames, ends
    // on its 120th call.
    if (t->frames == 60 && t->hit) {
      se(153);
      D_BTLTRG_TrapDamage_Burner(index);
    }
    ++t->frames;
  }
  if (t->frames >= duration) {
    T_tsk_SetVisibleParticle(t->particle, 0);
    T_tsk_StopParticle(t->particle);
    t->hit = 0;
    t->phase = 1;
    t->state = 2;
  }
}
const KindOps kBurner{nullptr, nullptr, burnerRun, nullptr, 0};

s32 fireBurner(ProcessRecord* p, s32 kind) {
  TrapEffectCtl* t = fireable(p, kind);
  if (!t || t->phase != 1) return 0;
  t->frames = 0;
  T_tsk_ClearParticle(t->particle);
  T_tsk_SetVisibleParticle(t->particle, 1);
  T_tsk_StartParticle(t->particle);
  if (kind != 4) se(523);
  const Player pl = player();
  // Settled once at the firing, and only on local map 0. The caller gets 0 both for a miss and for
  // a refused shot.
  t->hit = pl.lmap == 0 && k_trapBurnerCovers(kind, pl.x, pl.y) ? 1 : 0;
  t->state = 3;
  return t->hit;
}

}  // namespace

// Rows stand in burnerIndex order, kind 4 first and then 12 to 17, because burnerRun picks the
// duration by index. k_trapBurnerCovers searches by kind and would not notice a swap.
const TrapBurnerLine k_trapBurnerLines[7] = {
    {4, 1, 6, 12, 12, 120},  {12, 1, 1, 1, 11, 240}, {13, 2, 11, 1, 1, 240}, {14, 11, 11, 2, 10, 240},
    {15, 3, 10, 10, 10, 240}, {16, 3, 3, 3, 9, 240},  {17, 4, 9, 3, 3, 240},
};

s32 k_trapBurnerCovers(s32 kind, s32 x, s32 y) {
  for (const TrapBurnerLine& l : k_trapBurnerLines)
    if (l.kind == kind) return x >= l.x0 && x <= l.x1 && y >= l.y0 && y <= l.y1 ? 1 : 0;
  return 0;
}

// The pasted 1 keeps a leading zero from making the number octal: 03 becomes 103 - 100 = 3, and 10
// becomes 110 - 100 = 10.
#define VOST_ONE_SHOT(nn)                                                                                   \
  ProcessRecord* k_createTrapEffect##nn(ProcessRecord* parent) { return create(parent, 1##nn - 100, &kOneShot); } \
  s32 k_trapEffect##nn##_sync(ProcessRecord* p) { return sync(p); }                                         \
  s32 k_trapEffect##nn(ProcessRecord* p) { return fireOneShot(p, 1##nn - 100); }
VOST_ONE_SHOT(03)
VOST_ONE_SHOT(10)
VOST_ONE_SHOT(19)
#undef VOST_ONE_SHOT

#define VOST_BURNER(nn)                                                                                    \
  ProcessRecord* k_createTrapEffect##nn(ProcessRecord* parent) { return create(parent, 1##nn - 100, &kBurner); } \
  s32 k_trapEffect##nn##_sync(ProcessRecord* p) { return sync(p); }                                        \
  s32 k_trapEffect##nn(ProcessRecord* p) { return fireBurner(p, 1##nn - 100); }
VOST_BURNER(04)
VOST_BURNER(12)
VOST_BURNER(13)
VOST_BURNER(14)
VOST_BURNER(15)
VOST_BURNER(16)
VOST_BURNER(17)
#undef VOST_BURNER
