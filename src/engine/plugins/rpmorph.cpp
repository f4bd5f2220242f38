// Morph-target animation: interpolator sequences of geometry and the playback state of atomics.
#include "engine/plugins/rpmorph.h"

#include <cstring>

#include "engine/plugins/rpplgchunk.h"

// Byte offsets of the plugin's data inside an atomic and a geometry. RpMorphPluginAttach sets
// them, and atomicExt and geomExt give valid addresses only after that.
RwInt32 atomicAnimOffset = -1;
RwInt32 geomAnimOffset = -1;

namespace {

RwModuleInfo morphModule;

RpMorphGeometryExt* geomExt(RpGeometry* g) { return RWPLUGINOFFSET(RpMorphGeometryExt, g, geomAnimOffset); }
RpMorphAtomicExt* atomicExt(RpAtomic* a) { return RWPLUGINOFFSET(RpMorphAtomicExt, a, atomicAnimOffset); }

void morphError(RwInt32 code) {
  RwError e{RwInt32(rwID_MORPHPLUGIN), code};
  RwErrorSet(&e);
}

void* morphOpen(void* instance, RwInt32 offset, RwInt32) {
  morphModule.globalsOffset = offset;
  ++morphModule.numInstances;
  return instance;
}
void* morphClose(void* instance, RwInt32, RwInt32) {
  --morphModule.numInstances;
  return instance;
}

// Every store into the atomic's interpolator marks it changed, and its frame unless told not to.
void touch(RpAtomic* a) {
  // Marks both the instanced data and the bounding sphere stale, because a new pair of targets or
  // a new position changes the blended vertices as well as their extent.
  a->interpolator.flags |= rpINTERPOLATORDIRTYINSTANCE | rpINTERPOLATORDIRTYSPHERE;
  if (!(a->interpolator.flags & 0x4))
    if (RwFrame* f = RpAtomicGetFrame(a)) RwFrameUpdateObjects(f);
}

// Copies the sequence's interpolator into the one embedded in the atomic, field by field. The
// flags are not copied, since the atomic's flags word holds the dirty bits that touch sets. The
// position comes from the caller, as sequence entries carry only a duration.
void setAtomicInterpolator(RpAtomic* a, const RpMorphInterpolator* in, RwReal position) {
  a->interpolator.startMorphTarget = in->startMorphTarget;
  touch(a);
  a->interpolator.endMorphTarget = in->endMorphTarget;
  touch(a);
  a->interpolator.position = position;
  touch(a);
  a->interpolator.time = in->time;
  touch(a);
  a->interpolator.recipTime = in->recipTime;
  touch(a);
}

// Makes the playback state match the atomic's present geometry before time is applied. If the
// geometry was swapped, or nothing is selected yet, playback moves to the first interpolator, or
// to null when the geometry has none, so callers must test current afterwards.
void bind(RpAtomic* a) {
  RpMorphAtomicExt* e = atomicExt(a);
  if (e->geometry != a->geometry || !e->current) {
    RpMorphGeometryExt* g = geomExt(a->geometry);
    e->current = g->numInterpolators > 0 ? g->interps : nullptr;
    e->geometry = a->geometry;
  }
}

// Returns zeroed entries, so their next links start as null; on failure the error is already
// recorded and callers just pass the null on.
RpMorphInterpolator* allocInterps(RwInt32 count) {
  auto* p = static_cast<RpMorphInterpolator*>(
      RwCalloc(size_t(count), sizeof(RpMorphInterpolator), rwMEMHINTDUR_GLOBAL | rwID_MORPHPLUGIN));
  if (!p) rwErrorRecord(E_RW_NOMEM);
  return p;
}

// ---------------------------------------------------------------- extensions

void* geomCtor(void* object, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpMorphGeometryExt, object, offset);
  e->numInterpolators = 0;
  e->interps = nullptr;
  e->callback = DefaultGeomAnimCB;
  return object;
}

void* geomDtor(void* object, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpMorphGeometryExt, object, offset);
  if (e->interps) RwFree(e->interps);
  e->interps = nullptr;
  e->numInterpolators = 0;
  return object;
}

// The copy's next links point into its own array, at the same positions.
void* geomCopy(void* dst, const void* src, RwInt32 offset, RwInt32) {
  auto* d = RWPLUGINOFFSET(RpMorphGeometryExt, dst, offset);
  const auto* s = RWPLUGINOFFSETCONST(RpMorphGeometryExt, src, offset);
  // A source without interpolators leaves the destination's extension as it is.
  if (s->numInterpolators <= 0 || !s->interps) return dst;
  // The new array is complete before the old one is freed, so a failed allocation leaves the
  // destination intact.
  RpMorphInterpolator* p = allocInterps(s->numInterpolators);
  if (!p) return nullptr;
  for (RwInt32 i = 0; i < s->numInterpolators; ++i) {
    p[i] = s->interps[i];
    // The link is rebased by index: a source link to entry 2 becomes p + 2. Copying the raw
    // pointer would tie the copy to the source geometry's memory.
    p[i].next = s->interps[i].next ? p + (s->interps[i].next - s->interps) : nullptr;
  }
  if (d->interps) RwFree(d->interps);
  d->interps = p;
  d->numInterpolators = s->numInterpolators;
  return dst;
}

// Serves as constructor and destructor alike: the interpolator pointer is borrowed from the
// geometry, so there is nothing to free and clearing is enough.
void* atomicCtor(void* object, RwInt32 offset, RwInt32) {
  std::memset(RWPLUGINOFFSET(RpMorphAtomicExt, object, offset), 0, sizeof(RpMorphAtomicExt));
  return object;
}

void* atomicCopy(void* dstObject, const void* srcObject, RwInt32 offset, RwInt32) {
  auto* d = RWPLUGINOFFSET(RpMorphAtomicExt, dstObject, offset);
  const auto* s = RWPLUGINOFFSETCONST(RpMorphAtomicExt, srcObject, offset);
  const auto* src = static_cast<const RpAtomic*>(srcObject);
  auto* dst = static_cast<RpAtomic*>(dstObject);
  // The state was bound to a geometry the source no longer uses, so its pointer says nothing about
  // the present one; the copy starts empty and bind selects an interpolator later.
  if (s->geometry != src->geometry) {
    std::memset(d, 0, sizeof(*d));
    return dstObject;
  }
  *d = *s;
  if (d->current) setAtomicInterpolator(dst, d->current, d->time);
  return dstObject;
}

// Reads a count and then 20 bytes per interpolator: flags, start target, end target, time and the
// index of the next entry. The outer stream is returned only if every record was read and passed
// the range checks.
RwStream* geomRead(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* g = static_cast<RpGeometry*>(object);
  RpPlgChunk chunk;
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, RwUInt32(length));
  if (!s) return nullptr;
  bool ok = false;
  RwInt32 n;
  if (_rpPlgReadInt32(s, &n)) {
    // An empty sequence is valid and leaves the geometry without a new array.
    if (n <= 0) {
      // The product is formed in 64 bits so that a huge count cannot wrap: 0x40000000 * 20 would
      // be 0 in 32 bits and pass. Checking before the allocation also keeps a bad count from
      // requesting memory the chunk cannot fill.
      ok = true;
    } else if (RwUInt64(n) * 20 > _rpPlgChunkLeft(&chunk)) {
      rwErrorRecord(E_RW_READ);
    } else if (RpMorphGeometryCreateInterpolators(g, n)) {
      RpMorphGeometryExt* e = geomExt(g);
      ok = true;
      for (RwInt32 i = 0; ok && i < n; ++i) {
        RwInt32 flags, start, end, next;
        RwReal time;
        ok = _rpPlgReadInt32(s, &flags) && _rpPlgReadInt32(s, &start) && _rpPlgReadInt32(s, &end) &&
             _rpPlgReadReal(s, &time) && _rpPlgReadInt32(s, &next);
        // The targets are the geometry's, the link a position in this array: anything else would
        // send the renderer or the player outside them.
        if (ok && (start < 0 || start >= g->numMorphTargets || end < 0 || end >= g->numMorphTargets || next < 0 ||
                   next >= n)) {
          rwErrorRecord(E_RW_READ);
          ok = false;
        }
        if (!ok) break;
        RpMorphInterpolator& in = e->interps[i];
        in.flags = flags;
        in.startMorphTarget = RwInt16(start);
        in.endMorphTarget = RwInt16(end);
        in.time = time;
        in.recipTime = 1.0f / time;
        // The index can become a pointer at once, even to an entry not read yet, because the array
        // is allocated in full beforehand.
        in.next = &e->interps[next];
      }
    }
  }
  // Reached on success and failure alike, so a copied payload is always released.
  _rpPlgChunkClose(&chunk);
  return ok ? stream : nullptr;
}

// Must agree with geomWrite: 4 bytes for the count and five 4-byte fields per entry, so 3
// interpolators take 64 bytes.
RwInt32 geomSize(const void* object, RwInt32 offset, RwInt32) {
  const auto* e = RWPLUGINOFFSETCONST(RpMorphGeometryExt, object, offset);
  return e->numInterpolators > 0 ? 4 + 20 * e->numInterpolators : 0;
}

RwStream* geomWrite(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  const auto* e = RWPLUGINOFFSETCONST(RpMorphGeometryExt, object, offset);
  if (!_rpPlgWriteInt32(stream, e->numInterpolators)) return nullptr;
  for (RwInt32 i = 0; i < e->numInterpolators; ++i) {
    // Links are stored as array positions, as pointers mean nothing in a file. A null link is
    // written as 0 and therefore reads back as a link to the first entry.
    const RpMorphInterpolator& in = e->interps[i];
    if (!_rpPlgWriteInt32(stream, in.flags) || !_rpPlgWriteInt32(stream, in.startMorphTarget) ||
        !_rpPlgWriteInt32(stream, in.endMorphTarget) || !_rpPlgWriteReal(stream, in.time) ||
        !_rpPlgWriteInt32(stream, in.next ? RwInt32(in.next - e->interps) : 0))
      return nullptr;
  }
  return stream;
}

}  // namespace

// Has to run before any other function here touches an atomic or geometry. It stops at the first
// registration that returns a negative value.
RwBool RpMorphPluginAttach() {
  if (RwEngineRegisterPlugin(0, rwID_MORPHPLUGIN, morphOpen, morphClose) < 0) return FALSE;
  atomicAnimOffset =
      RpAtomicRegisterPlugin(sizeof(RpMorphAtomicExt), rwID_MORPHPLUGIN, atomicCtor, atomicCtor, atomicCopy);
  if (atomicAnimOffset < 0) return FALSE;
  geomAnimOffset = RpGeometryRegisterPlugin(sizeof(RpMorphGeometryExt), rwID_MORPHPLUGIN, geomCtor, geomDtor, geomCopy);
  if (geomAnimOffset < 0) return FALSE;
  return RpGeometryRegisterPluginStream(rwID_MORPHPLUGIN, geomRead, geomWrite, geomSize) >= 0;
}

// Discards the old sequence first, so after a failed allocation the geometry has no interpolators
// rather than a stale count. A count of zero or less just clears the sequence and succeeds.
RpGeometry* RpMorphGeometryCreateInterpolators(RpGeometry* geometry, RwInt32 num) {
  RpMorphGeometryExt* e = geomExt(geometry);
  if (e->interps) RwFree(e->interps);
  e->interps = nullptr;
  e->numInterpolators = 0;
  if (num <= 0) return geometry;
  e->interps = allocInterps(num);
  if (!e->interps) return nullptr;
  e->numInterpolators = num;
  return geometry;
}

RpGeometry* RpMorphGeometrySetInterpolator(RpGeometry* geometry, RwInt32 interpNum, RwInt32 startKey, RwInt32 endKey,
                                           RwReal time) {
  RpMorphGeometryExt* e = geomExt(geometry);
  if (interpNum < 0 || interpNum >= e->numInterpolators) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  RpMorphInterpolator& in = e->interps[interpNum];
  in.flags = 0;
  in.startMorphTarget = RwInt16(startKey);
  in.endMorphTarget = RwInt16(endKey);
  in.time = time;
  in.recipTime = 1.0f / time;
  // By default the sequence loops: with 3 entries the links run 0, 1, 2 and back to 0.
  in.next = interpNum + 1 < e->numInterpolators ? &e->interps[interpNum + 1] : &e->interps[0];
  return geometry;
}

RpGeometry* RpMorphGeometrySetCallBack(RpGeometry* geometry, RpMorphGeometryCallBack callback) {
  geomExt(geometry)->callback = callback;
  return geometry;
}

RpAtomic* RpMorphAtomicSetCurrentInterpolator(RpAtomic* atomic, RwInt32 interpNum) {
  if (!atomic->geometry) {
    morphError(E_RP_MORPH_NOGEOMETRY);
    return nullptr;
  }
  RpMorphGeometryExt* g = geomExt(atomic->geometry);
  if (interpNum < 0 || interpNum >= g->numInterpolators) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  RpMorphAtomicExt* e = atomicExt(atomic);
  // Recording the geometry along with the pointer keeps bind from resetting the choice to the
  // first interpolator.
  e->geometry = atomic->geometry;
  e->current = &g->interps[interpNum];
  setAtomicInterpolator(atomic, e->current, 0.0f);
  return atomic;
}

// A pure query that never rebinds: it gives -1 when nothing is selected, when the geometry has
// changed since, or when the pointer lies outside the present array.
RwInt32 RpMorphAtomicGetCurrentInterpolator(RpAtomic* atomic) {
  if (!atomic->geometry) {
    morphError(E_RP_MORPH_NOGEOMETRY);
    return -1;
  }
  const RpMorphAtomicExt* e = atomicExt(atomic);
  const RpMorphGeometryExt* g = geomExt(atomic->geometry);
  if (!e->current || e->geometry != atomic->geometry || e->current < g->interps ||
      e->current >= g->interps + g->numInterpolators)
    return -1;
  return RwInt32(e->current - g->interps);
}

// Sets the time within the current interpolator without moving to another one, even if the time
// exceeds its duration; only RpMorphAtomicAddTime steps through the sequence.
RpAtomic* RpMorphAtomicSetTime(RpAtomic* atomic, RwReal time) {
  if (!atomic->geometry) {
    morphError(E_RP_MORPH_NOGEOMETRY);
    return nullptr;
  }
  bind(atomic);
  RpMorphAtomicExt* e = atomicExt(atomic);
  if (e->current) {
    e->time = time;
    setAtomicInterpolator(atomic, e->current, time);
  }
  return atomic;
}

// Advances playback, letting the geometry's callback change interpolator as often as the time
// demands. With durations 1.0 and 2.0 and time 0.5 in the first, adding 1.0 gives 1.5; the
// callback moves to the second and returns 0.5, which is within 2.0, so the loop ends.
RpAtomic* RpMorphAtomicAddTime(RpAtomic* atomic, RwReal time) {
  if (!atomic->geometry) {
    morphError(E_RP_MORPH_NOGEOMETRY);
    return nullptr;
  }
  bind(atomic);
  RpMorphAtomicExt* e = atomicExt(atomic);
  if (!e->current) return atomic;
  RpMorphGeometryCallBack cb = geomExt(atomic->geometry)->callback;
  e->time += time;
  // A sequence whose times are all 0 (or a callback that never takes time off) would hold the
  // player for ever: it stops once every interpolator has been passed without progress.
  RwInt32 stalled = 0;
  // The test is strict, so a time equal to the duration still shows the end of the current
  // interpolator. The callback may end playback by setting current to null, hence the check on
  // each turn.
  while (e->current && e->time > e->current->time) {
    const RwReal before = e->time;
    e->time = cb(atomic, e->time);
    if (!(e->time < before)) {
      // With 3 entries of duration 0 the fourth call without progress breaks out.
      if (++stalled > geomExt(atomic->geometry)->numInterpolators) break;
    } else {
      stalled = 0;
    }
  }
  // The atomic is updated once, after the final interpolator is known, so skipped ones cause no
  // updates.
  if (e->current) setAtomicInterpolator(atomic, e->current, e->time);
  return atomic;
}

// Carries the time left over into the next interpolator, never below 0. The duration must be read
// before current moves on.
RwReal DefaultGeomAnimCB(RpAtomic* atomic, RwReal time) {
  RpMorphAtomicExt* e = atomicExt(atomic);
  RwReal t = time - e->current->time;
  if (t < 0.0f) t = 0.0f;
  e->current = e->current->next;
  return t;
}
