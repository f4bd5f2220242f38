// Materials and material lists.
#include "engine/core/rpmaterial.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"
#include "engine/core/rwtexstream.h"

// Manages reference-counted materials, their right-to-render data and the lists that hold them.
// RpMaterialStreamRead builds a material from its struct, an optional texture chunk and the plugin
// chunks, then invokes the rights callback if a rights chunk named a plugin.
// _rpMaterialListStreamRead calls it for each new slot and shares earlier materials for the
// others. Every list entry owns one reference, which _rpMaterialListDeinitialize gives back.
// _rpMaterialOpen must run before materials are created, as it sets up their free list.
RwPluginRegistry materialTKList = {sizeof(RpMaterial), sizeof(RpMaterial), 0, nullptr, nullptr};
RwSurfaceProperties defaultSurfaceProperties = {1.0f, 1.0f, 1.0f};
// Passes the rights words from _rpReadMaterialRights to RpMaterialStreamRead. It is global rather
// than per stream, so two material reads must not interleave.
RwUInt32 lastSeenRightsPluginId;
RwUInt32 lastSeenExtraData;

static RwModuleInfo materialModule;
static RwFreeList materialFreeListSpace;

static RwFreeList* materialFreeList() { return RWMODULEGLOBAL(RpMaterialGlobals, materialModule).materialFreeList; }

void* _rpMaterialOpen(void* instance, RwInt32 offset, RwInt32) {
  materialModule.globalsOffset = offset;
  RwFreeList* fl =
      RwFreeListCreateAndPreallocateSpace(materialTKList.sizeOfStruct, 256, 4, 1, &materialFreeListSpace, 0x40007);
  if (!fl) return nullptr;
  RWPLUGINOFFSET(RpMaterialGlobals, instance, offset)->materialFreeList = fl;
  ++materialModule.numInstances;
  return instance;
}

void* _rpMaterialClose(void* instance, RwInt32 offset, RwInt32) {
  RwFreeList*& fl = RWPLUGINOFFSET(RpMaterialGlobals, instance, offset)->materialFreeList;
  // Unlike the light module, this does not destroy materials still in use: their plugin
  // destructors do not run and their textures keep the references, so owners should release them
  // first.
  if (fl) RwFreeListDestroy(fl);
  fl = nullptr;
  --materialModule.numInstances;
  return instance;
}

RpMaterial* RpMaterialCreate() {
  auto* m = static_cast<RpMaterial*>(RwFreeListAlloc(materialFreeList(), 0x30007));
  if (!m) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  m->texture = nullptr;
  m->color = {255, 255, 255, 255};
  m->pipeline = nullptr;
  // Copied by value, so a later change of the defaults leaves existing materials as they are.
  m->surfaceProps = defaultSurfaceProperties;
  // The creator holds this first reference and gives it up with RpMaterialDestroy.
  m->refCount = 1;
  if (!_rwPluginRegistryInitObject(&materialTKList, m)) {
    RwFreeListFree(materialFreeList(), m);
    return nullptr;
  }
  return m;
}

RwBool RpMaterialDestroy(RpMaterial* m) {
  // Only the last holder tears the material down; with a count of 3, a call just leaves 2.
  if (m->refCount == 1) {
    _rwPluginRegistryDeInitObject(&materialTKList, m);
    // Drops the texture reference after the plugin destructors, which can therefore still see the
    // texture.
    RpMaterialSetTexture(m, nullptr);
    RwFreeListFree(materialFreeList(), m);
  } else {
    --m->refCount;
  }
  return TRUE;
}

RpMaterial* RpMaterialSetTexture(RpMaterial* m, RwTexture* t) {
  // The new reference is taken before the old one is dropped, so setting the texture the material
  // already has cannot free it: a count of 1 goes to 2 and back to 1.
  if (t) RwTextureAddRef(t);
  if (m->texture) RwTextureDestroy(m->texture);
  m->texture = t;
  return m;
}

void _rpMaterialSetDefaultSurfaceProperties(const RwSurfaceProperties* p) {
  // Null restores the all-ones defaults.
  defaultSurfaceProperties = p ? *p : RwSurfaceProperties{1.0f, 1.0f, 1.0f};
}

RwInt32 RpMaterialRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c,
                                 RwPluginObjectDestructor d, RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&materialTKList, size, id, c, d, cp);
}

RwInt32 RpMaterialRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r,
                                       RwPluginDataChunkWriteCallBack w, RwPluginDataChunkGetSizeCallBack g) {
  return _rwPluginRegistryAddPluginStream(&materialTKList, id, r, w, g);
}

RwInt32 RpMaterialSetStreamRightsCallBack(RwUInt32 id, RwPluginDataChunkRightsCallBack cb) {
  return _rwPluginRegistryAddPlgnStrmRightsCB(&materialTKList, id, cb);
}

// ---------------------------------------------------------------- right to render

RwStream* _rpReadMaterialRights(RwStream* stream, RwInt32 length, void*, RwInt32, RwInt32) {
  RwUInt8 w[8];
  // The data is one or two words; anything past them is skipped, a sub-chunk shorter than a word
  // is a corrupt file.
  if (length < 4 || RwStreamRead(stream, w, 4) != 4) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  lastSeenRightsPluginId = RwUInt32(w[0]) | RwUInt32(w[1]) << 8 | RwUInt32(w[2]) << 16 | RwUInt32(w[3]) << 24;
  RwInt32 left = length - 4;
  // The second word is read only when the length is exactly 8. With a length of 4,
  // lastSeenExtraData keeps the zero that RpMaterialStreamRead stored.
  if (length == 8) {
    if (RwStreamRead(stream, w + 4, 4) != 4) {
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
    lastSeenExtraData = RwUInt32(w[4]) | RwUInt32(w[5]) << 8 | RwUInt32(w[6]) << 16 | RwUInt32(w[7]) << 24;
    left = 0;
  }
  if (left > 0 && !RwStreamSkip(stream, RwUInt32(left))) return nullptr;
  return stream;
}

RwStream* _rpWriteMaterialRights(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  const auto* m = static_cast<const RpMaterial*>(object);
  // The material must have a pipeline here; _rpSizeMaterialRights reports 0 bytes for one without.
  RwUInt32 v[2] = {m->pipeline->pluginId, m->pipeline->pluginData};
  RwUInt8 b[8];
  // Writes both words low byte first on any host: i = 5 takes bits 8 to 15 of v[1].
  for (int i = 0; i < 8; ++i) b[i] = RwUInt8(v[i / 4] >> (8 * (i % 4)));
  return RwStreamWrite(stream, b, 8);
}

RwInt32 _rpSizeMaterialRights(const void* object, RwInt32, RwInt32) {
  const auto* m = static_cast<const RpMaterial*>(object);
  return (m->pipeline && m->pipeline->pluginId) ? 8 : 0;
}

// ---------------------------------------------------------------- material chunk

static RwReal f32At(const RwUInt8* p) {
  RwReal f;
  std::memcpy(&f, p, 4);
  return f;
}

RpMaterial* RpMaterialStreamRead(RwStream* stream) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  // Used parts of the record: colour at 4, the textured flag at 12, and ambient, specular and
  // diffuse at 16, 20 and 24. The other bytes are ignored.
  RwUInt8 rec[28] = {};
  if (!_rwStreamReadStruct(stream, rec, 28, length)) return nullptr;
  RpMaterial* m = RpMaterialCreate();
  if (!m) return nullptr;
  m->color = {rec[4], rec[5], rec[6], rec[7]};
  m->surfaceProps = {f32At(rec + 16), f32At(rec + 20), f32At(rec + 24)};
  RwInt32 textured = RwInt32(RwUInt32(rec[12]) | RwUInt32(rec[13]) << 8 | RwUInt32(rec[14]) << 16 | RwUInt32(rec[15]) << 24);
  if (textured) {
    // A set flag makes the texture chunk mandatory. If the chunk is there but yields no texture,
    // the material is still returned, untextured.
    if (!RwStreamFindChunk(stream, rwID_TEXTURE, nullptr, nullptr)) {
      RpMaterialDestroy(m);
      return nullptr;
    }
    if (RwTexture* t = RwTextureStreamRead(stream)) {
      // The reading took the reference the material keeps.
      m->texture = t;
    }
  }
  // Cleared so that a material without a rights chunk does not inherit the values of the one read
  // before it.
  lastSeenRightsPluginId = 0;
  lastSeenExtraData = 0;
  if (!_rwPluginRegistryReadDataChunks(&materialTKList, stream, m)) {
    RpMaterialDestroy(m);
    return nullptr;
  }
  // Runs after all plugin chunks are read, so the callback gets the complete material. An id of 0
  // means no rights were seen.
  if (lastSeenRightsPluginId) _rwPluginRegistryInvokeRights(&materialTKList, lastSeenRightsPluginId, m, lastSeenExtraData);
  return m;
}

// ---------------------------------------------------------------- material lists

RpMaterialList* _rpMaterialListInitialize(RpMaterialList* l) {
  l->materials = nullptr;
  l->numMaterials = 0;
  l->space = 0;
  return l;
}

RpMaterialList* _rpMaterialListDeinitialize(RpMaterialList* l) {
  // Drops one reference per slot, so a material listed twice is released twice, matching the two
  // references taken when it was appended.
  for (RwInt32 i = 0; i < l->numMaterials; ++i) RpMaterialDestroy(l->materials[i]);
  if (l->materials) RwFree(l->materials);
  return _rpMaterialListInitialize(l);
}

RpMaterial* _rpMaterialListGetMaterial(const RpMaterialList* l, RwInt32 i) {
  return (i >= 0 && i < l->numMaterials) ? l->materials[i] : nullptr;
}

RwInt32 _rpMaterialListAppendMaterial(RpMaterialList* l, RpMaterial* m) {
  if (l->numMaterials >= l->space) {
    // Grows in steps of 20: a list with no space gets 20 slots, a full one of 20 gets 40. The list
    // fields change only after the reallocation succeeds, so on failure the old array stays valid
    // and -1 is returned.
    RwInt32 space = l->space + 20;
    auto** a = static_cast<RpMaterial**>(RwRealloc(l->materials, sizeof(RpMaterial*) * size_t(space), 0x1030008));
    if (!a) {
      rwErrorRecord(E_RW_NOMEM);
      return -1;
    }
    l->materials = a;
    l->space = space;
  }
  RpMaterialAddRef(m);
  l->materials[l->numMaterials] = m;
  return l->numMaterials++;
}

RwInt32 _rpMaterialListFindMaterialIndex(const RpMaterialList* l, const RpMaterial* m) {
  // Searches from the end, so a material in slots 1 and 4 is reported as 4.
  for (RwInt32 i = l->numMaterials - 1; i >= 0; --i)
    if (l->materials[i] == m) return i;
  return -1;
}

RpMaterialList* _rpMaterialListStreamRead(RwStream* stream, RpMaterialList* l) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  RwInt32 count;
  RwUInt8 cb[4];
  if (length < 4 || RwStreamRead(stream, cb, 4) != 4) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  count = RwInt32(RwUInt32(cb[0]) | RwUInt32(cb[1]) << 8 | RwUInt32(cb[2]) << 16 | RwUInt32(cb[3]) << 24);
  // Earlier failures return with the list untouched; from here on a failure leaves it empty.
  // Anything it held before is overwritten, not released.
  _rpMaterialListInitialize(l);
  if (count == 0) return RwStreamSkip(stream, length - 4) ? l : nullptr;
  // The count must fit the structure it came with.
  if (count < 0 || RwUInt64(count) * 4 > RwUInt64(length - 4)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  l->materials = static_cast<RpMaterial**>(RwMalloc(sizeof(RpMaterial*) * size_t(count), 0x30008));
  if (!l->materials) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // numMaterials stays 0 and rises with each append, so the cleanup in fail releases just the
  // slots filled so far.
  l->space = count;
  auto* entries = static_cast<RwUInt8*>(RwMalloc(size_t(count) * 4, 0x10501));
  auto fail = [&]() -> RpMaterialList* {
    if (entries) RwFree(entries);
    _rpMaterialListDeinitialize(l);
    return nullptr;
  };
  if (!entries) {
    rwErrorRecord(E_RW_NOMEM);
    return fail();
  }
  if (RwStreamRead(stream, entries, RwUInt32(count) * 4) != RwUInt32(count) * 4) {
    rwErrorRecord(E_RW_READ);
    return fail();
  }
  // Steps over extra bytes in the struct, so that the search for material chunks starts right
  // behind it.
  if (length - 4 > RwUInt32(count) * 4 && !RwStreamSkip(stream, length - 4 - RwUInt32(count) * 4)) return fail();
  for (RwInt32 i = 0; i < count; ++i) {
    const RwUInt8* e = entries + i * 4;
    RwInt32 n = RwInt32(RwUInt32(e[0]) | RwUInt32(e[1]) << 8 | RwUInt32(e[2]) << 16 | RwUInt32(e[3]) << 24);
    RpMaterial* m;
    // A negative entry means a new material chunk follows in the stream; any other names the slot
    // to share. Entries -1, -1, 0 read two materials and make slot 2 share slot 0.
    if (n >= 0) {
      // A shared slot must name an earlier one.
      if (n >= i) {
        rwErrorRecord(E_RW_READ);
        return fail();
      }
      // Takes a temporary reference so both branches leave the loop owning one. For a material
      // with a count of 1, this makes 2, the append 3 and the destroy below 2.
      m = RpMaterialAddRef(l->materials[n]);
    } else {
      if (!RwStreamFindChunk(stream, rwID_MATERIAL, nullptr, nullptr)) return fail();
      m = RpMaterialStreamRead(stream);
      if (!m) return fail();
    }
    // Appending within the exact space never grows; the list takes a reference and the reader's
    // own is dropped.
    _rpMaterialListAppendMaterial(l, m);
    RpMaterialDestroy(m);
  }
  RwFree(entries);
  return l;
}
