// Delta morphs: the targets of geometry, the weights and animation playback of atomics, the
// animation chunk and the software build that applies changed weights to the geometry.
#include "engine/plugins/rpdmorph.h"

#include <cstring>

#include "engine/plugins/rpplgchunk.h"

// Both offsets stay -1 until the attach functions below register the plugin data.
RwInt32 rpDMorphGeometryDataOffset = -1;
RwInt32 rpDMorphAtomicDataOffset = -1;

namespace {

RwModuleInfo rpDMorphModule;

// More frame jumps than this in one step (frames of next to no duration) end the step: the target
// waits in its frame for the next one.
constexpr RwInt32 kMaxJumps = 1 << 16;

// Raises the code under this plugin's own identifier.
void dmorphError(RwInt32 code) {
  RwError e{RwInt32(rwID_DMORPHPLUGIN), code};
  RwErrorSet(&e);
}

// Keeps the offset of the module's globals and counts open engine instances; dmorphClose takes the
// count down again.
void* dmorphOpen(void* instance, RwInt32 offset, RwInt32) {
  rpDMorphModule.globalsOffset = offset;
  ++rpDMorphModule.numInstances;
  return instance;
}
void* dmorphClose(void* instance, RwInt32, RwInt32) {
  --rpDMorphModule.numInstances;
  return instance;
}

// The stream size of one vertex's deltas, which is also their size in the target's block. Points
// and normals together give 24, and all four kinds give 36.
RwInt32 bytesPerDelta(RwUInt32 flags) {
  return ((flags & rpDMORPHPOINTS) ? 12 : 0) + ((flags & rpDMORPHNORMALS) ? 12 : 0) +
         ((flags & rpDMORPHPRELITS) ? 4 : 0) + ((flags & rpDMORPHTEXCOORDS) ? 8 : 0);
}

// Clearing the whole target leaves an empty slot that the build and the writer can still step
// over, and makes a second call do nothing.
void freeTarget(RpDMorphTarget* t) {
  if (t->name) RwFree(t->name);
  if (t->runData) RwFree(t->runData);
  if (t->deltaBlock) RwFree(t->deltaBlock);
  std::memset(t, 0, sizeof(*t));
}

// Points the delta arrays into the target's block, in stream order.
void layoutDeltas(RpDMorphTarget* t) {
  // One block holds the arrays back to back, and a kind missing from the flags gets NULL and no
  // room. With 10 deltas of points and texture coordinates, the points start at 0 and the
  // coordinates at 120, in a block of 200 bytes.
  auto* p = static_cast<RwUInt8*>(t->deltaBlock);
  const size_t d = size_t(t->numDeltas);
  t->vertices = (t->flags & rpDMORPHPOINTS) ? reinterpret_cast<RwV3d*>(p) : nullptr;
  if (t->vertices) p += 12 * d;
  t->normals = (t->flags & rpDMORPHNORMALS) ? reinterpret_cast<RwV3d*>(p) : nullptr;
  if (t->normals) p += 12 * d;
  t->preLightColors = (t->flags & rpDMORPHPRELITS) ? reinterpret_cast<RwRGBA*>(p) : nullptr;
  if (t->preLightColors) p += 4 * d;
  t->texCoords = (t->flags & rpDMORPHTEXCOORDS) ? reinterpret_cast<RwTexCoords*>(p) : nullptr;
}

// The run data must name exactly the deltas the target holds, all within the geometry's vertices.
bool runsFit(const RpDMorphTarget* t, RwInt32 numVertices) {
  // Each run byte holds a count in its low seven bits; the top bit says whether those vertices
  // have deltas or are skipped. The bytes 0x05, 0x83, 0x02 skip 5, change 3 and skip 2: v is 10
  // and affected is 3.
  int64_t v = 0, affected = 0;
  for (RwInt32 i = 0; i < t->runDataSize; ++i) {
    const RwInt32 n = t->runData[i] & 0x7F;
    if (t->runData[i] & 0x80) affected += n;
    v += n;
  }
  return affected == t->numDeltas && v <= numVertices;
}

RwBool readReals(RwStream* s, void* out, size_t count) {
  auto* r = static_cast<RwReal*>(out);
  for (size_t i = 0; i < count; ++i)
    if (!_rpPlgReadReal(s, &r[i])) return FALSE;
  return TRUE;
}

// A failure may leave the target half filled. What has been allocated already hangs from the
// target, so geomRead frees it along with the other targets.
RwBool readTarget(RwStream* s, RpDMorphTarget* t, RpGeometry* g) {
  RwInt32 nameLength, flags, lockFlags, runSize, deltas;
  if (!_rpPlgReadInt32(s, &nameLength)) return FALSE;
  const RwUInt32 left = _rwStreamBytesLeft(s);
  // Checked before the allocation, so a bad length can't ask for more memory than the stream has
  // bytes.
  if (nameLength < 0 || RwUInt32(nameLength) > left) {
    rwErrorRecord(E_RW_READ);
    return FALSE;
  }
  if (nameLength > 0) {
    t->name = static_cast<RwChar*>(RwMalloc(size_t(nameLength), rwMEMHINTDUR_GLOBAL | rwID_DMORPHPLUGIN));
    if (!t->name) {
      dmorphError(E_RW_NOMEM);
      return FALSE;
    }
    if (!_rpPlgReadBytes(s, t->name, RwUInt32(nameLength))) return FALSE;
    // The stored length includes the terminator; writing it here ends the name whatever the stream
    // held.
    t->name[nameLength - 1] = 0;
  }
  if (!_rpPlgReadInt32(s, &flags) || !_rpPlgReadInt32(s, &lockFlags) || !_rpPlgReadInt32(s, &runSize) ||
      !_rpPlgReadInt32(s, &deltas))
    return FALSE;
  t->flags = RwUInt32(flags);
  t->lockFlags = RwUInt32(lockFlags);
  // Worked out in 64 bits so a large count can't wrap, with a negative count taken as 0 until the
  // check below rejects it.
  const RwUInt64 deltaBytes = RwUInt64(deltas > 0 ? deltas : 0) * RwUInt64(bytesPerDelta(t->flags));
  // The 16 is the bounding sphere's four reals, which must still follow the runs and deltas.
  if (runSize < 0 || deltas < 0 || RwUInt64(runSize) + deltaBytes + 16 > _rwStreamBytesLeft(s)) {
    rwErrorRecord(E_RW_READ);
    return FALSE;
  }
  t->runDataSize = runSize;
  t->numDeltas = deltas;
  if (runSize > 0) {
    t->runData = static_cast<RwUInt8*>(RwMalloc(size_t(runSize), rwMEMHINTDUR_GLOBAL | rwID_DMORPHPLUGIN));
    if (!t->runData) {
      dmorphError(E_RW_NOMEM);
      return FALSE;
    }
    if (!_rpPlgReadBytes(s, t->runData, RwUInt32(runSize))) return FALSE;
  }
  // Deltas without any kind flagged take no bytes, so no block is made for them.
  if (deltas > 0 && deltaBytes > 0) {
    t->deltaBlock = RwMalloc(size_t(deltaBytes), rwMEMHINTDUR_GLOBAL | rwID_DMORPHPLUGIN);
    if (!t->deltaBlock) {
      dmorphError(E_RW_NOMEM);
      return FALSE;
    }
    layoutDeltas(t);
    const size_t d = size_t(deltas);
    // The arrays are read in the order the block was laid out, which geomWrite follows as well.
    if ((t->vertices && !readReals(s, t->vertices, 3 * d)) || (t->normals && !readReals(s, t->normals, 3 * d)) ||
        (t->preLightColors && !_rpPlgReadBytes(s, t->preLightColors, RwUInt32(4 * d))) ||
        (t->texCoords && !readReals(s, t->texCoords, 2 * d)))
      return FALSE;
  }
  RwReal sphere[4];
  if (!_rpPlgReadReals(s, sphere, 4)) return FALSE;
  t->boundingSphere = {{sphere[0], sphere[1], sphere[2]}, sphere[3]};
  // Needs both the runs and the delta count, and keeps a target whose runs pass the geometry's
  // last vertex from ever being attached.
  if (!runsFit(t, g->numVertices)) {
    rwErrorRecord(E_RW_READ);
    return FALSE;
  }
  t->geometry = g;
  return TRUE;
}

// ---------------------------------------------------------------- geometry extension

void* geomCtor(void* object, RwInt32 offset, RwInt32) {
  *RWPLUGINOFFSET(rpDMorphGeometryData*, object, offset) = nullptr;
  return object;
}

void* geomDtor(void* object, RwInt32, RwInt32) {
  RpDMorphGeometryDestroyDMorphTargets(static_cast<RpGeometry*>(object));
  return object;
}

// Targets aren't copied; the destination's pointer is left as it was.
void* geomCopy(void* dst, const void*, RwInt32, RwInt32) { return dst; }

// Reads the count and then the targets in order; any failure drops them all, so the geometry never
// keeps a partial set.
RwStream* geomRead(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* g = static_cast<RpGeometry*>(object);
  RpPlgChunk chunk;
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, RwUInt32(length));
  if (!s) return nullptr;
  RwInt32 n;
  bool ok = _rpPlgReadInt32(s, &n);
  // A target takes at least 36 bytes: 4 for the name length, 16 for the four numbers after the
  // name and 16 for the sphere. This bounds the count before anything is allocated.
  if (ok && (n < 0 || RwUInt64(n) * 36 > _rpPlgChunkLeft(&chunk))) {
    rwErrorRecord(E_RW_READ);
    ok = false;
  }
  ok = ok && RpDMorphGeometryCreateDMorphTargets(g, n);
  for (RwInt32 i = 0; ok && i < n; ++i) ok = readTarget(s, &rpDMorphGeometryGetData(g)->dmorphTargets[i], g);
  _rpPlgChunkClose(&chunk);
  if (!ok) {
    RpDMorphGeometryDestroyDMorphTargets(g);
    return nullptr;
  }
  return stream;
}

// Counts the terminator, as readTarget expects; 0 stands for no name.
RwInt32 nameLength(const RpDMorphTarget* t) { return t->name ? RwInt32(std::strlen(t->name)) + 1 : 0; }

// Must agree byte for byte with geomWrite. A target named "smile" with 3 run bytes and 3 point
// deltas takes 4 + 6 + 16 + 3 + 36 + 16 = 81 bytes, and the count in front makes 85.
RwInt32 geomSize(const void* object, RwInt32 offset, RwInt32) {
  const rpDMorphGeometryData* d = *RWPLUGINOFFSETCONST(rpDMorphGeometryData* const, object, offset);
  if (!d) return 0;
  RwInt32 size = 4;
  for (RwInt32 i = 0; i < d->numDMorphTargets; ++i) {
    const RpDMorphTarget* t = &d->dmorphTargets[i];
    size += 4 + nameLength(t) + 16 + t->runDataSize + t->numDeltas * bytesPerDelta(t->flags) + 16;
  }
  return size;
}

RwStream* geomWrite(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  const rpDMorphGeometryData* d = *RWPLUGINOFFSETCONST(rpDMorphGeometryData* const, object, offset);
  if (!_rpPlgWriteInt32(stream, d->numDMorphTargets)) return nullptr;
  for (RwInt32 i = 0; i < d->numDMorphTargets; ++i) {
    const RpDMorphTarget* t = &d->dmorphTargets[i];
    const RwInt32 l = nameLength(t);
    const size_t n = size_t(t->numDeltas > 0 ? t->numDeltas : 0);
    // A removed target has no arrays: it is written with its flags but no deltas.
    const bool deltas = n > 0 && t->deltaBlock;
    if (!_rpPlgWriteInt32(stream, l) || (l && !RwStreamWrite(stream, t->name, RwUInt32(l))) ||
        !_rpPlgWriteInt32(stream, RwInt32(t->flags)) || !_rpPlgWriteInt32(stream, RwInt32(t->lockFlags)) ||
        !_rpPlgWriteInt32(stream, t->runDataSize) || !_rpPlgWriteInt32(stream, deltas ? t->numDeltas : 0) ||
        (t->runDataSize && !RwStreamWrite(stream, t->runData, RwUInt32(t->runDataSize))))
      return nullptr;
    if (deltas && ((t->vertices && !_rpPlgWriteReals(stream, &t->vertices->x, RwUInt32(3 * n))) ||
                   (t->normals && !_rpPlgWriteReals(stream, &t->normals->x, RwUInt32(3 * n))) ||
                   (t->preLightColors && !RwStreamWrite(stream, t->preLightColors, RwUInt32(4 * n))) ||
                   (t->texCoords && !_rpPlgWriteReals(stream, &t->texCoords->u, RwUInt32(2 * n)))))
      return nullptr;
    const RwReal sphere[4] = {t->boundingSphere.center.x, t->boundingSphere.center.y, t->boundingSphere.center.z,
                              t->boundingSphere.radius};
    if (!_rpPlgWriteReals(stream, sphere, 4)) return nullptr;
  }
  return stream;
}

// ---------------------------------------------------------------- atomic extension

void* atomicCtor(void* object, RwInt32 offset, RwInt32) {
  // The whole record sits inside the atomic, unlike the geometry's, which is reached through a
  // pointer.
  std::memset(RWPLUGINOFFSET(rpDMorphAtomicData, object, offset), 0, sizeof(rpDMorphAtomicData));
  return object;
}

// The atomic owns its weights and its interpolator but not the animation being played, which is
// left alone here.
void* atomicDtor(void* object, RwInt32 offset, RwInt32) {
  auto* d = RWPLUGINOFFSET(rpDMorphAtomicData, object, offset);
  if (d->values) RwFree(d->values);
  if (d->interp) RwFree(d->interp);
  std::memset(d, 0, sizeof(*d));
  return object;
}

// Gives zeroed weights, with room for at least one, so that NULL always means out of memory and
// never "no targets".
RwReal* newValues(RwInt32 count) {
  auto* v = static_cast<RwReal*>(RwCalloc(size_t(count > 0 ? count : 1), sizeof(RwReal), rwMEMHINTDUR_GLOBAL | rwID_DMORPHPLUGIN));
  if (!v) dmorphError(E_RW_NOMEM);
  return v;
}

// Copies the weights into an array sized for the destination's own geometry. Playback isn't
// carried over: the destination's interpolator is left untouched.
void* atomicCopy(void* dstObject, const void* srcObject, RwInt32 offset, RwInt32) {
  auto* d = RWPLUGINOFFSET(rpDMorphAtomicData, dstObject, offset);
  const auto* s = RWPLUGINOFFSETCONST(rpDMorphAtomicData, srcObject, offset);
  const auto* src = static_cast<const RpAtomic*>(srcObject);
  auto* dst = static_cast<RpAtomic*>(dstObject);
  if (!src->geometry || RpDMorphGeometryGetNumDMorphTargets(src->geometry) == 0) return dstObject;
  const RwInt32 mine = dst->geometry ? RpDMorphGeometryGetNumDMorphTargets(dst->geometry) : 0;
  const RwInt32 theirs = RpDMorphGeometryGetNumDMorphTargets(src->geometry);
  RwReal* v = newValues(mine);
  if (!v) return nullptr;
  // With 3 targets here and 5 in the source the first 3 weights are taken; with 5 here and 3 there
  // the last two stay 0.
  for (RwInt32 i = 0; s->values && i < mine && i < theirs; ++i) v[i] = s->values[i];
  if (d->values) RwFree(d->values);
  d->values = v;
  d->savedRenderCallBack = s->savedRenderCallBack;
  return dstObject;
}

// Hooks the software build into an atomic whose geometry has targets.
RwBool atomicAlways(void* object, RwInt32, RwInt32) {
  auto* a = static_cast<RpAtomic*>(object);
  if (a->geometry && RpDMorphGeometryGetNumDMorphTargets(a->geometry) > 0) RpDMorphAtomicInitialize(a);
  return TRUE;
}

// Switches the atomic to the plugin's pipelines, which also takes the build's hook off again.
RwBool atomicRights(void* object, RwInt32, RwInt32, RwUInt32) {
  RpDMorphAtomicSetType(static_cast<RpAtomic*>(object));
  return TRUE;
}

// Skips any data a file holds for the atomic, leaving the stream at the end of the extension.
RwStream* atomicRead(RwStream* stream, RwInt32 length, void*, RwInt32, RwInt32) {
  return RwStreamSkip(stream, RwUInt32(length));
}
RwStream* atomicWrite(RwStream* stream, RwInt32, const void*, RwInt32, RwInt32) { return stream; }
RwInt32 atomicSize(const void*, RwInt32, RwInt32) { return 0; }

// A colour delta scaled by a weight, as the whole number the build adds: an animation file may give
// a weight far outside 0..1 (or not a number), whose product is held to the integers (not a number
// counting as 0) so that the same weight always takes off what it put on.
RwInt32 scaledDelta(RwReal weight, RwUInt8 delta) {
  // Drops the fraction towards zero: a weight of 0.5 on a delta of 201 gives 100.
  const RwReal v = weight * RwReal(delta);
  if (v != v) return 0;
  // Converting a real outside the integer's range is undefined in C++, so both ends are caught
  // before the cast. The lower limit itself still fits, hence the strict comparison there.
  if (v >= 2147483648.0f) return 0x7FFFFFFF;
  if (v < -2147483648.0f) return RwInt32(-0x7FFFFFFF - 1);
  return RwInt32(v);
}

// Blends from start to end by the share of the frame that has passed: from 0 to 1 with a stored
// reciprocal of 0.5 and a time of 0.5, the value is 0.25. The time isn't clamped, so one past the
// frame's end overshoots.
void applyValue(RwReal* value, const RpDMorphFrame* f, RwReal frameTime) {
  *value = f->startValue + frameTime * f->recipDuration * (f->endValue - f->startValue);
}

}  // namespace

// ---------------------------------------------------------------- attachment

RwBool _rpDMorphGeometryPluginAttach() {
  rpDMorphGeometryDataOffset =
      RpGeometryRegisterPlugin(sizeof(rpDMorphGeometryData*), rwID_DMORPHPLUGIN, geomCtor, geomDtor, geomCopy);
  if (rpDMorphGeometryDataOffset < 0) return FALSE;
  return RpGeometryRegisterPluginStream(rwID_DMORPHPLUGIN, geomRead, geomWrite, geomSize) >= 0;
}

RwBool _rpDMorphAtomicPluginAttach() {
  rpDMorphAtomicDataOffset =
      RpAtomicRegisterPlugin(sizeof(rpDMorphAtomicData), rwID_DMORPHPLUGIN, atomicCtor, atomicDtor, atomicCopy);
  if (rpDMorphAtomicDataOffset < 0) return FALSE;
  // The atomic carries no data of its own in files; the stream entry is there for the callbacks.
  if (RpAtomicRegisterPluginStream(rwID_DMORPHPLUGIN, atomicRead, atomicWrite, atomicSize) < 0) return FALSE;
  return RpAtomicSetStreamAlwaysCallBack(rwID_DMORPHPLUGIN, atomicAlways) >= 0 &&
         RpAtomicSetStreamRightsCallBack(rwID_DMORPHPLUGIN, atomicRights) >= 0;
}

// Each step runs only if the one before it succeeded.
RwBool RpDMorphPluginAttach() {
  if (RwEngineRegisterPlugin(0, rwID_DMORPHPLUGIN, dmorphOpen, dmorphClose) < 0) return FALSE;
  return _rpDMorphGeometryPluginAttach() && _rpDMorphAtomicPluginAttach();
}

// ---------------------------------------------------------------- geometry targets

RpGeometry* RpDMorphGeometryCreateDMorphTargets(RpGeometry* geometry, RwInt32 number) {
  // Existing targets go first, even when the call then fails, so a failure leaves the geometry
  // without any.
  RpDMorphGeometryDestroyDMorphTargets(geometry);
  if (number < 0) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  // Rounded up to a multiple of 16 so the target array starts aligned: 24 bytes become 32.
  const size_t header = (sizeof(rpDMorphGeometryData) + 15) & ~size_t(15);
  // The header, the targets and the applied weights share one block, so a single RwFree releases
  // all three.
  const size_t size = header + size_t(number) * (sizeof(RpDMorphTarget) + sizeof(RwReal));
  auto* d = static_cast<rpDMorphGeometryData*>(RwMalloc(size, rwMEMHINTDUR_GLOBAL | rwID_DMORPHPLUGIN));
  if (!d) {
    dmorphError(E_RW_NOMEM);
    return nullptr;
  }
  // Zeroed weights record that none of the targets has yet been added to the geometry's vertices.
  std::memset(d, 0, size);
  d->numDMorphTargets = number;
  d->dmorphTargets = reinterpret_cast<RpDMorphTarget*>(reinterpret_cast<RwUInt8*>(d) + header);
  d->currValues = reinterpret_cast<RwReal*>(d->dmorphTargets + number);
  rpDMorphGeometryGetData(geometry) = d;
  return geometry;
}

// Frees each target's own arrays before the block that holds the targets. Weights already built
// into the vertices aren't taken off.
RpGeometry* RpDMorphGeometryDestroyDMorphTargets(RpGeometry* geometry) {
  rpDMorphGeometryData*& d = rpDMorphGeometryGetData(geometry);
  if (!d) return geometry;
  for (RwInt32 i = 0; i < d->numDMorphTargets; ++i) freeTarget(&d->dmorphTargets[i]);
  RwFree(d);
  d = nullptr;
  return geometry;
}

// The slot is emptied but not closed up, so the other targets keep their indices and the count
// doesn't change. An index out of range is ignored.
RpGeometry* RpDMorphGeometryRemoveDMorphTarget(RpGeometry* geometry, RwInt32 index) {
  rpDMorphGeometryData* d = rpDMorphGeometryGetData(geometry);
  if (d && index >= 0 && index < d->numDMorphTargets) freeTarget(&d->dmorphTargets[index]);
  return geometry;
}

RwInt32 RpDMorphGeometryGetNumDMorphTargets(RpGeometry* geometry) {
  const rpDMorphGeometryData* d = rpDMorphGeometryGetData(geometry);
  return d ? d->numDMorphTargets : 0;
}

// ---------------------------------------------------------------- animations

RpDMorphAnimation* RpDMorphAnimationCreate(RwInt32 numDMorphTargets) {
  if (numDMorphTargets < 0) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  // The targets follow the animation in the same block, while each target's frames are allocated
  // separately.
  const size_t size = sizeof(RpDMorphAnimation) + size_t(numDMorphTargets) * sizeof(RpDMorphAnimationTarget);
  auto* a = static_cast<RpDMorphAnimation*>(RwMalloc(size, rwMEMHINTDUR_GLOBAL | rwID_DMORPHANIMATION));
  if (!a) {
    dmorphError(E_RW_NOMEM);
    return nullptr;
  }
  std::memset(a, 0, size);
  a->numDMorphTargets = numDMorphTargets;
  a->targets = reinterpret_cast<RpDMorphAnimationTarget*>(a + 1);
  return a;
}

// Replaces any frames the target had. This has to happen before RpDMorphAtomicSetAnimation, which
// keeps pointers into the frame array.
RpDMorphAnimation* RpDMorphAnimationCreateFrames(RpDMorphAnimation* animation, RwInt32 target, RwInt32 numFrames) {
  if (target < 0 || target >= animation->numDMorphTargets || numFrames < 0) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  RpDMorphAnimationTarget& t = animation->targets[target];
  if (t.frames) RwFree(t.frames);
  t.frames = nullptr;
  t.numFrames = 0;
  if (numFrames == 0) return animation;
  t.frames = static_cast<RpDMorphFrame*>(
      RwCalloc(size_t(numFrames), sizeof(RpDMorphFrame), rwMEMHINTDUR_GLOBAL | rwID_DMORPHPLUGIN));
  if (!t.frames) {
    dmorphError(E_RW_NOMEM);
    return nullptr;
  }
  // Each new frame ends its chain until it is given a successor.
  for (RwInt32 i = 0; i < numFrames; ++i) t.frames[i].nextFrame = -1;
  t.numFrames = numFrames;
  return animation;
}

// Playing atomics hold a bare pointer to the animation, so take it off them first. The NULL
// returned lets a caller clear its own pointer in the same statement.
RpDMorphAnimation* RpDMorphAnimationDestroy(RpDMorphAnimation* animation) {
  for (RwInt32 i = 0; i < animation->numDMorphTargets; ++i)
    if (animation->targets[i].frames) RwFree(animation->targets[i].frames);
  RwFree(animation);
  return nullptr;
}

RpDMorphAnimation* RpDMorphAnimationStreamRead(RwStream* stream) {
  RwUInt32 length;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, nullptr)) return nullptr;
  RpPlgChunk chunk;
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, length);
  if (!s) return nullptr;
  RpDMorphAnimation* a = nullptr;
  RwInt32 version, unused1, targets, unused2;
  // The second and fourth numbers are read only to move past them.
  if (_rpPlgReadInt32(s, &version) && _rpPlgReadInt32(s, &unused1) && _rpPlgReadInt32(s, &targets) &&
      _rpPlgReadInt32(s, &unused2)) {
    // A newer version is refused, while older ones are read with this same layout.
    if (version > rpDMORPHANIMATIONVERSION) {
      dmorphError(E_RW_BADVERSION);
    } else if (targets < 0 || RwUInt64(targets) * 4 > _rpPlgChunkLeft(&chunk)) {
      rwErrorRecord(E_RW_READ);
    } else if ((a = RpDMorphAnimationCreate(targets))) {
      bool ok = true;
      for (RwInt32 t = 0; ok && t < targets; ++t) {
        RwInt32 frames;
        ok = _rpPlgReadInt32(s, &frames);
        // Four reals and the successor make 20 bytes a frame, so the count is checked against what
        // is left before the frames are allocated.
        if (ok && (frames < 0 || RwUInt64(frames) * 20 > _rpPlgChunkLeft(&chunk))) {
          rwErrorRecord(E_RW_READ);
          ok = false;
        }
        // A target without frames stays empty, and a failure leaves the loop through its own
        // condition.
        if (!ok || frames == 0) continue;
        ok = RpDMorphAnimationCreateFrames(a, t, frames) != nullptr;
        for (RwInt32 f = 0; ok && f < frames; ++f) {
          RpDMorphFrame& fr = a->targets[t].frames[f];
          RwReal r[4] = {};
          ok = _rpPlgReadReals(s, r, 4) && _rpPlgReadInt32(s, &fr.nextFrame);
          fr.startValue = r[0];
          fr.endValue = r[1];
          fr.duration = r[2];
          fr.recipDuration = r[3];
          // A chain leads to a frame of the same target or ends.
          if (ok && (fr.nextFrame < -1 || fr.nextFrame >= frames)) {
            rwErrorRecord(E_RW_READ);
            ok = false;
          }
        }
      }
      // Frees whatever was read so far and turns the result into NULL.
      if (!ok) a = RpDMorphAnimationDestroy(a);
    }
  }
  _rpPlgChunkClose(&chunk);
  return a;
}

// ---------------------------------------------------------------- atomics

RpAtomic* RpDMorphAtomicInitialize(RpAtomic* atomic) {
  rpDMorphAtomicData* d = rpDMorphAtomicGetData(atomic);
  // Without this check a second call would save the build as its own follow-up, and rendering
  // would call itself without end.
  if (atomic->renderCallBack != DMorphAtomicLinearBuild) {
    d->savedRenderCallBack = atomic->renderCallBack;
    atomic->renderCallBack = DMorphAtomicLinearBuild;
  }
  return atomic;
}

RpAtomic* RpDMorphAtomicSetType(RpAtomic* atomic) {
  rpDMorphAtomicData* d = rpDMorphAtomicGetData(atomic);
  // Puts the original callback back and forgets it, so a later RpDMorphAtomicInitialize saves the
  // current one afresh.
  if (d->savedRenderCallBack) {
    atomic->renderCallBack = d->savedRenderCallBack;
    d->savedRenderCallBack = nullptr;
  }
  if (RpGeometry* g = atomic->geometry)
    for (RwInt32 i = 0; i < g->matList.numMaterials; ++i)
      if (g->matList.materials[i]) g->matList.materials[i]->pipeline = RpPDSGetPipe(rpDMORPHMATPIPEID);
  atomic->pipeline = RpPDSGetPipe(rpDMORPHATOMICPIPEID);
  return atomic;
}

RpAtomic* RpDMorphAtomicSetAnimation(RpAtomic* atomic, RpDMorphAnimation* animation) {
  rpDMorphAtomicData* d = rpDMorphAtomicGetData(atomic);
  const RwInt32 targets = atomic->geometry ? RpDMorphGeometryGetNumDMorphTargets(atomic->geometry) : 0;
  // Stops playback but keeps the interpolator and the weights, so the shape stays as it last was.
  if (!animation) {
    if (d->interp) {
      for (RwInt32 i = 0; i < targets; ++i) d->interp->currFrames[i] = nullptr;
      d->interp->animation = nullptr;
    }
    return atomic;
  }
  if (!d->interp) {
    const size_t n = size_t(targets > 0 ? targets : 1);
    // One block holds the interpolator, then the frame pointers, then the frame times. The
    // pointers come first because they need the stricter alignment.
    const size_t size = sizeof(rpDMorphAnimInterpolator) + n * (sizeof(RpDMorphFrame*) + sizeof(RwReal));
    d->interp = static_cast<rpDMorphAnimInterpolator*>(RwMalloc(size, rwMEMHINTDUR_GLOBAL | rwID_DMORPHPLUGIN));
    if (!d->interp) {
      dmorphError(E_RW_NOMEM);
      return nullptr;
    }
    std::memset(d->interp, 0, size);
    d->interp->currFrames = reinterpret_cast<RpDMorphFrame**>(d->interp + 1);
    d->interp->currFrameTimes = reinterpret_cast<RwReal*>(d->interp->currFrames + n);
  }
  if (!d->values && !(d->values = newValues(targets))) return nullptr;
  rpDMorphAnimInterpolator* in = d->interp;
  // The loop callback isn't touched, so it carries over from one animation to the next.
  in->animation = animation;
  in->elapsedTime = 0.0f;
  for (RwInt32 i = 0; i < targets; ++i) {
    // A target the animation has no frames for gets no current frame and its weight goes back to
    // 0.
    const bool has = i < animation->numDMorphTargets && animation->targets[i].numFrames > 0;
    in->currFrames[i] = has ? &animation->targets[i].frames[0] : nullptr;
    in->currFrameTimes[i] = 0.0f;
    d->values[i] = has ? animation->targets[i].frames[0].startValue : 0.0f;
  }
  return atomic;
}

// Moves each playing target on by the given time and leaves the new weights in values; the
// geometry itself changes only when DMorphAtomicLinearBuild runs.
RpAtomic* RpDMorphAtomicAddTime(RpAtomic* atomic, RwReal time) {
  rpDMorphAtomicData* d = rpDMorphAtomicGetData(atomic);
  rpDMorphAnimInterpolator* in = d->interp;
  if (!in || !in->animation || !d->values) return atomic;
  in->elapsedTime += time;
  const RwInt32 targets = atomic->geometry ? RpDMorphGeometryGetNumDMorphTargets(atomic->geometry) : 0;
  // Gathered over all targets, so the callback runs at most once per call however many of them
  // looped.
  bool looped = false;
  for (RwInt32 i = 0; i < targets && i < in->animation->numDMorphTargets; ++i) {
    RpDMorphFrame* f = in->currFrames[i];
    if (!f) continue;
    RpDMorphFrame* frames = in->animation->targets[i].frames;
    RwReal& ft = in->currFrameTimes[i];
    ft += time;
    // Time left over carries into the next frame. With two frames of duration 1 leading to each
    // other, a step of 2.5 from the start passes both and ends 0.5 into the first. A time equal to
    // the duration stays in its frame.
    for (RwInt32 jumps = 0; f && ft > f->duration && jumps < kMaxJumps; ++jumps) {
      ft -= f->duration;
      if (f->nextFrame < 0) {
        // The chain has ended: the target stops playing and its weight keeps the value last
        // applied.
        f = nullptr;
        break;
      }
      RpDMorphFrame* next = &frames[f->nextFrame];
      // Successors are frames of the same array, so a lower address means a jump back.
      if (next < f) looped = true;
      f = next;
    }
    in->currFrames[i] = f;
    if (f) applyValue(&d->values[i], f, ft);
  }
  // Called after every target has moved on, so the callback sees the new weights, and nothing here
  // uses the interpolator afterwards.
  if (looped && in->loopCallBack) in->loopCallBack(atomic, in->loopCallBackData);
  return atomic;
}

RpAtomic* RpDMorphAtomicSetAnimLoopCallBack(RpAtomic* atomic, RpDMorphAnimLoopCallBack callBack, void* data) {
  rpDMorphAnimInterpolator* in = rpDMorphAtomicGetData(atomic)->interp;
  if (!in) return nullptr;  // no animation was ever set: nothing to call back from
  in->loopCallBack = callBack;
  in->loopCallBackData = data;
  return atomic;
}

// Moves one target within its current frame and updates its weight at once; the next
// RpDMorphAtomicAddTime goes on from there. Returns NULL when the target isn't playing.
RpAtomic* RpDMorphAtomicSetAnimFrameTime(RpAtomic* atomic, RwInt32 target, RwReal time) {
  rpDMorphAtomicData* d = rpDMorphAtomicGetData(atomic);
  rpDMorphAnimInterpolator* in = d->interp;
  const RwInt32 targets = atomic->geometry ? RpDMorphGeometryGetNumDMorphTargets(atomic->geometry) : 0;
  if (!in || !d->values || target < 0 || target >= targets || !in->currFrames[target]) return nullptr;
  in->currFrameTimes[target] = time;
  applyValue(&d->values[target], in->currFrames[target], time);
  return atomic;
}

// Stands in as the atomic's render callback: brings the geometry up to the atomic's weights, then
// hands over to the callback it replaced.
RpAtomic* DMorphAtomicLinearBuild(RpAtomic* atomic) {
  rpDMorphAtomicData* ad = rpDMorphAtomicGetData(atomic);
  RpGeometry* g = atomic->geometry;
  rpDMorphGeometryData* gd = g ? rpDMorphGeometryGetData(g) : nullptr;
  if (gd && ad->values && g->numMorphTargets > 0) {
    RpMorphTarget* mt = &g->morphTarget[0];
    for (RwInt32 i = 0; i < gd->numDMorphTargets; ++i) {
      // The applied weights belong to the geometry, not the atomic, so atomics sharing a geometry
      // each move it from the last weights built to their own.
      const RwReal a = ad->values[i], was = gd->currValues[i];
      if (a == was) continue;
      const RpDMorphTarget* t = &gd->dmorphTargets[i];
      if (!t->runData) continue;
      // Only the change is added: going from 0.25 to 0.75 adds half of each delta. No untouched
      // copy of the vertices is needed.
      const RwReal k = a - was;
      // The target's own flags tell the engine which parts of the geometry are about to change.
      RpGeometryLock(g, RwInt32(t->lockFlags));
      RwInt32 v = 0, delta = 0;
      for (RwInt32 r = 0; r < t->runDataSize; ++r) {
        const RwInt32 n = t->runData[r] & 0x7F;
        // A skip run moves over vertices without using up deltas, since the arrays hold entries
        // for changed vertices only.
        if (!(t->runData[r] & 0x80)) {
          v += n;
          continue;
        }
        for (RwInt32 j = 0; j < n && v < g->numVertices && delta < t->numDeltas; ++j, ++v, ++delta) {
          if (t->vertices && mt->verts) {
            mt->verts[v].x += k * t->vertices[delta].x;
            mt->verts[v].y += k * t->vertices[delta].y;
            mt->verts[v].z += k * t->vertices[delta].z;
          }
          if (t->normals && mt->normals) {
            // Normals are summed just as points are and aren't brought back to unit length here.
            mt->normals[v].x += k * t->normals[delta].x;
            mt->normals[v].y += k * t->normals[delta].y;
            mt->normals[v].z += k * t->normals[delta].z;
          }
          if (t->texCoords && g->texCoords[0]) {
            g->texCoords[0][v].u += k * t->texCoords[delta].u;
            g->texCoords[0][v].v += k * t->texCoords[delta].v;
          }
          if (t->preLightColors && g->preLitLum) {
            // Takes off the whole number added for the old weight and adds the one for the new,
            // since adding k times the delta would gather rounding errors. The bytes may wrap: 200
            // plus 100 is stored as 44, and taking 100 off again gives back 200.
            RwRGBA& p = g->preLitLum[v];
            const RwRGBA& dp = t->preLightColors[delta];
            RwUInt8* c[4] = {&p.red, &p.green, &p.blue, &p.alpha};
            const RwUInt8 dc[4] = {dp.red, dp.green, dp.blue, dp.alpha};
            for (int ch = 0; ch < 4; ++ch)
              *c[ch] = RwUInt8(RwUInt32(*c[ch]) - RwUInt32(scaledDelta(was, dc[ch])) +
                               RwUInt32(scaledDelta(a, dc[ch])));
          }
        }
      }
      RpGeometryUnlock(g);
    }
    // Recorded only after the loop, which compares against the old weights. Targets without run
    // data are recorded too.
    for (RwInt32 i = 0; i < gd->numDMorphTargets; ++i) gd->currValues[i] = ad->values[i];
  }
  // With no saved callback the atomic is returned and nothing is drawn from here.
  return ad->savedRenderCallBack ? ad->savedRenderCallBack(atomic) : atomic;
}
