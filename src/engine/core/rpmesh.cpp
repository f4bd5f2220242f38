// Meshes, build meshes and the mesh stream.
#include "engine/core/rpmesh.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"

// Gathers triangles into growable build meshes and moves finished meshes to and from a stream. A
// finished mesh is one block: the header, its array of RpMesh records, then the 16-bit indices the
// records point into, so one free releases it. _rpMeshOpen has to run first, since it creates the
// pool build meshes come from and the serial counter that _rpMeshRead draws on. Whether indices
// travel in the stream depends on the owner's format flags, so size, write and read agree as long
// as those flags are the same.
static RwModuleInfo meshModule;
static RwFreeList* MeshStatic = nullptr;
static RwFreeList meshStaticSpace;
// The pool is shared by the open engine instances: the first open creates it, and the close that
// brings this count back to zero destroys it.
static RwInt32 meshOpenCount = 0;

RpMeshGlobals* _rpMeshGlobals() { return &RWMODULEGLOBAL(RpMeshGlobals, meshModule); }

static RwUInt32 defaultOwnerFormatFlags(const void* owner) { return static_cast<const RpMeshOwnerInfo*>(owner)->formatFlags; }
RwUInt32 (*_rpMeshOwnerFormatFlags)(const void* owner) = defaultOwnerFormatFlags;

static bool indicesStored(const void* owner) { return !(_rpMeshOwnerFormatFlags(owner) & rpGEOMETRYNATIVE); }

void* _rpMeshOpen(void* instance, RwInt32 offset, RwInt32) {
  meshModule.globalsOffset = offset;
  if (meshOpenCount == 0) {
    MeshStatic = RwFreeListCreateAndPreallocateSpace(sizeof(RpBuildMesh), 50, 4, 1, &meshStaticSpace, 0x40502);
    if (!MeshStatic) return nullptr;
  }
  ++meshOpenCount;
  RpMeshGlobals* g = RWPLUGINOFFSET(RpMeshGlobals, instance, offset);
  std::memset(g, 0, sizeof(*g));
  // Counting starts at 1 because serial 0 belongs to the shared empty header.
  g->nextSerialNum = 1;
  // The two tables are inverses for single flags: flag 0x01 gives primitive type 4, and type 4
  // gives back 0x01. Combined flags such as 0x03 stay 0 from the memset.
  g->meshFlagsToPrimType[0] = 3;
  g->meshFlagsToPrimType[0x01] = 4;
  g->meshFlagsToPrimType[0x02] = 5;
  g->meshFlagsToPrimType[0x04] = 1;
  g->meshFlagsToPrimType[0x08] = 2;
  g->meshFlagsToPrimType[0x10] = 6;
  g->primTypeToMeshFlags[1] = 0x04;
  g->primTypeToMeshFlags[2] = 0x08;
  g->primTypeToMeshFlags[3] = 0;
  g->primTypeToMeshFlags[4] = 0x01;
  g->primTypeToMeshFlags[5] = 0x02;
  g->primTypeToMeshFlags[6] = 0x10;
  ++meshModule.numInstances;
  return instance;
}

void* _rpMeshClose(void* instance, RwInt32, RwInt32) {
  --meshModule.numInstances;
  if (--meshOpenCount == 0 && MeshStatic) {
    RwFreeListDestroy(MeshStatic);
    MeshStatic = nullptr;
  }
  return instance;
}

RpMeshHeader* _rpMeshHeaderCreate(RwUInt32 size) { return static_cast<RpMeshHeader*>(RwMalloc(size, 0x30502)); }

RwBool _rpMeshDestroy(RpMeshHeader* h) {
  // The empty header is static storage and must not reach RwFree; a header whose five fields are
  // all zero is treated the same way.
  if (h == &rpMeshopEmptyHeader) return TRUE;
  if (h->flags == 0 && h->numMeshes == 0 && h->serialNum == 0 && h->totalIndicesInMesh == 0 && h->firstMeshOffset == 0)
    return TRUE;
  RwFree(h);
  return TRUE;
}

// The counter is 16 bits wide, so 65535 is followed by 0 and numbers repeat over a long run.
RwUInt16 _rpMeshGetNextSerialNumber() { return _rpMeshGlobals()->nextSerialNum++; }

// A null from cb ends the walk early, and the caller gets h back either way.
const RpMeshHeader* _rpMeshHeaderForAllMeshes(const RpMeshHeader* h, RpMeshCallBack cb, void* data) {
  auto* hh = const_cast<RpMeshHeader*>(h);
  RpMesh* m = rpMeshHeaderGetMeshes(hh);
  for (RwUInt32 i = 0; i < h->numMeshes; ++i)
    if (!cb(m + i, hh, data)) break;
  return h;
}

RpBuildMesh* _rpBuildMeshCreate(RwUInt32 bufferSize) {
  auto* bm = static_cast<RpBuildMesh*>(RwFreeListAlloc(MeshStatic, 0x30502));
  if (!bm) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  bm->triangleBufferSize = bufferSize;
  bm->numTriangles = 0;
  bm->meshTriangles = nullptr;
  if (bufferSize) {
    // Sized in 64 bits so a large count cannot wrap to a small block; an oversized request leaves
    // the pointer null and shares the failure path below.
    RwUInt64 bytes = RwUInt64(bufferSize) * sizeof(RpBuildMeshTriangle);
    if (bytes <= 0x7FFFFFFF) bm->meshTriangles = static_cast<RpBuildMeshTriangle*>(RwMalloc(bytes, 0x1030502));
    if (!bm->meshTriangles) {
      RwFreeListFree(MeshStatic, bm);
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
  }
  return bm;
}

RwBool _rpBuildMeshDestroy(RpBuildMesh* bm) {
  if (bm->meshTriangles) RwFree(bm->meshTriangles);
  RwFreeListFree(MeshStatic, bm);
  return TRUE;
}

RpBuildMesh* _rpBuildMeshAddTriangle(RpBuildMesh* bm, RpMaterial* material, RwInt32 v1, RwInt32 v2, RwInt32 v3,
                                     RwUInt16 matIndex, RwUInt16 textureIndex, RwUInt16 rasterIndex,
                                     RwUInt16 pipelineIndex) {
  if (bm->numTriangles >= bm->triangleBufferSize) {
    // Growth is by one slot, so a buffer of 4 is reallocated for the fifth triangle and again for
    // the sixth; a good bufferSize at creation avoids this. The result is held in p first, which
    // keeps the old array owned by bm when RwRealloc fails.
    RwUInt32 n = bm->triangleBufferSize + 1;
    auto* p = static_cast<RpBuildMeshTriangle*>(RwRealloc(bm->meshTriangles, n * sizeof(RpBuildMeshTriangle), 0x1030502));
    if (!p) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    bm->meshTriangles = p;
    bm->triangleBufferSize = n;
  }
  RpBuildMeshTriangle& t = bm->meshTriangles[bm->numTriangles++];
  // Vertex numbers are cut to 16 bits, so 65536 would become 0; callers must stay below that.
  t.vertIndex[0] = RwUInt16(v1);
  t.vertIndex[1] = RwUInt16(v2);
  t.vertIndex[2] = RwUInt16(v3);
  t.material = material;
  t.matIndex = matIndex;
  t.textureIndex = textureIndex;
  t.rasterIndex = rasterIndex;
  t.pipelineIndex = pipelineIndex;
  return bm;
}

// ---------------------------------------------------------------- stream

static void put32(RwUInt8* p, RwUInt32 v) {
  // Least significant byte first whatever the host order: 0x0102 is stored as 02 01 00 00.
  for (int i = 0; i < 4; ++i) p[i] = RwUInt8(v >> (8 * i));
}
static RwUInt32 get32(const RwUInt8* p) {
  return RwUInt32(p[0]) | RwUInt32(p[1]) << 8 | RwUInt32(p[2]) << 16 | RwUInt32(p[3]) << 24;
}

// Must match what _rpMeshWrite emits: 2 meshes with 30 indices take 12 + 16 + 120 = 148 bytes, or
// 28 for a native owner.
RwInt32 _rpMeshSize(const RpMeshHeader* h, const void* owner) {
  RwInt32 n = 12 + 8 * RwInt32(h->numMeshes);
  if (indicesStored(owner)) n += 4 * RwInt32(h->totalIndicesInMesh);
  return n;
}

RwStream* _rpMeshWrite(const RpMeshHeader* h, const void* owner, RwStream* stream, const RpMaterialList* matList) {
  RwUInt8 hdr[12];
  put32(hdr, h->flags);
  put32(hdr + 4, h->numMeshes);
  put32(hdr + 8, h->totalIndicesInMesh);
  if (!RwStreamWrite(stream, hdr, 12)) return nullptr;
  bool stored = indicesStored(owner);
  const RpMesh* m = rpMeshHeaderGetMeshes(const_cast<RpMeshHeader*>(h));
  for (RwUInt32 i = 0; i < h->numMeshes; ++i, ++m) {
    RwInt32 mi = _rpMaterialListFindMaterialIndex(matList, m->material);
    RwUInt8 rec[8];
    put32(rec, m->numIndices);
    // A material missing from matList is written as slot 0; a negative value would read back as a
    // huge index and be refused by _rpMeshRead.
    put32(rec + 4, RwUInt32(mi < 0 ? 0 : mi));
    if (!RwStreamWrite(stream, rec, 8)) return nullptr;
    if (!stored) continue;
    RwUInt8 buf[256 * 4];
    for (RwUInt32 done = 0; done < m->numIndices;) {
      // Indices widen to 32 bits in the stream and go out through a fixed buffer, so 600 of them
      // leave as blocks of 256, 256 and 88.
      RwUInt32 n = m->numIndices - done < 256 ? m->numIndices - done : 256;
      for (RwUInt32 k = 0; k < n; ++k) put32(buf + k * 4, m->indices[done + k]);
      if (!RwStreamWrite(stream, buf, n * 4)) return nullptr;
      done += n;
    }
  }
  return stream;
}

RpMeshHeader* _rpMeshRead(RwStream* stream, const void* owner, const RpMaterialList* matList) {
  RwUInt8 hdr[12];
  if (RwStreamRead(stream, hdr, 12) != 12) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RwUInt32 flags = get32(hdr), numMeshes = get32(hdr + 4), totalIndices = get32(hdr + 8);
  bool stored = indicesStored(owner);
  // Counts are bounded by what the stream can still hold (8 bytes per mesh, 4 per stored index)
  // and by the header's 16-bit mesh count, so that a corrupt header cannot ask for a huge block.
  RwUInt64 left = _rwStreamBytesLeft(stream);
  if (numMeshes > 0xFFFF || RwUInt64(numMeshes) * 8 > left || (stored && RwUInt64(totalIndices) * 4 > left)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RwUInt64 bytes = sizeof(RpMeshHeader) + RwUInt64(numMeshes) * sizeof(RpMesh) + (stored ? RwUInt64(totalIndices) * 2 : 0);
  auto* h = static_cast<RpMeshHeader*>(RwMalloc(RwUInt32(bytes), 0x30502));
  if (!h) return nullptr;
  h->flags = flags;
  h->numMeshes = RwUInt16(numMeshes);
  // The stream carries no serial number, so a loaded mesh gets a fresh one.
  h->serialNum = _rpMeshGetNextSerialNumber();
  h->totalIndicesInMesh = totalIndices;
  h->firstMeshOffset = 0;
  RpMesh* meshes = rpMeshHeaderGetMeshes(h);
  auto* area = reinterpret_cast<RwUInt16*>(meshes + numMeshes);
  RwUInt32 used = 0;
  for (RwUInt32 i = 0; i < numMeshes; ++i) {
    RwUInt8 rec[8];
    if (RwStreamRead(stream, rec, 8) != 8) {
      rwErrorRecord(E_RW_READ);
      RwFree(h);
      return nullptr;
    }
    RwUInt32 numIndices = get32(rec), matIndex = get32(rec + 4);
    // The material index must name a slot of the owner's list, and the meshes' indices must stay
    // inside the total the header announced (the block was sized from it).
    if (matIndex >= RwUInt32(matList->numMaterials) || numIndices > totalIndices - used) {
      rwErrorRecord(E_RW_READ);
      RwFree(h);
      return nullptr;
    }
    meshes[i].numIndices = numIndices;
    meshes[i].material = matList->materials[matIndex];
    meshes[i].indices = stored ? area + used : area;
    if (stored) {
      RwUInt8 buf[256 * 4];
      for (RwUInt32 done = 0; done < numIndices;) {
        RwUInt32 n = numIndices - done < 256 ? numIndices - done : 256;
        if (RwStreamRead(stream, buf, n * 4) != n * 4) {
          rwErrorRecord(E_RW_READ);
          RwFree(h);
          return nullptr;
        }
        for (RwUInt32 k = 0; k < n; ++k) area[used + done + k] = RwUInt16(get32(buf + k * 4));
        done += n;
      }
    }
    // The check above keeps used from passing totalIndices, so its subtraction cannot wrap: with a
    // total of 10 and 6 used, a mesh claiming 5 is refused.
    used += numIndices;
  }
  // The header's total is the sum of the meshes' counts; a header that says otherwise would make
  // the stored size and the index area disagree.
  if (used != totalIndices) {
    rwErrorRecord(E_RW_READ);
    RwFree(h);
    return nullptr;
  }
  return h;
}
