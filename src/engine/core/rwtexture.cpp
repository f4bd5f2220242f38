// Textures and texture dictionaries: records from the module's free lists, reference counts, names,
// the current dictionary and look-up by name.
#include "engine/core/rwtexture.h"

#include <cstring>

#include "engine/core/rwengine.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"

namespace {

// Hands out texture and dictionary records from free lists and shares textures by reference count.
// The state sits in a globals block at the offset that _rwTextureOpen stores in textureModule, so
// opening must come before the other calls. RwTextureRead is the central path: it asks the find
// callback, then the read callback, and puts a newly read texture in the current dictionary. A
// dictionary does not raise the count of a texture it takes in, yet drops one reference from each
// when destroyed, so adding a texture hands a reference over.
RwModuleInfo textureModule;
RwFreeList textureFreeListSpace;
RwFreeList texDictFreeListSpace;

// Nobody can find or read the texture asked for (a core code, recorded under the core's id).
constexpr RwInt32 E_RW_TEXTURENOTFOUND = 0x16;
constexpr RwInt32 E_RW_STRINGTRUNCATED = static_cast<RwInt32>(0x8000001E);

RwTextureGlobals& G() { return RWMODULEGLOBAL(RwTextureGlobals, textureModule); }

RwBool standard(RwInt32 index, void* out, void* inOut, RwInt32 in) {
  RwStandardFunc f = RWSRCGLOBAL(stdFunc)[index];
  return f ? f(out, inOut, in) : FALSE;
}

// Copies a name into a 32-character field; a longer one is cut to 31 characters and reported.
void copyName(RwChar* field, const RwChar* name) {
  // The name must not be null, since its length is taken unchecked.
  size_t n = std::strlen(name);
  if (n >= 32) {
    n = 31;
    rwErrorRecord(E_RW_STRINGTRUNCATED);
  }
  std::memcpy(field, name, n);
  field[n] = 0;
}

// Drops one reference of each texture of a dictionary and frees the dictionary. A texture that other
// owners still hold is taken out of the dictionary first, so that it never points at a freed record.
void destroyDictionary(RwTexDictionary* d) {
  RwTextureGlobals& g = G();
  // With the current dictionary cleared, TextureDefaultFind searches the whole dictionary list
  // instead of following a freed pointer.
  if (g.currentTexDict == d) g.currentTexDict = nullptr;
  if (g.dummyTexDict == d) g.dummyTexDict = nullptr;
  RwLLLink* l = rwLinkListGetFirstLLLink(&d->texturesInDict);
  while (l != rwLinkListGetTerminator(&d->texturesInDict)) {
    // Taken first, because destroying the texture may free the record that holds this link.
    RwLLLink* next = l->next;
    RwTexture* t = rwLLLinkGetData(l, RwTexture, lInDictionary);
    rwLLLinkRemove(&t->lInDictionary);
    rwLLLinkInitialize(&t->lInDictionary);
    // A null dict also stops RwTextureDestroy from unlinking the texture a second time.
    t->dict = nullptr;
    RwTextureDestroy(t);
    l = next;
  }
  _rwPluginRegistryDeInitObject(&texDictTKList, d);
  rwLLLinkRemove(&d->lInInstance);
  RwFreeListFree(g.texDictFreeList, d);
}

}  // namespace

// ---------------------------------------------------------------- module

void* _rwTextureOpen(void* instance, RwInt32 offset, RwInt32) {
  // Must come first: G() finds the globals through this offset, and RwTexDictionaryCreate below
  // relies on G().
  textureModule.globalsOffset = offset;
  RwTextureGlobals* g = RWPLUGINOFFSET(RwTextureGlobals, instance, offset);
  std::memset(g, 0, sizeof(*g));
  // Records are sized from the plugin registry, room for plugin data included, so plugins have to
  // be registered before the module opens.
  g->textureFreeList =
      RwFreeListCreateAndPreallocateSpace(textureTKList.sizeOfStruct, 128, 4, 1, &textureFreeListSpace, 0x40006);
  if (!g->textureFreeList) return nullptr;
  g->texDictFreeList =
      RwFreeListCreateAndPreallocateSpace(texDictTKList.sizeOfStruct, 5, 4, 1, &texDictFreeListSpace, 0x40408);
  if (!g->texDictFreeList) {
    RwFreeListDestroy(g->textureFreeList);
    g->textureFreeList = nullptr;
    return nullptr;
  }
  // The list must be ready before the dummy dictionary is created, because creation links the new
  // dictionary into it.
  rwLinkListInitialize(&g->texDictList);
  ++textureModule.numInstances;
  g->dummyTexDict = RwTexDictionaryCreate();
  if (!g->dummyTexDict) {
    --textureModule.numInstances;
    RwFreeListDestroy(g->texDictFreeList);
    RwFreeListDestroy(g->textureFreeList);
    g->texDictFreeList = g->textureFreeList = nullptr;
    return nullptr;
  }
  // Starting with the dummy as current gives RwTextureRead a place to keep textures before the
  // application sets a dictionary of its own.
  g->currentTexDict = g->dummyTexDict;
  g->haveTexMipmaps = FALSE;
  g->generateTexMipmaps = FALSE;
  g->textureReadFunc = TextureDefaultRead;
  g->textureFindFunc = TextureDefaultFind;
  g->mipmapGenerate = TextureRasterDefaultBuildMipmaps;
  g->mipmapName = TextureDefaultMipmapName;
  return instance;
}

void* _rwTextureClose(void* instance, RwInt32 offset, RwInt32) {
  RwTextureGlobals* g = RWPLUGINOFFSET(RwTextureGlobals, instance, offset);
  // Goes before the free lists, to which its records return. Other dictionaries are not destroyed
  // here, so their owners must do that before the module closes.
  if (g->dummyTexDict) destroyDictionary(g->dummyTexDict);
  g->dummyTexDict = nullptr;
  g->currentTexDict = nullptr;
  if (g->texDictFreeList) RwFreeListDestroy(g->texDictFreeList);
  if (g->textureFreeList) RwFreeListDestroy(g->textureFreeList);
  g->texDictFreeList = g->textureFreeList = nullptr;
  --textureModule.numInstances;
  return instance;
}

// ---------------------------------------------------------------- textures

RwTexture* RwTextureCreate(RwRaster* raster) {
  auto* t = static_cast<RwTexture*>(RwFreeListAlloc(G().textureFreeList, 0x30006));
  if (!t) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // The texture takes over the raster without adding a reference, and RwTextureDestroy later
  // destroys it. When creation fails the raster still belongs to the caller.
  t->raster = raster;
  t->dict = nullptr;
  rwLLLinkInitialize(&t->lInDictionary);
  t->name[0] = 0;
  t->mask[0] = 0;
  // The filter is in bits 0 to 7, U addressing in bits 8 to 11 and V addressing in bits 12 to 15.
  t->filterAddressing = rwFILTERNEAREST | rwTEXTUREADDRESSWRAP << 8 | rwTEXTUREADDRESSWRAP << 12;
  t->refCount = 1;
  if (!_rwPluginRegistryInitObject(&textureTKList, t)) {
    RwFreeListFree(G().textureFreeList, t);
    return nullptr;
  }
  return t;
}

// TRUE comes back whether or not the record was freed, so a caller must give up its pointer after
// dropping its reference. A count of 2 falls to 1 and the texture lives on; from 1 it is torn
// down.
RwBool RwTextureDestroy(RwTexture* t) {
  if (--t->refCount > 0) return TRUE;
  // Plugins are closed down while the raster and dictionary link are still in place, so their
  // destructors can still use them.
  _rwPluginRegistryDeInitObject(&textureTKList, t);
  if (t->dict) {
    rwLLLinkRemove(&t->lInDictionary);
    t->dict = nullptr;
  }
  if (t->raster) RwRasterDestroy(t->raster);
  t->raster = nullptr;
  RwFreeListFree(G().textureFreeList, t);
  return TRUE;
}

RwTexture* RwTextureAddRef(RwTexture* t) {
  ++t->refCount;
  return t;
}

RwTexture* RwTextureSetName(RwTexture* t, const RwChar* name) {
  copyName(t->name, name);
  return t;
}

RwTexture* RwTextureSetMaskName(RwTexture* t, const RwChar* name) {
  copyName(t->mask, name);
  return t;
}

// Null simply detaches the raster, without asking the device. The previous raster is not destroyed
// here, so the caller must keep track of it. Null is returned when the device refuses the new one.
RwTexture* RwTextureSetRaster(RwTexture* t, RwRaster* raster) {
  if (!raster) {
    t->raster = nullptr;
    return t;
  }
  return standard(rwSTANDARDTEXTURESETRASTER, t, raster, 0) ? t : nullptr;
}

RwTexture* RwTextureSetFilterMode(RwTexture* t, RwInt32 filter) {
  t->filterAddressing = (t->filterAddressing & ~0xFFu) | (RwUInt32(filter) & 0xFF);
  return t;
}
RwTexture* RwTextureSetAddressingU(RwTexture* t, RwInt32 mode) {
  t->filterAddressing = (t->filterAddressing & ~0xF00u) | (RwUInt32(mode) & 0xF) << 8;
  return t;
}
RwTexture* RwTextureSetAddressingV(RwTexture* t, RwInt32 mode) {
  // The mode is cut to 4 bits and the other fields are kept: 0x1102 with mode 3 becomes 0x3102.
  t->filterAddressing = (t->filterAddressing & ~0xF000u) | (RwUInt32(mode) & 0xF) << 12;
  return t;
}

// A texture that is found gains a reference for the caller. A newly read one stays at 1 even after
// joining the current dictionary, so a single RwTextureDestroy by the caller frees it and unlinks
// it there; a second request for the same name would raise the count to 2.
RwTexture* RwTextureRead(const RwChar* name, const RwChar* maskName) {
  RwTextureGlobals& g = G();
  // A null callback skips its step, so clearing the find callback forces a fresh read each time.
  if (RwTexture* found = g.textureFindFunc ? g.textureFindFunc(name, maskName) : nullptr) {
    ++found->refCount;
    return found;
  }
  RwTexture* t = g.textureReadFunc ? g.textureReadFunc(name, maskName) : nullptr;
  if (t) {
    if (g.currentTexDict) RwTexDictionaryAddTexture(g.currentTexDict, t);
    return t;
  }
  rwErrorRecord(E_RW_TEXTURENOTFOUND);
  return nullptr;
}

RwBool RwTextureSetMipmapping(RwBool enable) {
  G().haveTexMipmaps = enable;
  return TRUE;
}
RwBool RwTextureGetMipmapping() { return G().haveTexMipmaps; }
// Matters to the default reader only while mipmapping is on too, since TextureDefaultRead
// otherwise takes the path without mip levels.
RwBool RwTextureSetAutoMipmapping(RwBool enable) {
  G().generateTexMipmaps = enable;
  return TRUE;
}
RwBool RwTextureGetAutoMipmapping() { return G().generateTexMipmaps; }

// The callback edits both buffers in place, so they need room for a suffix. The default one turns
// "wall" at level 10 into "wallma" and leaves level 0 unchanged.
RwBool RwTextureGenerateMipmapName(RwChar* name, RwChar* maskName, RwUInt8 mipLevel, RwInt32 format) {
  RwTextureCallBackMipmapName cb = G().mipmapName;
  return cb ? cb(name, maskName, mipLevel, format) : FALSE;
}

RwBool RwTextureRasterGenerateMipmaps(RwRaster* raster, RwImage* image) {
  RwTextureCallBackMipmapGeneration cb = G().mipmapGenerate;
  // Only the same raster handed back counts as success; null or another raster gives FALSE.
  return cb && cb(raster, image) == raster;
}

RwBool RwTextureSetReadCallBack(RwTextureCallBackRead cb) {
  G().textureReadFunc = cb;
  return TRUE;
}
RwTextureCallBackRead RwTextureGetReadCallBack() { return G().textureReadFunc; }
RwBool RwTextureSetFindCallBack(RwTextureCallBackFind cb) {
  G().textureFindFunc = cb;
  return TRUE;
}
RwTextureCallBackFind RwTextureGetFindCallBack() { return G().textureFindFunc; }
RwBool RwTextureSetMipmapGenerationCallBack(RwTextureCallBackMipmapGeneration cb) {
  G().mipmapGenerate = cb;
  return TRUE;
}
RwBool RwTextureSetMipmapNameCallBack(RwTextureCallBackMipmapName cb) {
  G().mipmapName = cb;
  return TRUE;
}

RwBool _rwTextureStringCompare(const RwChar* a, const RwChar* b) {
  // Folds only the letters a to z, independent of locale; other characters must match exactly.
  auto fold = [](RwChar c) { return (c >= 'a' && c <= 'z') ? RwChar(c - 'a' + 'A') : c; };
  while (*a && *b) {
    if (fold(*a) != fold(*b)) return FALSE;
    ++a;
    ++b;
  }
  // The loop stops at the shorter name's end, so both must have ended: "Wall" equals "WALL" but
  // not "WALLS".
  return *a == 0 && *b == 0;
}

// The mask name is ignored, so a texture with the same name but another mask still matches. While
// a dictionary is current the others are not searched, even when it has no match.
RwTexture* TextureDefaultFind(const RwChar* name, const RwChar*) {
  RwTextureGlobals& g = G();
  if (g.currentTexDict) return RwTexDictionaryFindNamedTexture(g.currentTexDict, name);
  for (RwLLLink* l = rwLinkListGetFirstLLLink(&g.texDictList); l != rwLinkListGetTerminator(&g.texDictList);
       l = l->next)
    if (RwTexture* t = RwTexDictionaryFindNamedTexture(rwLLLinkGetData(l, RwTexDictionary, lInInstance), name))
      return t;
  return nullptr;
}

// ---------------------------------------------------------------- dictionaries

RwTexDictionary* RwTexDictionaryCreate() {
  RwTextureGlobals& g = G();
  auto* d = static_cast<RwTexDictionary*>(RwFreeListAlloc(g.texDictFreeList, 0x30016));
  if (!d) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  d->type = 6;
  d->subType = 0;
  d->flags = 0;
  d->privateFlags = 0;
  d->parent = nullptr;
  rwLinkListInitialize(&d->texturesInDict);
  // Linked before the plugins are initialised, so a plugin failure has to unlink the record before
  // freeing it.
  rwLinkListAddLLLink(&g.texDictList, &d->lInInstance);
  if (!_rwPluginRegistryInitObject(&texDictTKList, d)) {
    rwLLLinkRemove(&d->lInInstance);
    RwFreeListFree(g.texDictFreeList, d);
    return nullptr;
  }
  return d;
}

RwBool RwTexDictionaryDestroy(RwTexDictionary* d) {
  destroyDictionary(d);
  return TRUE;
}

// A callback returning null ends the walk, but the result is the dictionary either way; a caller
// that must know about failure records it through data.
const RwTexDictionary* RwTexDictionaryForAllTextures(const RwTexDictionary* d, RwTextureCallBack cb, void* data) {
  auto* list = const_cast<RwLinkList*>(&d->texturesInDict);
  RwLLLink* l = rwLinkListGetFirstLLLink(list);
  while (l != rwLinkListGetTerminator(list)) {
    RwLLLink* next = l->next;  // the callback may destroy the texture it is given
    if (!cb(rwLLLinkGetData(l, RwTexture, lInDictionary), data)) break;
    l = next;
  }
  return d;
}

// Moves the texture out of its former dictionary if it has one. The reference count is untouched,
// so the caller's reference passes to the dictionary.
RwTexture* RwTexDictionaryAddTexture(RwTexDictionary* d, RwTexture* t) {
  if (t->dict) rwLLLinkRemove(&t->lInDictionary);
  t->dict = d;
  rwLinkListAddLLLink(&d->texturesInDict, &t->lInDictionary);
  return t;
}

// The count is left alone, so the reference the dictionary held is now the caller's to drop.
RwTexture* RwTexDictionaryRemoveTexture(RwTexture* t) {
  if (t->dict) {
    rwLLLinkRemove(&t->lInDictionary);
    rwLLLinkInitialize(&t->lInDictionary);
    t->dict = nullptr;
  }
  return t;
}

// Ignores ASCII case and returns the first match in list order, without adding a reference;
// RwTextureRead adds one itself.
RwTexture* RwTexDictionaryFindNamedTexture(RwTexDictionary* d, const RwChar* name) {
  for (RwLLLink* l = rwLinkListGetFirstLLLink(&d->texturesInDict); l != rwLinkListGetTerminator(&d->texturesInDict);
       l = l->next) {
    RwTexture* t = rwLLLinkGetData(l, RwTexture, lInDictionary);
    if (_rwTextureStringCompare(t->name, name)) return t;
  }
  return nullptr;
}

// Null is allowed: look-ups then cover the whole list of dictionaries, and newly read textures
// join none.
RwTexDictionary* RwTexDictionarySetCurrent(RwTexDictionary* d) {
  G().currentTexDict = d;
  return d;
}

RwTexDictionary* RwTexDictionaryGetCurrent() { return G().currentTexDict; }
