/*
 * Completes a prepared four-vertex geometry and moves it into a new atomic, consuming the caller's
 * reference whether or not that succeeds.
 */
#include "dungeon/k_quadatomic.h"

#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwframe.h"

RpAtomic* k_quadAtomic(RpGeometry* g, RpMaterial* material) {
  RpMorphTarget* mt = &g->morphTarget[0];
  RpGeometryTriangleSetVertexIndices(g, &g->triangles[0], 0, 2, 1);
  RpGeometryTriangleSetVertexIndices(g, &g->triangles[1], 1, 2, 3);
  RpGeometryTriangleSetMaterial(g, &g->triangles[0], material);
  RpGeometryTriangleSetMaterial(g, &g->triangles[1], material);
  // Computed before the geometry is attached, because the atomic takes its sphere then.
  RpMorphTargetCalcBoundingSphere(mt, &mt->boundingSphere);
  RpGeometryUnlock(g);
  RpAtomic* a = RpAtomicCreate();
  RwFrame* f = a ? RwFrameCreate() : nullptr;
  if (a && f) {
    RpAtomicSetFrame(a, f);
    RpAtomicSetGeometry(a, g, 0);
  } else if (a) {
    RpAtomicDestroy(a);
    a = nullptr;
  }
  // Drops the creator's reference; an attached atomic holds its own.
  RpGeometryDestroy(g);
  return a;
}
