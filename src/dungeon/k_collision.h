// Camera collision: a sphere sweep that stops or slides a moving sphere on the collision world of
// the active world slot, and a line probe that finds where a line meets it.
#pragma once
#include "engine/core/rwcore.h"
#include "platform/types.h"

struct RwLine;
struct RpCollisionPrimitive;
struct RpCollisionHit;
struct RpWorldSector;

// 1 when the sphere moved by the displacement meets the world and the displacement was changed (into
// the surface: the part going in taken off, upward a fifth more; standing: pushed out); 0 otherwise.
s32 k_collisionSphere(const RwV3d* position, RwV3d* displacement, f32 radius);
// 1 and the point where the line meets the first triangle the walk finds; 0 and `out` untouched.
s32 k_collisionLine(const RwLine* line, RwV3d* out);

RpCollisionHit* CameraCollisionSphereCallback(RpCollisionPrimitive* primitive, RpWorldSector* sector,
                                              RpCollisionHit* hit, RwReal distance, void* data);
RpCollisionHit* intersectionCallBack_line(RpCollisionPrimitive* primitive, RpWorldSector* sector,
                                          RpCollisionHit* hit, RwReal distance, void* data);
s32 PointWithinTriangle(const RwV3d* point, RwV3d* const* vertices, const RwV3d* normal);
RwV3d* FindNearestPointOnLine(RwV3d* out, const RwV3d* point, const RwV3d* a, const RwV3d* b);
