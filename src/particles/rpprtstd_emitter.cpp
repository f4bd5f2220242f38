// Emitter records and particle batches: construction, cloning, the update and render sequences that
// call the class callbacks in their fixed order, the emitter's stream record, and the cache of
// property offsets every callback reads.
#include <cmath>
#include <cstring>
#include <vector>

#include "core/memory.h"
#include "engine/plugins/rpboundread.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"

RwUInt32* _rpPrtStdStreamLeft;

namespace {

constexpr RwInt32 kHeader = RwInt32(sizeof(RpPrtStdEmitter));

template <typename Fn>
bool forSets(RpPrtStdEmitterClass* c, RwInt32 slot, Fn call) {
  for (RwInt32 i = 0; i < c->numCallback; ++i)
    if (RpPrtStdEmitterCallBack cb = c->callback[i][slot])
      if (!call(cb)) return false;
  return true;
}

bool emitterCallbacks(RpPrtStdEmitterClass* c, RwInt32 slot, RpAtomic* a, RpPrtStdEmitter* e, void* data) {
  return forSets(c, slot, [&](RpPrtStdEmitterCallBack cb) { return cb(a, e, data) == e; });
}

bool particleCallbacks(RpPrtStdParticleClass* c, RwInt32 slot, RpPrtStdEmitter* e, RpPrtStdParticleBatch* b,
                       void* data) {
  if (!c) return true;
  for (RwInt32 i = 0; i < c->numCallback; ++i)
    if (RpPrtStdParticleCallBack cb = c->callback[i][slot])
      if (cb(e, b, data) != b) return false;
  return true;
}

// Appends a batch at the end of a circular list given by its last element.
void appendBatch(RpPrtStdParticleBatch** last, RpPrtStdParticleBatch* b) {
  if (*last) {
    b->next = (*last)->next;
    (*last)->next = b;
  } else {
    b->next = b;
  }
  *last = b;
}

// Takes the first batch off a circular list.
RpPrtStdParticleBatch* takeFirst(RpPrtStdParticleBatch** last) {
  if (!*last) return nullptr;
  RpPrtStdParticleBatch* first = (*last)->next;
  if (first == *last)
    *last = nullptr;
  else
    (*last)->next = first->next;
  first->next = first;
  return first;
}

RpPrtStdEmitter* emitterAlloc(RpPrtStdEmitterClass* c) {
  auto* e = static_cast<RpPrtStdEmitter*>(custom_malloc(u32(c->objSize) + 64u, 0x30130, "emitter", 0));
  if (!e) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  std::memset(static_cast<void*>(e), 0, size_t(c->objSize) + 64u);
  ++c->refCount;
  e->emtClass = c;
  return e;
}

// Frees a record whose construction failed, with the class reference it took.
void emitterDiscard(RpPrtStdEmitter* e) {
  RpPrtStdEClassDestroy(e->emtClass);
  if (e->prtClass) RpPrtStdPClassDestroy(e->prtClass);
  custom_free(e);
}

RpPrtStdEmitterPTank* tankLink(RpPrtStdEmitter* e) {
  const RwInt32 o = RpPrtStdPropTabGetPropOffset(e->emtClass->propTab, rpPRTSTDPROPERTYCODEEMITTERPTANK);
  return o < 0 ? nullptr : RPPRTSTDPROP<RpPrtStdEmitterPTank>(e, o);
}

}  // namespace

void _rpPrtStdCacheForget(RpPrtStdPropertyTable* t) {
  rpPrtStdGlobals& g = _rpPrtStdGlobals;
  if (!t || g.emtPropTabCurr == t) {
    g.emtPropTabCurr = nullptr;
    g.offsetEmtStd = g.offsetEmtPrtCol = g.offsetEmtPrtTex = g.offsetEmtPrtSize = g.offsetEmtPTank =
        g.offsetEmtPrtMtx = g.offsetEmtPrt2DRot = -1;
  }
  if (!t || g.prtPropTabCurr == t) {
    g.prtPropTabCurr = nullptr;
    g.offsetPrtStd = g.offsetPrtPos = g.offsetPrtCol = g.offsetPrtTex = g.offsetPrtSize = g.offsetPrtVel =
        g.offsetPrtMtx = g.offsetPrt2DRot = -1;
    g.indexPrtStd = g.indexPrtPos = g.indexPrtCol = g.indexPrtTex = g.indexPrtSize = g.indexPrtVel = g.indexPrtMtx =
        g.indexPrt2DRot = -1;
  }
}

RpPrtStdEmitter* _rpPrtStdEmitterGetPropOffset(RpPrtStdEmitter* e) {
  rpPrtStdGlobals& g = _rpPrtStdGlobals;
  RpPrtStdPropertyTable* et = e->emtClass ? e->emtClass->propTab : nullptr;
  if (et != g.emtPropTabCurr) {
    _rpPrtStdCacheForget(g.emtPropTabCurr ? g.emtPropTabCurr : reinterpret_cast<RpPrtStdPropertyTable*>(1));
    g.emtPropTabCurr = et;
    if (et) {
      g.offsetEmtStd = RpPrtStdPropTabGetPropOffset(et, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
      g.offsetEmtPrtCol = RpPrtStdPropTabGetPropOffset(et, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR);
      g.offsetEmtPrtTex = RpPrtStdPropTabGetPropOffset(et, rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS);
      g.offsetEmtPrtSize = RpPrtStdPropTabGetPropOffset(et, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE);
      g.offsetEmtPTank = RpPrtStdPropTabGetPropOffset(et, rpPRTSTDPROPERTYCODEEMITTERPTANK);
      g.offsetEmtPrtMtx = RpPrtStdPropTabGetPropOffset(et, rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX);
      g.offsetEmtPrt2DRot = RpPrtStdPropTabGetPropOffset(et, rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE);
    }
  }
  RpPrtStdPropertyTable* pt = e->prtClass ? e->prtClass->propTab : nullptr;
  if (pt != g.prtPropTabCurr) {
    g.prtPropTabCurr = pt;
    struct {
      RwInt32 id;
      RwInt32* offset;
      RwInt32* index;
    } const want[] = {
        {rpPRTSTDPROPERTYCODEPARTICLEPOSITION, &g.offsetPrtPos, &g.indexPrtPos},
        {rpPRTSTDPROPERTYCODEPARTICLESTANDARD, &g.offsetPrtStd, &g.indexPrtStd},
        {rpPRTSTDPROPERTYCODEPARTICLECOLOR, &g.offsetPrtCol, &g.indexPrtCol},
        {rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS, &g.offsetPrtTex, &g.indexPrtTex},
        {rpPRTSTDPROPERTYCODEPARTICLESIZE, &g.offsetPrtSize, &g.indexPrtSize},
        {rpPRTSTDPROPERTYCODEPARTICLEVELOCITY, &g.offsetPrtVel, &g.indexPrtVel},
        {rpPRTSTDPROPERTYCODEPARTICLEMATRIX, &g.offsetPrtMtx, &g.indexPrtMtx},
        {rpPRTSTDPROPERTYCODEPARTICLE2DROTATE, &g.offsetPrt2DRot, &g.indexPrt2DRot},
    };
    for (const auto& w : want) {
      *w.offset = pt ? RpPrtStdPropTabGetPropOffset(pt, w.id) : -1;
      *w.index = pt ? RpPrtStdPropTabGetPropIndex(pt, w.id) : -1;
    }
  }
  return e;
}

RpPrtStdEmitter* _rpPrtStdEmitterCtor(RpPrtStdEmitter* e, void* data) {
  RpPrtStdEmitterClass* c = e->emtClass;
  e->next = e;
  e->flag = 0;
  e->atomic = nullptr;
  e->prtActive = 0;
  e->maxPrt = 0;
  e->prtClass = nullptr;
  e->inactiveBatch = e->activeBatch = nullptr;
  e->boundingSphere = 0.0f;
  if (c->objSize > kHeader) std::memset(reinterpret_cast<RwUInt8*>(e) + kHeader, 0, size_t(c->objSize - kHeader));
  if (RpPrtStdEmitterPTank* t = tankLink(e)) _rpPrtStdPTankCtor(t);
  if (!emitterCallbacks(c, rpPRTSTDEMITTERCALLBACKCREATE, nullptr, e, data)) return nullptr;
  return e;
}

RpPrtStdEmitter* _rpPrtStdEmitterDtor(RpPrtStdEmitter* e) {
  RpPrtStdEmitterDestroyParticleBatch(e);
  RpPrtStdEmitter* result = e;
  if (!emitterCallbacks(e->emtClass, rpPRTSTDEMITTERCALLBACKDESTROY, nullptr, e, nullptr)) result = nullptr;
  e->next = nullptr;
  e->flag = 0;
  e->prtActive = 0;
  e->maxPrt = 0;
  e->inactiveBatch = e->activeBatch = nullptr;
  e->boundingSphere = 0.0f;
  if (RpPrtStdEmitterPTank* t = tankLink(e)) _rpPrtStdPTankDtor(t);
  if (e->prtClass) RpPrtStdPClassDestroy(e->prtClass);
  e->prtClass = nullptr;
  RpPrtStdEClassDestroy(e->emtClass);
  e->emtClass = nullptr;
  return result;
}

RwBool RpPrtStdEmitterDestroy(RpPrtStdEmitter* e) {
  if (!e) return FALSE;
  // The record goes even when a destroy callback reports a failure: what it owned is released by
  // then, and keeping it would leak it.
  const bool ok = _rpPrtStdEmitterDtor(e) != nullptr;
  custom_free(e);
  return ok ? TRUE : FALSE;
}

RpPrtStdEmitter* RpPrtStdEmitterClone(RpPrtStdEmitter* src) {
  RpPrtStdEmitter* e = emitterAlloc(src->emtClass);
  if (!e) return nullptr;
  if (!_rpPrtStdEmitterCtor(e, nullptr)) {
    emitterDiscard(e);
    return nullptr;
  }
  e->flag = src->flag;
  RpPrtStdEmitterSetPClass(e, src->prtClass, src->maxPrt);
  if (!emitterCallbacks(e->emtClass, rpPRTSTDEMITTERCALLBACKCLONE, src->atomic, src, e)) {
    RpPrtStdEmitterDestroy(e);
    return nullptr;
  }
  return e;
}

RpPrtStdEmitter* RpPrtStdEmitterAddEmitter(RpPrtStdEmitter* list, RpPrtStdEmitter* e) {
  if (list) {
    e->next = list->next;
    list->next = e;
  } else {
    e->next = e;
  }
  return e;
}

RpPrtStdEmitter* RpPrtStdEmitterSetPClass(RpPrtStdEmitter* e, RpPrtStdParticleClass* c, RwInt32 maxPrt) {
  if (e->prtClass) {
    RpPrtStdEmitterDestroyParticleBatch(e);
    RpPrtStdPClassDestroy(e->prtClass);
  }
  if (c) ++c->refCount;
  e->prtClass = c;
  e->maxPrt = maxPrt;
  return e;
}

RpPrtStdParticleBatch* RpPrtStdEmitterNewParticleBatch(RpPrtStdEmitter* e) {
  RpPrtStdParticleClass* c = e->prtClass;
  if (!c) return nullptr;
  RpPrtStdParticleBatch* b = takeFirst(&e->inactiveBatch);
  if (b) {
    b->numPrt = 0;
    b->newPrt = 0;
    if (!particleCallbacks(c, rpPRTSTDPARTICLECALLBACKCREATE, nullptr, b, nullptr)) {
      custom_free(b);
      return nullptr;
    }
  } else {
    if (e->maxPrt < 1) return nullptr;
    const u64 bytes = 32u + u64(u32(e->maxPrt)) * u64(u32(c->objSize));
    if (bytes > 0x10000000u) return nullptr;
    b = static_cast<RpPrtStdParticleBatch*>(custom_malloc(u32(bytes), 0x30130, "emitter", 0));
    if (!b) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    b->prtClass = c;
    b->maxPrt = e->maxPrt;
    b->offset = 32;
    b->numPrt = 0;
    b->newPrt = 0;
    b->next = b;
    if (!particleCallbacks(c, rpPRTSTDPARTICLECALLBACKCREATE, nullptr, b, nullptr)) {
      custom_free(b);
      return nullptr;
    }
  }
  appendBatch(&e->activeBatch, b);
  return b;
}

RpPrtStdParticleBatch* _rpPrtStdParticleBatchDtor(RpPrtStdParticleBatch* b) {
  RpPrtStdParticleBatch* result = b;
  if (!particleCallbacks(b->prtClass, rpPRTSTDPARTICLECALLBACKDESTROY, nullptr, b, nullptr)) result = nullptr;
  b->numPrt = 0;
  b->newPrt = 0;
  b->next = nullptr;
  return result;
}

RpPrtStdEmitter* RpPrtStdEmitterDestroyParticleBatch(RpPrtStdEmitter* e) {
  while (RpPrtStdParticleBatch* b = takeFirst(&e->activeBatch)) {
    _rpPrtStdParticleBatchDtor(b);
    custom_free(b);
  }
  while (RpPrtStdParticleBatch* b = takeFirst(&e->inactiveBatch)) custom_free(b);
  e->prtActive = 0;
  return e;
}

RpPrtStdEmitter* _rpPrtStdEmitterUpdate(RpAtomic* a, RpPrtStdEmitter* e, void* data) {
  if (!(e->flag & rpPRTSTDEMITTERFLAGALIVE)) return e;
  _rpPrtStdEmitterGetPropOffset(e);
  RpPrtStdEmitterClass* c = e->emtClass;
  RpPrtStdEmitterPTank* link = nullptr;
  if (e->flag & rpPRTSTDEMITTERFLAGACTIVE) {
    const RwInt32 o = _rpPrtStdGlobals.offsetEmtPTank;
    if (o < 0) return nullptr;
    link = RPPRTSTDPROP<RpPrtStdEmitterPTank>(e, o);
    if (!link->pTank && !RpPrtStdEmitterCreatePTank(e)) return nullptr;
    _rpPrtStdEmitterGetPropOffset(e);
    if (!link->pTank) return nullptr;
  }
  bool swapped = false;
  if (e->flag & rpPRTSTDEMITTERFLAGUPDATE) {
    if (!(e->flag & rpPRTSTDEMITTERFLAGNOBUFFERSWAP) && link) {
      RpPTankAtomicSkySwapFrames(link->pTank);
      swapped = true;
    }
    if (!emitterCallbacks(c, rpPRTSTDEMITTERCALLBACKBEGINUPDATE, a, e, data)) return nullptr;
  }
  if (a->interpolator.flags & rpINTERPOLATORDIRTYSPHERE) _rpAtomicResyncInterpolatedSphere(a);
  e->boundingSphere = 0.0f;
  bool locked = false;
  RwInt32 total = e->prtActive;
  if (e->activeBatch && (e->flag & rpPRTSTDEMITTERFLAGUPDATEPARTICLE)) {
    if (link) {
      _rpPrtStdPTankGetDataPtr(link);
      link->numPrt = 0;
      locked = true;
    }
    total = 0;
    RpPrtStdParticleBatch* pending = e->activeBatch;
    e->activeBatch = nullptr;
    while (RpPrtStdParticleBatch* b = takeFirst(&pending)) {
      b->newPrt = -1;
      if (b->numPrt <= 0) {
        if (!particleCallbacks(b->prtClass, rpPRTSTDPARTICLECALLBACKDESTROY, e, b, data)) {
          appendBatch(&e->inactiveBatch, b);
          while (RpPrtStdParticleBatch* rest = takeFirst(&pending)) appendBatch(&e->activeBatch, rest);
          return nullptr;
        }
        appendBatch(&e->inactiveBatch, b);
      } else {
        const bool ok = particleCallbacks(b->prtClass, rpPRTSTDPARTICLECALLBACKUPDATE, e, b, data);
        appendBatch(&e->activeBatch, b);
        total += b->numPrt;
        if (!ok) {
          while (RpPrtStdParticleBatch* rest = takeFirst(&pending)) appendBatch(&e->activeBatch, rest);
          e->prtActive = total;
          return nullptr;
        }
      }
    }
  }
  e->prtActive = total;
  if (link && !locked) {
    _rpPrtStdPTankGetDataPtr(link);
    locked = true;
    for (RwInt32 k = 0; k < 9; ++k) {
      if (!link->dataOutPtrs || !link->dataStride) break;
      if (k >= RpPTankAtomicGetDataFormat(link->pTank)->numClusters) break;
      const RwInt32 skip = link->numPrt * link->dataStride[k];
      if (link->dataInPtrs[k]) link->dataInPtrs[k] += skip;
      if (link->dataOutPtrs[k]) link->dataOutPtrs[k] += skip;
    }
  }
  if (e->flag & rpPRTSTDEMITTERFLAGEMIT) {
    if (!(e->flag & rpPRTSTDEMITTERFLAGNOBUFFERSWAP) && !swapped && link) RpPTankAtomicSkySwapFrames(link->pTank);
    if (!emitterCallbacks(c, rpPRTSTDEMITTERCALLBACKEMIT, a, e, data)) return nullptr;
  }
  if (link && locked) {
    RpPTankAtomicExtPrv* tank = RpPTankAtomicGetExt(link->pTank);
    tank->instFlags |= rpPTANKIFLAGACTNUMCHG;
    RpPTankAtomicSetActiveParticlesCount(link->pTank, link->numPrt);
    RpPTankAtomicUnlock(link->pTank);
  }
  if (e->flag & rpPRTSTDEMITTERFLAGUPDATE)
    if (!emitterCallbacks(c, rpPRTSTDEMITTERCALLBACKENDUPDATE, a, e, data)) return nullptr;
  if (e->boundingSphere > 0.0f) e->boundingSphere = std::sqrt(e->boundingSphere);
  if (e->boundingSphere > a->boundingSphere.radius) a->boundingSphere.radius = e->boundingSphere;
  return e;
}

RpPrtStdEmitter* _rpPrtStdEmitterRender(RpAtomic* a, RpPrtStdEmitter* e, void* data) {
  if (!(e->flag & rpPRTSTDEMITTERFLAGALIVE)) return e;
  _rpPrtStdEmitterGetPropOffset(e);
  RpPrtStdEmitterClass* c = e->emtClass;
  if ((e->flag & rpPRTSTDEMITTERFLAGRENDER) && !emitterCallbacks(c, rpPRTSTDEMITTERCALLBACKBEGINRENDER, a, e, data))
    return nullptr;
  if (e->activeBatch && (e->flag & rpPRTSTDEMITTERFLAGRENDERPARTICLE)) {
    RpPrtStdParticleBatch* b = e->activeBatch->next;
    for (;;) {
      if (!particleCallbacks(b->prtClass, rpPRTSTDPARTICLECALLBACKRENDER, e, b, data)) return nullptr;
      if (b == e->activeBatch) break;
      b = b->next;
    }
  }
  if ((e->flag & rpPRTSTDEMITTERFLAGRENDER) && !emitterCallbacks(c, rpPRTSTDEMITTERCALLBACKENDRENDER, a, e, data))
    return nullptr;
  return e;
}

// ---------------------------------------------------------------- stream

namespace {

// The four shared records an emitter record may carry, released together when the read ends.
struct GlobalReads {
  RpPrtStdPropertyTable* prtTab = nullptr;
  RpPrtStdPropertyTable* emtTab = nullptr;
  RpPrtStdParticleClass* pClass = nullptr;
  RpPrtStdEmitterClass* eClass = nullptr;
  ~GlobalReads() {
    if (eClass) RpPrtStdEClassDestroy(eClass);
    if (pClass) RpPrtStdPClassDestroy(pClass);
    if (emtTab) RpPrtStdPropTabDestroy(emtTab);
    if (prtTab) RpPrtStdPropTabDestroy(prtTab);
  }
};

bool findGlobal(RpBoundedReader* r, RwUInt32* length, const char* member) {
  if (!r->findChunk(rwID_PRTSTDGLOBALDATA, length)) {
    _rpPrtStdStreamFail(member, "the chunk is missing");
    return false;
  }
  return true;
}

// Swaps a class that was read for the one registered for its table (or a new one made for the
// table), so that every emitter of one layout shares one class.
template <typename C>
C* matchClass(C* read, RpPrtStdPropertyTable* table, C* (*getByTab)(RpPrtStdPropertyTable*), C* (*create)(),
              C* (*setTab)(C*, RpPrtStdPropertyTable*), C* (*setup)(C*), RwBool (*destroy)(C*)) {
  C* use = getByTab(table);
  if (use == read) return read;
  if (use) {
    ++use->refCount;
  } else {
    use = create();
    if (!use) return nullptr;
    setTab(use, table);
    use->id = read->id;
    if (setup && !setup(use)) {
      destroy(use);
      return nullptr;
    }
  }
  destroy(read);
  return use;
}

}  // namespace

RpPrtStdEmitter* _rpPrtStdEmitterStreamRead(RpAtomic* a, RwStream* stream, RwUInt32* left) {
  RpBoundedReader r{stream, *left};
  RwInt32 eClassId, flags, pClassId, maxPrt, global;
  if (!r.int32(&eClassId) || !r.int32(&flags) || !r.int32(&pClassId) || !r.int32(&maxPrt) || !r.int32(&global)) {
    _rpPrtStdStreamFail("emitter record", "the record's head is cut short");
    return nullptr;
  }
  GlobalReads g;
  RpPrtStdEmitterClass* eClass = nullptr;
  RpPrtStdParticleClass* pClass = nullptr;
  if (global) {
    RwUInt32 len;
    if (!findGlobal(&r, &len, "particle property table")) return nullptr;
    if (len > r.left || !(g.prtTab = RpPrtStdPropTabStreamRead(stream, len))) return nullptr;
    r.left -= len;
    if (!findGlobal(&r, &len, "emitter property table")) return nullptr;
    if (len > r.left || !(g.emtTab = RpPrtStdPropTabStreamRead(stream, len))) return nullptr;
    r.left -= len;
    if (!findGlobal(&r, &len, "particle class")) return nullptr;
    if (len > r.left || !(g.pClass = RpPrtStdPClassStreamRead(stream, len))) return nullptr;
    r.left -= len;
    if (!findGlobal(&r, &len, "emitter class")) return nullptr;
    if (len > r.left || !(g.eClass = RpPrtStdEClassStreamRead(stream, len))) return nullptr;
    r.left -= len;
    eClass = matchClass<RpPrtStdEmitterClass>(g.eClass, g.emtTab, RpPrtStdEClassGetByPropTab, RpPrtStdEClassCreate,
                                              RpPrtStdEClassSetPropTab, _rpPrtStdGlobals.eClassSetupCB,
                                              RpPrtStdEClassDestroy);
    g.eClass = eClass;
    if (!eClass) return nullptr;
    pClass = matchClass<RpPrtStdParticleClass>(g.pClass, g.prtTab, RpPrtStdPClassGetByPropTab,
                                               RpPrtStdPClassCreate, RpPrtStdPClassSetPropTab,
                                               _rpPrtStdGlobals.pClassSetupCB, RpPrtStdPClassDestroy);
    g.pClass = pClass;
    if (!pClass) return nullptr;
  } else {
    eClass = RpPrtStdEClassGet(eClassId);
    pClass = RpPrtStdPClassGet(pClassId);
  }
  if (!eClass || !pClass) {
    _rpPrtStdStreamFail("emitter record", "the emitter names a class that was never read");
    return nullptr;
  }
  // The header is property 0 at the record's start; a layout without it would lay blocks over it.
  RpPrtStdPropertyTable* et = eClass->propTab;
  if (!et || et->numProp < 1 || et->propID[0] != rpPRTSTDPROPERTYCODEEMITTER ||
      rpPrtStdPropTabIsParticle(et->numProp, et->propSize)) {
    _rpPrtStdStreamFail("emitter record", "the emitter table does not begin with the emitter's header");
    return nullptr;
  }
  if (maxPrt < 0 || maxPrt > rpPRTSTDMAXPARTICLES || !pClass->propTab ||
      u64(u32(maxPrt)) * u64(u32(pClass->objSize)) > 0x8000000u) {
    _rpPrtStdStreamFail("emitter record", "the batch capacity is out of range");
    return nullptr;
  }
  RpPrtStdEmitter* e = emitterAlloc(eClass);
  if (!e) return nullptr;
  if (!_rpPrtStdEmitterCtor(e, nullptr)) {
    emitterDiscard(e);
    return nullptr;
  }
  e->flag = RwUInt32(flags) | rpPRTSTDEMITTERFLAGSTREAMREAD;
  RpPrtStdEmitterSetPClass(e, pClass, maxPrt);
  RwUInt32* savedLeft = _rpPrtStdStreamLeft;
  RwUInt32 callbackLeft = r.left;
  _rpPrtStdStreamLeft = &callbackLeft;
  const bool ok = emitterCallbacks(eClass, rpPRTSTDEMITTERCALLBACKSTREAMREAD, a, e, stream);
  _rpPrtStdStreamLeft = savedLeft;
  if (!ok) {
    RpPrtStdEmitterDestroy(e);
    return nullptr;
  }
  r.left = callbackLeft;
  RpPrtStdAtomicAddEmitter(a, e);
  *left = r.left;
  return e;
}

RpPrtStdEmitter* _rpPrtStdEmitterStreamWrite(RpAtomic* a, RpPrtStdEmitter* e, RwStream* stream) {
  // "Read from a stream" says who owns the texture in memory; the reader sets it again, so it is not
  // stored (a record is written back as it was read).
  const RwInt32 head[4] = {e->emtClass->id, RwInt32(e->flag & ~rpPRTSTDEMITTERFLAGSTREAMREAD),
                           e->prtClass ? e->prtClass->id : 0, e->maxPrt};
  if (!RwStreamWriteInt32(stream, head, 16)) return nullptr;
  const RwInt32 global = _rpPrtStdGlobals.writeGlobalData == 1 && e->prtClass ? 1 : 0;
  if (!RwStreamWriteInt32(stream, &global, 4)) return nullptr;
  if (global) {
    if (!RpPrtStdPropTabStreamWrite(e->prtClass->propTab, stream) ||
        !RpPrtStdPropTabStreamWrite(e->emtClass->propTab, stream) ||
        !RpPrtStdPClassStreamWrite(e->prtClass, stream) || !RpPrtStdEClassStreamWrite(e->emtClass, stream))
      return nullptr;
  }
  if (!emitterCallbacks(e->emtClass, rpPRTSTDEMITTERCALLBACKSTREAMWRITE, a, e, stream)) return nullptr;
  return e;
}

RpPrtStdEmitter* _rpPrtStdEmitterStreamGetSize(RpAtomic* a, RpPrtStdEmitter* e, RwInt32* size) {
  RwInt32 s = 20;
  if (_rpPrtStdGlobals.writeGlobalData == 1 && e->prtClass)
    s = 84 + RpPrtStdPropTabStreamGetSize(e->prtClass->propTab) + RpPrtStdPropTabStreamGetSize(e->emtClass->propTab);
  for (RwInt32 i = 0; i < e->emtClass->numCallback; ++i)
    if (RpPrtStdEmitterCallBack cb = e->emtClass->callback[i][rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE]) {
      RwInt32 part = 0;
      cb(a, e, &part);
      s += part;
    }
  *size += s;
  return e;
}
