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
#include "platform/notbuilt.h"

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
  vostNotBuilt("RpWorldCreate");
  RpWorld* w = make<RpWorld>();
  if (w) w->box = *box;
  return w;
}
s32 RpWorldDestroy(RpWorld* w) {
  vostNotBuilt("RpWorldDestroy");
  custom_free(w);
  return 1;
}
RpWorld* RpWorldAddCamera(RpWorld* w, RwCamera*) {
  vostNotBuilt("RpWorldAddCamera");
  return w;
}
RpWorld* RpWorldRemoveCamera(RpWorld* w, RwCamera*) {
  vostNotBuilt("RpWorldRemoveCamera");
  return w;
}
RpWorld* RpWorldSetSectorRenderCallBack(RpWorld* w, RpWorldSectorCallBackRender cb) {
  vostNotBuilt("RpWorldSetSectorRenderCallBack");
  w->render = cb;
  return w;
}
RpWorld* RpWorldRender(RpWorld* w) {
  vostNotBuilt("RpWorldRender");
  return w;
}

RwBool RpWorldPluginAttach() {
  vostNotBuilt("RpWorldPluginAttach");
  // Only the world library's modules that exist so far.
  if (RwEngineRegisterPlugin(sizeof(RpMaterialGlobals), 0x501, _rpMaterialOpen, _rpMaterialClose) < 0) return FALSE;
  if (RwEngineRegisterPlugin(sizeof(RpMeshGlobals), 0x502, _rpMeshOpen, _rpMeshClose) < 0) return FALSE;
  if (RwEngineRegisterPlugin(sizeof(RpLightGlobals), 0x505, _rpLightOpen, _rpLightClose) < 0) return FALSE;
  return TRUE;
}
