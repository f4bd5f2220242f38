// Geometry.
#include "engine/core/rpgeometry.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "engine/core/rpworld.h"
#include "engine/core/rwbytes.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwstream.h"

// Registering a plugin enlarges sizeOfStruct, and RpGeometryCreate places its arrays behind that
// size. Plugins must therefore be registered before the first geometry is created.
RwPluginRegistry geometryTKList = {sizeof(RpGeometry), sizeof(RpGeometry), 0, nullptr, nullptr};

static RwModuleInfo geometryModule;

// Blocks beyond this are refused as a size no geometry of the game comes near (and whose byte
// counts would no longer fit the allocator's 32-bit sizes).
constexpr RwUInt64 rpGEOMETRYMAXBLOCK = 0x40000000;

void* _rpGeometryOpen(void* instance, RwInt32 offset, RwInt32) {
  geometryModule.globalsOffset = offset;
  ++geometryModule.numInstances;
  return instance;
}

void* _rpGeometryClose(void* instance, RwInt32, RwInt32) {
  --geometryModule.numInstances;
  return instance;
}

// An explicit count in bits 16 to 23 wins over the flags: 0x00030000 gives 3 even with no textured
// flag set. When that byte is 0, the two-set flag counts before the one-set flag.
RwInt32 _rpGeometryTexCoordSetsOfFormat(RwUInt32 format) {
  RwInt32 n = RwInt32((format >> 16) & 0xFF);
  if (n) return n;
  if (format & rpGEOMETRYTEXTURED2) return 2;
  if (format & rpGEOMETRYTEXTURED) return 1;
  return 0;
}

static void morphTargetsRelease(RpGeometry* g) {
  // Records, positions and normals of all targets share one block, so a single free covers them.
  if (g->morphTarget) RwFree(g->morphTarget);
  g->morphTarget = nullptr;
  g->numMorphTargets = 0;
}

// Puts the record, plugin data, prelight colours, texture coordinates and triangles into one
// block, in that order; morph targets get a block of their own. The caller receives one reference.
// Native geometry gets no arrays, though its counts are stored.
RpGeometry* RpGeometryCreate(RwInt32 numVerts, RwInt32 numTris, RwUInt32 format) {
  if (numVerts < 0 || numTris < 0) return nullptr;
  // Keeps the highest vertex index at 65534, within the 16-bit fields of RpTriangle.
  if (numVerts >= 65536) {
    rpWorldErrorRecord(E_RP_WORLD_TOOMANYVERTICES);
    return nullptr;
  }
  RwInt32 n = _rpGeometryTexCoordSetsOfFormat(format);
  // The record holds eight sets; a format that asks for more has nowhere to keep them.
  if (n > rwMAXTEXTURECOORDS) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  // The set count itself is dropped from the stored flags and kept in numTexCoordSets. The
  // textured flags follow from n, so a format naming 3 sets is stored with rpGEOMETRYTEXTURED2.
  RwUInt32 stored = (format & 0x7B) | (n == 1 ? rpGEOMETRYTEXTURED : 0) | (n >= 2 ? rpGEOMETRYTEXTURED2 : 0) |
                    (format & 0x0F000000);
  bool native = (stored & rpGEOMETRYNATIVE) != 0;
  // Summed in 64 bits so the limit is tested before anything can wrap. For 1000 prelit vertices
  // with 2 sets and 500 triangles, 4000 + 16000 + 4000 = 24000 bytes follow the structure.
  RwUInt64 size = RwUInt64(geometryTKList.sizeOfStruct);
  if (!native) {
    if (stored & rpGEOMETRYPRELIT) size += RwUInt64(numVerts) * 4;
    size += RwUInt64(numVerts) * 8 * RwUInt64(n);
    size += RwUInt64(numTris) * 8;
  }
  if (size > rpGEOMETRYMAXBLOCK) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  auto* g = static_cast<RpGeometry*>(RwMalloc(size, 0x3000F));
  if (!g) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // Leaves the pointers of absent arrays null, which later code relies on to tell that there is no
  // data.
  std::memset(g, 0, size_t(size));
  g->object.type = rpGEOMETRY;
  g->flags = stored;
  g->refCount = 1;
  g->numTriangles = numTris;
  g->numVertices = numVerts;
  g->numTexCoordSets = n;
  _rpMaterialListInitialize(&g->matList);
  if (!native) {
    // The cursor must advance by the same amounts, under the same conditions, as the size computed
    // above, or the last array would run past the block.
    RwUInt8* cursor = reinterpret_cast<RwUInt8*>(g) + geometryTKList.sizeOfStruct;
    if ((stored & rpGEOMETRYPRELIT) && numVerts) {
      g->preLitLum = reinterpret_cast<RwRGBA*>(cursor);
      cursor += size_t(numVerts) * 4;
    }
    for (RwInt32 i = 0; i < n && numVerts; ++i) {
      g->texCoords[i] = reinterpret_cast<RwTexCoords*>(cursor);
      cursor += size_t(numVerts) * 8;
    }
    if (numTris) {
      g->triangles = reinterpret_cast<RpTriangle*>(cursor);
      // 0xFFFF marks a triangle without a material; a zeroed index would name the first one
      // instead.
      for (RwInt32 i = 0; i < numTris; ++i) g->triangles[i].matIndex = 0xFFFF;
    }
  }
  // A geometry has at least one morph target. It is added after flags and vertex count are set,
  // because its size depends on both.
  if (RpGeometryAddMorphTargets(g, 1) < 0) {
    _rpMaterialListDeinitialize(&g->matList);
    RwFree(g);
    return nullptr;
  }
  // Plugin constructors run last, so they see a geometry with its arrays and first morph target in
  // place.
  if (!_rwPluginRegistryInitObject(&geometryTKList, g)) {
    morphTargetsRelease(g);
    RwFree(g);
    return nullptr;
  }
  return g;
}

RpGeometry* _rpGeometryAddRef(RpGeometry* g) {
  ++g->refCount;
  return g;
}

// Appends k zeroed targets and returns the index of the first, which is the old count, or -1 on
// failure. The block may move, so pointers to targets, positions or normals taken earlier are
// invalid afterwards.
RwInt32 RpGeometryAddMorphTargets(RpGeometry* g, RwInt32 k) {
  if (k <= 0) {
    rwErrorRecord(E_RW_BADPARAM);
    return -1;
  }
  const RwUInt64 r = sizeof(RpMorphTarget);
  bool native = (g->flags & rpGEOMETRYNATIVE) != 0;
  RwUInt64 data = 0;
  // Bytes per target: 100 vertices take 1200, or 2400 with normals. Native geometry has records
  // but no vertex storage.
  if (!native) data = RwUInt64(g->numVertices) * 12 * ((g->flags & rpGEOMETRYNORMALS) ? 2 : 1);
  const RwUInt64 s = r + data;
  const RwUInt64 count = RwUInt64(g->numMorphTargets);
  const RwUInt64 total = count + RwUInt64(k);
  const RwUInt64 newSize = total * s;
  // Tested on the 64-bit values, before total is narrowed to RwInt32 and newSize is handed to the
  // allocator.
  if (total > 0x7FFFFFFF || newSize > rpGEOMETRYMAXBLOCK) {
    rwErrorRecord(E_RW_NOMEM);
    return -1;
  }
  // All records come first, then the vertex data target by target. Going from 1 target to 3 moves
  // the data start from r to 3r, so the old data has to be shifted by 2r; the ranges can overlap,
  // hence memmove.
  RwUInt8* p;
  if (g->morphTarget) {
    p = static_cast<RwUInt8*>(RwRealloc(g->morphTarget, newSize, 0x3000F));
    if (!p) {
      rwErrorRecord(E_RW_NOMEM);
      return -1;
    }
    // The records grow in front of the vertex data, which moves up by the new records' size.
    std::memmove(p + total * r, p + count * r, size_t(data * count));
  } else {
    p = static_cast<RwUInt8*>(RwMalloc(newSize, 0x3000F));
    if (!p) {
      rwErrorRecord(E_RW_NOMEM);
      return -1;
    }
  }
  // Clears the k records after the old ones, then the data of the k new targets at the end of the
  // block. The old targets' contents stay.
  std::memset(p + count * r, 0, size_t(RwUInt64(k) * r));
  std::memset(p + total * r + count * data, 0, size_t(RwUInt64(k) * data));
  g->morphTarget = reinterpret_cast<RpMorphTarget*>(p);
  g->numMorphTargets = RwInt32(total);
  RwUInt8* cursor = p + total * r;
  // Pointers are rebuilt for old targets as well, since both the block and the data start may have
  // moved. Spheres and parentGeom of the old ones are left alone.
  for (RwUInt64 i = 0; i < total; ++i) {
    RpMorphTarget& mt = g->morphTarget[i];
    mt.verts = nullptr;
    mt.normals = nullptr;
    if (!native && g->numVertices) {
      mt.verts = reinterpret_cast<RwV3d*>(cursor);
      cursor += size_t(g->numVertices) * 12;
      // Normals directly follow the positions of the same target; the stream reader uses this to
      // read both in one go.
      if (g->flags & rpGEOMETRYNORMALS) {
        mt.normals = reinterpret_cast<RwV3d*>(cursor);
        cursor += size_t(g->numVertices) * 12;
      }
    }
    if (i >= count) {
      mt.boundingSphere = RwSphere{};
      mt.parentGeom = g;
    }
  }
  return RwInt32(count);
}

// Centres the sphere on the bounding box and reaches to the farthest vertex, so it encloses the
// vertices but need not be the smallest such sphere. The result goes to out; the target's own
// sphere is not updated.
const RpMorphTarget* RpMorphTargetCalcBoundingSphere(const RpMorphTarget* mt, RwSphere* out) {
  const RpGeometry* g = mt->parentGeom;
  RwInt32 n = g ? g->numVertices : 0;
  RwV3d c{0.0f, 0.0f, 0.0f};
  RwReal d = 0.0f;
  RwBBox box;
  // A target without positions falls through with centre and radius 0.
  if (mt->verts && n > 0 && RwBBoxCalculate(&box, mt->verts, n)) {
    c = {(box.sup.x + box.inf.x) * 0.5f, (box.sup.y + box.inf.y) * 0.5f, (box.sup.z + box.inf.z) * 0.5f};
    for (RwInt32 i = 0; i < n; ++i) {
      RwReal dx = mt->verts[i].x - c.x, dy = mt->verts[i].y - c.y, dz = mt->verts[i].z - c.z;
      RwReal q = dx * dx + dy * dy + dz * dz;
      if (q > d) d = q;
    }
  }
  out->center = c;
  // The factor leaves a small margin over the farthest vertex against rounding. Vertices (0,0,0)
  // and (2,0,0) give centre (1,0,0), squared distance 1 and radius 1.001.
  out->radius = d > 0.0f ? 1.001f * std::sqrt(d) : 0.0f;
  return mt;
}

RpGeometry* RpGeometryTriangleSetVertexIndices(RpGeometry* g, RpTriangle* t, RwUInt16 v1, RwUInt16 v2, RwUInt16 v3) {
  t->vertIndex[0] = v1;
  t->vertIndex[1] = v2;
  t->vertIndex[2] = v3;
  return g;
}

// Reuses the material's index if the list has it and appends it otherwise. When appending fails it
// returns null and the triangle keeps its old material. An existing mesh is not updated, so lock
// the polygons first and unlock after.
RpGeometry* RpGeometryTriangleSetMaterial(RpGeometry* g, RpTriangle* t, RpMaterial* m) {
  if (!m) {
    t->matIndex = 0xFFFF;
    return g;
  }
  RwInt32 i = _rpMaterialListFindMaterialIndex(&g->matList, m);
  if (i < 0) i = _rpMaterialListAppendMaterial(&g->matList, m);
  if (i < 0) return nullptr;
  t->matIndex = RwUInt16(i);
  return g;
}

RpMaterial* RpGeometryTriangleGetMaterial(const RpGeometry* g, const RpTriangle* t) {
  // Tested before the lookup, as 0xFFFF is a marker and not a position in the list.
  if (t->matIndex == 0xFFFF) return nullptr;
  return _rpMaterialListGetMaterial(&g->matList, t->matIndex);
}

RpGeometry* RpGeometryForAllMaterials(RpGeometry* g, RpMaterialCallBack cb, void* data) {
  // A callback that returns null ends the walk early; the geometry is returned either way.
  for (RwInt32 i = 0; i < g->matList.numMaterials; ++i)
    if (!cb(g->matList.materials[i], data)) break;
  return g;
}

RpGeometry* RpGeometryLock(RpGeometry* g, RwInt32 lockMode) {
  // Bits add up over several locks, so an earlier lock's request is not lost.
  g->lockedSinceLastInst |= RwUInt16(lockMode);
  // Dropping the mesh is what makes RpGeometryUnlock build a new one. A lock without the polygon
  // bit keeps the mesh, and the unlock then does nothing.
  if ((lockMode & rpGEOMETRYLOCKPOLYGONS) && g->mesh) {
    _rpMeshDestroy(g->mesh);
    g->mesh = nullptr;
  }
  return g;
}

namespace {
template <typename T>
RwInt32 indexOrAppend(T* array, RwInt32* count, T value) {
  // Gives equal values equal numbers, counted from 0 in order of first appearance. The array's
  // capacity is not checked, so the caller must size it for the worst case.
  for (RwInt32 i = 0; i < *count; ++i)
    if (array[i] == value) return i;
  array[*count] = value;
  return (*count)++;
}
}  // namespace

RpMeshHeader* _rpBuildMeshFromTriangles(const RpTriangle* tris, RwInt32 numTris, RpMaterial* const* materials,
                                        RwInt32 numMaterials, RwInt32 base, RwUInt32 stripFlag, RwUInt32 hint) {
  // Owned by this function until _rpMeshOptimise succeeds; each failure after this point must
  // destroy it.
  RpBuildMesh* bm = _rpBuildMeshCreate(RwUInt32(numTris));
  if (!bm) return nullptr;
  // Material indices are relative to base: with 5 materials and base 2, indices 0 to 2 name
  // materials 2 to 4, and 3 is refused.
  RwInt32 available = numMaterials - base;
  if (available > 0 && numTris > 0) {
    // The entries suffice because each material has one texture, one raster and one pipeline, so
    // none of the three can show more distinct values than there are available materials.
    auto* texs = static_cast<RwTexture**>(RwMalloc(sizeof(RwTexture*) * size_t(available), 0x10006));
    auto* rasters = static_cast<RwRaster**>(RwMalloc(sizeof(RwRaster*) * size_t(available), hint));
    auto* pipes = static_cast<RxPipeline**>(RwMalloc(sizeof(RxPipeline*) * size_t(available), hint));
    // If one allocation fails the loop is skipped, and the code below frees whichever arrays were
    // obtained.
    bool ok = texs && rasters && pipes;
    if (!ok) rwErrorRecord(E_RW_NOMEM);
    RwInt32 nt = 0, nr = 0, np = 0;
    for (RwInt32 i = 0; ok && i < numTris; ++i) {
      const RpTriangle& t = tris[i];
      // Every triangle must name a material of the list: one that does not cannot be put in a mesh.
      if (t.matIndex >= available) {
        rwErrorRecord(E_RW_BADPARAM);
        ok = false;
        break;
      }
      RpMaterial* m = materials[base + t.matIndex];
      RwTexture* tex = m->texture;
      // A material without a texture still gets a number: null is treated as a value like any
      // other, for the texture and its raster alike.
      RwInt32 ti = indexOrAppend(texs, &nt, tex);
      RwInt32 ri = indexOrAppend(rasters, &nr, tex ? tex->raster : static_cast<RwRaster*>(nullptr));
      RwInt32 pi = indexOrAppend(pipes, &np, m->pipeline);
      if (!_rpBuildMeshAddTriangle(bm, m, t.vertIndex[0], t.vertIndex[1], t.vertIndex[2], t.matIndex, RwUInt16(ti),
                                   RwUInt16(ri), RwUInt16(pi)))
        ok = false;
    }
    // The arrays serve just to number the values while triangles are added, so they go on success
    // and on failure.
    if (texs) RwFree(texs);
    if (rasters) RwFree(rasters);
    if (pipes) RwFree(pipes);
    if (!ok) {
      _rpBuildMeshDestroy(bm);
      return nullptr;
    }
  } else if (numTris > 0 && numMaterials > 0) {
    // A window base past the end of the list leaves the triangles no material to name.
    rwErrorRecord(E_RW_BADPARAM);
    _rpBuildMeshDestroy(bm);
    return nullptr;
  }
  // Also reached with no triangles added, when the geometry has none or its material list is
  // empty. On success bm is not touched again here; on failure it is still ours to destroy.
  RpMeshHeader* h = _rpMeshOptimise(bm, stripFlag);
  if (!h) {
    _rpBuildMeshDestroy(bm);
    return nullptr;
  }
  return h;
}

RpGeometry* RpGeometryUnlock(RpGeometry* g) {
  // An existing mesh means no lock asked for new polygons, so there is nothing to rebuild.
  if (g->mesh) return g;
  RpMeshHeader* h = _rpBuildMeshFromTriangles(g->triangles, g->triangles ? g->numTriangles : 0, g->matList.materials,
                                              g->matList.numMaterials, 0, g->flags & rpGEOMETRYTRISTRIP, 0x10503);
  // The mesh stays null on failure, so a later unlock tries again.
  if (!h) return nullptr;
  g->mesh = h;
  return g;
}

static void geometryTearDown(RpGeometry* g) {
  // Order matters: plugin destructors run while morph targets and materials still exist, and the
  // structure, which also contains the plugin data and the arrays, is freed last.
  if (g->repEntry) RwResourcesFreeResEntry(g->repEntry);
  g->lockedSinceLastInst = rpGEOMETRYLOCKALL;
  if (g->mesh) {
    _rpMeshDestroy(g->mesh);
    g->mesh = nullptr;
  }
  _rwPluginRegistryDeInitObject(&geometryTKList, g);
  morphTargetsRelease(g);
  _rpMaterialListDeinitialize(&g->matList);
  g->refCount = 0;
  RwFree(g);
}

RwBool RpGeometryDestroy(RpGeometry* g) {
  // With other references left, this gives up one; the last call tears the geometry down.
  if (g->refCount - 1 > 0) {
    --g->refCount;
    return TRUE;
  }
  geometryTearDown(g);
  return TRUE;
}

RwInt32 RpGeometryRegisterPlugin(RwInt32 size, RwUInt32 id, RwPluginObjectConstructor c, RwPluginObjectDestructor d,
                                 RwPluginObjectCopy cp) {
  return _rwPluginRegistryAddPlugin(&geometryTKList, size, id, c, d, cp);
}

RwInt32 RpGeometryRegisterPluginStream(RwUInt32 id, RwPluginDataChunkReadCallBack r, RwPluginDataChunkWriteCallBack w,
                                       RwPluginDataChunkGetSizeCallBack s) {
  return _rwPluginRegistryAddPluginStream(&geometryTKList, id, r, w, s);
}

// ---------------------------------------------------------------- stream

namespace {

// What is left of the structure chunk being read; every array is checked against it before it is
// read, so a count can never make the reader run into the next chunk or past a buffer.
struct StructBudget {
  RwUInt32 left;
  // Takes 64 bits so that a large product is compared whole. A refused request leaves the budget
  // unchanged.
  bool take(RwUInt64 n) {
    if (n > left) return false;
    left -= RwUInt32(n);
    return true;
  }
};

bool readBytes(RwStream* s, void* p, RwUInt32 n) {
  // Nothing to read counts as success, so callers need not treat empty arrays separately.
  if (n == 0) return true;
  if (RwStreamRead(s, p, n) != n) {
    rwErrorRecord(E_RW_READ);
    return false;
  }
  return true;
}

}  // namespace

// Reads header, arrays, morph targets, material list and plugin data in stream order, then builds
// the mesh. The counts are checked against the chunk length before memory is requested, so a
// corrupt count cannot cause a huge allocation. The caller owns the one reference returned.
RpGeometry* RpGeometryStreamRead(RwStream* stream) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  StructBudget budget{length};
  RwUInt8 hdr[28] = {};
  // Version 0x34000 has 12 more header bytes, three surface properties valid for the whole
  // geometry. For the others hdr stays zero there and oldProps goes unused.
  RwUInt32 hdrSize = version == 0x34000 ? 28 : 16;
  if (!budget.take(hdrSize)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  if (!readBytes(stream, hdr, hdrSize)) return nullptr;
  RwUInt32 format = rwLEUInt32(hdr);
  RwInt32 numTris = rwLEInt32(hdr + 4), numVerts = rwLEInt32(hdr + 8), numMorph = rwLEInt32(hdr + 12);
  RwSurfaceProperties oldProps{rwLEReal(hdr + 16), rwLEReal(hdr + 20), rwLEReal(hdr + 24)};
  RwInt32 n = _rpGeometryTexCoordSetsOfFormat(format);
  bool native = (format & rpGEOMETRYNATIVE) != 0;
  // The counts must fit the structure they came with before anything is made from them.
  if (numTris < 0 || numVerts < 0 || numMorph < 1 || RwUInt64(numMorph) * 24 > budget.left) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  if (!native) {
    // A lower bound, since positions and normals depend on flags read later. 100 vertices with one
    // set, 50 triangles and one target need 24 + 400 + 800 = 1224 bytes. The cap of 8 just bounds
    // this sum; RpGeometryCreate refuses more sets.
    RwUInt64 need = RwUInt64(numMorph) * 24 + RwUInt64(numTris) * 8 + RwUInt64(numVerts) * 8 * RwUInt64(n < 8 ? n : 8);
    if ((format & rpGEOMETRYPRELIT) && numVerts) need += RwUInt64(numVerts) * 4;
    if (need > budget.left) {
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
  }
  RpGeometry* g = RpGeometryCreate(numVerts, numTris, format);
  if (!g) return nullptr;
  // The count is put back to 1 for the teardown, so plugin destructors see a live geometry. Should
  // something else hold a reference by then, only the reader's is dropped.
  auto fail = [&]() -> RpGeometry* {
    if (--g->refCount <= 0) {
      g->refCount = 1;
      geometryTearDown(g);
    }
    return nullptr;
  };
  // RpGeometryCreate already made the first target, hence one less.
  if (numMorph > 1 && RpGeometryAddMorphTargets(g, numMorph - 1) < 0) return fail();
  if (!native && numVerts) {
    if ((format & rpGEOMETRYPRELIT) &&
        !(budget.take(RwUInt64(numVerts) * 4) && readBytes(stream, g->preLitLum, RwUInt32(numVerts) * 4)))
      return fail();
    for (RwInt32 i = 0; i < g->numTexCoordSets; ++i) {
      RwUInt32 bytes = RwUInt32(numVerts) * 8;
      // The set is read as a plain run of reals starting at the first u.
      if (!budget.take(bytes) || !RwStreamReadReal(stream, &g->texCoords[i]->u, bytes)) {
        rwErrorRecord(E_RW_READ);
        return fail();
      }
    }
  }
  if (!native && numTris) {
    RwUInt32 bytes = RwUInt32(numTris) * 8;
    if (!budget.take(bytes)) {
      rwErrorRecord(E_RW_READ);
      return fail();
    }
    // Holds 64 triangles of 8 bytes. A geometry with 150 triangles is read in passes of 64, 64 and
    // 22.
    RwUInt8 buf[512];
    for (RwInt32 done = 0; done < numTris;) {
      RwInt32 k = numTris - done < 64 ? numTris - done : 64;
      if (!readBytes(stream, buf, RwUInt32(k) * 8)) return fail();
      for (RwInt32 i = 0; i < k; ++i) {
        RwUInt32 w0 = rwLEUInt32(buf + i * 8), w1 = rwLEUInt32(buf + i * 8 + 4);
        RpTriangle& t = g->triangles[done + i];
        // Each word carries two 16-bit values, the first in the upper half: w0 = 0x00050007 gives
        // vertices 5 and 7. The second word holds the third vertex and the material index, which
        // is checked later, once the material list is known.
        t.vertIndex[0] = RwUInt16(w0 >> 16);
        t.vertIndex[1] = RwUInt16(w0);
        t.vertIndex[2] = RwUInt16(w1 >> 16);
        t.matIndex = RwUInt16(w1);
        // A vertex index outside the geometry would send every user of the triangle past its arrays.
        if (t.vertIndex[0] >= numVerts || t.vertIndex[1] >= numVerts || t.vertIndex[2] >= numVerts) {
          rwErrorRecord(E_RW_READ);
          return fail();
        }
      }
      done += k;
    }
  }
  for (RwInt32 m = 0; m < numMorph; ++m) {
    RpMorphTarget& mt = g->morphTarget[m];
    RwUInt8 mh[24];
    if (!budget.take(24) || !readBytes(stream, mh, 24)) {
      rwErrorRecord(E_RW_READ);
      return fail();
    }
    // The 24 bytes are centre, radius and two words telling whether positions and normals follow.
    // The sphere is taken from the file, not recomputed.
    mt.boundingSphere = {{rwLEReal(mh), rwLEReal(mh + 4), rwLEReal(mh + 8)}, rwLEReal(mh + 12)};
    bool hasPos = rwLEInt32(mh + 16) != 0, hasNorm = rwLEInt32(mh + 20) != 0;
    // Data the geometry has no storage for (normals without the normals flag, vertices of native
    // data) is a corrupt file.
    if ((hasNorm && !mt.normals && numVerts) || (hasPos && !mt.verts && numVerts)) {
      rwErrorRecord(E_RW_READ);
      return fail();
    }
    RwUInt32 bytes = RwUInt32(numVerts) * 12;
    // Without vertices no data follows, even if the two words are set.
    if (!bytes) continue;
    if (hasPos && hasNorm) {
      // Positions and normals lie back to back in the morph-target block.
      if (!budget.take(RwUInt64(bytes) * 2) || !RwStreamReadReal(stream, &mt.verts->x, bytes * 2)) {
        rwErrorRecord(E_RW_READ);
        return fail();
      }
    } else {
      // Just one of the two arrays is in the file; the other keeps the zeros from
      // RpGeometryAddMorphTargets.
      if (hasPos && (!budget.take(bytes) || !RwStreamReadReal(stream, &mt.verts->x, bytes))) {
        rwErrorRecord(E_RW_READ);
        return fail();
      }
      if (hasNorm && (!budget.take(bytes) || !RwStreamReadReal(stream, &mt.normals->x, bytes))) {
        rwErrorRecord(E_RW_READ);
        return fail();
      }
    }
  }
  // Passes over whatever the structure holds beyond the known data, so the material list is
  // searched for from the chunk's end.
  if (budget.left && !RwStreamSkip(stream, budget.left)) return fail();
  if (!RwStreamFindChunk(stream, rwID_MATLIST, nullptr, nullptr)) return fail();
  // Old files keep these properties per geometry, so they are lent to the material reader as its
  // defaults.
  if (version == 0x34000) _rpMaterialSetDefaultSurfaceProperties(&oldProps);
  RpMaterialList* ml = _rpMaterialListStreamRead(stream, &g->matList);
  // Must come before the failure check below: the default would otherwise keep pointing at
  // oldProps, a local variable, after the return.
  if (version == 0x34000) _rpMaterialSetDefaultSurfaceProperties(nullptr);
  if (!ml) return fail();
  // With materials, every triangle must name one of them (or none when the list is empty).
  if (g->matList.numMaterials > 0 && g->triangles)
    for (RwInt32 i = 0; i < numTris; ++i)
      if (g->triangles[i].matIndex >= g->matList.numMaterials) {
        rwErrorRecord(E_RW_READ);
        return fail();
      }
  // Needs the finished arrays and materials, as plugin readers may look at them.
  if (!_rwPluginRegistryReadDataChunks(&geometryTKList, stream, g)) return fail();
  // Builds the mesh from triangles and materials, unless the plugin data has already set one, in
  // which case that mesh is kept.
  if (!RpGeometryUnlock(g)) return fail();
  return g;
}
