// The particle tank atomic: its plugin, flags, creation, lock and unlock, render callback and
// destruction. Where the data lies and how it is drawn is the platform's part (rpptank_gen.cpp).
#include "particles/rpptank.h"

#include <cstring>

#include "core/memory.h"

// Builds a particle tank on top of an ordinary atomic by hanging a private record off a plugin
// slot and replacing the atomic's render callback. Creation takes one block for the particle data
// and points a cluster at each kind carried. Callers then lock a kind, write through the returned
// pointer and stride, and unlock. Written kinds gather in updateFlags, move to instFlags at
// unlock, and reach the instance callback at the next render that has active particles. The plugin
// must be attached before any tank is made, since every access goes through the registered offset.
const RwInt32 datasize[rpPTANKKINDS] = {12, 64, 12, 8, 4, 16, 4, 16, 32};
// Index k here, in datasize and in the clusters array means the same kind, so the three must keep
// one order.
const RwUInt32 rpPTankKindFlag[rpPTANKKINDS] = {rpPTANKDFLAGPOSITION, rpPTANKDFLAGMATRIX,       rpPTANKDFLAGNORMAL,
                                                rpPTANKDFLAGSIZE,     rpPTANKDFLAGCOLOR,        rpPTANKDFLAGVTXCOLOR,
                                                rpPTANKDFLAG2DROTATE, rpPTANKDFLAGVTX2TEXCOORDS, rpPTANKDFLAGVTX4TEXCOORDS};

RwInt32 _rpPTankAtomicDataOffset = -1;
RwInt32 _rpPTankGlobalsOffset = -1;
// With no render callback, a default tank is drawn by the atomic's saved render callback once it
// has been instanced.
RpPTankCallBacks defaultCB = {rpSkyAlloc, rpSkyCreate, _rpPTankGENInstance, nullptr};

namespace {

RpPTankAtomicExtPrv*& slot(RpAtomic* a) { return *RWPLUGINOFFSET(RpPTankAtomicExtPrv*, a, _rpPTankAtomicDataOffset); }

void* PTankAtomicInit(void* object, RwInt32, RwInt32) {
  slot(static_cast<RpAtomic*>(object)) = nullptr;
  return object;
}

// Runs for every atomic, tank or not, so a null slot ends it early. That also covers an atomic
// destroyed before its record was attached.
void* PTankAtomicDestruct(void* object, RwInt32, RwInt32) {
  auto* a = static_cast<RpAtomic*>(object);
  RpPTankAtomicExtPrv* t = slot(a);
  if (!t) return object;
  if (a->geometry && a->geometry->matList.numMaterials > 0)
    RpMaterialSetTexture(_rpMaterialListGetMaterial(&a->geometry->matList, 0), nullptr);
  if (t->rawdata) {
    // A queued transfer may still be reading the block, so the wait has to come before anything is
    // freed.
    _rpPTankSkyWaitForDispatch(a);
    _rpPTankSkyDestroy(a);
    custom_free(t->rawdata);
  }
  custom_free(t);
  slot(a) = nullptr;
  return object;
}

void setConstants(RpPTankData* d) {
  d->cCenter = {0.0f, 0.0f};
  d->cSize = {1.0f, 1.0f};
  d->cRotate = 0.0f;
  d->cColor = {0, 0, 0, 255};
  for (RwRGBA& c : d->cVtxColor) c = {0, 0, 0, 255};
  d->cUV[0] = {0.0f, 0.0f};
  d->cUV[1] = {0.0f, 1.0f};
  d->cUV[2] = {1.0f, 1.0f};
  d->cUV[3] = {1.0f, 0.0f};
  RwMatrixSetIdentity(&d->cMatrix);
  // These flags mark the matrix as an identity, so code that stores other values in cMatrix must
  // update them too.
  d->cMatrix.flags = rwMATRIXTYPEORTHONORMAL | rwMATRIXINTERNALIDENTITY;
}

// Constant twins are not in the table, so only kinds with per-particle data are counted.
RwInt32 countKinds(RwUInt32 flags) {
  RwInt32 n = 0;
  for (RwUInt32 f : rpPTankKindFlag)
    if (flags & f) ++n;
  return n;
}

}  // namespace

rpPTankGlobals* _rpPTankGlobals() {
  return *reinterpret_cast<rpPTankGlobals**>(static_cast<RwUInt8*>(RwEngineInstance) + _rpPTankGlobalsOffset);
}

RwBool RpPTankPluginAttach() {
  _rpPTankGlobalsOffset = RwEngineRegisterPlugin(RwInt32(sizeof(rpPTankGlobals*)), rwID_PTANKPLUGIN, PTankOpen, PTankClose);
  if (_rpPTankGlobalsOffset < 0) return FALSE;
  _rpPTankAtomicDataOffset = RpAtomicRegisterPlugin(RwInt32(sizeof(RpPTankAtomicExtPrv*)), rwID_PTANKPLUGIN,
                                                    PTankAtomicInit, PTankAtomicDestruct, nullptr);
  return _rpPTankAtomicDataOffset >= 0 ? TRUE : FALSE;
}

// Every test reads the caller's flags while the edits go to a copy, so one rule can't trigger
// another. For example 0x800D (matrix, constant matrix, position, size) loses 0x8000 to the twin
// rule and 0x5 to the matrix rule, then gains the array layout: 0x10000008. An input of 0 becomes
// 0x10000001, positions in arrays.
RwUInt32 rpPTankValidateFlag(RwUInt32 in) {
  RwUInt32 f = in;
  const RwUInt32 twins[][2] = {{rpPTANKDFLAGMATRIX, rpPTANKDFLAGCNSMATRIX},
                               {rpPTANKDFLAG2DROTATE, rpPTANKDFLAGCNS2DROTATE},
                               {rpPTANKDFLAGVTXCOLOR, rpPTANKDFLAGCNSVTXCOLOR},
                               {rpPTANKDFLAGVTX2TEXCOORDS, rpPTANKDFLAGCNSVTX2TEXCOORDS},
                               {rpPTANKDFLAGVTX4TEXCOORDS, rpPTANKDFLAGCNSVTX4TEXCOORDS}};
  for (const auto& t : twins)
    if ((in & t[0]) && (in & t[1])) f &= ~t[1];
  if (in & rpPTANKDFLAGMATRIX) f &= ~(rpPTANKDFLAGPOSITION | rpPTANKDFLAGSIZE | rpPTANKDFLAG2DROTATE);
  if (!(in & (rpPTANKDFLAGMATRIX | rpPTANKDFLAGPOSITION))) f |= rpPTANKDFLAGPOSITION;
  if (!(in & (rpPTANKDFLAGARRAY | rpPTANKDFLAGSTRUCTURE))) f |= rpPTANKDFLAGARRAY;
  return f;
}

RpAtomic* RpPTankAtomicCreate(RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags) {
  // Clearing comes first, so a bit in both masks ends up set.
  platFlags = (platFlags & ~_rpPTankSkyClearedPlatFlags) | _rpPTankSkyForcedPlatFlags;
  return _rpPTankAtomicCreateCustom(maxPCount, rpPTankValidateFlag(dataFlags), platFlags, &defaultCB);
}

// Uses dataFlags as given; only RpPTankAtomicCreate validates them. Returns null on any failure,
// with whatever was built so far destroyed.
RpAtomic* _rpPTankAtomicCreateCustom(RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags,
                                     const RpPTankCallBacks* callbacks) {
  // The layouts multiply the count by element sizes: a count outside what one emitter may hold is
  // refused before anything is sized from it.
  if (maxPCount < 1 || maxPCount > 65536) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  RpAtomic* a = RpAtomicCreate();
  if (!a) return nullptr;
  auto* t = static_cast<RpPTankAtomicExtPrv*>(custom_calloc(1, sizeof(RpPTankAtomicExtPrv), 0x3012F, "rpptank", 0));
  if (!t) {
    rwErrorRecord(E_RW_NOMEM);
    RpAtomicDestroy(a);
    return nullptr;
  }
  // Saved before being replaced, because rpPTankAtomicRenderCB hands the actual drawing back to
  // it.
  t->defaultRenderCB = a->renderCallBack ? a->renderCallBack : AtomicDefaultRenderCallBack;
  a->renderCallBack = rpPTankAtomicRenderCB;
  t->maxPCount = maxPCount;
  t->actPCount = 0;
  t->publicData.format.dataFlags = dataFlags;
  t->platFlags = platFlags;
  // All bits set, so the first instancing sees every kind as changed.
  t->instFlags = 0xFFFFFFFFu;
  t->updateFlags = 0;
  t->rawdata = nullptr;
  t->cb = *callbacks;
  // Attached before the allocation so that RpAtomicDestroy on the failure path below also frees
  // the record through PTankAtomicDestruct.
  slot(a) = t;
  void* block = nullptr;
  if (t->cb.alloc) {
    block = t->cb.alloc(&t->publicData, maxPCount, dataFlags, platFlags);
  } else if (dataFlags & rpPTANKDFLAGSTRUCTURE) {
    rpPTankSStructAlloc(&t->publicData, maxPCount, dataFlags, &block);
  } else {
    rpPTankAStructAlloc(&t->publicData, maxPCount, dataFlags, &block);
  }
  t->rawdata = block;
  // The results of the two layout functions aren't checked above; a failure shows here as a block
  // still null.
  if (!block || (t->cb.create && !t->cb.create(a, &t->publicData, maxPCount, dataFlags, platFlags))) {
    RpAtomicDestroy(a);
    return nullptr;
  }
  // Comes after the create callback, so constants set in that callback are overwritten.
  setConstants(&t->publicData);
  if (a->geometry && a->geometry->matList.numMaterials > 0)
    RpMaterialSetTexture(_rpMaterialListGetMaterial(&a->geometry->matList, 0), nullptr);
  void* v = nullptr;
  // The tank takes on the blend state in force at the moment of creation.
  RwRenderStateGet(rwRENDERSTATESRCBLEND, &v);
  t->publicData.srcBlend = RwInt32(intptr_t(v));
  RwRenderStateGet(rwRENDERSTATEDESTBLEND, &v);
  t->publicData.dstBlend = RwInt32(intptr_t(v));
  RwRenderStateGet(rwRENDERSTATEVERTEXALPHAENABLE, &v);
  t->publicData.vertexAlphaBlend = RwInt32(intptr_t(v));
  return a;
}

RpPTankFormatDescriptor* RpPTankAtomicGetDataFormat(RpAtomic* a) { return &RpPTankAtomicGetExt(a)->publicData.format; }

// dataFlag must be exactly one per-particle flag; a combination matches no entry and gives a null
// view and FALSE, as does a kind the tank lacks.
RwBool RpPTankAtomicLock(RpAtomic* a, RpPTankLockStruct* view, RwUInt32 dataFlag, RwUInt32 lockFlags) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
    if (rpPTankKindFlag[k] != dataFlag) continue;
    if (!(t->publicData.format.dataFlags & dataFlag)) break;
    view->data = t->publicData.clusters[k].data;
    // In the structure layout all kinds share the structure size as their step; a format stride of
    // 0 means arrays, where each kind steps by its own.
    view->stride = t->publicData.format.stride ? t->publicData.format.stride : t->publicData.clusters[k].stride;
    // Only write locks leave a mark, and several may pile up before one unlock.
    if (view->data && (lockFlags & rpPTANKLFLAGWRITE)) t->updateFlags |= lockFlags | dataFlag;
    return TRUE;
  }
  view->data = nullptr;
  view->stride = 0;
  return FALSE;
}

RpAtomic* RpPTankAtomicUnlock(RpAtomic* a) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  // Merged rather than assigned, so changes from earlier unlocks that haven't been instanced yet
  // are kept.
  t->instFlags |= t->updateFlags;
  t->updateFlags = 0;
  return a;
}

RwInt32 RpPTankAtomicGetMaximumParticlesCount(RpAtomic* a) { return RpPTankAtomicGetExt(a)->maxPCount; }
RwInt32 RpPTankAtomicGetActiveParticlesCount(RpAtomic* a) { return RpPTankAtomicGetExt(a)->actPCount; }
void RpPTankAtomicSetActiveParticlesCount(RpAtomic* a, RwInt32 count) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  // With a maximum of 100, -5 becomes 0 and 150 becomes 100.
  t->actPCount = count < 0 ? 0 : count > t->maxPCount ? t->maxPCount : count;
}

RpAtomic* rpPTankAtomicRenderCB(RpAtomic* a) {
  RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(a);
  // An empty tank leaves instFlags alone, so its pending changes wait for the next render with
  // particles.
  if (t->actPCount < 1) return a;
  if (t->cb.instance) {
    t->cb.instance(a, &t->publicData, t->actPCount, t->instFlags);
    t->instFlags = 0;
  }
  // Any result other than TRUE suppresses the default drawing.
  if (t->cb.render && t->cb.render(a, &t->publicData, t->actPCount) != TRUE) return a;
  return t->defaultRenderCB(a);
}

// Lays out one array per kind, back to back. For 100 particles with position, size and colour, the
// arrays start at 0, 1200 and 2000 and the block is 2400 + 16 bytes. Only the first array is sure
// to be 16-byte aligned.
RwBool rpPTankAStructAlloc(RpPTankData* d, RwInt32 maxPCount, RwUInt32 dataFlags, void** out) {
  u64 bytes = 16;
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
    if (dataFlags & rpPTankKindFlag[k]) bytes += u64(u32(maxPCount)) * u64(datasize[k]);
  if (bytes > 0x10000000u) return FALSE;
  auto* block = static_cast<RwUInt8*>(custom_calloc(1, u32(bytes), 0x3012F, "rpptank", 0));
  if (!block) return FALSE;
  // The 16 spare bytes leave room for this round-up. The caller gets the unrounded pointer, since
  // that is the one to free.
  RwUInt8* at = reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k) {
    if (!(dataFlags & rpPTankKindFlag[k])) continue;
    d->clusters[k] = {at, datasize[k]};
    at += size_t(maxPCount) * size_t(datasize[k]);
  }
  d->format.numClusters = countKinds(dataFlags);
  d->format.stride = 0;
  *out = block;
  return TRUE;
}

// Interleaves the kinds, one structure per particle. Position, size and colour sit at offsets 0,
// 12 and 20 of a 24-byte structure.
RwBool rpPTankSStructAlloc(RpPTankData* d, RwInt32 maxPCount, RwUInt32 dataFlags, void** out) {
  RwInt32 size = 0;
  RwInt32 offsets[rpPTANKKINDS] = {};
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
    if (dataFlags & rpPTankKindFlag[k]) {
      offsets[k] = size;
      size += datasize[k];
    }
  // Keeps the matrix aligned in every particle, not just the first: matrix plus colour is 68 bytes
  // and becomes 80. This relies on the matrix being at offset 0, which holds once validation has
  // dropped the position.
  if (dataFlags & rpPTANKDFLAGMATRIX) size = (size + 15) & ~15;
  const u64 bytes = u64(u32(maxPCount)) * u64(u32(size)) + 16;
  if (bytes > 0x10000000u) return FALSE;
  auto* block = static_cast<RwUInt8*>(custom_calloc(1, u32(bytes), 0x3012F, "rpptank", 0));
  if (!block) return FALSE;
  RwUInt8* at = reinterpret_cast<RwUInt8*>((reinterpret_cast<uintptr_t>(block) + 15) & ~uintptr_t(15));
  for (RwInt32 k = 0; k < rpPTANKKINDS; ++k)
    if (dataFlags & rpPTankKindFlag[k]) d->clusters[k] = {at + offsets[k], size};
  d->format.numClusters = countKinds(dataFlags);
  d->format.stride = size;
  *out = block;
  return TRUE;
}
