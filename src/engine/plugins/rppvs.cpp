// The potentially-visible-set plugin.
#include "engine/plugins/rppvs.h"

#include <cmath>
#include <cstring>

#include "core/memory.h"
#include "engine/plugins/rpboundread.h"
#include "platform/vmath.h"

// Shared by the whole plugin: RpPVSPluginAttach fills in the offsets, and the callbacks below
// point world at the one they last constructed, read or wrote.
rpPVSGlobalVars rpPVSGlobals{nullptr, -1, -1, 0, 0, 0, 0.0f};

namespace {

void pvsError(RwInt32 code) {
  RwError e{RwInt32(rwID_PVSPLUGIN), code};
  RwErrorSet(&e);
}

// Sector callback that counts through data; returning the sector keeps the walk going.
RpWorldSector* PVSGetNumSectors(RpWorldSector* sector, void* data) {
  if (!sector || !data) {
    pvsError(E_RW_NULLP);
    return nullptr;
  }
  ++*static_cast<RwInt32*>(data);
  return sector;
}

// The offset is the byte position of a component in RwV3d: 0 for x, 4 for y, otherwise z.
inline RwReal& atOffset(RwV3d& v, RwInt32 offset) { return offset == 0 ? v.x : offset == 4 ? v.y : v.z; }

// Cuts a box in two at a plane: x from 0 to 10 cut at 4 gives 0 to 4 on the left and 4 to 10 on
// the right.
void PVSDivideBox(const RwBBox* box, RwBBox* left, RwBBox* right, RwInt32 axis, RwReal value) {
  *left = *box;
  *right = *box;
  atOffset(left->sup, axis) = value;
  atOffset(right->inf, axis) = value;
}

RwReal length(const RwV3d& a, const RwV3d& b) {
  RwV3d d{a.x - b.x, a.y - b.y, a.z - b.z};
  return RwV3dLength(&d);
}

// Walks down the sector tree, narrowing the box at each plane. A type of 0 or more is a plane
// sector whose type doubles as the axis offset; a negative one is a world sector. Each leaf gets
// its region, the part of the world box the planes leave it, beside the bounds of its own bounding
// box.
RpSector* PVSCalculateSectorBounds(RpSector* sector, const RwBBox* box) {
  if (!sector) return nullptr;
  if (sector->type >= 0) {
    auto* p = reinterpret_cast<RpPlaneSector*>(sector);
    RwBBox left, right;
    PVSDivideBox(box, &left, &right, p->type, p->value);
    PVSCalculateSectorBounds(p->leftSubTree, &left);
    PVSCalculateSectorBounds(p->rightSubTree, &right);
    return sector;
  }
  RpPVSSectorData* d = RpPVSSectorGetData(reinterpret_cast<RpWorldSector*>(sector));
  const auto* ws = reinterpret_cast<const RpWorldSector*>(sector);
  d->regionMax = box->sup;
  d->regionMin = box->inf;
  d->boundsMax = ws->boundingBox.sup;
  d->boundsMin = ws->boundingBox.inf;
  d->regionDiagonal = length(d->regionMax, d->regionMin);
  return sector;
}

// Derives the region's centre and, per axis, how many halvings separate it from the longest axis,
// as a negative level. Extents of 8, 3 and 1.5 give ratios 1, 2.67 and 5.33, whose logarithms
// truncate to 0, 1 and 2, so the levels are 0, -1 and -2.
RpWorldSector* PVSCopyAndTagSectors(RpWorldSector* sector, void*) {
  RpPVSSectorData* d = RpPVSSectorGetData(sector);
  d->centre = {(d->regionMax.x + d->regionMin.x) / 2, (d->regionMax.y + d->regionMin.y) / 2,
               (d->regionMax.z + d->regionMin.z) / 2};
  const RwReal e[3] = {d->regionMax.x - d->regionMin.x, d->regionMax.y - d->regionMin.y,
                       d->regionMax.z - d->regionMin.z};
  RwReal m = e[0];
  if (e[1] > m) m = e[1];
  if (e[2] > m) m = e[2];
  for (int a = 0; a < 3; ++a) {
    // A flat axis (or a flat region, or one beyond the float range) has no ratio to the longest
    // one: it gets level 0.
    const RwReal ratio = e[a] > 0.0f ? m / e[a] : 0.0f;
    // The negated comparison also catches a NaN ratio, which a plain `ratio < 1.0f` would let
    // through to the integer conversion.
    if (!(ratio >= 1.0f) || !std::isfinite(ratio)) {
      d->levels[a] = 0;
      continue;
    }
    d->levels[a] = -RwInt32(vm_log2f(ratio));
  }
  return sector;
}

// Steps shared by the constructor and the reader: count the sectors, measure the world, tag them.
void PVSWorldSetUp(RpWorld* world) {
  RpPVSWorldData* w = RpPVSWorldGetData(world);
  w->numSectors = _rpPVSWorldGetNumWorldSectors(world);
  rpPVSGlobals.diagonal = length(world->boundingBox.sup, world->boundingBox.inf);
  // Must come before the tagging walk, which reads the regions stored here.
  PVSCalculateSectorBounds(world->rootSector, &world->boundingBox);
  RpWorldForAllWorldSectors(world, PVSCopyAndTagSectors, nullptr);
}

void* PVSWorldConstructor(void* object, RwInt32 offset, RwInt32) {
  auto* world = static_cast<RpWorld*>(object);
  std::memset(RWPLUGINOFFSET(RpPVSWorldData, object, offset), 0, sizeof(RpPVSWorldData));
  rpPVSGlobals.minusOne = -1;
  rpPVSGlobals.one0 = rpPVSGlobals.one1 = 1;
  rpPVSGlobals.world = world;
  // A world may be constructed before it has a sector tree; the set-up then waits for
  // PVSWorldReadChunk.
  if (world->rootSector) PVSWorldSetUp(world);
  return object;
}

void* PVSWorldDestructor(void* object, RwInt32 offset, RwInt32) {
  auto* world = static_cast<RpWorld*>(object);
  // Done first, while the saved render callback is still in the plugin data.
  RpPVSUnhook(world);
  RpPVSWorldData* w = RWPLUGINOFFSET(RpPVSWorldData, object, offset);
  if (w->hasPolyList) {
    // The sublists go first, because their heads live in the nodes the next call frees.
    for (rpPVSPoly* p = w->polyList; p; p = p->next) _rpPVSDestroyPoly(&p->subList);
    _rpPVSDestroyPolyList(&w->polyList);
    w->hasPolyList = 0;
  }
  rpPVSGlobals.world = nullptr;
  return object;
}

// Two 4-byte words, and only for a world that has a PVS.
RwInt32 PVSWorldGetChunkSize(const void* object, RwInt32 offset, RwInt32) {
  return RWPLUGINOFFSETCONST(RpPVSWorldData, object, offset)->hasPVS ? 8 : 0;
}

RwStream* PVSWorldWriteChunk(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  const RpPVSWorldData* w = RWPLUGINOFFSETCONST(RpPVSWorldData, object, offset);
  rpPVSGlobals.world = const_cast<RpWorld*>(static_cast<const RpWorld*>(object));
  RwInt32 words[2] = {w->hasPVS, w->hooked};
  return RwStreamWriteInt32(stream, words, sizeof words);
}

// A chunk shorter than its words is a corrupt file: the object's read fails.
RwStream* PVSWorldReadChunk(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32) {
  auto* world = static_cast<RpWorld*>(object);
  RpPVSWorldData* w = RWPLUGINOFFSET(RpPVSWorldData, object, offset);
  RpBoundedReader r{stream, RwUInt32(length)};
  RwInt32 hasPVS, hooked;
  // The hooked word is read to keep to the written layout, but its value is not used.
  if (!r.int32(&hasPVS) || !r.int32(&hooked) || !r.finish()) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  w->hasPVS = hasPVS;
  w->hooked = 0;  // a world read from a stream has no visibility render callback installed
  rpPVSGlobals.world = world;
  // Regions, centres and levels are not in the chunks, so they are computed again from the world.
  PVSWorldSetUp(world);
  return stream;
}

void* PVSSectorConstructor(void* object, RwInt32 offset, RwInt32) {
  RpPVSSectorData* d = RWPLUGINOFFSET(RpPVSSectorData, object, offset);
  // An id of -1 marks a sector without visibility data; PVSSectorGetChunkSize then reports no
  // chunk.
  d->sectorId = -1;
  d->mapLength = 0;
  d->third = 0;
  d->map = nullptr;
  d->word4 = 0;
  d->word5 = 3;
  d->word6 = 0;
  return object;
}

void* PVSSectorDestructor(void* object, RwInt32 offset, RwInt32) {
  RpPVSSectorData* d = RWPLUGINOFFSET(RpPVSSectorData, object, offset);
  d->sectorId = -1;
  d->mapLength = 0;
  // The sector owns its map, which comes from custom_malloc and so must go back through
  // custom_free.
  if (d->map) custom_free(d->map);
  d->map = nullptr;
  return object;
}

RwInt32 PVSSectorGetChunkSize(const void* object, RwInt32 offset, RwInt32) {
  const RpPVSSectorData* d = RWPLUGINOFFSETCONST(RpPVSSectorData, object, offset);
  // Three words and then the map: a 40-byte map makes a 52-byte chunk.
  return d->sectorId == -1 ? 0 : 12 + d->mapLength;
}

RwStream* PVSSectorWriteChunk(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  const RpPVSSectorData* d = RWPLUGINOFFSETCONST(RpPVSSectorData, object, offset);
  RwInt32 words[3] = {d->sectorId, d->mapLength, d->third};
  if (!RwStreamWriteInt32(stream, words, sizeof words)) return nullptr;
  if (d->mapLength > 0 && d->map && !RwStreamWrite(stream, d->map, RwUInt32(d->mapLength))) return nullptr;
  return stream;
}

// The map's length is bounded by the chunk: a negative one or one past its end is never a size.
RwStream* PVSSectorReadChunk(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32) {
  RpPVSSectorData* d = RWPLUGINOFFSET(RpPVSSectorData, object, offset);
  RpBoundedReader r{stream, RwUInt32(length)};
  RwInt32 sectorId, mapLength, third;
  if (!r.int32(&sectorId) || !r.int32(&mapLength) || !r.int32(&third) || mapLength < 0 ||
      RwUInt32(mapLength) > r.left) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RwUInt8* map = nullptr;
  // A zero length is valid and leaves the sector with a null map.
  if (mapLength) {
    map = static_cast<RwUInt8*>(custom_malloc(u32(mapLength), 0x30000 | rwID_PVSPLUGIN, "rppvs", 4277));
    if (!map) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
    if (!r.bytes(map, RwUInt32(mapLength))) {
      custom_free(map);
      rwErrorRecord(E_RW_READ);
      return nullptr;
    }
  }
  if (!r.finish()) {
    if (map) custom_free(map);
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  // The old map is replaced only once the whole chunk has been read, so each failure above leaves
  // the sector unchanged.
  if (d->map) custom_free(d->map);
  d->sectorId = sectorId;
  d->mapLength = mapLength;
  d->third = third;
  d->map = map;
  return stream;
}

}  // namespace

// Stores the offsets that RpPVSWorldGetData and RpPVSSectorGetData depend on, so it must precede
// their use. The first failed registration ends it with FALSE.
RwBool RpPVSPluginAttach() {
  rpPVSGlobals.world = nullptr;
  rpPVSGlobals.worldOffset = RpWorldRegisterPlugin(sizeof(RpPVSWorldData), rwID_PVSPLUGIN, PVSWorldConstructor,
                                                   PVSWorldDestructor, nullptr);
  if (rpPVSGlobals.worldOffset < 0 ||
      RpWorldRegisterPluginStream(rwID_PVSPLUGIN, PVSWorldReadChunk, PVSWorldWriteChunk, PVSWorldGetChunkSize) < 0)
    return FALSE;
  rpPVSGlobals.sectorOffset = RpWorldSectorRegisterPlugin(sizeof(RpPVSSectorData), rwID_PVSPLUGIN,
                                                          PVSSectorConstructor, PVSSectorDestructor, nullptr);
  if (rpPVSGlobals.sectorOffset < 0 ||
      RpWorldSectorRegisterPluginStream(rwID_PVSPLUGIN, PVSSectorReadChunk, PVSSectorWriteChunk,
                                        PVSSectorGetChunkSize) < 0)
    return FALSE;
  return TRUE;
}

RpPVSWorldData* RpPVSWorldGetData(RpWorld* world) {
  return RWPLUGINOFFSET(RpPVSWorldData, world, rpPVSGlobals.worldOffset);
}

RpPVSSectorData* RpPVSSectorGetData(RpWorldSector* sector) {
  return RWPLUGINOFFSET(RpPVSSectorData, sector, rpPVSGlobals.sectorOffset);
}

// Puts back the render callback saved in the world's data. The hooked flag makes a repeated call,
// or one on a world that was never hooked, do nothing instead of installing a null callback.
RpWorld* RpPVSUnhook(RpWorld* world) {
  RpPVSWorldData* w = RpPVSWorldGetData(world);
  if (w->hooked) {
    w->hooked = 0;
    RpWorldSetSectorRenderCallBack(world, w->savedRenderCallBack);
    w->savedRenderCallBack = nullptr;
  }
  return world;
}

// Gives -1 for a null world, so an error differs from an empty count of 0.
RwInt32 _rpPVSWorldGetNumWorldSectors(RpWorld* world) {
  if (!world) {
    pvsError(E_RW_NULLP);
    return -1;
  }
  RwInt32 n = 0;
  RpWorldForAllWorldSectors(world, PVSGetNumSectors, &n);
  return n;
}

void _rpPVSDestroyPoly(rpPVSPolyRecord** head) {
  rpPVSPolyRecord* p = *head;
  while (p) {
    // The link is read before its node is freed. The head is nulled at the end, so a second call
    // finds an empty list.
    rpPVSPolyRecord* next = p->next;
    custom_free(p);
    p = next;
  }
  *head = nullptr;
}

// Frees only the poly nodes, not their subList records; the caller releases those beforehand with
// _rpPVSDestroyPoly, as PVSWorldDestructor does.
void _rpPVSDestroyPolyList(rpPVSPoly** head) {
  rpPVSPoly* p = *head;
  while (p) {
    rpPVSPoly* next = p->next;
    custom_free(p);
    p = next;
  }
  *head = nullptr;
}
