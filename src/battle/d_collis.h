// Battle collision queries: one line or sphere tested against the active world, the dungeon
// objects ahead of the hero, a breakable wall and, through the enemy actors, the enemies' parts.
// The caller's hit callback keeps the nearest hit; owner tags say what was hit.
#pragma once
#include "engine/core/rwmatrix.h"
#include "platform/types.h"

struct RpClump;
struct RpAtomic;
struct RpWorld;
struct RpWorldSector;
struct RpCollisionPrimitive;
struct RpCollisionHit;

enum : s32 { COLLIS_LINE = 0, COLLIS_SPHERE = 1 };
enum : u32 {
  COLLIS_HIT = 0x01,
  COLLIS_WALL_TEST = 0x04,
  COLLIS_WALL_HIT = 0x08,
  COLLIS_MARKED_TEST = 0x10,
  COLLIS_MARKED_HIT = 0x20,
};

struct CollisQuery;
using CollisHitCallback = void (*)(CollisQuery* query, RpCollisionPrimitive* intersection, RpCollisionHit* triangle,
                                   f32 distance);

struct CollisQuery {
  s32 type;
  RwV3d start, end;  // end: a sphere's centre
  f32 radius;
  s32 wtype;
  RwV3d wstart, wend;  // the working copy, in the space of the object under test
  f32 wradius;
  f32 nearest;
  u32 flags;
  RwV3d hitPoint, hitNormal;
  const void* owner;     // the object under test (the caller's battle target)
  const void* hitOwner;  // the held hit's owner
  s32 kind, hitKind;
  CollisHitCallback callback;
  const RwMatrix* atomicMatrix;  // the world matrix of the atomic under test, else null
  RpClump* wall;
};

void D_COLLIS_World(CollisQuery* query);
// Whether a cell (dx, dy) from the hero lies in the quarter ahead of a hero with that facing.
s32 D_COLLIS_IsAhead(s32 facing, s32 dx, s32 dy);
// Only the given world (no objects, no wall).
void D_COLLIS_WorldOnly(RpWorld* world, CollisQuery* query);
void D_COLLIS_Clump(RpClump* clump, CollisQuery* query);
RpAtomic* D_COLLIS_ClumpAtomicCB(RpAtomic* atomic, void* query);
RpCollisionHit* D_COLLIS_WTriangleCB(RpCollisionPrimitive* intersection, RpWorldSector* sector, RpCollisionHit* triangle,
                                     f32 distance, void* query);
RpCollisionHit* D_COLLIS_TriangleCB(RpCollisionPrimitive* intersection, RpCollisionHit* triangle, f32 distance,
                                    void* query);
// The hit point in the query's working space, and the triangle's normal.
void D_COLLIS_GetPos(RwV3d* point, const CollisQuery* query, const RpCollisionHit* triangle);
void D_COLLIS_GetVec(RwV3d* normal, const CollisQuery* query, const RpCollisionHit* triangle);
// The callback that keeps the nearest hit, converted to the world during a clump test.
void D_COLLIS_NearestCallBack(CollisQuery* query, RpCollisionPrimitive* intersection, RpCollisionHit* triangle,
                              f32 distance);
