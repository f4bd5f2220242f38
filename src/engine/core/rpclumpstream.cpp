// Clump stream reading and the right-to-render sub-chunk.
#include <cstdint>
#include <cstring>

#include "core/memory.h"
#include "engine/core/rpclump.h"
#include "engine/core/rwbytes.h"
#include "engine/core/rwcamstream.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"
#include "engine/ps2/pending.h"

RwUInt32 lastSeenAtomicRightsPluginId;
RwUInt32 lastSeenAtomicExtraData;

// ---------------------------------------------------------------- right to render

RwStream* _rpReadRightsInto(RwStream* stream, RwInt32 length, RwUInt32* pluginId, RwUInt32* extraData) {
  RwUInt8 w[8];
  // One or two words; anything past them is skipped, a sub-chunk shorter than a word is corrupt.
  if (length < 4 || RwStreamRead(stream, w, 4) != 4) {
    // Both causes, a length below one word and a short read, end here before either output is
    // written.
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  *pluginId = rwLEUInt32(w);
  RwInt32 left = length - 4;
  // Length 8 sets both outputs. Length 4 sets just the id and leaves extraData as the caller had
  // it, which is why the caller clears the pair beforehand.
  if (length == 8) {
    if (RwStreamRead(stream, w + 4, 4) != 4) {
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
    *extraData = rwLEUInt32(w + 4);
    left = 0;
  }
  // Leaves the stream at the end of the sub-chunk, where the next header is expected.
  if (left > 0 && !RwStreamSkip(stream, RwUInt32(left))) return nullptr;
  return stream;
}

RwStream* _rpWritePipelineRights(RwStream* stream, const RxPipeline* p) {
  RwUInt32 v[2] = {p->pluginId, p->pluginData};
  RwUInt8 b[8];
  // Spells the words out in little-endian order whatever the host's own order: byte 5, for
  // example, is v[1] shifted right by 8.
  for (int i = 0; i < 8; ++i) b[i] = RwUInt8(v[i / 4] >> (8 * (i % 4)));
  return RwStreamWrite(stream, b, 8);
}

RwStream* _rpReadAtomicRights(RwStream* stream, RwInt32 length, void*, RwInt32, RwInt32) {
  // The values go to globals and not into the object, because the rights callback may not run
  // until the remaining extensions of the atomic are read.
  return _rpReadRightsInto(stream, length, &lastSeenAtomicRightsPluginId, &lastSeenAtomicExtraData);
}

RwStream* _rpWriteAtomicRights(RwStream* stream, RwInt32, const void* object, RwInt32, RwInt32) {
  return _rpWritePipelineRights(stream, static_cast<const RpAtomic*>(object)->pipeline);
}

RwInt32 _rpSizeAtomicRights(const void* object, RwInt32, RwInt32) {
  const RxPipeline* p = static_cast<const RpAtomic*>(object)->pipeline;
  return (p && p->pluginId) ? 8 : 0;
}

// ---------------------------------------------------------------- geometry list

static void geometryListRelease(rpGeometryList* list) {
  // This drops the list's references; a geometry that an atomic also holds lives on.
  for (RwInt32 i = 0; i < list->numGeoms; ++i) RpGeometryDestroy(list->geometries[i]);
  if (list->geometries) RwFree(list->geometries);
  // The reset makes a second call harmless. RpClumpStreamRead depends on it, since its failure
  // path can run after the list was already released.
  list->geometries = nullptr;
  list->numGeoms = 0;
}

rpGeometryList* GeometryListStreamRead(RwStream* stream, rpGeometryList* list) {
  // Emptied before anything can fail, so the caller may release the list after any outcome.
  list->geometries = nullptr;
  list->numGeoms = 0;
  RwUInt32 length;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, nullptr)) return nullptr;
  RwUInt8 rec[4] = {};
  if (length < 4 || !_rwStreamReadStruct(stream, rec, 4, length)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RwInt32 count = rwLEInt32(rec);
  // Zero or a negative count yields the valid empty list, with no array allocated.
  if (count <= 0) return list;
  // Every geometry takes at least a chunk header of the stream: a count beyond that is corrupt.
  if (RwUInt64(count) * rwCHUNKHEADERSIZE > _rwStreamBytesLeft(stream)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  list->geometries = static_cast<RpGeometry**>(RwMalloc(sizeof(RpGeometry*) * size_t(count), 0x3000F));
  if (!list->geometries) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  for (RwInt32 i = 0; i < count; ++i) {
    // Stays null both when the chunk is missing and when its reading fails, so the two cases share
    // one exit.
    RpGeometry* g = nullptr;
    if (RwStreamFindChunk(stream, rwID_GEOMETRY, nullptr, nullptr)) g = RpGeometryStreamRead(stream);
    if (!g) {
      geometryListRelease(list);
      return nullptr;
    }
    // The count rises after the entry is known to be good, so geometryListRelease never meets an
    // unset pointer.
    list->geometries[list->numGeoms++] = g;
  }
  return list;
}

// ---------------------------------------------------------------- atomics

RpAtomic* ClumpAtomicStreamRead(RwStream* stream, RwFrameList* frames, rpGeometryList* geometries) {
  RwUInt32 length;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, nullptr)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  // The record is 16 bytes; a longer structure's extra bytes are skipped, a shorter one reads 0.
  RwUInt8 rec[16] = {};
  if (!_rwStreamReadStruct(stream, rec, 16, length)) return nullptr;
  RpAtomic* a = RpAtomicCreate();
  if (!a) return nullptr;
  // From here on each error must leave through this, or the atomic just created would leak.
  auto fail = [&]() -> RpAtomic* {
    RpAtomicDestroy(a);
    rwErrorRecord(E_RW_READ);
    return nullptr;
  };
  // Record layout: frame index at byte 0, geometry index at 4, flags at 8. Of the flags word the
  // low byte is kept.
  a->object.object.flags = rec[8];
  RwInt32 frameIndex = rwLEInt32(rec), geometryIndex = rwLEInt32(rec + 4);
  // With an empty frame list the index is ignored and the atomic stays without a frame.
  if (frames->numFrames > 0) {
    if (frameIndex < 0 || frameIndex >= frames->numFrames) return fail();
    RpAtomicSetFrame(a, frames->frames[frameIndex]);
  }
  if (geometries->numGeoms > 0) {
    if (geometryIndex < 0 || geometryIndex >= geometries->numGeoms) return fail();
    RpAtomicSetGeometry(a, geometries->geometries[geometryIndex], 0);
  } else {
    // The file has no shared geometries, so this atomic's geometry follows inline and the index is
    // ignored.
    if (!RwStreamFindChunk(stream, rwID_GEOMETRY, nullptr, nullptr)) return fail();
    RpGeometry* g = RpGeometryStreamRead(stream);
    if (!g) return fail();
    RpAtomicSetGeometry(a, g, 0);
    // The reader's reference goes; the atomic keeps the geometry alive with its own.
    RpGeometryDestroy(g);
  }
  // Without this reset an atomic that has no rights sub-chunk would take over the values of the
  // atomic read before it.
  lastSeenAtomicRightsPluginId = 0;
  lastSeenAtomicExtraData = 0;
  if (!_rwPluginRegistryReadDataChunks(&atomicTKList, stream, a)) return fail();
  // Runs after all extension data is in, so the plugin named by the id finds its own data on the
  // atomic already.
  if (lastSeenAtomicRightsPluginId)
    _rwPluginRegistryInvokeRights(&atomicTKList, lastSeenAtomicRightsPluginId, a, lastSeenAtomicExtraData);
  return a;
}

// ---------------------------------------------------------------- clumps

RpClump* RpClumpStreamRead(RwStream* stream) {
  RwUInt32 length;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, nullptr)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  // Zeroed because the structure may be shorter: one of 4 bytes holds just the atomic count, and
  // lights and cameras then read as 0.
  RwUInt8 rec[12] = {};
  if (!_rwStreamReadStruct(stream, rec, 12, length)) return nullptr;
  RwInt32 numAtomics = rwLEInt32(rec), numLights = rwLEInt32(rec + 4), numCameras = rwLEInt32(rec + 8);
  RpClump* clump = RpClumpCreate();
  if (!clump) return nullptr;
  RwFrameList frames{nullptr, 0};
  rpGeometryList geometries{nullptr, 0};
  // Tells the failure path whether the frame list is filled and still has to be taken apart.
  bool framesRead = false;
  auto fail = [&]() -> RpClump* {
    geometryListRelease(&geometries);
    if (framesRead) {
      // Hierarchies that do not hang under the clump's root are not the clump's to destroy: their
      // roots are gathered first (destroying one frees the frames below it), then destroyed.
      RwInt32 roots = 0;
      // Starts at 1 because frame 0 is the clump's root. The array is compacted in place, which
      // works as roots stays below i. With frames 0 and 2 as roots, 1 under 0 and 3 under 2, slot
      // 0 ends up holding frame 2 and roots is 1.
      for (RwInt32 i = 1; i < frames.numFrames; ++i)
        if (frames.frames[i]->root == frames.frames[i]) frames.frames[roots++] = frames.frames[i];
      for (RwInt32 i = 0; i < roots; ++i) RwFrameDestroyHierarchy(frames.frames[i]);
      _rwFrameListDeinitialize(&frames);
    }
    RpClumpDestroy(clump);
    rwErrorRecord(E_RW_READ);
    return nullptr;
  };
  if (!RwStreamFindChunk(stream, rwID_FRAMELIST, nullptr, nullptr) || !_rwFrameListStreamRead(stream, &frames))
    return fail();
  framesRead = true;
  if (frames.numFrames > 0) {
    // Set before the check below, so that on failure RpClumpDestroy finds the root.
    RpClumpSetFrame(clump, frames.frames[0]);
    // A clump owns one hierarchy: every frame of its list must hang under the first.
    for (RwInt32 i = 1; i < frames.numFrames; ++i)
      if (frames.frames[i]->root != frames.frames[0]) return fail();
  }
  // A negative count would otherwise pass as an empty loop or distort the sum below: 3 lights and
  // -1 cameras would give 2 objects.
  if (numAtomics < 0 || numLights < 0 || numCameras < 0) return fail();
  if (!RwStreamFindChunk(stream, rwID_GEOMETRYLIST, nullptr, nullptr) || !GeometryListStreamRead(stream, &geometries))
    return fail();
  for (RwInt32 i = 0; i < numAtomics; ++i) {
    RpAtomic* a = nullptr;
    if (RwStreamFindChunk(stream, rwID_ATOMIC, nullptr, nullptr)) a = ClumpAtomicStreamRead(stream, &frames, &geometries);
    if (!a) return fail();
    // From here the atomic belongs to the clump, and a later failure destroys it along with the
    // clump.
    RpClumpAddAtomic(clump, a);
  }
  // Lights, then cameras: two counts from the file, which may not sum in 32 bits.
  const std::int64_t numObjects = std::int64_t(numLights) + numCameras;
  for (std::int64_t i = 0; i < numObjects; ++i) {
    // With 2 lights and 1 camera, i = 0 and 1 are lights and i = 2 is the camera.
    bool light = i < numLights;
    // A small structure with the frame index precedes each light or camera chunk.
    RwUInt8 idx[4] = {};
    if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, nullptr) || !_rwStreamReadStruct(stream, idx, 4, length))
      return fail();
    RwInt32 frameIndex = rwLEInt32(idx);
    if (!RwStreamFindChunk(stream, light ? rwID_LIGHT : rwID_CAMERA, nullptr, nullptr)) return fail();
    if (light) {
      RpLight* l = RpLightStreamRead(stream);
      if (!l) return fail();
      // Unlike atomics, these need a valid frame even if the list is empty. The light is not in
      // the clump yet, so it is destroyed by hand before failing.
      if (frameIndex < 0 || frameIndex >= frames.numFrames) {
        RpLightDestroy(l);
        return fail();
      }
      _rwObjectHasFrameSetFrame(l, frames.frames[frameIndex]);
      RpClumpAddLight(clump, l);
    } else {
      RwCamera* c = RwCameraStreamRead(stream);
      if (!c) return fail();
      // Same rule as for lights: until RpClumpAddCamera runs, the clump's destruction does not
      // reach the camera.
      if (frameIndex < 0 || frameIndex >= frames.numFrames) {
        RwCameraDestroy(c);
        return fail();
      }
      _rwObjectHasFrameSetFrame(c, frames.frames[frameIndex]);
      RpClumpAddCamera(clump, c);
    }
  }
  // The atomics hold their own references, so a geometry no atomic uses goes away here.
  geometryListRelease(&geometries);
  _rwFrameListDeinitialize(&frames);
  // The list is gone, so a failure in the plugin data below must not walk it again. The frames
  // themselves remain reachable through the clump.
  framesRead = false;
  if (!_rwPluginRegistryReadDataChunks(&clumpTKList, stream, clump)) return fail();
  return clump;
}
