// Material effects: the effect records of materials, the flags of atomics and world sectors that
// select the effects pipelines, and their extension chunks.
#include "engine/plugins/rpmatfx.h"

#include <cstring>

#include "engine/plugins/rpplgchunk.h"
#include "engine/ps2/skyrender.h"

// Keeps a lazily allocated effect record for each material that needs one and a flag for each
// atomic and world sector, and copies, streams and frees them through plugin callbacks.
// RpMatFXPluginAttach has to succeed first, because it sets the offsets through which the rest
// reaches its data. RpMatFXMaterialSetEffects then fixes the types of a record's two slots; the
// parameter setters look a slot up by type and do nothing without one, so the effect is chosen
// before its parameters. Slots hold counted references to textures but plain pointers to frames
// and matrices.
MatFXInfoVars MatFXInfo;
// The three offsets stay at -1 until RpMatFXPluginAttach registers the extensions; reading an
// extension before that would address memory outside it.
RwInt32 MatFXMaterialDataOffset = -1;
RwInt32 MatFXAtomicDataOffset = -1;
RwInt32 MatFXWorldSectorDataOffset = -1;


namespace {

typedef rpMatFXMaterialData* MatFXDataPtr;
// The value 0x80 placed in the upper 32 bits of a register image. The cast comes first because a
// 32-bit integer cannot be shifted by 32. Combined with 0x48 it gives 0x8000000048.
constexpr RwUInt64 kFix80 = RwUInt64(0x80) << 32;
constexpr RwInt32 kTextureNotFound = 22;  // the engine's texture-read error of a missing texture

// The slot types each overall type implies.
constexpr RwInt32 kSlotTypes[7][2] = {{0, 0}, {1, 0}, {2, 0}, {1, 2}, {4, 0}, {5, 0}, {5, 4}};

// Returns null for a material that never had an effect set or read, so callers test the result.
// The record stays writable even through a const material.
rpMatFXMaterialData* record(const RpMaterial* m) {
  return *RWPLUGINOFFSETCONST(MatFXDataPtr, m, MatFXMaterialDataOffset);
}

// Finds a slot by effect type, not position, because the position varies: the dual slot is the
// first one for a plain dual effect but the second when a UV transform precedes it.
MatFXEffectSlot* slotOf(const RpMaterial* m, RwInt32 type) {
  rpMatFXMaterialData* d = record(m);
  if (!d) return nullptr;
  // The first match is enough, since no row of kSlotTypes holds the same non-zero type twice.
  for (MatFXEffectSlot& s : d->data)
    if (s.flag == type) return &s;
  return nullptr;
}

// Gives up one reference and clears the caller's own pointer, so a second call on the same field
// does nothing.
void releaseTexture(RwTexture*& t) {
  if (t) RwTextureDestroy(t);
  t = nullptr;
}

// Releases the textures according to each slot's type, so it must run while the old slot types are
// still in place. Frames and matrices are not owned by the record and are merely forgotten.
void cleanRecord(rpMatFXMaterialData* d) {
  for (MatFXEffectSlot& s : d->data) {
    switch (s.flag) {
      case rpMATFXEFFECTBUMPMAP:
        releaseTexture(s.data.bumpMap.bumpedTexture);
        releaseTexture(s.data.bumpMap.bumpTexture);
        break;
      case rpMATFXEFFECTENVMAP:
        releaseTexture(s.data.envMap.texture);
        break;
      case rpMATFXEFFECTDUAL:
        releaseTexture(s.data.dual.texture);
        break;
      default:
        break;
    }
  }
  // This also resets the overall type and both slot types, so a record that stays in use needs
  // them set again.
  std::memset(d, 0, sizeof(*d));
}

// Returns the material's record, allocating it on first need. On failure the error is recorded,
// the material still has no record and the result is null.
rpMatFXMaterialData* ensureRecord(RpMaterial* m) {
  rpMatFXMaterialData*& d = rpMatFXMaterialGetData(m);
  if (d) return d;
  d = static_cast<rpMatFXMaterialData*>(RwFreeListAlloc(MatFXInfo.materialData, rwMEMHINTDUR_GLOBAL | rwID_MATERIALEFFECTSPLUGIN));
  if (!d) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // Texture pointers must start as null, because the setters and cleanRecord release whatever
  // non-null pointer they find.
  std::memset(d, 0, sizeof(*d));
  return d;
}

void* fxOpen(void* instance, RwInt32 offset, RwInt32) {
  MatFXInfo.engineOffset = offset;
  // The free list is shared by the engine instances, so the first open creates it. If creation
  // fails the count stays at 0 and a later open tries again.
  if (MatFXInfo.numInstances == 0) {
    MatFXInfo.materialData = RwFreeListCreate(sizeof(rpMatFXMaterialData), 128, 16,
                                              rwMEMHINTDUR_MODULE | rwID_MATERIALEFFECTSPLUGIN);
    if (!MatFXInfo.materialData) return nullptr;
  }
  ++MatFXInfo.numInstances;
  return instance;
}

// The last close destroys the shared list. Materials must have returned their records by then,
// because matDtor frees them into this list.
void* fxClose(void* instance, RwInt32, RwInt32) {
  if (--MatFXInfo.numInstances <= 0) {
    if (MatFXInfo.materialData) RwFreeListDestroy(MatFXInfo.materialData);
    MatFXInfo.materialData = nullptr;
    MatFXInfo.numInstances = 0;
  }
  return instance;
}

// ---------------------------------------------------------------- material extension

void* matCtor(void* object, RwInt32 offset, RwInt32) {
  *RWPLUGINOFFSET(rpMatFXMaterialData*, object, offset) = nullptr;
  return object;
}

// The textures are released before the record goes back to the list, since the record holds the
// only pointers through which this material's references can be dropped.
void* matDtor(void* object, RwInt32 offset, RwInt32) {
  rpMatFXMaterialData*& d = *RWPLUGINOFFSET(rpMatFXMaterialData*, object, offset);
  if (d) {
    cleanRecord(d);
    RwFreeListFree(MatFXInfo.materialData, d);
  }
  d = nullptr;
  return object;
}

// Gives the destination its own record with the same effect type. Textures are shared by reference
// count, while frames and matrices are shared as plain pointers. A source without a record leaves
// the destination as it is.
void* matCopy(void* dstObject, const void* srcObject, RwInt32 offset, RwInt32) {
  const rpMatFXMaterialData* s = *RWPLUGINOFFSETCONST(MatFXDataPtr, srcObject, offset);
  if (!s) return dstObject;
  auto* dst = static_cast<RpMaterial*>(dstObject);
  // The slots must have their types before the loop, as the setters below find them by type. This
  // also makes the bump map lookup succeed, since both records then use the same row of
  // kSlotTypes.
  if (!ensureRecord(dst) || !RpMatFXMaterialSetEffects(dst, s->flags)) return nullptr;
  for (const MatFXEffectSlot& slot : s->data) {
    const MatFXEffectUnion& u = slot.data;
    switch (slot.flag) {
      case rpMATFXEFFECTUVTRANSFORM:
        RpMatFXMaterialSetUVTransformMatrices(dst, u.uvAnim.baseTransform, u.uvAnim.dualTransform);
        break;
      case rpMATFXEFFECTDUAL:
        if (u.dual.texture) RpMatFXMaterialSetDualTexture(dst, u.dual.texture);
        RpMatFXMaterialSetDualBlendModes(dst, u.dual.srcBlendMode, u.dual.dstBlendMode);
        break;
      case rpMATFXEFFECTENVMAP:
        if (u.envMap.texture) RpMatFXMaterialSetEnvMapTexture(dst, u.envMap.texture);
        RpMatFXMaterialSetEnvMapFrame(dst, u.envMap.frame);
        // Going through the setter also recomputes the slot's register value, which a plain field
        // copy would leave at the default from RpMatFXMaterialSetEffects.
        RpMatFXMaterialSetEnvMapFrameBufferAlpha(dst, u.envMap.useFrameBufferAlpha);
        RpMatFXMaterialSetEnvMapCoefficient(dst, u.envMap.coef);
        break;
      case rpMATFXEFFECTBUMPMAP: {
        MatFXEffectSlot* d = slotOf(dst, rpMATFXEFFECTBUMPMAP);
        d->data.bumpMap.frame = u.bumpMap.frame;
        // Copied directly because the stored coefficient is already negated; the public setter
        // would flip its sign a second time.
        d->data.bumpMap.coef = u.bumpMap.coef;
        d->data.bumpMap.invBumpWidth = u.bumpMap.invBumpWidth;
        releaseTexture(d->data.bumpMap.bumpedTexture);
        releaseTexture(d->data.bumpMap.bumpTexture);
        // The finished bumped texture is shared instead of rebuilt. Each non-null pointer needs
        // its own reference, because both materials will release it.
        if ((d->data.bumpMap.bumpedTexture = u.bumpMap.bumpedTexture)) RwTextureAddRef(u.bumpMap.bumpedTexture);
        if ((d->data.bumpMap.bumpTexture = u.bumpMap.bumpTexture)) RwTextureAddRef(u.bumpMap.bumpTexture);
        break;
      }
      default:
        break;
    }
  }
  return dstObject;
}

// A texture entry: a presence flag and, when set, a texture chunk. A texture missing from every
// dictionary is no texture and the read goes on; any other failure fails it.
RwBool readTextureEntry(RwStream* s, RwTexture** texture) {
  *texture = nullptr;
  RwInt32 present;
  // A flag of 0 succeeds with a null texture, so callers must tell "no texture" from failure by
  // the return value, not by the pointer.
  if (!_rpPlgReadInt32(s, &present)) return FALSE;
  if (!present) return TRUE;
  RwUInt32 length;
  if (!RwStreamFindChunk(s, rwID_TEXTURE, &length, nullptr)) return FALSE;
  // A length beyond the bytes left in the chunk is refused before the texture reader runs, which
  // also keeps the end position computed below inside the chunk.
  if (length > _rwStreamBytesLeft(s)) {
    rwErrorRecord(E_RW_READ);
    return FALSE;
  }
  RwError pending;
  // Any error already waiting is taken aside here, so that the one inspected after the read
  // belongs to the read. It is put back on the paths that produce no newer error.
  RwErrorGet(&pending);  // this read's error only
  // The position is now just past the chunk header, so adding the length gives the end of the
  // texture: position 40 with length 100 ends at 140.
  const RwUInt32 after = s->Type.memory.position + length;
  *texture = RwTextureStreamRead(s);
  if (*texture) {
    if (pending.errorCode != E_RW_NOERROR) RwErrorSet(&pending);
    return TRUE;
  }
  RwError e;
  RwErrorGet(&e);
  // Both the code and the plugin id are compared, because another plugin may use the same number
  // for a different error.
  if (e.errorCode == kTextureNotFound && e.pluginID == rwID_COREPLUGIN) {
    s->Type.memory.position = after;  // the texture chunk ends where its header said
    if (pending.errorCode != E_RW_NOERROR) RwErrorSet(&pending);
    return TRUE;
  }
  // A failed read leaves an error behind in each case: the one it raised, else the earlier one,
  // else a general read error.
  if (e.errorCode != E_RW_NOERROR) RwErrorSet(&e);
  else if (pending.errorCode != E_RW_NOERROR) RwErrorSet(&pending);
  else rwErrorRecord(E_RW_READ);
  return FALSE;
}

RwBool writeTextureEntry(RwStream* s, const RwTexture* t) {
  if (!_rpPlgWriteInt32(s, t ? 1 : 0)) return FALSE;
  return !t || RwTextureStreamWrite(t, s);
}

// Must match writeTextureEntry byte for byte: 4 bytes for the flag and, with a texture, a chunk
// header plus the texture's size.
RwInt32 textureEntrySize(const RwTexture* t) {
  return t ? 4 + RwInt32(rwCHUNKHEADERSIZE) + RwInt32(RwTextureStreamGetSize(t)) : 4;
}

// Reads the overall type and then two slots, each a type followed by its parameters. After the
// chunk is open, failures only clear ok, so that control still reaches the close at the end.
RwStream* matRead(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* m = static_cast<RpMaterial*>(object);
  RpPlgChunk chunk;
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, RwUInt32(length));
  if (!s) return nullptr;
  RwInt32 type;
  bool ok = ensureRecord(m) && _rpPlgReadInt32(s, &type);
  // Checked here so that a bad type in the stream is reported as a read error;
  // RpMatFXMaterialSetEffects would report a bad parameter.
  if (ok && (type < 0 || type > rpMATFXEFFECTDUALUVTRANSFORM)) {
    rwErrorRecord(E_RW_READ);
    ok = false;
  }
  ok = ok && RpMatFXMaterialSetEffects(m, type);
  for (RwInt32 i = 0; ok && i < 2; ++i) {
    RwInt32 slotType;
    if (!(ok = _rpPlgReadInt32(s, &slotType))) break;
    switch (slotType) {
      case rpMATFXEFFECTBUMPMAP: {
        RwReal coef;
        RwTexture *bumped = nullptr, *bump = nullptr;
        ok = _rpPlgReadReal(s, &coef) && readTextureEntry(s, &bumped);
        // The first texture is still held by this function alone, so it has to be released when
        // the second one fails.
        if (ok && !readTextureEntry(s, &bump)) {
          releaseTexture(bumped);
          ok = false;
        }
        if (!ok) break;
        MatFXEffectSlot* slot = slotOf(m, rpMATFXEFFECTBUMPMAP);
        // The slot type in the stream may disagree with the overall type. The parameters have been
        // consumed by now, so the textures are dropped and reading stays in step with the next
        // slot.
        if (!slot) {  // a slot the record's type has no room for
          releaseTexture(bumped);
          releaseTexture(bump);
          break;
        }
        MatFXBumpMapData& b = slot->data.bumpMap;
        releaseTexture(b.bumpedTexture);
        releaseTexture(b.bumpTexture);
        // With a ready bumped texture the slot takes over both references from the reader, so no
        // reference is added. The inverse width comes from the bumped raster: a width of 128 gives
        // 0.0078125.
        if (bumped) {
          b.bumpedTexture = bumped;
          b.bumpTexture = bump;
          b.invBumpWidth = bumped->raster && bumped->raster->width ? 1.0f / RwReal(bumped->raster->width) : 0.0f;
        } else if (bump) {
          // With just the bump texture, the bumped one is built from the material's base texture.
          // The setter takes its own reference, so the reader's is released afterwards whether or
          // not it succeeded.
          ok = RpMatFXMaterialSetBumpMapTexture(m, bump) != nullptr;
          RwTextureDestroy(bump);
        }
        // The stream holds the caller's sign and the setter negates it for storage: 0.5 in the
        // stream becomes -0.5 in the slot.
        if (ok) RpMatFXMaterialSetBumpMapCoefficient(m, coef);
        break;
      }
      case rpMATFXEFFECTENVMAP: {
        RwReal coef;
        RwInt32 fbAlpha;
        RwTexture* t = nullptr;
        ok = _rpPlgReadReal(s, &coef) && _rpPlgReadInt32(s, &fbAlpha) && readTextureEntry(s, &t);
        if (!ok) break;
        RpMatFXMaterialSetEnvMapTexture(m, t);
        // The setter added a reference if it found a slot, so dropping the reader's leaves the
        // right count and also frees a texture that no slot took.
        if (t) RwTextureDestroy(t);
        RpMatFXMaterialSetEnvMapCoefficient(m, coef);
        RpMatFXMaterialSetEnvMapFrameBufferAlpha(m, fbAlpha);
        break;
      }
      case rpMATFXEFFECTDUAL: {
        RwInt32 src, dst;
        RwTexture* t = nullptr;
        ok = _rpPlgReadInt32(s, &src) && _rpPlgReadInt32(s, &dst) && readTextureEntry(s, &t);
        if (!ok) break;
        RpMatFXMaterialSetDualTexture(m, t);
        if (t) RwTextureDestroy(t);
        RpMatFXMaterialSetDualBlendModes(m, src, dst);
        break;
      }
      default:
        break;
    }
  }
  _rpPlgChunkClose(&chunk);
  return ok ? stream : nullptr;
}

// Must agree with matWrite. Example: an environment map without a texture takes 4 for the overall
// type, 4 + 8 + 4 for its slot and 4 for the empty second slot, 24 bytes in all.
RwInt32 matSize(const void* object, RwInt32, RwInt32) {
  const rpMatFXMaterialData* d = record(static_cast<const RpMaterial*>(object));
  if (!d || d->flags == rpMATFXEFFECTNULL) return 0;
  RwInt32 size = 4;
  for (const MatFXEffectSlot& s : d->data) {
    size += 4;
    switch (s.flag) {
      case rpMATFXEFFECTBUMPMAP:
        size += 4 + textureEntrySize(s.data.bumpMap.bumpedTexture) + textureEntrySize(s.data.bumpMap.bumpTexture);
        break;
      case rpMATFXEFFECTENVMAP:
        size += 8 + textureEntrySize(s.data.envMap.texture);
        break;
      case rpMATFXEFFECTDUAL:
        size += 8 + textureEntrySize(s.data.dual.texture);
        break;
      default:
        break;
    }
  }
  return size;
}

// Needs a material with a record; matSize reports 0 for one without. Both slots are written even
// when empty, because matRead expects two. UV transform matrices are not stored, just the slot's
// type.
RwStream* matWrite(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  const rpMatFXMaterialData* d = record(static_cast<const RpMaterial*>(object));
  if (!_rpPlgWriteInt32(stream, d->flags)) return nullptr;
  for (const MatFXEffectSlot& s : d->data) {
    if (!_rpPlgWriteInt32(stream, s.flag)) return nullptr;
    bool ok = true;
    const MatFXEffectUnion& u = s.data;
    switch (s.flag) {
      case rpMATFXEFFECTBUMPMAP:
        // Negated back, so the stream carries the value the caller once set and matRead can pass
        // it through the setter.
        ok = _rpPlgWriteReal(stream, -u.bumpMap.coef) && writeTextureEntry(stream, u.bumpMap.bumpedTexture) &&
             writeTextureEntry(stream, u.bumpMap.bumpTexture);
        break;
      case rpMATFXEFFECTENVMAP:
        ok = _rpPlgWriteReal(stream, u.envMap.coef) && _rpPlgWriteInt32(stream, u.envMap.useFrameBufferAlpha) &&
             writeTextureEntry(stream, u.envMap.texture);
        break;
      case rpMATFXEFFECTDUAL:
        ok = _rpPlgWriteInt32(stream, u.dual.srcBlendMode) && _rpPlgWriteInt32(stream, u.dual.dstBlendMode) &&
             writeTextureEntry(stream, u.dual.texture);
        break;
      default:
        break;
    }
    if (!ok) return nullptr;
  }
  return stream;
}

// ---------------------------------------------------------------- atomic and sector flags

void* flagCtor(void* object, RwInt32 offset, RwInt32) {
  *RWPLUGINOFFSET(RwInt32, object, offset) = 0;
  return object;
}

// Copies the flag alone and leaves the pipeline untouched. A clear source flag does not clear one
// already set in the destination.
void* flagCopy(void* dst, const void* src, RwInt32 offset, RwInt32) {
  if (*RWPLUGINOFFSETCONST(RwInt32, src, offset)) *RWPLUGINOFFSET(RwInt32, dst, offset) = 1;
  return dst;
}

RwInt32 flagSize(const void* object, RwInt32 offset, RwInt32) {
  return *RWPLUGINOFFSETCONST(RwInt32, object, offset) ? 4 : 0;
}

RwStream* flagWrite(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  return _rpPlgWriteInt32(stream, *RWPLUGINOFFSETCONST(RwInt32, object, offset)) ? stream : nullptr;
}

// One reader serves atomics and sectors; the template argument supplies the matching enable
// function.
template <typename Object, Object* (*Enable)(Object*)>
RwStream* flagRead(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  RpPlgChunk chunk;
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, RwUInt32(length));
  if (!s) return nullptr;
  RwInt32 flag;
  bool ok = _rpPlgReadInt32(s, &flag);
  _rpPlgChunkClose(&chunk);
  if (!ok) return nullptr;
  // The extension word is not stored directly, because the enable functions return early when it
  // is already set and would then never choose a pipeline.
  if (flag) Enable(static_cast<Object*>(object));
  return stream;
}

}  // namespace

// ---------------------------------------------------------------- interface

RwBool RpMatFXPluginAttach() {
  // The engine plugin supplies the free list from which material records are allocated. Any failed
  // registration ends the attach at once, and earlier ones are not undone.
  if (RwEngineRegisterPlugin(0, rwID_MATERIALEFFECTSPLUGIN, fxOpen, fxClose) < 0) return FALSE;
  MatFXMaterialDataOffset =
      RpMaterialRegisterPlugin(sizeof(rpMatFXMaterialData*), rwID_MATERIALEFFECTSPLUGIN, matCtor, matDtor, matCopy);
  if (MatFXMaterialDataOffset < 0 ||
      RpMaterialRegisterPluginStream(rwID_MATERIALEFFECTSPLUGIN, matRead, matWrite, matSize) < 0)
    return FALSE;
  // flagCtor serves as constructor and destructor alike, since clearing the word is all that
  // either has to do.
  MatFXAtomicDataOffset = RpAtomicRegisterPlugin(sizeof(RwInt32), rwID_MATERIALEFFECTSPLUGIN, flagCtor, flagCtor, flagCopy);
  if (MatFXAtomicDataOffset < 0 ||
      RpAtomicRegisterPluginStream(rwID_MATERIALEFFECTSPLUGIN, flagRead<RpAtomic, RpMatFXAtomicEnableEffects>,
                                   flagWrite, flagSize) < 0)
    return FALSE;
  MatFXWorldSectorDataOffset =
      RpWorldSectorRegisterPlugin(sizeof(RwInt32), rwID_MATERIALEFFECTSPLUGIN, flagCtor, flagCtor, flagCopy);
  if (MatFXWorldSectorDataOffset < 0 ||
      RpWorldSectorRegisterPluginStream(rwID_MATERIALEFFECTSPLUGIN,
                                        flagRead<RpWorldSector, RpMatFXWorldSectorEnableEffects>, flagWrite,
                                        flagSize) < 0)
    return FALSE;
  return TRUE;
}

// Sets the effect type, slot types and default register values. Switching from one effect to
// another discards the old parameters; setting the same type again keeps textures, frames and
// coefficients but restores the default registers and dual blend modes.
RpMaterial* RpMatFXMaterialSetEffects(RpMaterial* material, RwInt32 type) {
  rpMatFXMaterialData* d = ensureRecord(material);
  if (!d) return nullptr;
  if (type < rpMATFXEFFECTNULL || type > rpMATFXEFFECTDUALUVTRANSFORM) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  // Cleaning has to precede the new slot types, which would otherwise make cleanRecord read the
  // old data as the wrong kind.
  if (type == rpMATFXEFFECTNULL || (d->flags != rpMATFXEFFECTNULL && d->flags != type)) cleanRecord(d);
  d->flags = type;
  d->data[0].flag = kSlotTypes[type][0];
  d->data[1].flag = kSlotTypes[type][1];
  // Runs after the types are stored, because the callee picks the slot by the overall type and
  // checks the slot's own. It also fills alphaReg, which is why the dual cases below set just the
  // other two registers.
  if (type == rpMATFXEFFECTDUAL || type == rpMATFXEFFECTDUALUVTRANSFORM) RpMatFXMaterialSetDualBlendModes(material, 5, 6);
  auto set = [](MatFXEffectSlot& s, RwUInt64 alpha, RwUInt64 fog) {
    s.alphaReg = alpha;
    s.fogColReg = fog;
    s.testReg = 0;
  };
  switch (type) {
    case rpMATFXEFFECTBUMPMAP:
      set(d->data[0], 0x48 | kFix80, 0);
      break;
    case rpMATFXEFFECTENVMAP:
      set(d->data[0], 0x68 | kFix80, 0);
      break;
    case rpMATFXEFFECTBUMPENVMAP:
      set(d->data[1], 0x58, 0);
      set(d->data[0], 0x48 | kFix80, 0);
      break;
    case rpMATFXEFFECTDUAL:
      d->data[0].fogColReg = 0x1000000;
      d->data[0].testReg = 0;
      break;
    case rpMATFXEFFECTDUALUVTRANSFORM:
      d->data[1].fogColReg = 0x1000000;
      d->data[1].testReg = 0;
      break;
    default:
      break;
  }
  return material;
}

RwInt32 RpMatFXMaterialGetEffects(const RpMaterial* material) {
  const rpMatFXMaterialData* d = record(material);
  return d ? d->flags : rpMATFXEFFECTNULL;
}

// The pipeline is chosen once, from the geometry attached at that moment. A missing geometry
// counts as one set of texture coordinates, and later calls return early without choosing again.
RpAtomic* RpMatFXAtomicEnableEffects(RpAtomic* atomic) {
  RwInt32& flag = *RWPLUGINOFFSET(RwInt32, atomic, MatFXAtomicDataOffset);
  if (flag) return atomic;
  const RpGeometry* g = atomic->geometry;
  atomic->pipeline = RpPDSGetPipe(g && (g->flags & rpGEOMETRYTEXTURED2) ? rpMATFXATOMICPIPEUV2 : rpMATFXATOMICPIPEUV1);
  flag = 1;
  return atomic;
}

RwBool RpMatFXAtomicQueryEffects(RpAtomic* atomic) { return *RWPLUGINOFFSET(RwInt32, atomic, MatFXAtomicDataOffset); }

RpWorldSector* RpMatFXWorldSectorEnableEffects(RpWorldSector* sector) {
  RwInt32& flag = *RWPLUGINOFFSET(RwInt32, sector, MatFXWorldSectorDataOffset);
  if (flag) return sector;
  // The format of the owning world decides between one and two sets of texture coordinates; a
  // sector without a world gets the single-set pipeline.
  const RpWorld* w = RpWorldSectorGetWorld(sector);
  sector->pipeline =
      RpPDSGetPipe(w && (w->format & rpGEOMETRYTEXTURED2) ? rpMATFXSECTORPIPEUV2 : rpMATFXSECTORPIPEUV1);
  flag = 1;
  return sector;
}

RwBool RpMatFXWorldSectorQueryEffects(RpWorldSector* sector) {
  return *RWPLUGINOFFSET(RwInt32, sector, MatFXWorldSectorDataOffset);
}

// ---------------------------------------------------------------- bump map

namespace {

// The bumped texture's name: the two names interleaved a character at a time.
void bumpedName(RwChar* out, const RwChar* a, const RwChar* b) {
  // Example: "ab" and "xyz" give "axbyz"; once one name runs out the other continues alone. A pass
  // starts below 30 and adds at most two characters, so the terminator lands at index 31 at the
  // latest and fits the caller's 32.
  size_t n = 0, i = 0, j = 0;
  const size_t la = std::strlen(a), lb = std::strlen(b);
  while ((i < la || j < lb) && n < 30) {
    if (i < la) out[n++] = a[i++];
    if (j < lb && n < 31) out[n++] = b[j++];
  }
  out[n] = 0;
}

// Builds a texture with the colours of the base, or plain white without one, and an alpha channel
// made from the bump image. Returns a new reference, or null on failure. The bump texture must
// have a raster.
RwTexture* makeBumpedTexture(RwTexture* base, RwTexture* bump, const RwChar* name) {
  RwRaster* mr = bump->raster;
  RwRaster* br = base ? base->raster : nullptr;
  RwImage* mi = RwImageCreate(mr->width, mr->height, 32);
  RwImage* bi = RwImageCreate(br ? br->width : mr->width, br ? br->height : mr->height, 32);
  RwTexture* result = nullptr;
  RwRaster* raster = nullptr;
  if (!mi || !bi || !RwImageAllocatePixels(mi) || !RwImageAllocatePixels(bi) || !RwImageSetFromRaster(mi, mr))
    goto done;
  if (br) {
    if (!RwImageSetFromRaster(bi, br)) goto done;
  } else {
    for (RwInt32 y = 0; y < bi->height; ++y) std::memset(bi->cpPixels + y * bi->stride, 0xFF, size_t(bi->width) * 4);
  }
  // The mask is applied pixel by pixel, so the bump image is first brought to the base's size. The
  // old image is destroyed only after resampling worked, leaving exactly one for the cleanup.
  if (mi->width != bi->width || mi->height != bi->height) {
    RwImage* r = RwImageCreateResample(mi, bi->width, bi->height);
    if (!r) goto done;
    RwImageDestroy(mi);
    mi = r;
  }
  RwImageMakeMask(mi);
  RwImageApplyMask(bi, mi);
  {
    RwInt32 w, h, depth, format;
    if (!RwImageFindRasterFormat(bi, rwRASTERTYPETEXTURE, &w, &h, &depth, &format)) goto done;
    const RwRaster* src = br ? br : mr;
    // The raster that supplied the size, the base's if there is one, also decides whether the
    // mipmap bits are added.
    if (RwRasterGetFormat(src) & rwRASTERFORMATMIPMAP) format |= 0x9000;
    raster = RwRasterCreate(w, h, depth, format);
    if (!raster || !RwRasterSetFromImage(raster, bi)) goto done;
    result = RwTextureCreate(raster);
    if (!result) goto done;
    // The texture now owns the raster; clearing the pointer keeps the cleanup below from
    // destroying it.
    raster = nullptr;
    const RwTexture* from = base ? base : bump;
    RwTextureSetFilterMode(result, RwTextureGetFilterMode(from));
    RwInt32 u = RwTextureGetAddressingU(from), v = RwTextureGetAddressingV(from);
    // The source's addressing mode is kept only when both directions agree; otherwise both are set
    // to 0.
    RwTextureSetAddressingU(result, u == v ? u : 0);
    RwTextureSetAddressingV(result, u == v ? v : 0);
    RwTextureSetName(result, name);
  }
// Success and failure both pass through here, since the two images are temporary in either case.
done:
  if (raster) RwRasterDestroy(raster);
  if (mi) RwImageDestroy(mi);
  if (bi) RwImageDestroy(bi);
  return result;
}

}  // namespace

// Stores the bump texture and finds or builds the bumped one that goes with the material's current
// base texture. Changing the base later does not rebuild it, so set the base first.
RpMaterial* RpMatFXMaterialSetBumpMapTexture(RpMaterial* material, RwTexture* texture) {
  MatFXEffectSlot* slot = slotOf(material, rpMATFXEFFECTBUMPMAP);
  if (!slot) return material;
  MatFXBumpMapData& b = slot->data.bumpMap;
  if (b.bumpTexture || b.bumpedTexture) b.invBumpWidth = 0.0f;
  releaseTexture(b.bumpTexture);
  releaseTexture(b.bumpedTexture);
  RwTexture* base = material->texture;
  if (!texture) {
    // Without a bump texture the inverse width still follows the base texture, or is 0 when that
    // has no usable raster.
    b.invBumpWidth = base && base->raster && base->raster->width ? 1.0f / RwReal(base->raster->width) : 0.0f;
    return material;
  }
  b.bumpTexture = RwTextureAddRef(texture);
  // A zero or missing raster gives nothing to combine, so the bump texture is kept and the bumped
  // one stays null; this still counts as success.
  if (!texture->raster || texture->raster->width == 0 || (base && (!base->raster || base->raster->width == 0)))
    return material;
  RwChar name[32];
  bumpedName(name, base ? base->name : texture->name, texture->name);
  RwTexDictionary* dict = RwTexDictionaryGetCurrent();
  // The combined name acts as a cache key: materials with the same pair of texture names share one
  // bumped texture while the same dictionary is current.
  RwTexture* bumped = dict ? RwTexDictionaryFindNamedTexture(dict, name) : nullptr;
  if (bumped) {
    RwTextureAddRef(bumped);
  } else {
    // A newly built texture arrives with one reference, which becomes the slot's, whereas one
    // found in the dictionary needs a reference added. If building fails, the bump texture remains
    // set.
    bumped = makeBumpedTexture(base, texture, name);
    if (!bumped) return nullptr;
    if (dict) RwTexDictionaryAddTexture(dict, bumped);
  }
  b.bumpedTexture = bumped;
  b.invBumpWidth = 1.0f / RwReal(bumped->raster->width);
  return material;
}

RpMaterial* RpMatFXMaterialSetBumpMapFrame(RpMaterial* material, RwFrame* frame) {
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTBUMPMAP)) s->data.bumpMap.frame = frame;
  return material;
}
RpMaterial* RpMatFXMaterialSetBumpMapCoefficient(RpMaterial* material, RwReal coef) {
  // Stored negated; the getter, matWrite and matCopy each allow for that, so code touching the
  // field directly must too.
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTBUMPMAP)) s->data.bumpMap.coef = -coef;
  return material;
}
RwFrame* RpMatFXMaterialGetBumpMapFrame(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTBUMPMAP);
  return s ? s->data.bumpMap.frame : nullptr;
}
RwReal RpMatFXMaterialGetBumpMapCoefficient(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTBUMPMAP);
  return s ? -s->data.bumpMap.coef : 0.0f;
}
RwTexture* RpMatFXMaterialGetBumpMapTexture(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTBUMPMAP);
  return s ? s->data.bumpMap.bumpTexture : nullptr;
}
RwTexture* RpMatFXMaterialGetBumpMapBumpedTexture(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTBUMPMAP);
  return s ? s->data.bumpMap.bumpedTexture : nullptr;
}

// ---------------------------------------------------------------- environment map

RpMaterial* RpMatFXMaterialSetEnvMapTexture(RpMaterial* material, RwTexture* texture) {
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTENVMAP)) {
    // The new reference is added before the old one is released, so setting the texture already in
    // the slot cannot free it in between.
    if (texture) RwTextureAddRef(texture);
    releaseTexture(s->data.envMap.texture);
    s->data.envMap.texture = texture;
  }
  return material;
}
RpMaterial* RpMatFXMaterialSetEnvMapFrame(RpMaterial* material, RwFrame* frame) {
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTENVMAP)) s->data.envMap.frame = frame;
  return material;
}
RpMaterial* RpMatFXMaterialSetEnvMapFrameBufferAlpha(RpMaterial* material, RwBool useFrameBufferAlpha) {
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTENVMAP)) {
    s->data.envMap.useFrameBufferAlpha = useFrameBufferAlpha;
    // The register value is derived from this flag, so the two must change together; writing the
    // field alone would leave the old blending in force.
    s->alphaReg = useFrameBufferAlpha ? 0x58 : (0x68 | kFix80);
  }
  return material;
}
RpMaterial* RpMatFXMaterialSetEnvMapCoefficient(RpMaterial* material, RwReal coef) {
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTENVMAP)) s->data.envMap.coef = coef;
  return material;
}
RwTexture* RpMatFXMaterialGetEnvMapTexture(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTENVMAP);
  return s ? s->data.envMap.texture : nullptr;
}
RwFrame* RpMatFXMaterialGetEnvMapFrame(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTENVMAP);
  return s ? s->data.envMap.frame : nullptr;
}
RwBool RpMatFXMaterialGetEnvMapFrameBufferAlpha(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTENVMAP);
  return s ? s->data.envMap.useFrameBufferAlpha : FALSE;
}
RwReal RpMatFXMaterialGetEnvMapCoefficient(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTENVMAP);
  return s ? s->data.envMap.coef : 0.0f;
}

// ---------------------------------------------------------------- dual texture

RpMaterial* RpMatFXMaterialSetDualTexture(RpMaterial* material, RwTexture* texture) {
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTDUAL)) {
    if (texture) RwTextureAddRef(texture);
    releaseTexture(s->data.dual.texture);
    s->data.dual.texture = texture;
  }
  return material;
}

// Turns a blend mode into an index of the device's blend table. Modes 1, 2, 5, 6 and 7 map to 0 to
// 4, and anything else shares index 5, so the lookup cannot leave a six by six table.
static RwInt32 blendIndex(RwInt32 mode) {
  switch (mode) {
    case 1: return 0;
    case 2: return 1;
    case 5: return 2;
    case 6: return 3;
    case 7: return 4;
    default: return 5;
  }
}

RpMaterial* RpMatFXMaterialSetDualBlendModes(RpMaterial* material, RwInt32 srcBlendMode, RwInt32 dstBlendMode) {
  rpMatFXMaterialData* d = record(material);
  if (!d) return material;
  // Only the plain dual effect keeps its data in the first slot. For other types the second slot
  // is tried, and the type check turns away those that have no dual data there.
  MatFXEffectSlot& s = d->data[d->flags == rpMATFXEFFECTDUAL ? 0 : 1];
  if (s.flag != rpMATFXEFFECTDUAL) return material;
  s.data.dual.srcBlendMode = srcBlendMode;
  s.data.dual.dstBlendMode = dstBlendMode;
  // The device's table marks the blends the console cannot do as negative; the register image
  // carries 0xAA for them.
  const s64 state = skyBlendStates[blendIndex(dstBlendMode)][blendIndex(srcBlendMode)];
  s.alphaReg = (state < 0 ? 0xAA : RwUInt64(state) & 0xFF) | kFix80;
  return material;
}

RwTexture* RpMatFXMaterialGetDualTexture(const RpMaterial* material) {
  MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTDUAL);
  return s ? s->data.dual.texture : nullptr;
}

// Either output pointer may be null. Without a dual slot the outputs are left untouched, so
// callers should initialise them.
const RpMaterial* RpMatFXMaterialGetDualBlendModes(const RpMaterial* material, RwInt32* srcBlendMode,
                                                   RwInt32* dstBlendMode) {
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTDUAL)) {
    if (srcBlendMode) *srcBlendMode = s->data.dual.srcBlendMode;
    if (dstBlendMode) *dstBlendMode = s->data.dual.dstBlendMode;
  }
  return material;
}

// ---------------------------------------------------------------- UV transform

RpMaterial* RpMatFXMaterialSetUVTransformMatrices(RpMaterial* material, RwMatrix* baseTransform,
                                                  RwMatrix* dualTransform) {
  // The matrices are kept by pointer, not copied: later changes to them show through, and they
  // must outlive their use by the material and by any copies of it.
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTUVTRANSFORM)) {
    s->data.uvAnim.baseTransform = baseTransform;
    s->data.uvAnim.dualTransform = dualTransform;
  }
  return material;
}

const RpMaterial* RpMatFXMaterialGetUVTransformMatrices(const RpMaterial* material, RwMatrix** baseTransform,
                                                        RwMatrix** dualTransform) {
  // As with the blend modes, the outputs are written only when the slot exists, and null outputs
  // are skipped.
  if (MatFXEffectSlot* s = slotOf(material, rpMATFXEFFECTUVTRANSFORM)) {
    if (baseTransform) *baseTransform = s->data.uvAnim.baseTransform;
    if (dualTransform) *dualTransform = s->data.uvAnim.dualTransform;
  }
  return material;
}
