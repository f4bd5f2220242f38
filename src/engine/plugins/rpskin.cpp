// Skinning: the skin records of geometry, the hierarchy of each skinned atomic, their chunks and
// the folding of bone slots into the weights that the skinning pipeline reads.
#include "engine/plugins/rpskin.h"

#include <cstring>

#include "engine/plugins/rpplgchunk.h"

// Reads, writes and frees the skin records that hang off geometries through a plugin pointer, and
// keeps a plain hierarchy pointer on each atomic. geomRead and atomicRead turn a stream chunk into
// a record built by newSkin, then installSkin attaches it through RpSkinGeometrySetSkin, which
// folds bone slots into the weights of non-native geometry. The free list, matrix buffer and
// plugin offsets live in this one shared object. RpSkinPluginAttach must therefore run first, and
// skinOpen must have succeeded before a record is made.
SkinGlobals _rpSkinGlobals;

// With one name for the pointer type, a const in front of it binds to the pointer and not to the
// hierarchy.
typedef RpHAnimHierarchy* HierarchyPtr;

namespace {

constexpr RwUInt32 kNative = 0x01000000;  // geometry format: pre-instanced native data
// Tag that opens native data; readNative refuses a chunk that carries another value.
constexpr RwInt32 kPlatform = 4;

// Raw bits give an exact test for plain zero: negative zero has its sign bit set and counts as
// non-zero here. The memcpy avoids breaking the aliasing rules.
RwUInt32 bits(RwReal r) {
  RwUInt32 u;
  std::memcpy(&u, &r, 4);
  return u;
}
RwReal fromBits(RwUInt32 u) {
  RwReal r;
  std::memcpy(&r, &u, 4);
  return r;
}

void skinError(RwInt32 code) {
  RwError e{RwInt32(rwID_SKINPLUGIN), code};
  RwErrorSet(&e);
}

// Only the first open allocates; later ones just raise the count that skinClose lowers.
void* skinOpen(void* instance, RwInt32 offset, RwInt32) {
  _rpSkinGlobals.engineOffset = offset;
  if (_rpSkinGlobals.numInstances++ == 0) {
    _rpSkinGlobals.freeList = RwFreeListCreate(sizeof(RpSkin), 20, 16, rwMEMHINTDUR_MODULE | rwID_SKINPLUGIN);
    // The 15 spare bytes leave room to round the start up to a multiple of 16: an address ending
    // in 0x08 becomes 0x17, then 0x10 once the low four bits are cleared.
    _rpSkinGlobals.matrixCacheUnaligned =
        RwMalloc(sizeof(RwMatrix) * rpSKINMATRIXBUFFERSIZE + 15, rwMEMHINTDUR_MODULE | rwID_SKINPLUGIN);
    if (!_rpSkinGlobals.freeList || !_rpSkinGlobals.matrixCacheUnaligned) {
      // Either allocation may have succeeded alone, so each is undone separately, and the count
      // goes back so that a later open tries again.
      if (_rpSkinGlobals.freeList) RwFreeListDestroy(_rpSkinGlobals.freeList);
      if (_rpSkinGlobals.matrixCacheUnaligned) RwFree(_rpSkinGlobals.matrixCacheUnaligned);
      _rpSkinGlobals.freeList = nullptr;
      _rpSkinGlobals.matrixCacheUnaligned = nullptr;
      --_rpSkinGlobals.numInstances;
      return nullptr;
    }
    _rpSkinGlobals.matrixCache = reinterpret_cast<RwMatrix*>(
        (reinterpret_cast<uintptr_t>(_rpSkinGlobals.matrixCacheUnaligned) + 15) & ~uintptr_t(15));
    std::memset(_rpSkinGlobals.matrixCache, 0, sizeof(RwMatrix) * rpSKINMATRIXBUFFERSIZE);
  }
  return instance;
}

// The last close releases the shared memory. Skins must be destroyed before that, because
// RpSkinDestroy hands records back to the free list.
void* skinClose(void* instance, RwInt32, RwInt32) {
  if (--_rpSkinGlobals.numInstances <= 0) {
    if (_rpSkinGlobals.freeList) RwFreeListDestroy(_rpSkinGlobals.freeList);
    if (_rpSkinGlobals.matrixCacheUnaligned) RwFree(_rpSkinGlobals.matrixCacheUnaligned);
    _rpSkinGlobals.freeList = nullptr;
    _rpSkinGlobals.matrixCacheUnaligned = nullptr;
    _rpSkinGlobals.matrixCache = nullptr;
    _rpSkinGlobals.numInstances = 0;
  }
  return instance;
}

// A cleared record with its data block: `listSize` bytes of used-bone list, then the 16-byte
// aligned matrices, then `vertices` indices and weights.
RpSkin* newSkin(RwInt32 bones, RwInt32 listSize, RwInt32 vertices) {
  auto* s = static_cast<RpSkin*>(RwFreeListAlloc(_rpSkinGlobals.freeList, rwMEMHINTDUR_GLOBAL | rwID_SKINPLUGIN));
  if (!s) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // Cleared fields let RpSkinDestroy take a half-read record: the split block stays null until
  // readSplitData has filled one.
  std::memset(s, 0, sizeof(*s));
  // Each matrix takes 64 bytes, each vertex 4 for indices and 16 for weights, and 15 cover
  // alignment. With 2 bones, a list of 2 and 10 vertices that is 2 + 15 + 128 + 200 = 345.
  const size_t size = size_t(listSize) + 15 + 64 * size_t(bones) + 20 * size_t(vertices);
  s->unaligned = RwMalloc(size, rwMEMHINTDUR_GLOBAL | rwID_SKINPLUGIN);
  if (!s->unaligned) {
    rwErrorRecord(E_RW_NOMEM);
    RwFreeListFree(_rpSkinGlobals.freeList, s);
    return nullptr;
  }
  std::memset(s->unaligned, 0, size);
  s->numBones = bones;
  s->boneIds = static_cast<RwUInt8*>(s->unaligned);
  s->skinToBoneMatrices =
      reinterpret_cast<RwMatrix*>((reinterpret_cast<uintptr_t>(s->boneIds + listSize) + 15) & ~uintptr_t(15));
  auto* after = reinterpret_cast<RwUInt8*>(s->skinToBoneMatrices + bones);
  // Native skins are made with 0 vertices and have null vertex arrays, so code that walks vertices
  // must not be given one.
  s->vertexBoneIndices = vertices ? reinterpret_cast<RwUInt32*>(after) : nullptr;
  s->vertexBoneWeights = vertices ? reinterpret_cast<RwMatrixWeights*>(after + 4 * size_t(vertices)) : nullptr;
  return s;
}

// The stream holds four rows of three reals and one integer word: words 4 to 6 are up and word 7
// is pad1. All 16 are read before the matrix is touched, so a failed read leaves it as it was.
RwBool readMatrix(RwStream* s, RwMatrix* m) {
  RwInt32 w[16];
  for (RwInt32& v : w)
    if (!_rpPlgReadInt32(s, &v)) return FALSE;
  RwV3d* rows[4] = {&m->right, &m->up, &m->at, &m->pos};
  RwUInt32* fourth[4] = {&m->flags, &m->pad1, &m->pad2, &m->pad3};
  for (int r = 0; r < 4; ++r) {
    *rows[r] = {fromBits(RwUInt32(w[4 * r])), fromBits(RwUInt32(w[4 * r + 1])), fromBits(RwUInt32(w[4 * r + 2]))};
    *fourth[r] = RwUInt32(w[4 * r + 3]);
  }
  return TRUE;
}

// Keeps the word order of readMatrix; flags and padding go out as integers so that their bits
// survive.
RwBool writeMatrix(RwStream* s, const RwMatrix* m) {
  const RwV3d* rows[4] = {&m->right, &m->up, &m->at, &m->pos};
  const RwUInt32 fourth[4] = {m->flags, m->pad1, m->pad2, m->pad3};
  for (int r = 0; r < 4; ++r)
    if (!_rpPlgWriteReal(s, rows[r]->x) || !_rpPlgWriteReal(s, rows[r]->y) || !_rpPlgWriteReal(s, rows[r]->z) ||
        !_rpPlgWriteInt32(s, RwInt32(fourth[r])))
      return FALSE;
  return TRUE;
}

// All indices come first, then all weights, 20 bytes per vertex in total. The skin must have been
// made by newSkin for at least this many vertices.
RwBool readVertices(RwStream* s, RpSkin* skin, RwInt32 vertices) {
  for (RwInt32 v = 0; v < vertices; ++v) {
    RwInt32 i;
    if (!_rpPlgReadInt32(s, &i)) return FALSE;
    skin->vertexBoneIndices[v] = RwUInt32(i);
  }
  for (RwInt32 v = 0; v < vertices; ++v) {
    RwReal w[4];
    if (!_rpPlgReadReals(s, w, 4)) return FALSE;
    skin->vertexBoneWeights[v] = {w[0], w[1], w[2], w[3]};
  }
  return TRUE;
}

// For indices 0x00030201, weight 0 belongs to bone 1, weight 1 to bone 2 and weight 2 to bone 3.
RwUInt8 boneOf(const RpSkin* skin, RwInt32 v, RwInt32 j) { return RwUInt8(skin->vertexBoneIndices[v] >> (8 * j)); }
const RwReal* weightsOf(const RpSkin* skin, RwInt32 v) { return &skin->vertexBoneWeights[v].w0; }

// Every bone a weight names must have a matrix: the pipeline indexes them by it.
RwBool bonesInRange(const RpSkin* skin, RwInt32 vertices) {
  for (RwInt32 v = 0; v < vertices; ++v) {
    const RwReal* w = weightsOf(skin, v);
    // Weight 0 is checked even when it is zero, because prepareForConsole folds a slot into it
    // regardless. The other weights matter only when their bits are not zero.
    for (RwInt32 j = 0; j < 4; ++j)
      if ((j == 0 || bits(w[j]) != 0) && boneOf(skin, v, j) >= skin->numBones) {
        rwErrorRecord(E_RW_READ);
        return FALSE;
      }
  }
  return TRUE;
}

// Rebuilds what older layouts do not store: the largest weight count and the list of used bones.
// Call it after bonesInRange, with a list sized to numBones: the distinct bones found then cannot
// outgrow it.
void deriveWeightsAndBones(RpSkin* skin, RwInt32 vertices) {
  RwInt32 max = 1;
  // The maximum only grows, so each vertex is tested from the current one upwards. Weights 0.5,
  // 0.3, 0.2, 0 raise it from 1 to 3; a later vertex matters only if its fourth weight is set.
  for (RwInt32 v = 0; v < vertices && max < 4; ++v) {
    const RwReal* w = weightsOf(skin, v);
    while (max < 4 && bits(w[max]) != 0) ++max;
  }
  skin->maxNumWeightsForVertex = max;
  skin->numBoneIds = 0;
  for (RwInt32 v = 0; v < vertices; ++v) {
    const RwReal* w = weightsOf(skin, v);
    for (RwInt32 j = 0; j < max; ++j) {
      if (bits(w[j]) == 0) continue;
      RwUInt8 bone = boneOf(skin, v, j);
      bool listed = false;
      for (RwInt32 k = 0; k < skin->numBoneIds && !listed; ++k) listed = skin->boneIds[k] == bone;
      if (!listed) skin->boneIds[skin->numBoneIds++] = bone;
    }
  }
}

// Reads three words, then one block holding the remap bytes, the per-mesh pairs and the runs. With
// no meshes the three words are all there is.
RwBool readSplitData(RwStream* s, RpSkin* skin) {
  RwInt32 limit, meshes, runs;
  if (!_rpPlgReadInt32(s, &limit) || !_rpPlgReadInt32(s, &meshes) || !_rpPlgReadInt32(s, &runs)) return FALSE;
  skin->boneLimit = limit;
  if (meshes <= 0) return TRUE;
  // Computed in 64 bits so that large counts cannot wrap. For 30 bones, 4 meshes and 10 runs it is
  // 30 + 8 + 20 = 58 bytes.
  const RwUInt64 size = RwUInt64(skin->numBones) + 2 * RwUInt64(meshes) + 2 * RwUInt64(runs > 0 ? runs : 0);
  // Checked before allocating, so a corrupt count fails here and does not ask for a huge block.
  if (runs < 0 || size > _rwStreamBytesLeft(s)) {
    rwErrorRecord(E_RW_READ);
    return FALSE;
  }
  if (skin->meshBoneRemapIndices) RwFree(skin->meshBoneRemapIndices);
  skin->meshBoneRemapIndices = nullptr;
  skin->numMeshes = 0;
  auto* block = static_cast<RwUInt8*>(RwMalloc(size_t(size) ? size_t(size) : 1, rwMEMHINTDUR_GLOBAL | rwID_SKINPLUGIN));
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return FALSE;
  }
  std::memset(block, 0, size_t(size));
  if (!_rpPlgReadBytes(s, block, RwUInt32(size))) {
    RwFree(block);
    return FALSE;
  }
  // The counts and pointers are set only once the whole block is in, so numMeshes above 0 means
  // that the remap table exists.
  skin->numMeshes = meshes;
  skin->numRLE = runs;
  skin->meshBoneRemapIndices = block;
  skin->meshBoneRLECount = block + skin->numBones;
  skin->meshBoneRLE = skin->meshBoneRLECount + 2 * meshes;
  return TRUE;
}

// Must agree with what writeSplitData puts out: 12 bytes for the three words, then the block. The
// 58-byte block above gives 70.
RwInt32 splitSize(const RpSkin* s) { return s->numMeshes > 0 ? 12 + s->numBones + 2 * s->numMeshes + 2 * s->numRLE : 12; }

// Without meshes the run count is written as 0 too, whatever numRLE holds.
RwBool writeSplitData(RwStream* s, const RpSkin* skin) {
  const RwInt32 meshes = skin->numMeshes > 0 ? skin->numMeshes : 0;
  if (!_rpPlgWriteInt32(s, skin->boneLimit) || !_rpPlgWriteInt32(s, meshes) ||
      !_rpPlgWriteInt32(s, meshes ? skin->numRLE : 0))
    return FALSE;
  if (!meshes) return TRUE;
  return RwStreamWrite(s, skin->meshBoneRemapIndices, RwUInt32(skin->numBones + 2 * meshes + 2 * skin->numRLE)) !=
         nullptr;
}

// Replaces a geometry's skin from a stream: a second skin chunk leaves no record behind.
void installSkin(RpGeometry* g, RpSkin* skin) {
  // RpSkinGeometrySetSkin does not free the skin it replaces, so that happens here. Clearing the
  // field also stops its early return for an unchanged pointer.
  RpSkin*& field = rpSkinGeometryGetSkinField(g);
  if (field && field != skin) RpSkinDestroy(field);
  field = nullptr;
  RpSkinGeometrySetSkin(g, skin);
}

// Native data sits in a struct chunk of its own and has no per-vertex arrays, so the four vertex
// counts are read from the stream rather than counted.
RpSkin* readNative(RwStream* s) {
  RwUInt32 length, version;
  RwUInt32 type;
  if (!_rwStreamReadChunkHeader(s, &type, &length, &version, nullptr)) return nullptr;
  if (type != rwID_STRUCT) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  if (!rwVersionAcceptable(version)) {
    skinError(E_RW_BADVERSION);
    return nullptr;
  }
  RwInt32 platform, header;
  if (!_rpPlgReadInt32(s, &platform) || platform != kPlatform || !_rpPlgReadInt32(s, &header)) return nullptr;
  // Bones, used bones and weights per vertex are packed a byte each: 0x00031E20 means 32 bones, 30
  // used and 3 weights.
  const RwInt32 bones = header & 0xFF, used = (header >> 8) & 0xFF;
  RpSkin* skin = newSkin(bones, used, 0);
  if (!skin) return nullptr;
  skin->numBoneIds = used;
  skin->maxNumWeightsForVertex = (header >> 16) & 0xFF;
  bool ok = _rpPlgReadBytes(s, skin->boneIds, RwUInt32(used));
  for (RwInt32 b = 0; ok && b < bones; ++b) ok = readMatrix(s, &skin->skinToBoneMatrices[b]);
  ok = ok && _rpPlgReadInt32(s, &skin->numVertsOneWeight) && _rpPlgReadInt32(s, &skin->numVertsTwoWeights) &&
       _rpPlgReadInt32(s, &skin->numVertsThreeWeights) && _rpPlgReadInt32(s, &skin->numVertsFourWeights) &&
       readSplitData(s, skin);
  if (!ok) {
    RpSkinDestroy(skin);
    return nullptr;
  }
  return skin;
}

// Handles two layouts, told apart by the weight byte of the header. A zero marks the older one,
// which has no bone list or split data and puts an extra word before each matrix.
RpSkin* readOrdinary(RwStream* s, RwInt32 vertices) {
  RwInt32 header;
  if (!_rpPlgReadInt32(s, &header)) return nullptr;
  const RwInt32 bones = header & 0xFF, used = (header >> 8) & 0xFF, weights = (header >> 16) & 0xFF;
  const bool old = weights == 0;
  // Refuses counts that the stream cannot hold before memory is taken for them: 1000 vertices and
  // 30 bones need 20000 + 1920 = 21920 bytes.
  if (20 * RwUInt64(vertices) + 64 * RwUInt64(bones) > _rwStreamBytesLeft(s)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  // The older layout gets a list as long as the bone count, the most that deriveWeightsAndBones
  // can fill.
  RpSkin* skin = newSkin(bones, old ? bones : used, vertices);
  if (!skin) return nullptr;
  bool ok;
  if (!old) {
    skin->numBoneIds = used;
    ok = _rpPlgReadBytes(s, skin->boneIds, RwUInt32(used)) && readVertices(s, skin, vertices);
    skin->maxNumWeightsForVertex = weights > 4 ? 4 : weights;
    for (RwInt32 b = 0; ok && b < bones; ++b) ok = readMatrix(s, &skin->skinToBoneMatrices[b]);
    ok = ok && readSplitData(s, skin) && bonesInRange(skin, vertices);
  } else {
    ok = readVertices(s, skin, vertices);
    for (RwInt32 b = 0; ok && b < bones; ++b) ok = RwStreamSkip(s, 4) && readMatrix(s, &skin->skinToBoneMatrices[b]);
    ok = ok && bonesInRange(skin, vertices);
    if (ok) deriveWeightsAndBones(skin, vertices);
  }
  if (!ok) {
    RpSkinDestroy(skin);
    return nullptr;
  }
  return skin;
}

// ---------------------------------------------------------------- geometry extension

void* geomCtor(void* object, RwInt32 offset, RwInt32) {
  *RWPLUGINOFFSET(RpSkin*, object, offset) = nullptr;
  return object;
}

void* geomDtor(void* object, RwInt32 offset, RwInt32) {
  RpSkin*& skin = *RWPLUGINOFFSET(RpSkin*, object, offset);
  if (skin) RpSkinDestroy(skin);
  skin = nullptr;
  return object;
}

// The skin pointer is not carried over: with two geometries sharing one record, geomDtor would
// destroy it twice.
void* geomCopy(void* dst, const void*, RwInt32, RwInt32) { return dst; }

RwStream* geomRead(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* g = static_cast<RpGeometry*>(object);
  RpPlgChunk chunk;
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, RwUInt32(length));
  if (!s) return nullptr;
  // The geometry's flags and vertex count must already be set, since they choose the layout and
  // the array sizes.
  RpSkin* skin = (g->flags & kNative) ? readNative(s) : readOrdinary(s, g->numVertices);
  _rpPlgChunkClose(&chunk);
  if (!skin) return nullptr;
  installSkin(g, skin);
  return stream;
}

// Must match geomWrite byte for byte. Ordinary data with 100 vertices, 30 bones, 28 used and no
// split data takes 4 + 28 + 2000 + 1920 + 12 = 3964. Native data adds a 12-byte chunk header and
// six words.
RwInt32 geomSize(const void* object, RwInt32 offset, RwInt32) {
  const RpSkin* skin = *RWPLUGINOFFSETCONST(RpSkin* const, object, offset);
  if (!skin) return 0;
  const auto* g = static_cast<const RpGeometry*>(object);
  if (g->flags & kNative) return 12 + 24 + 64 * skin->numBones + skin->numBoneIds + splitSize(skin);
  return 4 + skin->numBoneIds + 20 * g->numVertices + 64 * skin->numBones + splitSize(skin);
}

// Needs a geometry that has a skin; geomSize gives 0 for one without.
RwStream* geomWrite(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  const RpSkin* skin = *RWPLUGINOFFSETCONST(RpSkin* const, object, offset);
  const auto* g = static_cast<const RpGeometry*>(object);
  // deriveWeightsAndBones yields a weight count of at least 1, so a skin read from an older layout
  // is written with a non-zero byte here and reads back as the newer one.
  const RwInt32 header = (skin->numBones & 0xFF) | (skin->numBoneIds & 0xFF) << 8 |
                         (skin->maxNumWeightsForVertex & 0xFF) << 16;
  if (g->flags & kNative) {
    if (!_rwStreamWriteVersionedChunkHeader(stream, rwID_STRUCT,
                                            24 + 64 * skin->numBones + skin->numBoneIds + splitSize(skin),
                                            rwLIBRARYCURRENTVERSION, rwLIBRARYBUILDNUM) ||
        !_rpPlgWriteInt32(stream, kPlatform) || !_rpPlgWriteInt32(stream, header) ||
        (skin->numBoneIds && !RwStreamWrite(stream, skin->boneIds, RwUInt32(skin->numBoneIds))))
      return nullptr;
    for (RwInt32 b = 0; b < skin->numBones; ++b)
      if (!writeMatrix(stream, &skin->skinToBoneMatrices[b])) return nullptr;
    if (!_rpPlgWriteInt32(stream, skin->numVertsOneWeight) || !_rpPlgWriteInt32(stream, skin->numVertsTwoWeights) ||
        !_rpPlgWriteInt32(stream, skin->numVertsThreeWeights) || !_rpPlgWriteInt32(stream, skin->numVertsFourWeights))
      return nullptr;
    return writeSplitData(stream, skin) ? stream : nullptr;
  }
  if (!_rpPlgWriteInt32(stream, header) ||
      (skin->numBoneIds && !RwStreamWrite(stream, skin->boneIds, RwUInt32(skin->numBoneIds))))
    return nullptr;
  for (RwInt32 v = 0; v < g->numVertices; ++v)
    if (!_rpPlgWriteInt32(stream, RwInt32(skin->vertexBoneIndices[v]))) return nullptr;
  // These weights already carry folded bone slots. On reading back, prepareForConsole clears those
  // bits before setting them, so repeated round trips do not add up.
  for (RwInt32 v = 0; v < g->numVertices; ++v)
    if (!_rpPlgWriteReals(stream, weightsOf(skin, v), 4)) return nullptr;
  for (RwInt32 b = 0; b < skin->numBones; ++b)
    if (!writeMatrix(stream, &skin->skinToBoneMatrices[b])) return nullptr;
  return writeSplitData(stream, skin) ? stream : nullptr;
}

// ---------------------------------------------------------------- atomic extension

void* atomicCtor(void* object, RwInt32 offset, RwInt32) {
  *RWPLUGINOFFSET(RpHAnimHierarchy*, object, offset) = nullptr;
  return object;
}

// A copied atomic shares the hierarchy; atomics do not own it.
void* atomicCopy(void* dst, const void* src, RwInt32 offset, RwInt32) {
  *RWPLUGINOFFSET(RpHAnimHierarchy*, dst, offset) = *RWPLUGINOFFSETCONST(HierarchyPtr, src, offset);
  return dst;
}

// Older files kept the skin with the atomic.
RwStream* atomicRead(RwStream* stream, RwInt32 length, void* object, RwInt32, RwInt32) {
  auto* a = static_cast<RpAtomic*>(object);
  RpPlgChunk chunk;
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, RwUInt32(length));
  if (!s) return nullptr;
  RpGeometry* g = a->geometry;
  if (!g || RpSkinGeometryGetSkin(g)) {
    // Already skinned (or nothing to skin): the chunk has been taken whole.
    _rpPlgChunkClose(&chunk);
    return stream;
  }
  const RwInt32 vertices = g->numVertices;
  RwInt32 bones;
  RpSkin* skin = nullptr;
  if (_rpPlgReadInt32(s, &bones) && RwStreamSkip(s, 4)) {
    // Each bone takes 76 bytes here, 12 skipped ones and a 64-byte matrix. The limit of 255 fits
    // the one-byte bone indices.
    if (bones < 0 || bones > 0xFF || 20 * RwUInt64(vertices) + 76 * RwUInt64(bones) > _rpPlgChunkLeft(&chunk)) {
      rwErrorRecord(E_RW_READ);
    } else if ((skin = newSkin(bones, bones, vertices))) {
      bool ok = readVertices(s, skin, vertices);
      for (RwInt32 b = 0; ok && b < bones; ++b) ok = RwStreamSkip(s, 12) && readMatrix(s, &skin->skinToBoneMatrices[b]);
      ok = ok && bonesInRange(skin, vertices);
      if (ok) {
        deriveWeightsAndBones(skin, vertices);
      } else {
        RpSkinDestroy(skin);
        skin = nullptr;
      }
    }
  }
  // Closed on success and failure alike, before the result is judged.
  _rpPlgChunkClose(&chunk);
  if (!skin) return nullptr;
  installSkin(g, skin);
  return stream;
}

// Nothing is written with the atomic, since geomWrite stores the skin with the geometry.
RwStream* atomicWrite(RwStream* stream, RwInt32, const void*, RwInt32, RwInt32) { return stream; }
RwInt32 atomicSize(const void*, RwInt32, RwInt32) { return 0; }

// Unskinned atomics keep the pipeline they have.
void selectPipe(RpAtomic* a) {
  if (a->geometry && RpSkinGeometryGetSkin(a->geometry)) a->pipeline = RpPDSGetPipe(rpSKINPIPEID);
}

// Goes by the geometry's skin and not by any chunk of the atomic, as atomicWrite leaves none.
RwBool atomicAlways(void* object, RwInt32, RwInt32) {
  selectPipe(static_cast<RpAtomic*>(object));
  return TRUE;
}

RwBool atomicRights(void* object, RwInt32, RwInt32, RwUInt32) {
  selectPipe(static_cast<RpAtomic*>(object));
  return TRUE;
}

// Folds each weight's bone slot into its lowest mantissa bits for the skinning microprogram.
void prepareForConsole(RpGeometry* g, RpSkin* skin) {
  // Counting starts afresh so that a skin prepared again is not counted twice.
  skin->numVertsOneWeight = skin->numVertsTwoWeights = skin->numVertsThreeWeights = skin->numVertsFourWeights = 0;
  RwInt32* counts[4] = {&skin->numVertsOneWeight, &skin->numVertsTwoWeights, &skin->numVertsThreeWeights,
                        &skin->numVertsFourWeights};
  for (RwInt32 v = 0; v < g->numVertices; ++v) {
    RwReal* w = &skin->vertexBoneWeights[v].w0;
    RwInt32 n = 0;
    // Bone 5 gives slot (5 + 1) * 4 = 0x18, so a weight of 0.5, bits 0x3F000000, becomes
    // 0x3F000018. With split data the bone first goes through the remap table. vertexBoneIndices
    // keeps the original number, so folding again gives the same result.
    for (RwInt32 j = 0; j < 4; ++j) {
      RwUInt32 bone = boneOf(skin, v, j);
      if (skin->numMeshes != 0 && bone < RwUInt32(skin->numBones)) bone = skin->meshBoneRemapIndices[bone];
      // This comparison also catches negative zero, which is rewritten as plain zero to agree with
      // the bit tests elsewhere.
      if (j > 0 && w[j] == 0.0f) {
        w[j] = fromBits(0);
        continue;
      }
      if (j > 0) ++n;
      // The slot keeps to its ten bits: a bone beyond the microprogram's 255 slots cannot
      // spill into the weight's value.
      w[j] = fromBits((bits(w[j]) & ~0x3FFu) | (((bone + 1) * 4) & 0x3FFu));
    }
    // n counts the weights beyond the first, so n = 2 adds to numVertsThreeWeights.
    ++*counts[n];
  }
}

}  // namespace

RwBool RpSkinPluginAttach() {
  // Registers no engine data, only the open and close calls; the state is in _rpSkinGlobals.
  if (RwEngineRegisterPlugin(0, rwID_SKINPLUGIN, skinOpen, skinClose) < 0) return FALSE;
  // The constructor doubles as destructor: clearing the pointer is enough, as the hierarchy is not
  // the atomic's to free.
  _rpSkinGlobals.atomicOffset =
      RpAtomicRegisterPlugin(sizeof(RpHAnimHierarchy*), rwID_SKINPLUGIN, atomicCtor, atomicCtor, atomicCopy);
  RpAtomicRegisterPluginStream(rwID_SKINPLUGIN, atomicRead, atomicWrite, atomicSize);
  RpAtomicSetStreamAlwaysCallBack(rwID_SKINPLUGIN, atomicAlways);
  RpAtomicSetStreamRightsCallBack(rwID_SKINPLUGIN, atomicRights);
  _rpSkinGlobals.geometryOffset = RpGeometryRegisterPlugin(sizeof(RpSkin*), rwID_SKINPLUGIN, geomCtor, geomDtor, geomCopy);
  RpGeometryRegisterPluginStream(rwID_SKINPLUGIN, geomRead, geomWrite, geomSize);
  return TRUE;
}

// Stores the pointer only; the hierarchy must outlive its use by the atomic, and null detaches it.
RpAtomic* RpSkinAtomicSetHAnimHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy) {
  rpSkinAtomicGetHierarchyField(atomic) = hierarchy;
  return atomic;
}

RpHAnimHierarchy* RpSkinAtomicGetHAnimHierarchy(const RpAtomic* atomic) {
  return *RWPLUGINOFFSETCONST(HierarchyPtr, atomic, _rpSkinGlobals.atomicOffset);
}

RpSkin* RpSkinGeometryGetSkin(RpGeometry* geometry) { return rpSkinGeometryGetSkinField(geometry); }

// Attaches a skin without freeing the one before, which stays the caller's to destroy. From then
// on geomDtor destroys the attached skin, so one record belongs to one geometry.
RpGeometry* RpSkinGeometrySetSkin(RpGeometry* geometry, RpSkin* skin) {
  RpSkin*& field = rpSkinGeometryGetSkinField(geometry);
  if (field == skin) return geometry;
  field = skin;
  // Native skins are left alone: they have no vertex arrays to fold slots into.
  if (skin && !(geometry->flags & kNative)) prepareForConsole(geometry, skin);
  return geometry;
}

// Takes a non-null skin and does not clear a geometry's pointer to it, so the caller must. The
// null result can be assigned straight to that pointer.
RpSkin* RpSkinDestroy(RpSkin* skin) {
  if (skin->unaligned) RwFree(skin->unaligned);
  if (skin->meshBoneRemapIndices) RwFree(skin->meshBoneRemapIndices);
  RwFreeListFree(_rpSkinGlobals.freeList, skin);
  return nullptr;
}

// Points at numBones matrices inside the skin's data block, valid until RpSkinDestroy.
const RwMatrix* RpSkinGetSkinToBoneMatrices(RpSkin* skin) { return skin->skinToBoneMatrices; }
