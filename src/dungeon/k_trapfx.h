// What the trap effect units share: the process's creation and loading, and the small services
// (sounds, shakes, the rumble, vibrations, fades, the player's cell) the kinds call.
#pragma once
#include "core/vosttask.h"
#include "dungeon/k_trap.h"

namespace trapfx {

// The kind's assets: up to two models (paths under "3D/trap/pack/", without ".dff") or a particle.
struct Assets {
  const char* model[2];
  const char* particle;
};

using KindProc = void (*)(ProcessRecord* self, TrapEffectCtl* t);
using KindDell = void (*)(TrapEffectCtl* t);

// A kind's hooks: after its assets were created (state 0), once they are loaded (end of state 1),
// every frame from state 2 on, and before its record is freed. Any may be 0.
struct KindOps {
  KindProc created;
  KindProc loaded;
  KindProc run;
  KindDell dell;
  s32 group;  // a billboard group the loading also waits for (0 none)
};

// Registers "trap effectNN control" under the parent at priority 10 and requests the pack.
ProcessRecord* create(ProcessRecord* parent, s32 kind, const KindOps* ops);
TrapEffectCtl* ctl(ProcessRecord* p);
// The phase word when the trap is ready (state 2), else 0.
s32 sync(ProcessRecord* p);
// Counts a call of a firing function; the trap's record when it is ready, not broken and of that kind.
TrapEffectCtl* fireable(ProcessRecord* p, s32 kind);
const Assets& assets(s32 kind);
// Checks a loaded asset: a model without a clump or a particle without one is reported and breaks the
// trap.
void checkModel(TrapEffectCtl* t, ProcessRecord* model, const char* name);
void checkParticle(TrapEffectCtl* t, const char* name);
// Reports a member the pack lacks (said once per trap).
bool memberPresent(TrapEffectCtl* t, const char* path);

void se(s32 n);
void stopSe(s32 n);
// A shake of the dungeon camera's second frame, under the trap; base (0, 0.9, -1).
ProcessRecord* shake(ProcessRecord* self, s32 amplitude, s32 frames, bool decay);
void startRumble(ProcessRecord* self, TrapEffectCtl* t);
void endRumble(TrapEffectCtl* t);
void vibrate(s32 depth);  // (60, depth, 60, 0)
void fade(bool out, s32 frames, s32 r, s32 g, s32 b);  // fade type 4

// The player (status slot 0).
struct Player {
  u16 lmap, x, y, dir;
};
Player player();
// The cell's world position; false when the cell is off its layer.
bool cellPos(RwV3d* out, u16 lmap, s32 x, s32 y);
// 1 when the cell can be walked into by a trap: it exists and is no wall (hit-map bit 0x1).
bool open(u16 lmap, s32 x, s32 y, bool* missing);
void step(s32 dir, s32* x, s32* y);
// A model whose process still exists; the model's place and its visibility (nothing for one that
// does not).
bool alive(ProcessRecord* model);
void place(ProcessRecord* model, const RwV3d& pos);
void show(ProcessRecord* model, bool on);
// One frame of a linear move: pos += (target - pos) / frames left; true when it has ended (the target
// set exactly).
bool moveStep(RwV3d* pos, const RwV3d& target, s32* framesLeft);
void queueCommand(u32 kind, u32 frames);

}  // namespace trapfx
