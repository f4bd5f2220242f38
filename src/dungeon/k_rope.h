// The rope gun: a rope shot from the player's cell to a rope post 3 to 5 cells ahead, the posts and
// the drawn rope, and the walk along it cell by cell.
#pragma once
#include "engine/core/rwmatrix.h"
#include "platform/types.h"

struct ProcessRecord;

// The rope walk's answer to a step of the player: wait (refuse for now), taken, or not a rope move.
enum : s32 { ROPE_MOVE_WAIT = 0, ROPE_MOVE_TAKEN = 1, ROPE_MOVE_NONE = 2 };
s32 frameMoveOnRope(ProcessRecord* frame, s32 dir, s32 frames);
// The packed anchor (map id bits 20-31, layer, y, x) of the nearest rope post 3 or more cells ahead
// within range, or 0; always 0 during a battle.
u32 k_searchRopePost(s32 range);
// Shoots the gun at the post in reach: 1 shot, 0 (both posts cleared) when there is none.
s32 k_shootRopeGun();
// 1 while the gun model's shot is animating.
s32 k_checkRopeGunAnim();
// Places both post models from the rope state's posts and draws the rope (with its sound or not).
void disposeRopePost(s32 sound);
// The rope of a visit rebuilt without sound, when both posts are set.
void k_recreateRope();
// "rope draw" from start to end under the parent; 0 when it cannot be made.
ProcessRecord* k_createRope(ProcessRecord* parent, const RwV3d* start, const RwV3d* end, s32 sound);
// The gun's tilt in degrees for the cosine between the rope and the facing.
f32 k_ropeGunTilt(f32 cosine);
