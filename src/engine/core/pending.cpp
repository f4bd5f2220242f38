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

// No mip-map callback is installed until textures are built: the levels stay as they are.
RwBool RwTextureRasterGenerateMipmaps(RwRaster*, RwImage*) { return TRUE; }
