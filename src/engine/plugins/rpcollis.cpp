// The collision plugin: trees on geometries and world sectors, their memory and their stream data.
#include "engine/plugins/rpcollis.h"

#include <cstring>

#include "core/memory.h"
#include "engine/plugins/rpboundread.h"

RwInt32 _rpCollisionNumInstances = 0;
RwInt32 _rpCollisionGlobalRefOffset = -1, _rpCollisionAtomicRefOffset = -1, _rpCollisionWorldSectorDataOffset = -1,
        _rpCollisionGeometryDataOffset = -1;

namespace {

constexpr RwInt32 rpCOLLTREESTRUCTSIZE = 36;

void rwPutLEUInt16(RwUInt8* p, RwUInt16 v) {
  p[0] = RwUInt8(v);
  p[1] = RwUInt8(v >> 8);
}
void rwPutLEUInt32(RwUInt8* p, RwUInt32 v) {
  for (int i = 0; i < 4; ++i) p[i] = RwUInt8(v >> (8 * i));
}
void rwPutLEReal(RwUInt8* p, RwReal r) {
  RwUInt32 v;
  std::memcpy(&v, &r, 4);
  rwPutLEUInt32(p, v);
}

RpCollTree*& treeOf(void* object, RwInt32 offset) { return *RWPLUGINOFFSET(RpCollTree*, object, offset); }
RpCollTree* treeOf(const void* object, RwInt32 offset) {
  return *reinterpret_cast<RpCollTree* const*>(static_cast<const RwUInt8*>(object) + offset);
}

void* CollisionOpen(void* instance, RwInt32 offset, RwInt32) {
  ++_rpCollisionNumInstances;
  *RWPLUGINOFFSET(RwInt32, instance, offset) = 0;
  return instance;
}

void* CollisionClose(void* instance, RwInt32, RwInt32) {
  --_rpCollisionNumInstances;
  return instance;
}

void* CollisionAtomicInit(void* object, RwInt32 offset, RwInt32) {
  *RWPLUGINOFFSET(RwInt32, object, offset) = 0;
  return object;
}

void* CollisionDataConstructor(void* object, RwInt32 offset, RwInt32) {
  treeOf(object, offset) = nullptr;
  return object;
}

void* CollisionDataDestructor(void* object, RwInt32 offset, RwInt32) {
  RpCollTree*& t = treeOf(object, offset);
  if (t) _rpCollTreeDestroy(t);
  t = nullptr;
  return object;
}

RpCollTreeSide readSide(const RwUInt8* b) {
  return {b[0], b[1], rwLEUInt16(b + 2), rwLEReal(b + 4)};
}

// A tree from the file is checked before any walk trusts it: every split is reached once from
// above (child indices grow), no deeper than the walks' stacks, on an axis of a vector; leaves
// cover the positions 0 to numTriangles - 1 left to right; every position names a triangle of
// the owner.
bool treeIsSound(const RpCollTree* t, RwInt32 ownerTriangles) {
  if (t->map) {
    for (RwInt32 i = 0; i < t->numTriangles; ++i)
      if (t->map[i] >= ownerTriangles) return false;
  } else if (t->numTriangles > ownerTriangles) {
    return false;
  }
  if (!t->numSplits) return true;
  // Depth first, left before right: the leaves must come in position order.
  struct Pending {
    RpCollTreeSide side;
    RwInt32 parent;
    RwInt32 depth;
  } stack[rpCOLLTREEMAXDEPTH + 2];
  RwInt32 top = 0;
  stack[0] = {{0, rpCOLLTREESPLITCONTENTS, 0, 0.0f}, -1, 0};
  RwInt32 next = 0, visited = 0;
  while (top >= 0) {
    Pending p = stack[top--];
    if (p.side.contents != rpCOLLTREESPLITCONTENTS) {
      if (p.side.contents > rpCOLLTREEMAXLEAF || p.side.index != next) return false;
      next += p.side.contents;
      continue;
    }
    // A tree reaches each split once: more visits mean shared children.
    if (RwInt32(p.side.index) <= p.parent || p.side.index >= t->numSplits || p.depth >= rpCOLLTREEMAXDEPTH ||
        ++visited > t->numSplits)
      return false;
    const RpCollTreeSplit& s = t->splits[p.side.index];
    if ((s.leftNode.type & 12) == 12) return false;
    stack[++top] = {s.rightNode, p.side.index, p.depth + 1};
    stack[++top] = {s.leftNode, p.side.index, p.depth + 1};
  }
  return next == t->numTriangles;
}

}  // namespace

RpCollTree* _rpCollTreeCreate(RwUInt16 numTriangles, RwUInt16 numSplits, const RwBBox* bbox, RwUInt32 flags) {
  // Header, the splits on a 16-byte boundary, the map on a 2-byte one, in one block.
  size_t size = sizeof(RpCollTree);
  size_t splitsAt = 0, mapAt = 0;
  if (numSplits) {
    splitsAt = (size + 15) & ~size_t(15);
    size = splitsAt + sizeof(RpCollTreeSplit) * numSplits;
  }
  if (flags & rpCOLLTREEMAPPED) {
    mapAt = (size + 1) & ~size_t(1);
    size = mapAt + sizeof(RwUInt16) * numTriangles;
  }
  auto* block = static_cast<RwUInt8*>(custom_malloc(u32(size + 15), 0x30000 | rwID_COLLTREE, "ctdata", 92));
  if (!block) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // The allocator's blocks are 16-byte aligned: the offsets above hold in memory.
  auto* t = reinterpret_cast<RpCollTree*>(block);
  t->flags = flags;
  t->bbox = *bbox;
  t->numTriangles = numTriangles;
  t->numSplits = numSplits;
  t->splits = numSplits ? reinterpret_cast<RpCollTreeSplit*>(block + splitsAt) : nullptr;
  t->map = (flags & rpCOLLTREEMAPPED) ? reinterpret_cast<RwUInt16*>(block + mapAt) : nullptr;
  return t;
}

void _rpCollTreeDestroy(RpCollTree* tree) { custom_free(tree); }

RwInt32 _rpCollTreeStreamGetSize(const RpCollTree* tree) {
  RwInt32 size = 48 + 16 * tree->numSplits;
  if (tree->flags & rpCOLLTREEMAPPED) size += 2 * tree->numTriangles;
  return size;
}

RpCollTree* _rpCollTreeStreamWrite(RpCollTree* tree, RwStream* stream) {
  const RwInt32 length = _rpCollTreeStreamGetSize(tree);
  if (!_rwStreamWriteVersionedChunkHeader(stream, rwID_COLLTREE, length, rwLIBRARYCURRENTVERSION, rwLIBRARYBUILDNUM) ||
      !_rwStreamWriteVersionedChunkHeader(stream, rwID_STRUCT, length - 12, rwLIBRARYCURRENTVERSION,
                                          rwLIBRARYBUILDNUM))
    return nullptr;
  // The stream keeps the minimum corner first.
  RwUInt8 rec[rpCOLLTREESTRUCTSIZE];
  const RwReal corners[6] = {tree->bbox.inf.x, tree->bbox.inf.y, tree->bbox.inf.z,
                             tree->bbox.sup.x, tree->bbox.sup.y, tree->bbox.sup.z};
  rwPutLEUInt32(rec, tree->flags);
  for (int i = 0; i < 6; ++i) rwPutLEReal(rec + 4 + 4 * i, corners[i]);
  rwPutLEUInt32(rec + 28, tree->numTriangles);
  rwPutLEUInt32(rec + 32, tree->numSplits);
  if (!RwStreamWrite(stream, rec, sizeof rec)) return nullptr;
  for (RwInt32 i = 0; i < tree->numSplits; ++i) {
    RwUInt8 b[16];
    const RpCollTreeSide* sides[2] = {&tree->splits[i].leftNode, &tree->splits[i].rightNode};
    for (int k = 0; k < 2; ++k) {
      b[8 * k] = sides[k]->type;
      b[8 * k + 1] = sides[k]->contents;
      rwPutLEUInt16(b + 8 * k + 2, sides[k]->index);
      rwPutLEReal(b + 8 * k + 4, sides[k]->value);
    }
    if (!RwStreamWrite(stream, b, sizeof b)) return nullptr;
  }
  if (tree->map &&
      !RwStreamWriteInt16(stream, reinterpret_cast<const RwInt16*>(tree->map), 2 * RwUInt32(tree->numTriangles)))
    return nullptr;
  return tree;
}

namespace {

bool isGeometry(const void* object) { return static_cast<const RwObject*>(object)->type == rpGEOMETRY; }

RwInt32 ownerTriangles(const void* object) {
  if (isGeometry(object)) return static_cast<const RpGeometry*>(object)->numTriangles;
  return static_cast<const RpWorldSector*>(object)->numTriangles;
}

// The current layout: chunk 0x2C holding a structure chunk.
RpCollTree* _rpCollTreeStreamRead(RpBoundedReader* r) {
  RwUInt32 length;
  if (!r->findChunk(rwID_COLLTREE, &length)) return nullptr;
  RpBoundedReader tr{r->stream, length};
  r->left -= length;
  RwUInt32 structLength;
  if (!tr.findChunk(rwID_STRUCT, &structLength)) return nullptr;
  RpBoundedReader sr{r->stream, structLength};
  tr.left -= structLength;
  RwUInt8 rec[rpCOLLTREESTRUCTSIZE];
  if (!sr.bytes(rec, sizeof rec)) return nullptr;
  const RwUInt32 flags = rwLEUInt32(rec);
  const RwUInt16 numTriangles = RwUInt16(rwLEUInt32(rec + 28)), numSplits = RwUInt16(rwLEUInt32(rec + 32));
  const RwBBox box{{rwLEReal(rec + 16), rwLEReal(rec + 20), rwLEReal(rec + 24)},
                   {rwLEReal(rec + 4), rwLEReal(rec + 8), rwLEReal(rec + 12)}};
  // The arrays must fit the structure before anything is sized from them.
  if (16u * numSplits + ((flags & rpCOLLTREEMAPPED) ? 2u * numTriangles : 0u) > sr.left) return nullptr;
  RpCollTree* t = _rpCollTreeCreate(numTriangles, numSplits, &box, flags);
  if (!t) return nullptr;
  for (RwInt32 i = 0; i < numSplits; ++i) {
    RwUInt8 b[16];
    if (!sr.bytes(b, sizeof b)) {
      _rpCollTreeDestroy(t);
      return nullptr;
    }
    t->splits[i] = {readSide(b), readSide(b + 8)};
  }
  for (RwInt32 i = 0; t->map && i < numTriangles; ++i) {
    RwUInt8 b[2];
    if (!sr.bytes(b, 2)) {
      _rpCollTreeDestroy(t);
      return nullptr;
    }
    t->map[i] = rwLEUInt16(b);
  }
  if (!sr.finish() || !tr.finish()) {
    _rpCollTreeDestroy(t);
    return nullptr;
  }
  return t;
}

// The older layout: numSplits + 1 and numTriangles already read, the box taken from the owner.
// A leaf of 240 triangles or more sets *error and gives no tree.
RpCollTree* _rpCollTreeStreamReadPre36001(RpBoundedReader* r, RwInt32 numTriangles, RwInt32 numSplits,
                                          const RwBBox* box, RwInt32* error) {
  if (numTriangles < 0 || numTriangles > 0xFFFF || numSplits < 0 || numSplits > 0xFFFF) return nullptr;
  // Splits take 16 bytes, leaves (numSplits + 1 of them) and map entries 4 each.
  if (RwUInt64(numSplits) * 16 + (RwUInt64(numSplits) + 1) * 4 + RwUInt64(numTriangles) * 4 > r->left) return nullptr;
  RpCollTree* t = _rpCollTreeCreate(RwUInt16(numTriangles), RwUInt16(numSplits), box, rpCOLLTREEMAPPED);
  if (!t) return nullptr;
  auto fail = [&]() -> RpCollTree* {
    _rpCollTreeDestroy(t);
    return nullptr;
  };
  if (!numSplits) {
    if (!r->skip(4)) return fail();
  } else {
    for (RwInt32 i = 0; i < numSplits; ++i) {
      RwUInt32 a, b;
      RwReal lv, rv;
      if (!r->uint32(&a) || !r->uint32(&b) || !r->real(&lv) || !r->real(&rv)) return fail();
      const RwUInt8 axis = RwUInt8(a >> 16);
      RpCollTreeSplit& s = t->splits[i];
      s.leftNode = {RwUInt8(axis | 1), RwUInt8(((a >> 8) & 0xFF) == 2 ? 0xFF : 0), RwUInt16(b >> 16), lv};
      s.rightNode = {axis, RwUInt8((a & 0xFF) == 2 ? 0xFF : 0), RwUInt16(b & 0xFFFF), rv};
      if ((axis & 12) == 12) return fail();
    }
    // Leaf words follow in depth-first order, left before right.
    struct Pending {
      RpCollTreeSide* side;
      RwInt32 parent;
      RwInt32 depth;
    } stack[rpCOLLTREEMAXDEPTH + 2];
    RpCollTreeSide root{0, rpCOLLTREESPLITCONTENTS, 0, 0.0f};
    RwInt32 top = 0, visited = 0;
    stack[0] = {&root, -1, 0};
    while (top >= 0) {
      Pending p = stack[top--];
      RpCollTreeSide* side = p.side;
      if (side->contents == rpCOLLTREESPLITCONTENTS) {
        // Each split is reached from above (indices grow), no deeper than the stacks allow.
        if (side->index >= numSplits || RwInt32(side->index) <= p.parent || p.depth >= rpCOLLTREEMAXDEPTH ||
            ++visited > numSplits)
          return fail();
        RpCollTreeSplit& s = t->splits[side->index];
        stack[++top] = {&s.rightNode, side->index, p.depth + 1};
        stack[++top] = {&s.leftNode, side->index, p.depth + 1};
        continue;
      }
      RwUInt32 word;
      if (!r->uint32(&word)) return fail();
      if ((word >> 16) > rpCOLLTREEMAXLEAF) {
        *error = 1;
        RwError e{RwInt32(rwID_COLLISPLUGIN), 1};
        RwErrorSet(&e);
        return fail();
      }
      side->contents = RwUInt8(word >> 16);
      side->index = RwUInt16(word);
    }
  }
  for (RwInt32 i = 0; i < numTriangles; ++i) {
    RwUInt32 word;
    if (!r->uint32(&word)) return fail();
    t->map[i] = RwUInt16(word);
  }
  return t;
}

RwInt32 CollisionDataStreamGetSize(const void* object, RwInt32 offset, RwInt32) {
  const RpCollTree* t = treeOf(object, offset);
  return t ? _rpCollTreeStreamGetSize(t) + 16 : 0;
}

RwStream* CollisionDataStreamWrite(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  RpCollTree* t = treeOf(object, offset);
  if (!t) return stream;
  RwInt32 version = RwInt32(RwEngineGetVersion());
  if (!RwStreamWriteInt32(stream, &version, 4) || !_rpCollTreeStreamWrite(t, stream)) return nullptr;
  return stream;
}

RwStream* CollisionDataStreamRead(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32) {
  RpCollTree*& slot = treeOf(object, offset);
  if (slot) _rpCollTreeDestroy(slot);
  slot = nullptr;
  RpBoundedReader r{stream, RwUInt32(length)};
  RwInt32 v;
  RpCollTree* t = nullptr;
  auto corrupt = [&]() -> RwStream* {
    if (t) _rpCollTreeDestroy(t);
    rwErrorRecord(E_RW_READ);
    return nullptr;
  };
  if (!r.int32(&v)) return corrupt();
  if (v >= rpCOLLTREEFIRSTCHUNKVERSION) {
    t = _rpCollTreeStreamRead(&r);
  } else {
    // The older layout's first word is the split count + 1.
    RwInt32 numTriangles;
    if (v < 1 || !r.int32(&numTriangles)) return corrupt();
    RwBBox box;
    if (isGeometry(object)) {
      const RpGeometry* g = static_cast<const RpGeometry*>(object);
      const RwSphere& s = g->morphTarget ? g->morphTarget[0].boundingSphere : RwSphere{{0, 0, 0}, 0};
      box = {{s.center.x + s.radius, s.center.y + s.radius, s.center.z + s.radius},
             {s.center.x - s.radius, s.center.y - s.radius, s.center.z - s.radius}};
    } else {
      box = static_cast<const RpWorldSector*>(object)->tightBoundingBox;
    }
    RwInt32 error = 0;
    t = _rpCollTreeStreamReadPre36001(&r, numTriangles, v - 1, &box, &error);
    // A leaf too large for the tree: the object is read without collision data.
    if (error) return r.finish() ? stream : nullptr;
  }
  if (!t || !treeIsSound(t, ownerTriangles(object)) || !r.finish()) return corrupt();
  slot = t;
  return stream;
}

}  // namespace

RwBool RpCollisionPluginAttach() {
  _rpCollisionGlobalRefOffset = RwEngineRegisterPlugin(4, rwID_COLLISPLUGIN, CollisionOpen, CollisionClose);
  if (_rpCollisionGlobalRefOffset < 0) return FALSE;
  _rpCollisionAtomicRefOffset = RpAtomicRegisterPlugin(4, rwID_COLLISPLUGIN, CollisionAtomicInit, nullptr, nullptr);
  if (_rpCollisionAtomicRefOffset < 0) return FALSE;
  _rpCollisionWorldSectorDataOffset = RpWorldSectorRegisterPlugin(
      sizeof(RpCollTree*), rwID_COLLISPLUGIN, CollisionDataConstructor, CollisionDataDestructor, nullptr);
  if (_rpCollisionWorldSectorDataOffset < 0 ||
      RpWorldSectorRegisterPluginStream(rwID_COLLISPLUGIN, CollisionDataStreamRead, CollisionDataStreamWrite,
                                        CollisionDataStreamGetSize) < 0)
    return FALSE;
  _rpCollisionGeometryDataOffset = RpGeometryRegisterPlugin(sizeof(RpCollTree*), rwID_COLLISPLUGIN,
                                                            CollisionDataConstructor, CollisionDataDestructor, nullptr);
  if (_rpCollisionGeometryDataOffset < 0 ||
      RpGeometryRegisterPluginStream(rwID_COLLISPLUGIN, CollisionDataStreamRead, CollisionDataStreamWrite,
                                     CollisionDataStreamGetSize) < 0)
    return FALSE;
  return TRUE;
}

// The offsets are those of the last attach, which outlive the engine it was made for: they hold only
// while an engine started with the plugin runs (one whose start opened the plugin's globals). An
// engine brought up again without the plugin has objects without the plugin's words.
static bool attachedToTheRunningEngine(RwInt32 offset) { return offset >= 0 && _rpCollisionNumInstances > 0; }

RpCollTree* _rpCollisionGeometryGetTree(const RpGeometry* geometry) {
  return attachedToTheRunningEngine(_rpCollisionGeometryDataOffset) ? treeOf(geometry, _rpCollisionGeometryDataOffset)
                                                                      : nullptr;
}

RpCollTree* _rpCollisionWorldSectorGetTree(const RpWorldSector* sector) {
  return attachedToTheRunningEngine(_rpCollisionWorldSectorDataOffset)
             ? treeOf(sector, _rpCollisionWorldSectorDataOffset)
             : nullptr;
}
