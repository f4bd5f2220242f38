// Placeholders of the engine core (see pending.h): plain records that carry what the callers read
// back, so the frame loop runs before those parts of the engine are built.
#include "engine/core/pending.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rplight.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rpmesh.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"

struct RpWorld {
  RwBBox box;
  RpWorldSectorCallBackRender render;
};

namespace {
template <typename T>
T* make() {
  return static_cast<T*>(custom_calloc(1, sizeof(T), 0x40000, "pending", __LINE__));
}
}  // namespace

RpWorld* RpWorldCreate(RwBBox* box) {
  RpWorld* w = make<RpWorld>();
  if (w) w->box = *box;
  return w;
}
s32 RpWorldDestroy(RpWorld* w) {
  custom_free(w);
  return 1;
}
RpWorld* RpWorldAddCamera(RpWorld* w, RwCamera*) { return w; }
RpWorld* RpWorldRemoveCamera(RpWorld* w, RwCamera*) { return w; }
RpWorld* RpWorldSetSectorRenderCallBack(RpWorld* w, RpWorldSectorCallBackRender cb) {
  w->render = cb;
  return w;
}
RpWorld* RpWorldRender(RpWorld* w) { return w; }

RwBool RpWorldPluginAttach() {
  // Only the world library's modules that exist so far.
  if (RwEngineRegisterPlugin(sizeof(RpMaterialGlobals), 0x501, _rpMaterialOpen, _rpMaterialClose) < 0) return FALSE;
  if (RwEngineRegisterPlugin(sizeof(RpMeshGlobals), 0x502, _rpMeshOpen, _rpMeshClose) < 0) return FALSE;
  if (RwEngineRegisterPlugin(sizeof(RpLightGlobals), 0x505, _rpLightOpen, _rpLightClose) < 0) return FALSE;
  return TRUE;
}
