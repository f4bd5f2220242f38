// Engine core services that are not built yet (worlds): each does the least its callers rely on. The built parts'
// headers are included so that callers of the start-up code find them here too.
#pragma once
#include "engine/core/rplight.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwresources.h"
#include "engine/core/rwtexture.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

struct RpWorld;
struct RpWorldSector;

using RpWorldSectorCallBackRender = RpWorldSector* (*)(RpWorldSector*);

// ---- worlds ----
// Attaches the world library; so far only the modules that exist (materials, meshes, lights).
RwBool RpWorldPluginAttach();
RpWorld* RpWorldCreate(RwBBox* box);
s32 RpWorldDestroy(RpWorld* world);
RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldSetSectorRenderCallBack(RpWorld* world, RpWorldSectorCallBackRender cb);
RpWorld* RpWorldRender(RpWorld* world);
