// The advanced particle plugin: the class set-up that adds feature callback sets by the class id,
// the sizes of the feature blocks, the adjustment of old streams, the shaped emitters, particle
// emitters, keyed properties and texture steps.
#include "particles/rpprtadv.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "engine/plugins/rpboundread.h"
#include "particles/rpptank.h"

namespace {

constexpr RwReal kThetaScale = 3.1415925f;

struct Random {
  RwUInt32 seed;
  RwReal next() {
    seed = rpPrtStdRandomStep(seed);
    return rpPrtStdRandomReal(seed);
  }
  RwReal unit() {
    seed = rpPrtStdRandomStep(seed);
    return rpPrtStdRandomUnit(seed);
  }
};

RwInt32 emtOffset(RpPrtStdEmitter* e, RwInt32 id) { return RpPrtStdPropTabGetPropOffset(e->emtClass->propTab, id); }
RwInt32 prtOffset(RpPrtStdEmitter* e, RwInt32 id) {
  return e->prtClass ? RpPrtStdPropTabGetPropOffset(e->prtClass->propTab, id) : -1;
}
// The stored size of a property (-1 when the table lacks it).
RwInt32 storedSize(RpPrtStdPropertyTable* t, RwInt32 id) {
  const RwInt32 i = t ? RpPrtStdPropTabGetPropIndex(t, id) : -1;
  return i < 0 ? -1 : t->propSize[i];
}
template <typename T>
T* emtBlock(RpPrtStdEmitter* e, RwInt32 id) {
  const RwInt32 o = emtOffset(e, id);
  return o < 0 ? nullptr : RPPRTSTDPROP<T>(e, o);
}
RpPrtStdEmitterStandard* standard(RpPrtStdEmitter* e) {
  return emtBlock<RpPrtStdEmitterStandard>(e, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
}

// Keyed blocks: the stored head and key sizes, and the floats a key holds.
struct KeyedKind {
  RwInt32 id;
  RwInt32 head;
  RwInt32 keyBytes;
};
const KeyedKind kKeyed[] = {
    {rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR, 20, 40},
    {rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDS, 28, 40},
    {rpPRTADVPROPERTYCODEEMITTERPRTMULTISIZE, 20, 24},
    {rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP, 28, 40},
};
const KeyedKind* keyedKind(RwInt32 id) {
  for (const KeyedKind& k : kKeyed)
    if (k.id == id) return &k;
  return nullptr;
}

RwBool nativeSize(RwBool particleTable, RwInt32 id, RwInt32 stored, RwInt32* native) {
  if (particleTable) {
    *native = stored;
    return TRUE;
  }
  if (const KeyedKind* k = keyedKind(id)) {
    if (stored < k->head) return FALSE;
    *native = RwInt32(sizeof(RpPrtAdvEmtPrtMultiProp)) + ((stored - k->head) / k->keyBytes) * k->keyBytes;
    return TRUE;
  }
  switch (id) {
    case rpPRTADVPROPERTYCODEEMITTERPRTEMITTER:
      if (stored < 20) return FALSE;
      *native = RwInt32(sizeof(RpPrtAdvPrtEmitter));
      return TRUE;
    case rpPRTADVPROPERTYCODEEMITTERPOINTLIST:
      if (stored < 24) return FALSE;
      *native = RwInt32(sizeof(RpPrtAdvPointListEmitter)) + ((stored - 24) / 24) * 24;
      return TRUE;
    case rpPRTADVPROPERTYCODEEMITTERCIRCLE:
      if (stored < 20) return FALSE;
      *native = RwInt32(sizeof(RpPrtAdvCircleEmitter));
      return TRUE;
    case rpPRTADVPROPERTYCODEEMITTERSPHERE:
      if (stored < 12) return FALSE;
      *native = RwInt32(sizeof(RpPrtAdvSphereEmitter));
      return TRUE;
    default:
      *native = stored;
      return TRUE;
  }
}

// The bytes of the emitter record still unread, for the stream-read callbacks.
struct Reader {
  RpBoundedReader r;
  explicit Reader(RwStream* s) : r{s, _rpPrtStdStreamLeft ? *_rpPrtStdStreamLeft : 0u} {}
  ~Reader() {
    if (_rpPrtStdStreamLeft) *_rpPrtStdStreamLeft = r.left;
  }
  bool reals(RwReal* v, RwInt32 n) {
    for (RwInt32 i = 0; i < n; ++i)
      if (!r.real(v + i)) return false;
    return true;
  }
  bool flag(RwInt32* v) {
    RwInt32 raw;
    if (!r.int32(&raw)) return false;
    *v = raw == 1 ? 1 : 0;
    return true;
  }
};

bool writeReals(RwStream* s, const RwReal* v, RwInt32 n) { return n <= 0 || RwStreamWriteReal(s, v, RwUInt32(n) * 4); }
bool writeInt(RwStream* s, RwInt32 v) { return RwStreamWriteInt32(s, &v, 4) != nullptr; }

// The particles the standard emission made in this update: the emitter's last active batch from its
// first new particle on.
bool newParticles(RpPrtStdEmitter* e, RpPrtStdParticleBatch** batch, RwInt32* first) {
  RpPrtStdParticleBatch* b = e->activeBatch;
  if (!b || b->newPrt < 0 || b->newPrt >= b->numPrt) return false;
  *batch = b;
  *first = b->newPrt;
  return true;
}

// ---------------------------------------------------------------- shaped emitters

// Places the new particles: L from `place` (which also sets the velocity direction when it gives
// one), transformed by the emitter's world matrix, replacing the standard emission's positions.
template <typename Place>
RpPrtStdEmitter* shapeEmit(RpPrtStdEmitter* e, Place place) {
  RpPrtStdEmitterStandard* s = standard(e);
  RpPrtStdParticleBatch* b;
  RwInt32 first;
  if (!s || !newParticles(e, &b, &first)) return e;
  const RwInt32 count = b->numPrt - first;
  const RwInt32 posOff = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLEPOSITION);
  const RwInt32 velOff = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLEVELOCITY);
  auto* link = emtBlock<RpPrtStdEmitterPTank>(e, rpPRTSTDPROPERTYCODEEMITTERPTANK);
  RwUInt8* tankPos = nullptr;
  RwInt32 stride = 0;
  if (link && link->pTank && (link->updateFlags & rpPTANKDFLAGPOSITION)) {
    const RwInt32 k = _rpPrtStdPTankLockedIndex(link, rpPTANKDFLAGPOSITION);
    if (k >= 0 && link->dataOutPtrs[k]) {
      stride = link->dataStride[k];
      tankPos = link->dataOutPtrs[k] - size_t(stride) * size_t(count);
    }
  }
  Random rnd{RwUInt32(s->seed)};
  RwMatrix identity;
  RwMatrixSetIdentity(&identity);
  const RwMatrix* world = s->ltm ? s->ltm : &identity;
  for (RwInt32 i = 0; i < count; ++i) {
    RwUInt8* p = rpPrtStdBatchParticle(b, first + i);
    RwV3d L{0, 0, 0};
    RwV3d* velocity = velOff >= 0 ? reinterpret_cast<RwV3d*>(p + velOff) : nullptr;
    if (!place(&rnd, &L, velocity, s, world)) continue;
    RwV3d P;
    RwV3dTransformPoint(&P, &L, world);
    if (posOff >= 0) *reinterpret_cast<RwV3d*>(p + posOff) = P;
    if (tankPos) std::memcpy(tankPos + size_t(stride) * size_t(i), &P, 12);
  }
  s->seed = RwInt32(rnd.seed);
  return e;
}

void setVelocity(RwV3d* velocity, RwV3d d, const RwMatrix* world, RwReal speed, bool normalise) {
  if (normalise) RwV3dNormalize(&d, &d);
  RwV3dTransformVector(&d, &d, world);
  *velocity = {d.x * speed, d.y * speed, d.z * speed};
}

RpPrtStdEmitter* circleStreamRead(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* c = emtBlock<RpPrtAdvCircleEmitter>(e, rpPRTADVPROPERTYCODEEMITTERCIRCLE);
  if (!c) return e;
  Reader in(static_cast<RwStream*>(data));
  if (!in.reals(&c->radius, 3) || !in.flag(&c->useCircleEmission) || !in.r.real(&c->dirRotation)) {
    _rpPrtStdStreamFail("circle block", "the block is cut short");
    return nullptr;
  }
  return e;
}
RpPrtStdEmitter* circleStreamWrite(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* c = emtBlock<RpPrtAdvCircleEmitter>(e, rpPRTADVPROPERTYCODEEMITTERCIRCLE);
  auto* s = static_cast<RwStream*>(data);
  if (c && (!writeReals(s, &c->radius, 3) || !writeInt(s, c->useCircleEmission) || !writeReals(s, &c->dirRotation, 1)))
    return nullptr;
  return e;
}
RpPrtStdEmitter* circleStreamGetSize(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  if (emtBlock<RpPrtAdvCircleEmitter>(e, rpPRTADVPROPERTYCODEEMITTERCIRCLE)) *static_cast<RwInt32*>(data) += 20;
  return e;
}
RpPrtStdEmitter* sphereStreamRead(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* c = emtBlock<RpPrtAdvSphereEmitter>(e, rpPRTADVPROPERTYCODEEMITTERSPHERE);
  if (!c) return e;
  Reader in(static_cast<RwStream*>(data));
  if (!in.reals(&c->radius, 2) || !in.flag(&c->useSphereEmission)) {
    _rpPrtStdStreamFail("sphere block", "the block is cut short");
    return nullptr;
  }
  return e;
}
RpPrtStdEmitter* sphereStreamWrite(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* c = emtBlock<RpPrtAdvSphereEmitter>(e, rpPRTADVPROPERTYCODEEMITTERSPHERE);
  auto* s = static_cast<RwStream*>(data);
  if (c && (!writeReals(s, &c->radius, 2) || !writeInt(s, c->useSphereEmission))) return nullptr;
  return e;
}
RpPrtStdEmitter* sphereStreamGetSize(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  if (emtBlock<RpPrtAdvSphereEmitter>(e, rpPRTADVPROPERTYCODEEMITTERSPHERE)) *static_cast<RwInt32*>(data) += 12;
  return e;
}
template <typename T, RwInt32 kId>
RpPrtStdEmitter* copyClone(RpAtomic*, RpPrtStdEmitter* src, void* data) {
  auto* dst = static_cast<RpPrtStdEmitter*>(data);
  auto* a = emtBlock<T>(src, kId);
  auto* b = emtBlock<T>(dst, kId);
  if (a && b) *b = *a;
  return src;
}

// The point count the block's table size leaves room for.
RwInt32 pointCapacity(RpPrtStdEmitter* e) {
  const RwInt32 stored = storedSize(e->emtClass->propTab, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
  return stored < 24 ? 0 : (stored - 24) / 24;
}

RpPrtStdEmitter* ptListStreamRead(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* p = emtBlock<RpPrtAdvPointListEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
  if (!p) return e;
  Reader in(static_cast<RwStream*>(data));
  RwInt32 n, hasPoints, hasDirections;
  if (!in.r.int32(&n) || !in.flag(&p->useDirection) || !in.flag(&p->random)) {
    _rpPrtStdStreamFail("point list", "the block is cut short");
    return nullptr;
  }
  // The arrays were sized from the table: a longer list would be written past the emitter.
  if (n < 0 || n > pointCapacity(e)) {
    _rpPrtStdStreamFail("point list", "more points than the property table leaves room for");
    return nullptr;
  }
  p->numPoint = n;
  RwV3d* points = reinterpret_cast<RwV3d*>(p + 1);
  RwV3d* directions = points + pointCapacity(e);
  if (!in.r.int32(&hasPoints) || (hasPoints == 1 && !in.reals(&points[0].x, 3 * n)) || !in.r.int32(&hasDirections) ||
      (hasDirections == 1 && !in.reals(&directions[0].x, 3 * n))) {
    _rpPrtStdStreamFail("point list", "the points are cut short");
    return nullptr;
  }
  p->pointList = hasPoints == 1 ? points : nullptr;
  p->directionList = hasDirections == 1 ? directions : nullptr;
  return e;
}
RpPrtStdEmitter* ptListStreamWrite(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* p = emtBlock<RpPrtAdvPointListEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
  auto* s = static_cast<RwStream*>(data);
  if (!p) return e;
  if (!writeInt(s, p->numPoint) || !writeInt(s, p->useDirection) || !writeInt(s, p->random)) return nullptr;
  if (!writeInt(s, p->pointList ? 1 : 0) || (p->pointList && !writeReals(s, &p->pointList[0].x, 3 * p->numPoint)))
    return nullptr;
  if (!writeInt(s, p->directionList ? 1 : 0) ||
      (p->directionList && !writeReals(s, &p->directionList[0].x, 3 * p->numPoint)))
    return nullptr;
  return e;
}
RpPrtStdEmitter* ptListStreamGetSize(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* p = emtBlock<RpPrtAdvPointListEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
  if (p) *static_cast<RwInt32*>(data) += 20 + (p->pointList ? 12 * p->numPoint : 0) + (p->directionList ? 12 * p->numPoint : 0);
  return e;
}
RpPrtStdEmitter* ptListClone(RpAtomic*, RpPrtStdEmitter* src, void* data) {
  auto* dst = static_cast<RpPrtStdEmitter*>(data);
  auto* a = emtBlock<RpPrtAdvPointListEmitter>(src, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
  auto* b = emtBlock<RpPrtAdvPointListEmitter>(dst, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
  if (!a || !b) return src;
  const RwInt32 n = std::min(a->numPoint, pointCapacity(dst));
  b->numPoint = n;
  b->useDirection = a->useDirection;
  b->random = a->random;
  b->nextPoint = 0;
  RwV3d* points = reinterpret_cast<RwV3d*>(b + 1);
  RwV3d* directions = points + pointCapacity(dst);
  b->pointList = a->pointList ? points : nullptr;
  b->directionList = a->directionList ? directions : nullptr;
  if (a->pointList) std::memcpy(points, a->pointList, size_t(n) * sizeof(RwV3d));
  if (a->directionList) std::memcpy(directions, a->directionList, size_t(n) * sizeof(RwV3d));
  return src;
}

// ---------------------------------------------------------------- particle emitters

RpPrtStdEmitter* prtEmtStreamRead(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* p = emtBlock<RpPrtAdvPrtEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
  if (!p) return e;
  Reader in(static_cast<RwStream*>(data));
  if (!in.reals(&p->time, 4)) {
    _rpPrtStdStreamFail("particle emitter", "the block is cut short");
    return nullptr;
  }
  p->emitter = nullptr;
  return e;
}
RpPrtStdEmitter* prtEmtStreamWrite(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  auto* p = emtBlock<RpPrtAdvPrtEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
  if (p && !writeReals(static_cast<RwStream*>(data), &p->time, 4)) return nullptr;
  return e;
}
RpPrtStdEmitter* prtEmtStreamGetSize(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  if (emtBlock<RpPrtAdvPrtEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER)) *static_cast<RwInt32*>(data) += 16;
  return e;
}
RpPrtStdEmitter* prtEmtClone(RpAtomic*, RpPrtStdEmitter* src, void* data) {
  auto* a = emtBlock<RpPrtAdvPrtEmitter>(src, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
  auto* b = emtBlock<RpPrtAdvPrtEmitter>(static_cast<RpPrtStdEmitter*>(data), rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
  if (a && b) {
    *b = *a;
    b->emitter = nullptr;
  }
  return src;
}

// ---------------------------------------------------------------- keyed properties and steps

// The floats of a key of each kind: values in component order, and each value's spread.
struct KeyLayout {
  RwInt32 components;
  RwInt32 value[4];
  RwInt32 spread[4];
};
const KeyLayout kColourKey{4, {2, 3, 4, 5}, {6, 7, 8, 9}};
const KeyLayout kTexKey{4, {2, 3, 6, 7}, {4, 5, 8, 9}};
const KeyLayout kSizeKey{2, {2, 3}, {4, 5}};

RwInt32 keyFloats(const KeyedKind& k) { return k.keyBytes / 4; }

// Sets a head's key pointer and particle-state offsets for n keys.
void setHead(RpPrtAdvEmtPrtMultiProp* h, RwInt32 id, RwInt32 n) {
  h->numProp = n;
  h->propPtr = reinterpret_cast<RwReal*>(h + 1);
  std::memset(h->offsets, 0, sizeof h->offsets);
  switch (id) {
    case rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR:
      h->offsets[0] = 4, h->offsets[1] = 4 + 4 * n, h->offsets[2] = 4 + 20 * n;
      break;
    case rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDS:
      h->offsets[0] = 4, h->offsets[1] = 4 + 4 * n, h->offsets[2] = 4 + 12 * n, h->offsets[3] = 4 + 20 * n,
      h->offsets[4] = 4 + 28 * n;
      break;
    case rpPRTADVPROPERTYCODEEMITTERPRTMULTISIZE:
      h->offsets[0] = 4, h->offsets[1] = 4 + 4 * n, h->offsets[2] = 4 + 12 * n;
      break;
    default:  // texture steps
      h->offsets[0] = 4, h->offsets[1] = 4 + 4 * n, h->offsets[2] = 4 + 12 * n;
      break;
  }
}

// Bytes the particle's state block needs for n keys.
RwInt32 stateBytes(RwInt32 id, RwInt32 n) {
  switch (id) {
    case rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR:
    case rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDS:
      return 4 + 36 * n;
    default:
      return 4 + 20 * n;
  }
}

RwInt32 keyCapacity(RpPrtStdEmitter* e, const KeyedKind& k) {
  const RwInt32 stored = storedSize(e->emtClass->propTab, k.id);
  return stored < k.head ? 0 : (stored - k.head) / k.keyBytes;
}

RpPrtStdEmitter* keyedCreate(RpPrtStdEmitter* e, RwInt32 id) {
  const KeyedKind* k = keyedKind(id);
  if (auto* h = emtBlock<RpPrtAdvEmtPrtMultiProp>(e, id)) setHead(h, id, keyCapacity(e, *k));
  return e;
}

bool keyedRead(RpPrtStdEmitter* e, RwInt32 id, Reader* in, const char* member) {
  auto* h = emtBlock<RpPrtAdvEmtPrtMultiProp>(e, id);
  if (!h) return true;
  const KeyedKind& k = *keyedKind(id);
  RwInt32 n;
  if (!in->r.int32(&n)) {
    _rpPrtStdStreamFail(member, "the key count is cut short");
    return false;
  }
  if (n < 1 || n > keyCapacity(e, k)) {
    _rpPrtStdStreamFail(member, "the key count does not fit the property table");
    return false;
  }
  // The particles keep a state of the keys: their block must hold it.
  if (storedSize(e->prtClass ? e->prtClass->propTab : nullptr, id) < stateBytes(id, n)) {
    _rpPrtStdStreamFail(member, "the particles' key state is smaller than the keys need");
    return false;
  }
  setHead(h, id, n);
  if (!in->reals(h->propPtr, n * keyFloats(k))) {
    _rpPrtStdStreamFail(member, "the keys are cut short");
    return false;
  }
  return true;
}

bool keyedWrite(RpPrtStdEmitter* e, RwInt32 id, RwStream* s) {
  auto* h = emtBlock<RpPrtAdvEmtPrtMultiProp>(e, id);
  if (!h) return true;
  return writeInt(s, h->numProp) && writeReals(s, h->propPtr, h->numProp * keyFloats(*keyedKind(id)));
}

void keyedSize(RpPrtStdEmitter* e, RwInt32 id, RwInt32* size) {
  if (auto* h = emtBlock<RpPrtAdvEmtPrtMultiProp>(e, id)) *size += 4 + h->numProp * keyedKind(id)->keyBytes;
}

void keyedClone(RpPrtStdEmitter* src, RpPrtStdEmitter* dst, RwInt32 id) {
  auto* a = emtBlock<RpPrtAdvEmtPrtMultiProp>(src, id);
  auto* b = emtBlock<RpPrtAdvEmtPrtMultiProp>(dst, id);
  if (!a || !b) return;
  const RwInt32 n = std::min(a->numProp, keyCapacity(dst, *keyedKind(id)));
  setHead(b, id, n);
  std::memcpy(b->propPtr, a->propPtr, size_t(n) * size_t(keyedKind(id)->keyBytes));
}

const RwInt32 kMultiIds[] = {rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR, rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDS,
                             rpPRTADVPROPERTYCODEEMITTERPRTMULTISIZE};

RpPrtStdEmitter* multiStreamRead(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  Reader in(static_cast<RwStream*>(data));
  const char* members[] = {"colour keys", "texture-coordinate keys", "size keys"};
  for (int i = 0; i < 3; ++i)
    if (!keyedRead(e, kMultiIds[i], &in, members[i])) return nullptr;
  return e;
}
RpPrtStdEmitter* multiStreamWrite(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  for (RwInt32 id : kMultiIds)
    if (!keyedWrite(e, id, static_cast<RwStream*>(data))) return nullptr;
  return e;
}
RpPrtStdEmitter* multiStreamGetSize(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  for (RwInt32 id : kMultiIds) keyedSize(e, id, static_cast<RwInt32*>(data));
  return e;
}
RpPrtStdEmitter* multiClone(RpAtomic*, RpPrtStdEmitter* src, void* data) {
  for (RwInt32 id : kMultiIds) keyedClone(src, static_cast<RpPrtStdEmitter*>(data), id);
  return src;
}
RpPrtStdEmitter* stepStreamRead(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  Reader in(static_cast<RwStream*>(data));
  return keyedRead(e, rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP, &in, "texture steps") ? e : nullptr;
}
RpPrtStdEmitter* stepStreamWrite(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  return keyedWrite(e, rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP, static_cast<RwStream*>(data)) ? e : nullptr;
}
RpPrtStdEmitter* stepStreamGetSize(RpAtomic*, RpPrtStdEmitter* e, void* data) {
  keyedSize(e, rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP, static_cast<RwInt32*>(data));
  return e;
}
RpPrtStdEmitter* stepClone(RpAtomic*, RpPrtStdEmitter* src, void* data) {
  keyedClone(src, static_cast<RpPrtStdEmitter*>(data), rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP);
  return src;
}

// The standard value and change of a keyed property in a particle (pointers to its components).
struct StdValue {
  RwReal* value[4];
  RwReal* change[4];
};

bool stdValue(RpPrtStdEmitter* e, RwUInt8* p, RwInt32 id, StdValue* v) {
  if (id == rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR) {
    const RwInt32 o = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLECOLOR);
    if (o < 0) return false;
    auto* c = reinterpret_cast<RpPrtStdParticleColor*>(p + o);
    *v = {{&c->startCol.red, &c->startCol.green, &c->startCol.blue, &c->startCol.alpha},
          {&c->deltaCol.red, &c->deltaCol.green, &c->deltaCol.blue, &c->deltaCol.alpha}};
    return true;
  }
  if (id == rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDS) {
    const RwInt32 o = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS);
    if (o < 0) return false;
    auto* t = reinterpret_cast<RpPrtStdParticleTexCoords*>(p + o);
    *v = {{&t->startUV0.u, &t->startUV0.v, &t->startUV1.u, &t->startUV1.v},
          {&t->deltaUV0.u, &t->deltaUV0.v, &t->deltaUV1.u, &t->deltaUV1.v}};
    return true;
  }
  const RwInt32 o = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLESIZE);
  if (o < 0) return false;
  auto* s = reinterpret_cast<RpPrtStdParticleSize*>(p + o);
  *v = {{&s->startSize.x, &s->startSize.y, nullptr, nullptr}, {&s->deltaSize.x, &s->deltaSize.y, nullptr, nullptr}};
  return true;
}

const KeyLayout& layoutOf(RwInt32 id) {
  return id == rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR ? kColourKey
         : id == rpPRTADVPROPERTYCODEEMITTERPRTMULTISIZE ? kSizeKey
                                                         : kTexKey;
}

// Where the state block of a particle keeps start (s) and change (c) of component j at segment k.
struct StateArrays {
  RwUInt32* current;
  RwReal* times;
  RwReal* start[4];
  RwReal* change[4];
  RwInt32 stride[4];  // floats between one segment's value and the next
};
StateArrays stateArrays(RwUInt8* state, const RpPrtAdvEmtPrtMultiProp* h, RwInt32 id) {
  StateArrays a{};
  a.current = reinterpret_cast<RwUInt32*>(state);
  a.times = reinterpret_cast<RwReal*>(state + h->offsets[0]);
  auto f = [&](RwInt32 off) { return reinterpret_cast<RwReal*>(state + off); };
  if (id == rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR) {
    for (int j = 0; j < 4; ++j) {
      a.start[j] = f(h->offsets[1]) + j;
      a.change[j] = f(h->offsets[2]) + j;
      a.stride[j] = 4;
    }
  } else if (id == rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDS) {
    for (int j = 0; j < 4; ++j) {
      const bool b = j >= 2;
      a.start[j] = f(h->offsets[b ? 3 : 1]) + (j & 1);
      a.change[j] = f(h->offsets[b ? 4 : 2]) + (j & 1);
      a.stride[j] = 2;
    }
  } else {
    for (int j = 0; j < 2; ++j) {
      a.start[j] = f(h->offsets[1]) + j;
      a.change[j] = f(h->offsets[2]) + j;
      a.stride[j] = 2;
    }
  }
  return a;
}

// The standard emission was due in this update.
bool emissionDue(RpPrtStdEmitterStandard* s) { return s && !(s->emtNextEmitTime > s->currTime); }

void keyedEmitOne(RpPrtStdEmitter* e, RwUInt8* p, RwReal life, RwInt32 id, Random* rnd) {
  auto* h = emtBlock<RpPrtAdvEmtPrtMultiProp>(e, id);
  const RwInt32 so = prtOffset(e, id);
  if (!h || so < 0 || h->numProp < 1) return;
  StdValue sv;
  if (!stdValue(e, p, id, &sv)) return;
  const KeyLayout& L = layoutOf(id);
  const RwInt32 nf = keyFloats(*keyedKind(id));
  const RwInt32 n = h->numProp;
  StateArrays st = stateArrays(p + so, h, id);
  auto draw = [&](RwInt32 k, RwReal* t, RwReal* v) {
    const RwReal* key = h->propPtr + k * nf;
    *t = key[0] + rnd->next() * key[1];
    for (RwInt32 j = 0; j < L.components; ++j) v[j] = key[L.value[j]] + rnd->next() * key[L.spread[j]];
  };
  RwReal t0, v0[4];
  draw(0, &t0, v0);
  RwReal tPrev = t0, vPrev[4];
  std::memcpy(vPrev, v0, sizeof vPrev);
  for (RwInt32 k = 1; k < n; ++k) {
    RwReal tk, vk[4];
    draw(k, &tk, vk);
    st.times[k - 1] = tPrev * life;
    const RwReal gap = tk - tPrev;
    const RwReal slope = gap > 0.0f ? 1.0f / gap : 0.0f;
    for (RwInt32 j = 0; j < L.components; ++j) {
      const RwReal change = slope * (vk[j] - vPrev[j]);
      st.change[j][(k - 1) * st.stride[j]] = change;
      st.start[j][(k - 1) * st.stride[j]] = vPrev[j] - change * tPrev;
    }
    tPrev = tk;
    std::memcpy(vPrev, vk, sizeof vPrev);
  }
  st.times[n - 1] = tPrev * life;
  const RwReal rest = 1.0f - tPrev;
  const RwReal slope = rest > 0.0f ? 1.0f / rest : 0.0f;
  for (RwInt32 j = 0; j < L.components; ++j) {
    const RwReal end = *sv.value[j] + *sv.change[j];
    const RwReal change = slope * (end - vPrev[j]);
    st.change[j][(n - 1) * st.stride[j]] = change;
    st.start[j][(n - 1) * st.stride[j]] = vPrev[j] - change * tPrev;
  }
  *st.current = 0;
  for (RwInt32 j = 0; j < L.components; ++j) {
    // A first key at time 0 has no stretch to reach it in: the particle starts at it.
    if (t0 > 0.0f) {
      *sv.change[j] = (v0[j] - *sv.value[j]) / t0;
    } else {
      *sv.value[j] = v0[j];
      *sv.change[j] = 0.0f;
    }
  }
}

// Runs `each` on every new particle of the emission whose age is exactly 0, with the seed.
template <typename Each>
RpPrtStdEmitter* forNewParticles(RpPrtStdEmitter* e, Each each) {
  RpPrtStdEmitterStandard* s = standard(e);
  if (!emissionDue(s)) return e;
  Random rnd{RwUInt32(s->seed)};
  rnd.next();
  RpPrtStdParticleBatch* b;
  RwInt32 first;
  const RwInt32 so = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLESTANDARD);
  if (so >= 0 && newParticles(e, &b, &first)) {
    for (RwInt32 i = first; i < b->numPrt; ++i) {
      RwUInt8* p = rpPrtStdBatchParticle(b, i);
      auto* ps = reinterpret_cast<RpPrtStdParticleStandard*>(p + so);
      if (ps->currTime == 0.0f) each(p, ps->endTime, &rnd);
    }
  }
  s->seed = RwInt32(rnd.seed);
  return e;
}

template <typename Each>
void forLiveParticles(RpPrtStdEmitter* e, RpPrtStdParticleBatch* b, Each each) {
  const RwInt32 so = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLESTANDARD);
  if (so < 0) return;
  for (RwInt32 i = 0; i < b->numPrt; ++i) {
    RwUInt8* p = rpPrtStdBatchParticle(b, i);
    auto* ps = reinterpret_cast<RpPrtStdParticleStandard*>(p + so);
    if (ps->currTime < ps->endTime) each(p, ps);
  }
}

// ---------------------------------------------------------------- set-up

using EmitterSet = RpPrtStdEmitterCallBackArray;

void addSet(EmitterSet* sets, RwInt32* count, const EmitterSet& s) {
  std::memcpy(&sets[*count], &s, sizeof s);
  ++*count;
}

}  // namespace

// ---------------------------------------------------------------- public callbacks

RpPrtStdEmitter* RpPrtAdvEmtCircleEmitCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  auto* c = emtBlock<RpPrtAdvCircleEmitter>(e, rpPRTADVPROPERTYCODEEMITTERCIRCLE);
  if (!c) return e;
  return shapeEmit(e, [&](Random* rnd, RwV3d* L, RwV3d* velocity, RpPrtStdEmitterStandard* s, const RwMatrix* world) {
    const RwReal theta = kThetaScale * rnd->next();
    const RwReal rho = c->radius + rnd->unit() * c->radiusGap;
    const RwReal st = std::sin(theta), ct = std::cos(theta);
    *L = {st * rho, ct * rho, c->height * rnd->next()};
    if (c->useCircleEmission && velocity) {
      const RwReal a = c->dirRotation, sa = std::sin(a), ca = std::cos(a);
      RwV3d d;
      d.x = sa * st + rnd->next() * s->prtInitDirVar.x;
      d.y = sa * ct + rnd->next() * s->prtInitDirVar.y;
      d.z = ca + rnd->next() * s->prtInitDirVar.z;
      setVelocity(velocity, d, world, s->prtInitVel + rnd->next() * s->prtInitVelVar, true);
    }
    return true;
  });
}

RpPrtStdEmitter* RpPrtAdvEmtSphereEmitCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  auto* c = emtBlock<RpPrtAdvSphereEmitter>(e, rpPRTADVPROPERTYCODEEMITTERSPHERE);
  if (!c) return e;
  return shapeEmit(e, [&](Random* rnd, RwV3d* L, RwV3d* velocity, RpPrtStdEmitterStandard* s, const RwMatrix* world) {
    const RwReal theta = kThetaScale * rnd->next();
    const RwReal z = rnd->next();
    const RwReal q = std::sqrt(std::max(0.0f, 1.0f - z * z));
    const RwReal rho = c->radius + rnd->unit() * c->radiusGap;
    *L = {std::cos(theta) * q * rho, std::sin(theta) * q * rho, z * rho};
    if (c->useSphereEmission && velocity)
      setVelocity(velocity, *L, world, s->prtInitVel + rnd->next() * s->prtInitVelVar, true);
    return true;
  });
}

RpPrtStdEmitter* RpPrtAdvEmtPtListEmitCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  auto* c = emtBlock<RpPrtAdvPointListEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
  // Without points the particles stay where the standard emission put them.
  if (!c || c->numPoint < 1 || !c->pointList) return e;
  return shapeEmit(e, [&](Random* rnd, RwV3d* L, RwV3d* velocity, RpPrtStdEmitterStandard* s, const RwMatrix* world) {
    const RwInt32 n = c->numPoint;
    const RwReal u = rnd->unit();
    RwInt32 i;
    if (c->random) {
      // u reaches 1.0 for the largest steps: the index stays within the list.
      i = std::min(RwInt32(u * RwReal(n)), n - 1);
    } else {
      i = c->nextPoint < n && c->nextPoint >= 0 ? c->nextPoint : 0;
      c->nextPoint = i + 1 >= n ? 0 : i + 1;
    }
    const RwV3d& pt = c->pointList[i];
    L->x = pt.x + rnd->next() * s->emtSize.x;
    L->y = pt.y + rnd->next() * s->emtSize.y;
    L->z = pt.z + rnd->next() * s->emtSize.z;
    if (c->useDirection && c->directionList && velocity) {
      RwV3d d = c->directionList[i];
      d.x += rnd->next() * s->prtInitDirVar.x;
      d.y += rnd->next() * s->prtInitDirVar.y;
      d.z += rnd->next() * s->prtInitDirVar.z;
      setVelocity(velocity, d, world, s->prtInitVel + rnd->next() * s->prtInitVelVar, false);
    }
    return true;
  });
}

RpPrtStdEmitter* RpPrtAdvEmtPtListCreateCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  auto* c = emtBlock<RpPrtAdvPointListEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPOINTLIST);
  if (!c) return e;
  const RwInt32 n = pointCapacity(e);
  c->numPoint = n;
  c->pointList = reinterpret_cast<RwV3d*>(c + 1);
  c->directionList = c->pointList + n;
  c->nextPoint = 0;
  c->useDirection = 0;
  c->random = 0;
  return e;
}

RpPrtStdEmitter* RpPrtAdvEmtPrtEmtEmitCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  auto* pe = emtBlock<RpPrtAdvPrtEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
  RpPrtStdEmitterStandard* s = standard(e);
  const RwInt32 so = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLESTANDARD);
  const RwInt32 po = prtOffset(e, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
  RpPrtStdParticleBatch* b;
  RwInt32 first;
  if (!pe || !s || so < 0 || po < 0 || !newParticles(e, &b, &first)) return e;
  Random rnd{RwUInt32(s->seed)};
  for (RwInt32 i = first; i < b->numPrt; ++i) {
    RwUInt8* p = rpPrtStdBatchParticle(b, i);
    auto* ps = reinterpret_cast<RpPrtStdParticleStandard*>(p + so);
    auto* st = reinterpret_cast<RpPrtAdvParamBlock*>(p + po);
    st->emtTime = ps->currTime + pe->time + rnd.next() * pe->timeVariation;
    st->emtGap = pe->timeGap + rnd.next() * pe->timeGapVariation;
  }
  s->seed = RwInt32(rnd.seed);
  return e;
}

RpPrtStdEmitter* RpPrtAdvEmtMultiPropCreateCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  for (RwInt32 id : kMultiIds) keyedCreate(e, id);
  return e;
}
RpPrtStdEmitter* RpPrtAdvEmtTexStepCreateCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  return keyedCreate(e, rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP);
}

RpPrtStdEmitter* RpPrtAdvEmtMultiPropEmitCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  return forNewParticles(e, [&](RwUInt8* p, RwReal life, Random* rnd) {
    for (RwInt32 id : kMultiIds) keyedEmitOne(e, p, life, id, rnd);
  });
}

RpPrtStdEmitter* RpPrtAdvEmtTexStepEmitCB(RpAtomic*, RpPrtStdEmitter* e, void*) {
  const RwInt32 id = rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP;
  auto* h = emtBlock<RpPrtAdvEmtPrtMultiProp>(e, id);
  const RwInt32 so = prtOffset(e, id);
  const RwInt32 to = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS);
  if (!h || so < 0 || h->numProp < 1) return e;
  return forNewParticles(e, [&](RwUInt8* p, RwReal life, Random* rnd) {
    RwUInt8* state = p + so;
    auto* times = reinterpret_cast<RwReal*>(state + h->offsets[0]);
    auto* a = reinterpret_cast<RwReal*>(state + h->offsets[1]);
    auto* b = reinterpret_cast<RwReal*>(state + h->offsets[2]);
    const RwInt32 n = h->numProp;
    auto draw = [&](RwInt32 k) {
      const RwReal* key = h->propPtr + k * 10;
      const RwReal t = key[0] + rnd->next() * key[1];
      a[2 * k] = key[2] + rnd->next() * key[4];
      a[2 * k + 1] = key[3] + rnd->next() * key[5];
      b[2 * k] = key[6] + rnd->next() * key[8];
      b[2 * k + 1] = key[7] + rnd->next() * key[9];
      return t;
    };
    RwReal t = draw(0);
    for (RwInt32 k = 1; k < n; ++k) {
      times[k - 1] = t * life;
      t = draw(k);
    }
    times[n - 1] = t * life;
    *reinterpret_cast<RwUInt32*>(state) = 0;
    if (to >= 0) {
      auto* tc = reinterpret_cast<RpPrtStdParticleTexCoords*>(p + to);
      tc->deltaUV0 = {0, 0};
      tc->deltaUV1 = {0, 0};
    }
  });
}

RpPrtStdParticleBatch* RpPrtAdvPrtMultiPropUpdateCB(RpPrtStdEmitter* e, RpPrtStdParticleBatch* b, void* data) {
  const RwReal dt = *static_cast<RwReal*>(data);
  for (RwInt32 id : kMultiIds) {
    auto* h = emtBlock<RpPrtAdvEmtPrtMultiProp>(e, id);
    const RwInt32 so = prtOffset(e, id);
    if (!h || so < 0) continue;
    const KeyLayout& L = layoutOf(id);
    forLiveParticles(e, b, [&](RwUInt8* p, RpPrtStdParticleStandard* ps) {
      StateArrays st = stateArrays(p + so, h, id);
      const RwUInt32 k = *st.current;
      if (k >= RwUInt32(h->numProp) || ps->currTime + dt < st.times[k]) return;
      StdValue sv;
      if (!stdValue(e, p, id, &sv)) return;
      for (RwInt32 j = 0; j < L.components; ++j) {
        *sv.value[j] = st.start[j][k * RwUInt32(st.stride[j])];
        *sv.change[j] = st.change[j][k * RwUInt32(st.stride[j])];
      }
      *st.current = k + 1;
    });
  }
  return b;
}

RpPrtStdParticleBatch* RpPrtAdvPrtTexStepUpdateCB(RpPrtStdEmitter* e, RpPrtStdParticleBatch* b, void* data) {
  const RwReal dt = *static_cast<RwReal*>(data);
  const RwInt32 id = rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP;
  auto* h = emtBlock<RpPrtAdvEmtPrtMultiProp>(e, id);
  const RwInt32 so = prtOffset(e, id);
  const RwInt32 to = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS);
  if (!h || so < 0 || to < 0) return b;
  forLiveParticles(e, b, [&](RwUInt8* p, RpPrtStdParticleStandard* ps) {
    RwUInt8* state = p + so;
    auto* current = reinterpret_cast<RwUInt32*>(state);
    const auto* times = reinterpret_cast<RwReal*>(state + h->offsets[0]);
    const auto* a = reinterpret_cast<RwReal*>(state + h->offsets[1]);
    const auto* bb = reinterpret_cast<RwReal*>(state + h->offsets[2]);
    const RwUInt32 k = *current;
    if (k >= RwUInt32(h->numProp) || ps->currTime + dt < times[k]) return;
    auto* tc = reinterpret_cast<RpPrtStdParticleTexCoords*>(p + to);
    tc->startUV0 = {a[2 * k], a[2 * k + 1]};
    tc->startUV1 = {bb[2 * k], bb[2 * k + 1]};
    *current = k + 1;
  });
  return b;
}

RpPrtStdParticleBatch* RpPrtAdvPrtEmtUpdateCB(RpPrtStdEmitter* e, RpPrtStdParticleBatch* b, void* data) {
  auto* pe = emtBlock<RpPrtAdvPrtEmitter>(e, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
  const RwInt32 po = prtOffset(e, rpPRTADVPROPERTYCODEEMITTERPRTEMITTER);
  const RwInt32 vo = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLEVELOCITY);
  RpAtomic* atomic = e->atomic;
  RwFrame* frame = atomic ? RpAtomicGetFrame(atomic) : nullptr;
  if (!pe || po < 0 || !frame) return b;
  if (!pe->emitter) pe->emitter = e->next;
  RpPrtStdEmitter* sub = pe->emitter;
  if (!sub || sub == e) return b;
  RpPrtStdEmitterStandard* subStd = standard(sub);
  if (!subStd) return b;
  // Positions come from the tank's previous buffer, as the standard update reads them.
  auto* link = emtBlock<RpPrtStdEmitterPTank>(e, rpPRTSTDPROPERTYCODEEMITTERPTANK);
  const RwInt32 k = link && link->pTank ? _rpPrtStdPTankLockedIndex(link, rpPTANKDFLAGPOSITION) : -1;
  const RwUInt8* prev = k >= 0 ? link->dataInPtrs[k] : nullptr;
  const RwInt32 stride = k >= 0 ? link->dataStride[k] : 0;
  const RwMatrix saved = *RwFrameGetMatrix(frame);
  bool moved = false;
  const RwInt32 so = prtOffset(e, rpPRTSTDPROPERTYCODEPARTICLESTANDARD);
  for (RwInt32 i = 0; so >= 0 && i < b->numPrt; ++i) {
    RwUInt8* p = rpPrtStdBatchParticle(b, i);
    auto* ps = reinterpret_cast<RpPrtStdParticleStandard*>(p + so);
    auto* st = reinterpret_cast<RpPrtAdvParamBlock*>(p + po);
    if (!(ps->currTime < ps->endTime) || !(ps->currTime > st->emtTime)) continue;
    RwV3d dir{0, 0, 1};
    if (vo >= 0) RwV3dNormalize(&dir, reinterpret_cast<RwV3d*>(p + vo));
    const RwReal ax = std::fabs(dir.x), ay = std::fabs(dir.y), az = std::fabs(dir.z);
    RwV3d axis;
    if (ax <= ay && ax <= az)
      axis = {1, 0, 0};
    else if (ax <= ay)
      axis = {0, 0, 1};
    else if (ay <= az)
      axis = {0, 1, 0};
    else
      axis = {0, 0, 1};
    RwV3d right, up;
    RwV3dCrossProduct(&right, &axis, &dir);
    RwV3dCrossProduct(&up, &dir, &right);
    RwMatrix m;
    RwMatrixSetIdentity(&m);
    m.right = right;
    m.up = up;
    m.at = dir;
    m.pos = {0, 0, 0};
    if (prev) std::memcpy(&m.pos, prev + size_t(stride) * size_t(i), 12);
    m.flags = 0;
    RwFrameTransform(frame, &m, rwCOMBINEREPLACE);
    subStd->ltm = RwFrameGetLTM(frame);
    moved = true;
    const RwReal time = subStd->currTime, next = subStd->emtNextEmitTime;
    subStd->currTime = ps->currTime;
    subStd->emtNextEmitTime = ps->currTime;
    const RwUInt32 flags = sub->flag;
    sub->flag = (flags | rpPRTSTDEMITTERFLAGEMIT | rpPRTSTDEMITTERFLAGNOBUFFERSWAP) & ~rpPRTSTDEMITTERFLAGUPDATEPARTICLE;
    _rpPrtStdEmitterUpdate(atomic, sub, data);
    // The sub-emitter gets back the flags it had: one that emits on its own keeps doing so.
    sub->flag = flags;
    subStd->currTime = time;
    subStd->emtNextEmitTime = next;
    st->emtTime += st->emtGap;
  }
  if (moved) {
    RwFrameTransform(frame, &saved, rwCOMBINEREPLACE);
    RwFrameUpdateObjects(frame);
    RwFrameGetLTM(frame);
  }
  _rpPrtStdEmitterGetPropOffset(e);
  return b;
}

// ---------------------------------------------------------------- plugin

void rpPrtAdvPropTabPostReadCBack(RwBool particleTable, RwInt32 count, const RwInt32* ids, RwInt32* sizes) {
  if (_rpPrtStdStreamGetVersion() >= 3) return;
  for (RwInt32 i = 1; i < count; ++i) {
    switch (ids[i]) {
      case rpPRTADVPROPERTYCODEEMITTERPRTMULTICOLOR:
      case rpPRTADVPROPERTYCODEEMITTERPRTMULTISIZE:
        sizes[i] += particleTable ? -12 : 12;
        break;
      case rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDS:
        sizes[i] += particleTable ? -20 : 20;
        break;
      case rpPRTADVPROPERTYCODEEMITTERPRTMULTITEXCOORDSSTEP:
        sizes[i] += particleTable ? -12 : 20;
        break;
      default:
        break;
    }
  }
}

RpPrtStdEmitterClass* RpPrtAdvEClassStdSetupCB(RpPrtStdEmitterClass* c) {
  EmitterSet sets[5] = {};
  RwInt32 n = 0;
  EmitterSet stdSet = {};
  stdSet[rpPRTSTDEMITTERCALLBACKEMIT] = RpPrtStdEmitterStdEmitSkyCB;
  stdSet[rpPRTSTDEMITTERCALLBACKBEGINUPDATE] = RpPrtStdEmitterStdBeginUpdateCB;
  stdSet[rpPRTSTDEMITTERCALLBACKENDUPDATE] = RpPrtStdEmitterStdEndUpdateCB;
  stdSet[rpPRTSTDEMITTERCALLBACKBEGINRENDER] = RpPrtStdEmitterStdRenderCB;
  stdSet[rpPRTSTDEMITTERCALLBACKCREATE] = RpPrtStdEmitterStdCreateCB;
  stdSet[rpPRTSTDEMITTERCALLBACKDESTROY] = RpPrtStdEmitterStdDestroyCB;
  stdSet[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = RpPrtStdEmitterStdStreamReadCB;
  stdSet[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = RpPrtStdEmitterStdStreamWriteCB;
  stdSet[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = RpPrtStdEmitterStdStreamGetSizeCB;
  stdSet[rpPRTSTDEMITTERCALLBACKCLONE] = RpPrtStdEmitterStdCloneCB;
  addSet(sets, &n, stdSet);
  const RwUInt32 id = RwUInt32(c->id);
  const RwUInt32 shape = id & 0xFF0000;
  if (shape == 0x30000 || shape == 0x20000 || shape == 0x10000) {
    EmitterSet s = {};
    if (shape == 0x30000) {
      s[rpPRTSTDEMITTERCALLBACKEMIT] = RpPrtAdvEmtSphereEmitCB;
      s[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = sphereStreamRead;
      s[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = sphereStreamWrite;
      s[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = sphereStreamGetSize;
      s[rpPRTSTDEMITTERCALLBACKCLONE] = copyClone<RpPrtAdvSphereEmitter, rpPRTADVPROPERTYCODEEMITTERSPHERE>;
    } else if (shape == 0x20000) {
      s[rpPRTSTDEMITTERCALLBACKEMIT] = RpPrtAdvEmtCircleEmitCB;
      s[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = circleStreamRead;
      s[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = circleStreamWrite;
      s[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = circleStreamGetSize;
      s[rpPRTSTDEMITTERCALLBACKCLONE] = copyClone<RpPrtAdvCircleEmitter, rpPRTADVPROPERTYCODEEMITTERCIRCLE>;
    } else {
      s[rpPRTSTDEMITTERCALLBACKEMIT] = RpPrtAdvEmtPtListEmitCB;
      s[rpPRTSTDEMITTERCALLBACKCREATE] = RpPrtAdvEmtPtListCreateCB;
      s[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = ptListStreamRead;
      s[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = ptListStreamWrite;
      s[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = ptListStreamGetSize;
      s[rpPRTSTDEMITTERCALLBACKCLONE] = ptListClone;
    }
    addSet(sets, &n, s);
  }
  if (id & 0x100) {
    EmitterSet s = {};
    s[rpPRTSTDEMITTERCALLBACKEMIT] = RpPrtAdvEmtPrtEmtEmitCB;
    s[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = prtEmtStreamRead;
    s[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = prtEmtStreamWrite;
    s[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = prtEmtStreamGetSize;
    s[rpPRTSTDEMITTERCALLBACKCLONE] = prtEmtClone;
    addSet(sets, &n, s);
  }
  if (id & (0x200 | 0x400 | 0x1000)) {
    EmitterSet s = {};
    s[rpPRTSTDEMITTERCALLBACKEMIT] = RpPrtAdvEmtMultiPropEmitCB;
    s[rpPRTSTDEMITTERCALLBACKCREATE] = RpPrtAdvEmtMultiPropCreateCB;
    s[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = multiStreamRead;
    s[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = multiStreamWrite;
    s[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = multiStreamGetSize;
    s[rpPRTSTDEMITTERCALLBACKCLONE] = multiClone;
    addSet(sets, &n, s);
  }
  if (id & 0x800) {
    EmitterSet s = {};
    s[rpPRTSTDEMITTERCALLBACKEMIT] = RpPrtAdvEmtTexStepEmitCB;
    s[rpPRTSTDEMITTERCALLBACKCREATE] = RpPrtAdvEmtTexStepCreateCB;
    s[rpPRTSTDEMITTERCALLBACKSTREAMREAD] = stepStreamRead;
    s[rpPRTSTDEMITTERCALLBACKSTREAMWRITE] = stepStreamWrite;
    s[rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE] = stepStreamGetSize;
    s[rpPRTSTDEMITTERCALLBACKCLONE] = stepClone;
    addSet(sets, &n, s);
  }
  // Packed slot by slot: each slot's callbacks move to the front, in set order, so every event runs
  // the standard callback first and then the features'.
  EmitterSet packed[5] = {};
  for (RwInt32 slot = 0; slot < rpPRTSTDEMITTERCALLBACKMAX; ++slot) {
    RwInt32 at = 0;
    for (RwInt32 i = 0; i < n; ++i)
      if (sets[i][slot] || i == 0) packed[at++][slot] = sets[i][slot];
  }
  return RpPrtStdEClassSetCallBack(c, n, packed);
}

RpPrtStdParticleClass* RpPrtAdvPClassStdSetupCB(RpPrtStdParticleClass* c) {
  RpPrtStdParticleCallBack updates[4];
  RwInt32 n = 0;
  const RwUInt32 id = RwUInt32(c->id);
  if (id & 0x100) updates[n++] = RpPrtAdvPrtEmtUpdateCB;
  if (id & (0x200 | 0x400 | 0x1000)) updates[n++] = RpPrtAdvPrtMultiPropUpdateCB;
  if (id & 0x800) updates[n++] = RpPrtAdvPrtTexStepUpdateCB;
  updates[n++] = RpPrtStdParticleStdUpdateSkyCB;
  RpPrtStdParticleCallBackArray sets[4] = {};
  for (RwInt32 i = 0; i < n; ++i) sets[i][rpPRTSTDPARTICLECALLBACKUPDATE] = updates[i];
  return RpPrtStdPClassSetCallBack(c, n, sets);
}

namespace {
RpPrtStdPropertyTable* rpPrtAdvPropTabDtorCBack(RpPrtStdPropertyTable* t) { return t; }

void* rpPrtAdvEngineOpen(void* instance, RwInt32, RwInt32) {
  _rpPrtStdSetPropTabPostReadCBack(rpPrtAdvPropTabPostReadCBack);
  _rpPrtStdSetPropTabDtorCBack(rpPrtAdvPropTabDtorCBack);
  _rpPrtStdSetPropNativeSizeCBack(nativeSize);
  return instance;
}
void* rpPrtAdvEngineClose(void* instance, RwInt32, RwInt32) { return instance; }
}  // namespace

RwBool RpPrtAdvPluginAttach() {
  if (RwEngineRegisterPlugin(0, rwID_PRTADVPLUGIN, rpPrtAdvEngineOpen, rpPrtAdvEngineClose) < 0) return FALSE;
  RpPrtStdSetEClassSetupCallBack(RpPrtAdvEClassStdSetupCB);
  RpPrtStdSetPClassSetupCallBack(RpPrtAdvPClassStdSetupCB);
  // The block sizes are needed by tables read before the engine opens too.
  _rpPrtStdSetPropNativeSizeCBack(nativeSize);
  return TRUE;
}
