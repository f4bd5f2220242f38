// The delta-morph pipe's mesh callbacks. A mesh's instance block holds, batch by batch, the base
// vertices and each target's deltas as ready VIF data behind DMA ref tags; per frame the bridge
// chains the base batch, the deltas of every target that weighs anything with its weight, and lets
// the per-target routine add them in VU1 before the main program draws the batch.
#include "engine/ps2/pdsdmorph.h"

#include <cstring>
#include <vector>

#include "engine/plugins/rpdmorph.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/ps2allcb.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skyvu1.h"
#include "engine/ps2/vu1g3.h"
#include "platform/vif/vif.h"

namespace {

constexpr RwUInt32 kTargetBase = 619, kTargetOffset = 177;
constexpr RwUInt32 kWeightEven = 618, kWeightOdd = 795;

// Clusters of a block, in the order they are sent.
constexpr RwUInt32 kPos = 1, kUV = 2, kCol = 4, kNrm = 8;

// Bytes per vertex of the clusters in `mask`.
RwUInt32 vertexBytes(RwUInt32 mask) {
  return (mask & kPos ? 12 : 0) + (mask & kUV ? 8 : 0) + (mask & kCol ? 4 : 0) + (mask & kNrm ? 4 : 0);
}
RwUInt32 clusterCount(RwUInt32 mask) {
  return (mask & kPos ? 1 : 0) + (mask & kUV ? 1 : 0) + (mask & kCol ? 1 : 0) + (mask & kNrm ? 1 : 0);
}
RwUInt32 align16(RwUInt32 v) { return (v + 15) & ~15u; }

rpDMorphGeometryData* dmorphOf(RpGeometry* g) {
  if (!g || _rwPluginRegistryGetPluginOffset(&geometryTKList, rwID_DMORPHPLUGIN) < 0) return nullptr;
  return rpDMorphGeometryGetData(g);
}

const RwReal* weightsOf(RpAtomic* a) {
  if (!a || _rwPluginRegistryGetPluginOffset(&atomicTKList, rwID_DMORPHPLUGIN) < 0) return nullptr;
  return rpDMorphAtomicGetData(a)->values;
}

RwUInt32 targetCount(RpGeometry* g) {
  const rpDMorphGeometryData* d = dmorphOf(g);
  return d && d->numDMorphTargets > 0 && d->dmorphTargets ? RwUInt32(d->numDMorphTargets) : 0;
}

// The per-target routine for the union of the targets' flags, and the clusters it reads.
SkyVU1Program* routineFor(RwUInt32 flags) {
  if (flags & rpDMORPHPRELITS) return &MTC_DMorphPUvCN;
  if (flags & (rpDMORPHTEXCOORDS | 0x80)) return &MTC_DMorphPUvN;
  if (flags & rpDMORPHNORMALS) return &MTC_DMorphPN;
  if (flags & rpDMORPHPOINTS) return &MTC_DMorphP;
  return &MTC_nullTransform;
}
RwUInt32 routineClusters(const SkyVU1Program* p) {
  if (p == &MTC_DMorphPUvCN) return kPos | kUV | kCol | kNrm;
  if (p == &MTC_DMorphPUvN) return kPos | kUV | kNrm;
  if (p == &MTC_DMorphPN) return kPos | kNrm;
  if (p == &MTC_DMorphP) return kPos;
  return 0;
}

RwUInt32 unionFlags(RpGeometry* g) {
  const rpDMorphGeometryData* d = dmorphOf(g);
  RwUInt32 flags = 0;
  for (RwUInt32 t = 0; t < targetCount(g); ++t) flags |= d->dmorphTargets[t].flags;
  return flags;
}

// The base clusters the state's instance flags and the node's attributes ask for.
RwUInt32 baseClusters(const RxPS2AllPipeState* s) {
  const RxPS2AllMatNodeData* d = s->meshNodeData;
  auto wanted = [&](RwUInt32 flag, RwUInt32 slot) {
    const RwUInt32 attr = d->clinfo[slot];
    return (s->meshInstance & flag) && (attr & CL_ATTRIB_REQUIRED) && !(attr & CL_ATTRIB_DONT_FILL);
  };
  return (wanted(rxINSTANCEXYZ, CL_XYZ) ? kPos : 0) | (wanted(rxINSTANCEUV, CL_UV) ? kUV : 0) |
         (wanted(rxINSTANCERGBA, CL_RGBA) ? kCol : 0) | (wanted(rxINSTANCENORMAL, CL_NORMAL) ? kNrm : 0);
}

// A target block carries the clusters its routine reads, whatever the target itself changes: the
// routine reads every target's block at the same places, so a cluster a target leaves alone is sent
// as zero deltas rather than left out (which would shift the clusters after it).
RwUInt32 targetClusters(const RxPS2AllPipeState* s, RpGeometry* g) {
  return baseClusters(s) & routineClusters(routineFor(unionFlags(g)));
}

// The mesh's vertices in drawing order: indices as they are, a fan turned into a list.
std::vector<RwUInt32> meshOrder(const RxPS2AllPipeState* s) {
  const RpMesh* m = s->mesh;
  const RwUInt32 n = m->numIndices;
  auto at = [&](RwUInt32 k) -> RwUInt32 { return m->indices ? m->indices[k] : k; };
  std::vector<RwUInt32> order;
  if (s->meshHeader->flags & rpMESHHEADERTRIFAN) {
    for (RwUInt32 k = 1; k + 1 < n; ++k) order.insert(order.end(), {at(0), at(k), at(k + 1)});
  } else {
    order.reserve(n);
    for (RwUInt32 k = 0; k < n; ++k) order.push_back(at(k));
  }
  return order;
}

struct Batching {
  RwUInt32 size;     // vertices per batch
  RwUInt32 overlap;  // vertices a batch repeats of the one before
  RwUInt32 count;
};

// Strips continue from batch to batch over two shared vertices. A triangle list cannot share
// vertices between batches without losing the triangle that straddles them, so its batches hold
// whole triangles and share none.
Batching batching(const RxPS2AllPipeState* s, RwUInt32 vertices) {
  const RxPS2AllMatNodeData* d = s->meshNodeData;
  RwUInt32 size = (d->strip.vuBufferSize / 4) & ~1u;
  const bool strip = (s->meshHeader->flags & rpMESHHEADERTRISTRIP) != 0;
  Batching b{size, strip ? 2u : 0u, 0};
  if (!strip) b.size = size - size % 3;
  if (b.size <= b.overlap || vertices == 0) return b;
  if (strip)
    b.count = vertices < 2 ? 1 : (vertices - 2) / (b.size - 2) + 1;
  else
    b.count = (vertices + b.size - 1) / b.size;
  return b;
}

RwUInt32 batchVertices(const Batching& b, RwUInt32 vertices, RwUInt32 k) {
  const RwUInt32 first = k * (b.size - b.overlap);
  const RwUInt32 left = vertices > first ? vertices - first : 0;
  return left < b.size ? left : b.size;
}

RwUInt32 baseBlockBytes(RwUInt32 mask, RwUInt32 n) { return align16(20 + 4 * clusterCount(mask) + n * vertexBytes(mask)); }
RwUInt32 targetBlockBytes(RwUInt32 mask, RwUInt32 n) { return align16(12 + 4 * clusterCount(mask) + n * vertexBytes(mask)); }

// Where everything lies in the entry's data, from the standard header's start.
struct Layout {
  RwUInt32 targets, batches;
  Batching batching;
  RwUInt32 baseMask, targetMask;
  RwUInt32 tableAt, tagsAt, blocksAt, end;
  bool fits;  // within what an entry can hold; otherwise the places are not set
};

// An entry's size is a 32-bit count that the resource heap takes as signed: a layout larger than
// that (a long mesh under many targets) can have no entry. The size asked for it then is one no
// heap gives.
constexpr RwUInt64 kMaxEntryBytes = 0x7FFFFFFFu;
constexpr RwUInt32 kNoEntry = 0x80000000u;

Layout layoutOf(const RxPS2AllPipeState* s, std::uintptr_t start) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  Layout l{};
  const RwUInt32 vertices = RwUInt32(meshOrder(s).size());
  l.targets = targetCount(a->geometry);
  l.batching = batching(s, vertices);
  l.batches = l.batching.count;
  l.baseMask = baseClusters(s);
  l.targetMask = targetClusters(s, a->geometry);
  const RwUInt32 headerAt = RwUInt32(sizeof(rwPS2AllResEntryHeader));
  l.tableAt = headerAt + RwUInt32(sizeof(PDSDMorphHeader));
  // The whole counted first in 64 bits, with room for the two alignments and the caller's.
  RwUInt64 total = RwUInt64(l.tableAt) + RwUInt64(l.targets) * sizeof(PDSDMorphTargetBatches) +
                   16 * RwUInt64(l.batches) * (1 + RwUInt64(l.targets)) + 64;
  for (RwUInt32 k = 0; k < l.batches && total <= kMaxEntryBytes; ++k) {
    const RwUInt32 n = batchVertices(l.batching, vertices, k);
    total += baseBlockBytes(l.baseMask, n) + RwUInt64(l.targets) * targetBlockBytes(l.targetMask, n);
  }
  l.fits = total <= kMaxEntryBytes;
  if (!l.fits) return l;
  const RwUInt32 tableEnd = l.tableAt + l.targets * RwUInt32(sizeof(PDSDMorphTargetBatches));
  auto alignAbs = [start](RwUInt32 off) { return RwUInt32(align16(RwUInt32((start + off) & 0xFFFFFFFFu)) - RwUInt32(start & 0xFFFFFFFFu)); };
  l.tagsAt = alignAbs(tableEnd);
  l.blocksAt = alignAbs(l.tagsAt + 16 * l.batches * (1 + l.targets));
  RwUInt32 blocks = 0;
  for (RwUInt32 k = 0; k < l.batches; ++k) {
    const RwUInt32 n = batchVertices(l.batching, vertices, k);
    blocks += baseBlockBytes(l.baseMask, n) + l.targets * targetBlockBytes(l.targetMask, n);
  }
  l.end = l.blocksAt + blocks;
  return l;
}

void putTag(RwUInt32* tag, RwUInt32 bytes, const void* block) {
  tag[0] = 0x30000000u | ((bytes + 15) / 16);
  tag[1] = ee_addr(block);
  tag[2] = ee_addr(block);
  tag[3] = 0;
}

// Where the data of a target lies: the vertex's slot among its deltas, or -1.
std::vector<RwInt32> deltaSlots(const RpDMorphTarget* t, RwInt32 vertices) {
  std::vector<RwInt32> slots(size_t(vertices > 0 ? vertices : 0), -1);
  for (RwInt32 v = 0; v < vertices; ++v) {
    RwInt32 slot;
    if (_rpPDS_G3_DMorph_UnrleIndex(t, RwUInt32(v), &slot) && slot < t->numDeltas) slots[size_t(v)] = slot;
  }
  return slots;
}

// The arrays one block's vertices come from: the base geometry's, or a target's deltas by slot.
struct Source {
  const RwV3d* pos = nullptr;
  const RwV3d* nrm = nullptr;
  const RwTexCoords* uv = nullptr;
  const RwRGBA* col = nullptr;
  RwInt32 count = 0;              // entries in each array
  const std::vector<RwInt32>* slots = nullptr;  // targets: vertex to delta slot
};

RwInt32 entryOf(const Source& src, RwUInt32 v) {
  if (!src.slots) return RwInt32(v) < src.count ? RwInt32(v) : -1;
  return v < src.slots->size() ? (*src.slots)[v] : -1;
}

RwUInt8 normalByte(RwReal c) {
  RwReal v = c * 127.0f;
  v = v > 127.0f ? 127.0f : v < -127.0f ? -127.0f : v;
  if (v != v) return 0;  // not a number (a corrupt normal) passes both tests: packed as 0
  return RwUInt8(RwInt8(RwInt32(v)));
}

// Writes one block's UNPACKs and data at `w` (words); returns the word after the last.
RwUInt32* putClusters(RwUInt32* w, RwUInt32 mask, const RwUInt32* order, RwUInt32 n, const Source& src) {
  RwUInt32 address = 0;
  if (mask & kPos) {
    *w++ = vif_unpack(2, 0, n, address++, false, true);
    for (RwUInt32 i = 0; i < n; ++i) {
      const RwInt32 e = entryOf(src, order[i]);
      const RwV3d p = e >= 0 && src.pos ? src.pos[e] : RwV3d{0, 0, 0};
      std::memcpy(w, &p, 12);
      w += 3;
    }
  }
  if (mask & kUV) {
    *w++ = vif_unpack(1, 0, n, address++, false, true);
    for (RwUInt32 i = 0; i < n; ++i) {
      const RwInt32 e = entryOf(src, order[i]);
      const RwTexCoords t = e >= 0 && src.uv ? src.uv[e] : RwTexCoords{0, 0};
      std::memcpy(w, &t, 8);
      w += 2;
    }
  }
  if (mask & kCol) {
    *w++ = vif_unpack(3, 2, n, address++, true, true);
    for (RwUInt32 i = 0; i < n; ++i) {
      const RwInt32 e = entryOf(src, order[i]);
      const RwRGBA c = e >= 0 && src.col ? src.col[e] : RwRGBA{0, 0, 0, 255};
      *w++ = RwUInt32(c.red) | RwUInt32(c.green) << 8 | RwUInt32(c.blue) << 16 | RwUInt32(c.alpha) << 24;
    }
  }
  if (mask & kNrm) {
    *w++ = vif_unpack(3, 2, n, address++, false, true);
    for (RwUInt32 i = 0; i < n; ++i) {
      const RwInt32 e = entryOf(src, order[i]);
      const RwV3d v = e >= 0 && src.nrm ? src.nrm[e] : RwV3d{0, 0, 0};
      *w++ = RwUInt32(normalByte(v.x)) | RwUInt32(normalByte(v.y)) << 8 | RwUInt32(normalByte(v.z)) << 16;
    }
  }
  return w;
}

}  // namespace

RwBool _rpPDS_G3_DMorph_UnrleIndex(const RpDMorphTarget* target, RwUInt32 vertex, RwInt32* slot) {
  if (!target || !target->runData) {
    *slot = RwInt32(vertex);
    return TRUE;
  }
  RwUInt32 first = 0;
  RwInt32 before = 0;
  for (RwInt32 r = 0; r < target->runDataSize; ++r) {
    const RwUInt32 run = target->runData[r] & 0x7F;
    const bool set = (target->runData[r] & 0x80) != 0;
    if (vertex < first + run) {
      if (!set) return FALSE;
      *slot = before + RwInt32(vertex - first);
      return TRUE;
    }
    if (set) before += RwInt32(run);
    first += run;
  }
  return FALSE;
}

RwUInt32 _rpPDS_G3_DMorph_ResEntryAlloc(RxPS2AllPipeState* state, void* data) {
  const Layout l = layoutOf(state, reinterpret_cast<std::uintptr_t>(data));
  if (!l.fits) return kNoEntry;
  // Without the data the alignment is not known yet: room for the worst case.
  if (!data) return l.end + 15;
  auto* base = static_cast<RwUInt8*>(data);
  auto* header = reinterpret_cast<PDSDMorphHeader*>(base + sizeof(rwPS2AllResEntryHeader));
  auto* table = reinterpret_cast<PDSDMorphTargetBatches*>(base + l.tableAt);
  auto* tags = reinterpret_cast<RwUInt32*>(base + l.tagsAt);
  header->numTargets = l.targets;
  SkyVU1Program* null = &MTC_nullTransform;
  header->routine = skyVU1ProgramMakeChunk(null) ? null->chunk : 0;
  header->numBatches = l.batches;
  header->batchSize = l.batching.size;
  header->baseTags = ee_addr(tags);
  header->targetTable = ee_addr(table);
  const RwUInt32 vertices = RwUInt32(meshOrder(state).size());
  RwUInt8* block = base + l.blocksAt;
  for (RwUInt32 k = 0; k < l.batches; ++k) {
    const RwUInt32 bytes = baseBlockBytes(l.baseMask, batchVertices(l.batching, vertices, k));
    putTag(tags + 4 * k, bytes, block);
    block += bytes;
  }
  for (RwUInt32 t = 0; t < l.targets; ++t) {
    RwUInt32* targetTags = tags + 4 * l.batches * (1 + t);
    table[t] = {l.batches, l.batching.size, ee_addr(targetTags)};
    for (RwUInt32 k = 0; k < l.batches; ++k) {
      const RwUInt32 bytes = targetBlockBytes(l.targetMask, batchVertices(l.batching, vertices, k));
      putTag(targetTags + 4 * k, bytes, block);
      block += bytes;
    }
  }
  return l.end;
}

RwBool RpPDS_G3_DMorph_PS2AllMeshInstanceTestCallBack(RxPS2AllPipeState* s) {
  return RpMeshPS2AllMeshInstanceTestCallBack(s);
}

RwResEntry* RpPDS_G3_DMorph_PS2AllResEntryAllocCallBack(RxPS2AllPipeState* s, RwResEntry** ref, RwUInt32 size,
                                                        RwResEntryDestroyNotify notify) {
  // The node writes its own DMA tags at the entry's data start before the instance callback lays
  // the delta-morph block out again over them: the entry holds whichever is larger.
  RwUInt32 own = _rpPDS_G3_DMorph_ResEntryAlloc(s, nullptr);
  RwResEntry* e = RpAtomicPS2AllResEntryAllocFunc(s, ref, own > size ? own : size, notify);
  if (!e) return nullptr;
  _rpPDS_G3_DMorph_ResEntryAlloc(s, rwPS2AllResEntryHeaderFromEntry(e));
  return e;
}

RwBool RpPDS_G3_DMorph_PS2AllInstanceCallBack(RxPS2AllPipeState* s, void**, RwUInt32) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  RpGeometry* g = a->geometry;
  auto* base = reinterpret_cast<RwUInt8*>(rwPS2AllResEntryHeaderFromEntry(*s->cacheEntryRef));
  const RwUInt32 end = _rpPDS_G3_DMorph_ResEntryAlloc(s, base);
  if (end > RwUInt32((*s->cacheEntryRef)->size)) return FALSE;  // the mesh changed under its entry
  const Layout l = layoutOf(s, reinterpret_cast<std::uintptr_t>(base));
  auto* header = reinterpret_cast<PDSDMorphHeader*>(base + sizeof(rwPS2AllResEntryHeader));
  const std::vector<RwUInt32> order = meshOrder(s);
  const RxPS2AllMatNodeData* d = s->meshNodeData;
  const RwUInt32 stride = d->qwPerVertex;
  const RwUInt32 vifOffset = RwUInt32(d->vifOffset) & 0x3FF;
  auto* tags = reinterpret_cast<RwUInt32*>(base + l.tagsAt);

  Source src;
  if (g->numMorphTargets > 0) {
    src.pos = g->morphTarget[0].verts;
    src.nrm = g->morphTarget[0].normals;
  }
  src.uv = g->texCoords[0];
  src.col = g->preLitLum;
  src.count = g->numVertices;
  // A base block places its batch at 0 or at the VIF offset, a target block where the bridge's BASE
  // and OFFSET put it.
  auto fill = [&](const RwUInt32* blockTags, RwUInt32 mask, const Source& from, bool isBase) {
    for (RwUInt32 k = 0; k < l.batches; ++k) {
      const RwUInt32 n = batchVertices(l.batching, RwUInt32(order.size()), k);
      auto* w = ee_ptr<RwUInt32>(blockTags[4 * k + 1]);
      auto* const start = w;
      if (isBase) {
        *w++ = vif_code(VIF_BASE_CMD, 0, (k & 1) ? vifOffset : 0);
        *w++ = vif_code(VIF_OFFSET, 0, 0);
      }
      *w++ = vif_code(VIF_ITOP_CMD, 0, n);
      *w++ = vif_code(VIF_STMOD, 0, 0);
      *w++ = vif_code(VIF_STCYCL, 0, 0x100 | stride);
      w = putClusters(w, mask, order.data() + k * (l.batching.size - l.batching.overlap), n, from);
      while ((w - start) % 4) *w++ = 0;
    }
  };
  fill(tags, l.baseMask, src, true);
  if (l.targets == 0) return TRUE;

  const rpDMorphGeometryData* dm = dmorphOf(g);
  RwUInt32 flags = 0;
  for (RwUInt32 t = 0; t < l.targets; ++t) {
    const RpDMorphTarget* target = &dm->dmorphTargets[t];
    flags |= target->flags;
    const std::vector<RwInt32> slots = deltaSlots(target, g->numVertices);
    Source delta;
    delta.pos = target->flags & rpDMORPHPOINTS ? target->vertices : nullptr;
    delta.nrm = target->flags & rpDMORPHNORMALS ? target->normals : nullptr;
    delta.uv = target->flags & rpDMORPHTEXCOORDS ? target->texCoords : nullptr;
    delta.col = target->flags & rpDMORPHPRELITS ? target->preLightColors : nullptr;
    delta.count = target->numDeltas;
    delta.slots = &slots;
    const auto* targetTags = ee_ptr<RwUInt32>(reinterpret_cast<const PDSDMorphTargetBatches*>(base + l.tableAt)[t].tags);
    fill(targetTags, l.targetMask, delta, false);
  }
  SkyVU1Program* routine = routineFor(flags);
  header->routine = skyVU1ProgramMakeChunk(routine) ? routine->chunk : 0;
  return TRUE;
}

RwBool RpPDS_G3_DMorph_PS2AllBridgeCallBack(RxPS2AllPipeState* s) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  // Pre-instanced data read from a stream is only the chain the file gave, with no delta-morph block
  // behind the header: it is sent as it stands, as the other pipes send it.
  if (a->geometry->flags & rpGEOMETRYNATIVE) return RpMeshPS2AllBridgeCallBack(s);
  auto* base = reinterpret_cast<RwUInt8*>(rwPS2AllResEntryHeaderFromEntry(*s->cacheEntryRef));
  const auto* header = reinterpret_cast<const PDSDMorphHeader*>(base + sizeof(rwPS2AllResEntryHeader));
  const RxPS2AllMatNodeData* d = s->meshNodeData;
  const RwUInt32 B = header->numBatches;
  // Targets the geometry no longer has (or weights the atomic does not have) are not sent.
  RwUInt32 T = header->numTargets;
  if (T > targetCount(a->geometry)) T = targetCount(a->geometry);
  const RwReal* weights = weightsOf(a);
  if (!weights) T = 0;

  if (!_rxPS2AllBridgeTexture(s)) return FALSE;
  if (!_rwDMAOpenVIFPkt(0, 15 + 2 + 1 + 4 * B + 3 + 3 * B * T)) return FALSE;
  rwDMAPktPut(0x1000000Fu, 0, 0, 0);
  _rxPS2AllStandardBlock(s, TRUE);
  _rxPS2AllProgram(s, d->vu1CodeArray);
  if (header->routine) rwDMAPktPut(0x50000000u, header->routine, 0, 0);
  rwDMAPktPut(0x10000000u, 0, vif_code(VIF_FLUSH), 0);
  const auto* baseTags = ee_ptr<const RwUInt32>(header->baseTags);
  const auto* table = ee_ptr<const PDSDMorphTargetBatches>(header->targetTable);
  const RwUInt32 vifOffset = RwUInt32(d->vifOffset) & 0x3FF;
  for (RwUInt32 k = 0; k < B; ++k) {
    const RwUInt32 offset = (k & 1) ? vifOffset : 0;
    rwDMAPktPut(baseTags[4 * k], baseTags[4 * k + 1], 0, 0);
    rwDMAPktPut(0x10000000u, 0, vif_code(VIF_BASE_CMD, 0, kTargetBase), vif_code(VIF_OFFSET, 0, kTargetOffset));
    RwUInt32 sent = 0;
    for (RwUInt32 t = 0; t < T; ++t) {
      const RwReal w = weights[t];
      if (!(w * w > 1.0e-6f)) continue;
      const auto* tag = ee_ptr<const RwUInt32>(table[t].tags) + 4 * k;
      rwDMAPktPut(tag[0], tag[1], 0, 0);
      rwDMAPktPut(0x10000001u, 0, vif_code(VIF_STCYCL, 0, 0x0101),
                  vif_unpack(1, 0, 1, (sent & 1) ? kWeightOdd : kWeightEven));
      RwUInt32 wbits;
      std::memcpy(&wbits, &w, 4);
      rwDMAPktPut(wbits, offset, vif_code(VIF_MSCAL, 0, 0x7C0), 0);
      ++sent;
    }
    rwDMAPktPut(0x10000001u, 0, vif_code(VIF_BASE_CMD, 0, 0), vif_code(VIF_OFFSET, 0, offset));
    rwDMAPktPut(k == 0 ? vif_code(VIF_MSCALF, 0, 0) : vif_code(VIF_MSCAL, 0, 2), 0, 0, 0);
  }
  rwDMAPktPut(0x10000000u, 0, vif_code(VIF_FLUSH), 0);
  _rxPS2AllReferenceData(s);
  return TRUE;
}
