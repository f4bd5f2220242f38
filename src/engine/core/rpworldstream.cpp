// World stream reading: the world, its material list and its tree of plane and atomic sectors, all
// in one block sized from the world's header.
#include <cstring>

#include "core/memory.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwbytes.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"

static_assert(offsetof(RpWorld, format) == offsetof(RpMeshOwnerInfo, formatFlags), "worlds begin with the mesh owner head");
static_assert(offsetof(RpGeometry, flags) == offsetof(RpMeshOwnerInfo, formatFlags),
              "geometries begin with the mesh owner head");

namespace {

constexpr RwUInt64 rpWORLDMAXBLOCK = 0x40000000;

// Every record and array is taken from the world's block through this cursor. The header's counts
// sized the block; the cursor also counts what the tree really holds so that a tree larger than
// the header said is refused before it can write past the block, and a smaller one afterwards.
struct WorldCursor {
  RwUInt8* next;
  RwUInt8* end;
  RpWorld* world;
  RwUInt32 format;
  RwInt32 numTexCoordSets;
  RwInt32 planes, sectors;  // still allowed by the header
  s64 vertices, triangles;
};

void* take(WorldCursor* c, RwUInt64 bytes) {
  // Arrays are kept 8-byte aligned so that the records after them hold their pointers aligned.
  RwUInt64 n = (bytes + 7) & ~RwUInt64(7);
  if (n > RwUInt64(c->end - c->next)) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  void* p = c->next;
  c->next += n;
  return p;
}

bool corrupt() {
  rwErrorRecord(E_RW_READ);
  return false;
}

RpSector* sectorStreamRead(RwStream* stream, WorldCursor* c, bool atomic, RwInt32 depth);

RpWorldSector* WorldSectorStreamRead(RwStream* stream, WorldCursor* c) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  RwUInt8 rec[44];
  if (length < 44) {
    corrupt();
    return nullptr;
  }
  if (RwStreamRead(stream, rec, 44) != 44) {
    corrupt();
    return nullptr;
  }
  RwUInt32 left = length - 44;
  RwInt32 base = rwLEInt32(rec), numTris = rwLEInt32(rec + 4), numVerts = rwLEInt32(rec + 8);
  if (--c->sectors < 0 || base < 0 || base > 0xFFFF || numTris < 0 || numTris > 0xFFFF || numVerts < 0 ||
      numVerts > 0xFFFF || (c->vertices -= numVerts) < 0 || (c->triangles -= numTris) < 0) {
    corrupt();
    return nullptr;
  }
  auto* s = static_cast<RpWorldSector*>(take(c, RwUInt64(sectorTKList.sizeOfStruct)));
  if (!s) return nullptr;
  _rpWorldSectorInitStream(s);
  s->tightBoundingBox.inf = {rwLEReal(rec + 12), rwLEReal(rec + 16), rwLEReal(rec + 20)};
  s->tightBoundingBox.sup = {rwLEReal(rec + 24), rwLEReal(rec + 28), rwLEReal(rec + 32)};
  s->matListWindowBase = RwUInt16(base);
  s->numTriangles = RwUInt16(numTris);
  s->numVertices = RwUInt16(numVerts);
  auto fail = [&]() -> RpWorldSector* {
    _rpWorldSectorDeinstanceAll(reinterpret_cast<RpSector*>(s));
    return nullptr;
  };
  // Reads one array of the structure, bounded by what is left of it.
  auto array = [&](RwUInt32 bytes, auto read) -> void* {
    if (bytes > left) {
      corrupt();
      return nullptr;
    }
    void* p = take(c, bytes);
    if (!p) return nullptr;
    if (!read(p, bytes)) {
      corrupt();
      return nullptr;
    }
    left -= bytes;
    return p;
  };
  auto reals = [&](void* p, RwUInt32 n) { return RwStreamReadReal(stream, static_cast<RwReal*>(p), n) != nullptr; };
  auto bytes = [&](void* p, RwUInt32 n) { return RwStreamRead(stream, p, n) == n; };
  if (!(c->format & rpGEOMETRYNATIVE)) {
    if (numVerts) {
      RwUInt32 v = RwUInt32(numVerts);
      if (!(s->vertices = static_cast<RwV3d*>(array(v * 12, reals)))) return fail();
      if ((c->format & rpGEOMETRYNORMALS) && !(s->normals = static_cast<RpVertexNormal*>(array(v * 4, bytes))))
        return fail();
      if ((c->format & rpGEOMETRYPRELIT) && !(s->preLitLum = static_cast<RwRGBA*>(array(v * 4, bytes)))) return fail();
      for (RwInt32 i = 0; i < c->numTexCoordSets; ++i)
        if (!(s->texCoords[i] = static_cast<RwTexCoords*>(array(v * 8, reals)))) return fail();
    }
    if (numTris) {
      auto shorts = [&](void* p, RwUInt32 n) { return RwStreamReadInt16(stream, static_cast<RwInt16*>(p), n) != nullptr; };
      if (!(s->triangles = static_cast<RpTriangle*>(array(RwUInt32(numTris) * 8, shorts)))) return fail();
      const RpMaterialList& ml = c->world->matList;
      for (RwInt32 i = 0; i < numTris; ++i) {
        RpTriangle& t = s->triangles[i];
        if (version < 0x36002) {
          // Older sectors store the material index first.
          RwUInt16 m = t.vertIndex[0];
          t.vertIndex[0] = t.vertIndex[1];
          t.vertIndex[1] = t.vertIndex[2];
          t.vertIndex[2] = t.matIndex;
          t.matIndex = m;
        }
        // Indices must name the sector's vertices and, when the world has materials, one of them.
        if (t.vertIndex[0] >= numVerts || t.vertIndex[1] >= numVerts || t.vertIndex[2] >= numVerts ||
            (ml.numMaterials > 0 && base + t.matIndex >= ml.numMaterials)) {
          corrupt();
          return fail();
        }
      }
    }
  }
  if (left && !RwStreamSkip(stream, left)) return fail();
  _rwPluginRegistryInitObject(&sectorTKList, s);
  lastSeenSectRightsPluginId = 0;
  lastSeenSectExtraData = 0;
  if (!_rwPluginRegistryReadDataChunks(&sectorTKList, stream, s)) return fail();
  if (lastSeenSectRightsPluginId)
    _rwPluginRegistryInvokeRights(&sectorTKList, lastSeenSectRightsPluginId, s, lastSeenSectExtraData);
  return s;
}

RpPlaneSector* PlaneSectorStreamRead(RwStream* stream, WorldCursor* c, RwInt32 depth) {
  RwUInt32 length;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, nullptr)) return nullptr;
  RwUInt8 rec[24] = {};
  if (!_rwStreamReadStruct(stream, rec, 24, length)) return nullptr;
  RwInt32 type = rwLEInt32(rec);
  // The walks keep a stack of fixed depth, and the type picks a vector component: a deeper tree
  // or another type is a corrupt file.
  if (--c->planes < 0 || depth >= rpWORLDMAXBSPDEPTH || (type != 0 && type != 4 && type != 8)) {
    corrupt();
    return nullptr;
  }
  auto* p = static_cast<RpPlaneSector*>(take(c, sizeof(RpPlaneSector)));
  if (!p) return nullptr;
  p->type = type;
  p->value = rwLEReal(rec + 4);
  if (c->format & rpWORLDSECTORSOVERLAP) {
    p->leftValue = rwLEReal(rec + 16);
    p->rightValue = rwLEReal(rec + 20);
  } else {
    p->leftValue = p->rightValue = p->value;
  }
  p->leftSubTree = sectorStreamRead(stream, c, rwLEInt32(rec + 8) != 0, depth + 1);
  if (!p->leftSubTree) return nullptr;
  p->rightSubTree = sectorStreamRead(stream, c, rwLEInt32(rec + 12) != 0, depth + 1);
  if (!p->rightSubTree) {
    _rpWorldSectorDeinstanceAll(p->leftSubTree);
    p->leftSubTree = nullptr;
    return nullptr;
  }
  return p;
}

RpSector* sectorStreamRead(RwStream* stream, WorldCursor* c, bool atomic, RwInt32 depth) {
  if (!RwStreamFindChunk(stream, atomic ? rwID_ATOMICSECT : rwID_PLANESECT, nullptr, nullptr)) return nullptr;
  if (atomic) return reinterpret_cast<RpSector*>(WorldSectorStreamRead(stream, c));
  return reinterpret_cast<RpSector*>(PlaneSectorStreamRead(stream, c, depth));
}

}  // namespace

RpWorld* RpWorldStreamRead(RwStream* stream) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  RwUInt8 rec[64] = {};
  RwUInt8 hdr[64] = {};
  if (version == 0x34000) {
    RwUInt8 old[52] = {};
    if (!_rwStreamReadStruct(stream, old, 52, length)) return nullptr;
    std::memcpy(hdr, old, 16);          // root kind, inverse origin
    std::memcpy(hdr + 16, old + 28, 24);  // counts, collision size, format (the three reals dropped)
  } else {
    if (!_rwStreamReadStruct(stream, rec, 64, length)) return nullptr;
    std::memcpy(hdr, rec, 64);
  }
  bool rootAtomic = rwLEInt32(hdr) != 0;
  RwV3d inverseOrigin{rwLEReal(hdr + 4), rwLEReal(hdr + 8), rwLEReal(hdr + 12)};
  RwInt32 numTris = rwLEInt32(hdr + 16), numVerts = rwLEInt32(hdr + 20), numPlanes = rwLEInt32(hdr + 24),
          numSectors = rwLEInt32(hdr + 28), collSize = rwLEInt32(hdr + 32);
  RwUInt32 format = rwLEUInt32(hdr + 36);
  if (collSize > 0) {
    rwErrorRecord(E_RW_BADVERSION);
    return nullptr;
  }
  RwInt32 n = _rpGeometryTexCoordSetsOfFormat(format);
  bool native = (format & rpGEOMETRYNATIVE) != 0;
  // A tree of p planes has p + 1 atomic sectors; the counts must also fit what the stream still
  // holds (every plane and sector takes two chunk headers at least, every vertex 12 bytes and
  // every triangle 8) before a block is sized from them.
  RwUInt64 streamLeft = _rwStreamBytesLeft(stream);
  if (numTris < 0 || numVerts < 0 || numPlanes < 0 || s64(numSectors) != s64(numPlanes) + 1 || n > rwMAXTEXTURECOORDS ||
      (RwUInt64(numPlanes) + RwUInt64(numSectors)) * 24 > streamLeft ||
      (!native && RwUInt64(numVerts) * 12 + RwUInt64(numTris) * 8 > streamLeft)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RwUInt64 size = RwUInt64(worldTKList.sizeOfStruct) + RwUInt64(numPlanes) * sizeof(RpPlaneSector) +
                  RwUInt64(numSectors) * RwUInt64(sectorTKList.sizeOfStruct);
  if (!native) {
    RwUInt64 v = RwUInt64(numVerts);
    size += v * 12 + v * 8 * RwUInt64(n) + RwUInt64(numTris) * 8;
    if (format & rpGEOMETRYNORMALS) size += v * 4;
    if (format & rpGEOMETRYPRELIT) size += v * 4;
    size += RwUInt64(numSectors) * 8 * RwUInt64(4 + n);  // alignment of each array
  }
  if (size > rpWORLDMAXBLOCK) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  auto* block = static_cast<RwUInt8*>(RwMalloc(size, 0x3000B));
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  std::memset(block, 0, size_t(size));
  auto* w = reinterpret_cast<RpWorld*>(block);
  _rpWorldInitStreamWorld(w);
  w->object.privateFlags = rpWORLDPRIVATESINGLEBLOCK;
  if (!_rpWorldRegisterWorld(w, RwUInt32(size))) {
    RwFree(block);
    return nullptr;
  }
  w->format = format;
  w->worldOrigin = {-inverseOrigin.x, -inverseOrigin.y, -inverseOrigin.z};
  w->numTexCoordSets = n;
  WorldCursor c{block + worldTKList.sizeOfStruct, block + size, w, format, n, numPlanes, numSectors, numVerts, numTris};
  if (!RwStreamFindChunk(stream, rwID_MATLIST, nullptr, nullptr) || !_rpMaterialListStreamRead(stream, &w->matList)) {
    RpWorldDestroy(w);
    return nullptr;
  }
  w->rootSector = sectorStreamRead(stream, &c, rootAtomic, 0);
  if (!w->rootSector) {
    RpWorldDestroy(w);
    return nullptr;
  }
  // The header's totals are the tree's.
  if (c.planes || c.sectors || c.vertices || c.triangles) {
    rwErrorRecord(E_RW_READ);
    RpWorldDestroy(w);
    return nullptr;
  }
  w->numClumpsInWorld = 0;
  if (version < 0x34003) {
    _rpWorldFindBBox(w, &w->boundingBox);
  } else {
    w->boundingBox.sup = {rwLEReal(hdr + 40), rwLEReal(hdr + 44), rwLEReal(hdr + 48)};
    w->boundingBox.inf = {rwLEReal(hdr + 52), rwLEReal(hdr + 56), rwLEReal(hdr + 60)};
  }
  _rpWorldSetupSectorBoundingBoxes(w);
  RpWorldSetSectorRenderCallBack(w, nullptr);
  _rwPluginRegistryInitObject(&worldTKList, w);
  lastSeenWorldRightsPluginId = 0;
  lastSeenWorldExtraData = 0;
  if (!_rwPluginRegistryReadDataChunks(&worldTKList, stream, w)) {
    RpWorldDestroy(w);
    return nullptr;
  }
  if (lastSeenWorldRightsPluginId)
    _rwPluginRegistryInvokeRights(&worldTKList, lastSeenWorldRightsPluginId, w, lastSeenWorldExtraData);
  if (!RpWorldUnlock(w)) {
    RpWorldDestroy(w);
    return nullptr;
  }
  return w;
}
