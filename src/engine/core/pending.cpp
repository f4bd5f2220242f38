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

struct RwCamera {
  RwFrame* frame;
  RwRaster* raster;
  RwRaster* zRaster;
  f32 farClip, nearClip, fogDistance;
  RwV2d viewWindow;
  RwV2d viewOffset;
  s32 projection;
};
static_assert(sizeof(RwCamera) <= rwCAMERABASESIZE, "the camera registry's base size holds the record");
struct RpWorld {
  RwBBox box;
  RpWorldSectorCallBackRender render;
};

namespace {
template <typename T>
T* make() {
  return static_cast<T*>(custom_calloc(1, sizeof(T), 0x40000, "pending", __LINE__));
}
s32 g_video_mode;
const RwVideoMode kMode81 = {512, 448, 32, 0x203, 60, 0x500};
}  // namespace

s32 RwEngineSetVideoMode(s32 mode) {
  g_video_mode = mode;
  return 1;
}
s32 RwEngineGetCurrentVideoMode() { return g_video_mode; }
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* mode, s32) {
  *mode = kMode81;
  return mode;
}
s32 RwRenderStateSet(s32, void*) { return 1; }
s32 RwRenderStateGet(s32, void* value) {
  if (value) std::memset(value, 0, sizeof(u32));
  return 1;
}


// Cameras carry the camera registry's plugin data behind the record.
RwCamera* RwCameraCreate() {
  auto* c = static_cast<RwCamera*>(custom_calloc(1, u32(cameraTKList.sizeOfStruct), 0x30005, "pending", __LINE__));
  if (!c) return nullptr;
  c->projection = 1;
  if (!_rwPluginRegistryInitObject(&cameraTKList, c)) {
    custom_free(c);
    return nullptr;
  }
  return c;
}
s32 RwCameraDestroy(RwCamera* camera) {
  _rwPluginRegistryDeInitObject(&cameraTKList, camera);
  custom_free(camera);
  return 1;
}
RwCamera* RwCameraSetViewOffset(RwCamera* c, const RwV2d* offset) {
  c->viewOffset = *offset;
  return c;
}
RwCamera* RwCameraSetProjection(RwCamera* c, s32 projection) {
  if (projection != 1 && projection != 2) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  c->projection = projection;
  return c;
}
RwCamera* _rwCameraSetFogDistanceDirect(RwCamera* c, f32 distance) {
  c->fogDistance = distance;
  return c;
}
const RwV2d* RwCameraGetViewWindow(const RwCamera* c) { return &c->viewWindow; }
const RwV2d* RwCameraGetViewOffset(const RwCamera* c) { return &c->viewOffset; }
f32 RwCameraGetNearClipPlane(const RwCamera* c) { return c->nearClip; }
f32 RwCameraGetFarClipPlane(const RwCamera* c) { return c->farClip; }
f32 RwCameraGetFogDistance(const RwCamera* c) { return c->fogDistance; }
s32 RwCameraGetProjection(const RwCamera* c) { return c->projection; }
RwCamera* RwCameraSetFrame(RwCamera* c, RwFrame* f) {
  c->frame = f;
  return c;
}
RwFrame* RwCameraGetFrame(const RwCamera* c) { return c->frame; }
RwCamera* RwCameraSetRaster(RwCamera* c, RwRaster* r) {
  c->raster = r;
  return c;
}
RwRaster* RwCameraGetRaster(const RwCamera* c) { return c->raster; }
RwCamera* RwCameraSetZRaster(RwCamera* c, RwRaster* r) {
  c->zRaster = r;
  return c;
}
RwRaster* RwCameraGetZRaster(const RwCamera* c) { return c->zRaster; }
RwCamera* RwCameraSetFarClipPlane(RwCamera* c, f32 v) {
  c->farClip = v;
  return c;
}
RwCamera* RwCameraSetNearClipPlane(RwCamera* c, f32 v) {
  c->nearClip = v;
  return c;
}
RwCamera* RwCameraSetViewWindow(RwCamera* c, const RwV2d* w) {
  c->viewWindow = *w;
  return c;
}
RwCamera* RwCameraSetFogDistance(RwCamera* c, f32 v) {
  c->fogDistance = v;
  return c;
}
RwCamera* RwCameraClear(RwCamera* c, RwRGBA*, s32) { return c; }
RwCamera* RwCameraBeginUpdate(RwCamera* c) { return c; }
RwCamera* RwCameraEndUpdate(RwCamera* c) { return c; }
RwCamera* RwCameraShowRaster(RwCamera* c, void*, u32) { return c; }

RwRaster* RwRasterUnlock(RwRaster* r) { return r; }

RwRaster* RwRasterCreate(s32 width, s32 height, s32 depth, s32 flags) {
  auto* r = static_cast<RwRaster*>(custom_calloc(1, u32(rasterTKList.sizeOfStruct), 0x30407, "pending", __LINE__));
  if (r) {
    r->parent = r;
    r->width = width;
    r->height = height;
    r->depth = depth ? depth : 32;
    r->cType = RwUInt8(flags & 0xFF);
    r->cFormat = RwUInt8((flags >> 8) & 0xFF);
  }
  return r;
}
s32 RwRasterDestroy(RwRaster* r) {
  custom_free(r);
  return 1;
}
s32 RwRasterGetWidth(const RwRaster* r) { return r->width; }
s32 RwRasterGetHeight(const RwRaster* r) { return r->height; }
s32 RwRasterGetDepth(const RwRaster* r) { return r->depth; }
u8* RwRasterGetPixels(const RwRaster* r) { return r->cpPixels; }
void RwRasterSetPixels(RwRaster* r, u8* pixels) { r->cpPixels = pixels; }
// Nothing is drawn yet: a locked camera raster reads as black.
u8* RwRasterLock(RwRaster* r, u8, s32) {
  if (r->cpPixels) std::memset(r->cpPixels, 0, size_t(r->width) * size_t(r->height) * size_t(r->depth / 8));
  return r->cpPixels;
}
RwImage* RwImageSetFromRaster(RwImage* i, RwRaster* r) {
  if (i->cpPixels && r->cpPixels) {
    size_t row = size_t(i->width) * size_t(i->depth / 8);
    for (s32 y = 0; y < i->height && y < r->height; ++y)
      std::memcpy(i->cpPixels + size_t(y) * size_t(i->stride), r->cpPixels + size_t(y) * row, row);
  }
  return i;
}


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

// ---------------------------------------------------------------- life cycle

RwBool RwEngineInit(const RwMemoryFunctions* memFuncs, RwUInt32 initFlags, RwUInt32 resArenaSize) {
  _rwMemorySetPlainAllocation((initFlags & 1) ? TRUE : FALSE);
  _rwFreeListEnable((initFlags & 1) ? FALSE : TRUE);
  RWSRCGLOBAL(resArenaInitSize) = resArenaSize;
  if (RWSRCGLOBAL(engineStatus) != rwENGINESTATUSIDLE) return FALSE;
  _rwPluginRegistriesSetUp();
  if (!_rwStringOpen()) return FALSE;
  if (!_rwMemoryOpen(memFuncs)) {
    _rwStringClose();
    return FALSE;
  }
  _rwFileSystemOpen();
  if (!_rwPluginRegistryOpen() || !CorePluginAttach()) {
    _rwPluginRegistryClose();
    _rwFileSystemClose();
    _rwMemoryClose();
    _rwStringClose();
    return FALSE;
  }
  RWSRCGLOBAL(engineStatus) = rwENGINESTATUSINITED;
  return TRUE;
}

RwBool RwEngineOpen(void* openParams) {
  if (RWSRCGLOBAL(engineStatus) != rwENGINESTATUSINITED) {
    rwErrorRecord(E_RW_BADENGINESTATE);
    return FALSE;
  }
  if (!openParams) {
    rwErrorRecord(E_RW_NULLP);
    return FALSE;
  }
  ++_rwEngineNumInstances;
  RWSRCGLOBAL(engineStatus) = rwENGINESTATUSOPENED;
  return TRUE;
}

RwBool RwEngineStart() {
  // The start-up may run again (tests bring the game up more than once in a process): the modules
  // are opened only once.
  if (RWSRCGLOBAL(engineStatus) != rwENGINESTATUSOPENED) return FALSE;
  if (!_rwPluginRegistryInitObject(&engineTKList, RwEngineInstance)) return FALSE;
  RWSRCGLOBAL(engineStatus) = rwENGINESTATUSSTARTED;
  return TRUE;
}

RwBool RpWorldPluginAttach() {
  // Only the world library's modules that exist so far.
  if (RwEngineRegisterPlugin(sizeof(RpMaterialGlobals), 0x501, _rpMaterialOpen, _rpMaterialClose) < 0) return FALSE;
  if (RwEngineRegisterPlugin(sizeof(RpMeshGlobals), 0x502, _rpMeshOpen, _rpMeshClose) < 0) return FALSE;
  if (RwEngineRegisterPlugin(sizeof(RpLightGlobals), 0x505, _rpLightOpen, _rpLightClose) < 0) return FALSE;
  return TRUE;
}

// ---------------------------------------------------------------- cameras and rasters

void* _rwCameraOpen(void* instance, RwInt32, RwInt32) { return instance; }
void* _rwCameraClose(void* instance, RwInt32, RwInt32) { return instance; }
void* _rwRasterOpen(void* instance, RwInt32, RwInt32) { return instance; }
void* _rwRasterClose(void* instance, RwInt32, RwInt32) { return instance; }

// ---------------------------------------------------------------- textures

namespace {
RwBool mipmapping = FALSE;
RwBool autoMipmapping = FALSE;
RwTexDictionary* currentDict = nullptr;
RwLinkList dictionaries;
bool dictionariesReady = false;

void ensureDictionaries() {
  if (!dictionariesReady) {
    rwLinkListInitialize(&dictionaries);
    dictionariesReady = true;
  }
}
}  // namespace

void* _rwTextureOpen(void* instance, RwInt32, RwInt32) {
  ensureDictionaries();
  currentDict = RwTexDictionaryCreate();
  return currentDict ? instance : nullptr;
}

void* _rwTextureClose(void* instance, RwInt32, RwInt32) {
  if (currentDict) RwTexDictionaryDestroy(currentDict);
  return instance;
}

RwTexture* RwTextureCreate(RwRaster* raster) {
  auto* t = static_cast<RwTexture*>(RwCalloc(1, textureTKList.sizeOfStruct, 0x30006));
  if (!t) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  t->raster = raster;
  rwLLLinkInitialize(&t->lInDictionary);
  t->filterAddressing = 0x1101;
  t->refCount = 1;
  if (!_rwPluginRegistryInitObject(&textureTKList, t)) {
    RwFree(t);
    return nullptr;
  }
  return t;
}

RwBool RwTextureDestroy(RwTexture* t) {
  if (--t->refCount > 0) return TRUE;
  _rwPluginRegistryDeInitObject(&textureTKList, t);
  if (t->dict) rwLLLinkRemove(&t->lInDictionary);
  RwFree(t);
  return TRUE;
}

RwTexture* RwTextureAddRef(RwTexture* t) {
  ++t->refCount;
  return t;
}

RwTexture* RwTextureSetName(RwTexture* t, const RwChar* name) {
  std::strncpy(t->name, name, 31);
  t->name[31] = 0;
  return t;
}

RwTexture* RwTextureSetMaskName(RwTexture* t, const RwChar* name) {
  std::strncpy(t->mask, name, 31);
  t->mask[31] = 0;
  return t;
}

static RwTexture* findIn(RwTexDictionary* d, const RwChar* name) {
  for (RwLLLink* l = rwLinkListGetFirstLLLink(&d->texturesInDict); l != rwLinkListGetTerminator(&d->texturesInDict);
       l = l->next) {
    RwTexture* t = rwLLLinkGetData(l, RwTexture, lInDictionary);
    if (StrICmp(t->name, name) == 0) return t;
  }
  return nullptr;
}

RwTexture* RwTextureRead(const RwChar* name, const RwChar*) {
  ensureDictionaries();
  RwTexture* t = nullptr;
  if (currentDict) {
    t = findIn(currentDict, name);
  } else {
    for (RwLLLink* l = rwLinkListGetFirstLLLink(&dictionaries); !t && l != rwLinkListGetTerminator(&dictionaries);
         l = l->next)
      t = findIn(rwLLLinkGetData(l, RwTexDictionary, lInInstance), name);
  }
  return t ? RwTextureAddRef(t) : nullptr;
}

RwBool RwTextureSetMipmapping(RwBool e) {
  mipmapping = e;
  return TRUE;
}
RwBool RwTextureGetMipmapping() { return mipmapping; }
RwBool RwTextureSetAutoMipmapping(RwBool e) {
  autoMipmapping = e;
  return TRUE;
}
RwBool RwTextureGetAutoMipmapping() { return autoMipmapping; }

RwTexDictionary* RwTexDictionaryCreate() {
  ensureDictionaries();
  auto* d = static_cast<RwTexDictionary*>(RwCalloc(1, texDictTKList.sizeOfStruct, 0x30016));
  if (!d) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  d->type = 6;
  rwLinkListInitialize(&d->texturesInDict);
  rwLinkListAddLLLink(&dictionaries, &d->lInInstance);
  if (!_rwPluginRegistryInitObject(&texDictTKList, d)) {
    rwLLLinkRemove(&d->lInInstance);
    RwFree(d);
    return nullptr;
  }
  return d;
}

RwBool RwTexDictionaryDestroy(RwTexDictionary* d) {
  if (currentDict == d) currentDict = nullptr;
  RwLLLink* l = rwLinkListGetFirstLLLink(&d->texturesInDict);
  while (l != rwLinkListGetTerminator(&d->texturesInDict)) {
    RwLLLink* n = l->next;
    RwTexture* t = rwLLLinkGetData(l, RwTexture, lInDictionary);
    // The texture may outlive the dictionary: it leaves it first.
    rwLLLinkRemove(&t->lInDictionary);
    t->dict = nullptr;
    RwTextureDestroy(t);
    l = n;
  }
  _rwPluginRegistryDeInitObject(&texDictTKList, d);
  rwLLLinkRemove(&d->lInInstance);
  RwFree(d);
  return TRUE;
}

RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* d, RwTexture* t) {
  if (t->dict) rwLLLinkRemove(&t->lInDictionary);
  t->dict = d;
  rwLinkListAddLLLink(&d->texturesInDict, &t->lInDictionary);
  return t;
}

const RwTexDictionary* RwTexDictionaryForAllTextures(const RwTexDictionary* d, RwTextureCallBack cb, void* data) {
  auto* list = const_cast<RwLinkList*>(&d->texturesInDict);
  RwLLLink* l = rwLinkListGetFirstLLLink(list);
  while (l != rwLinkListGetTerminator(list)) {
    RwLLLink* n = l->next;
    if (!cb(rwLLLinkGetData(l, RwTexture, lInDictionary), data)) break;
    l = n;
  }
  return d;
}

RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* d) {
  currentDict = d;
  return d;
}
RwTexDictionary* RwTexDictionaryGetCurrent() { return currentDict; }
