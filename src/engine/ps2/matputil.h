// Mesh caches of geometry, atomics and world sectors, the device plugin that gives them their cache
// word, and the stream form of native (pre-instanced) geometry and world sectors.
#pragma once
#include "engine/core/rpworld.h"
#include "engine/ps2/ps2all.h"

// Reaches the mesh cache word of a geometry, atomic or world sector by adding a byte offset, kept
// in one global for each kind of object, to the object's own address. The three accessors differ
// only in which offset they add, so that offset has to be set before the matching accessor is
// used. Around them are declared the resizing and destruction of caches, the reading, writing and
// sizing of native data in streams, and the setting up and taking down of the platform pipelines.
extern RwInt32 rwPip2GeometryOffset, rwPip2AtomicOffset, rwPip2WorldSectorOffset;

// The result points inside the geometry itself, so it is valid only while the geometry lives. The
// const is cast away so that a cache can be stored through a const geometry.
inline rwPS2AllMeshCache** rpGeometryMeshCacheWord(const RpGeometry* g) {
  return reinterpret_cast<rwPS2AllMeshCache**>(reinterpret_cast<RwUInt8*>(const_cast<RpGeometry*>(g)) +
                                               rwPip2GeometryOffset);
}
inline rwPS2AllMeshCache** rpAtomicMeshCacheWord(const RpAtomic* a) {
  return reinterpret_cast<rwPS2AllMeshCache**>(reinterpret_cast<RwUInt8*>(const_cast<RpAtomic*>(a)) +
                                               rwPip2AtomicOffset);
}
inline rwPS2AllMeshCache** rpWorldSectorMeshCacheWord(const RpWorldSector* s) {
  return reinterpret_cast<rwPS2AllMeshCache**>(reinterpret_cast<RwUInt8*>(const_cast<RpWorldSector*>(s)) +
                                               rwPip2WorldSectorOffset);
}

rwPS2AllMeshCache** rpObjectGetMeshCacheResize(rwPS2AllMeshCache** cacheWord, RwUInt32 numMeshes);
void rpObjectDestroyMeshCache(rwPS2AllMeshCache* cache);

RpGeometry* _rpGeometryNativeRead(RwStream* stream, RpGeometry* geometry);
RwStream* _rpGeometryNativeWrite(RwStream* stream, const RpGeometry* geometry);
RwInt32 _rpGeometryNativeSize(const RpGeometry* geometry);
RpWorldSector* _rpWorldSectorNativeRead(RwStream* stream, RpWorldSector* sector);
RwStream* _rpWorldSectorNativeWrite(RwStream* stream, const RpWorldSector* sector);
RwInt32 _rpWorldSectorNativeSize(const RpWorldSector* sector);
RwUInt32 PointerToOffset(rwPS2AllResEntryHeader* header);
void OffsetToPointer(rwPS2AllResEntryHeader* header);

RwBool _rxWorldDevicePluginAttach();
RwBool _rpCreatePlatformMaterialPipelines();
RwBool _rpCreatePlatformAtomicPipelines();
RwBool _rpCreatePlatformWorldSectorPipelines();
void _rpDestroyPlatformMaterialPipelines();
void _rpDestroyPlatformAtomicPipelines();
void _rpDestroyPlatformWorldSectorPipelines();
