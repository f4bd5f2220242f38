// The PS2AllMat mesh node: the cluster set-up of a material pipeline, its batch layout worked out at
// unlock, the sizing and DMA tags of one mesh's instance data, and the packet helpers the bridges
// share.
#include <cstdio>
#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/ps2all.h"
#include "engine/ps2/skydevice.h"
#include "engine/ps2/skyrender.h"
#include "engine/ps2/skyvu1.h"

// Sets up a PS2 mesh node that feeds VU1 in batches, and lays out the DMA chain for one mesh.
// Cluster and buffer-size setters collect choices in init data; node init checks them and derives
// list and strip layouts, each with plain and morph variants, in private data. The callback, code
// array and VIF offset setters write private data, so they belong after init, which zeroes it. Per
// mesh, DMADataSizeRecalc sizes the block and fills the header's field records, DMADataFillTags
// writes the tags from that header, and _rxPS2AllOpaqueData finds the inline data again. These
// must agree on quadword counts.
RxClusterDefinition RxClPS2xyz = {"PS2xyz.csl", 0, 0x68002001u, "PS2"};
RxClusterDefinition RxClPS2xyzw = {"PS2xyzw.csl", 0, 0x6C002001u, "PS2"};
RxClusterDefinition RxClPS2uv = {"PS2uv.csl", 0, 0x64002001u, "PS2"};
RxClusterDefinition RxClPS2uv2 = {"PS2uv2.csl", 0, 0x6C002001u, "PS2"};
RxClusterDefinition RxClPS2rgba = {"PS2rgba.csl", 0, 0x6E006001u, "PS2"};
RxClusterDefinition RxClPS2normal = {"PS2normal.csl", 0, 0x6E002001u, "PS2"};
RxClusterDefinition RxClPS2user1 = {"PS2user1.csl", 0, 0x6C000007u, "PS2"};
RxClusterDefinition RxClPS2user2 = {"PS2user2.csl", 0, 0x6C000007u, "PS2"};
RxClusterDefinition RxClPS2user3 = {"PS2user3.csl", 0, 0x6C000007u, "PS2"};
RxClusterDefinition RxClPS2user4 = {"PS2user4.csl", 0, 0x6C000007u, "PS2"};

namespace {

const char* const kClusterNames[CL_MAXCL] = {"XYZ",    "XYZW",  "UV",    "UV2",   "RGBA",
                                             "Normal", "User1", "User2", "User3", "User4"};
const char* clName(RwUInt32 slot) { return slot < CL_MAXCL ? kClusterNames[slot] : "!UNKNOWN!"; }

void message(const char* format, const char* name) {
  std::fprintf(stderr, format, name);
  std::fputc('\n', stderr);
}

// Gives the 32-bit words one vertex takes in an UNPACK format: 0x68 is three words, while 0x6E
// packs four bytes into one. The result sizes the referenced arrays and steps the slices in
// DMADataFillTags.
RwUInt32 widthOfFormat(RwUInt32 attributes) {
  switch (attributes >> 24) {
    case 0x6C:
      return 4;
    case 0x68:
      return 3;
    case 0x6D:
    case 0x64:
      return 2;
    case 0x65:
    case 0x6E:
    case 0x60:
      return 1;
    default:
      return 4;
  }
}

RwUInt32 ceilDiv(RwUInt32 a, RwUInt32 b) { return (a + b - 1) / b; }

// Quadwords of an opaque cluster's data for v vertices (what the DMA chain carries inline).
RwUInt32 opaqueDataQw(RwUInt32 slot, RwUInt32 v) {
  // Each cluster is padded to whole quadwords, the unit DMA moves. For 66 vertices, positions are
  // 198 words and take 50 quadwords, while normals are 198 bytes and take 13.
  switch (slot) {
    case CL_XYZ:
    case CL_MORPHXYZ:
      return ceilDiv(3 * v, 4);
    case CL_XYZW:
    case CL_UV2:
      return v;
    case CL_UV:
      return ceilDiv(2 * v, 4);
    case CL_RGBA:
      return ceilDiv(v, 4);
    case CL_NORMAL:
    case CL_MORPHNORMAL:
      return ceilDiv(3 * v, 16);
    default:
      return 0;
  }
}

// The UNPACK format an opaque cluster is sent with.
RwUInt32 opaqueUnpack(RwUInt32 slot) {
  switch (slot) {
    case CL_XYZ:
    case CL_MORPHXYZ:
      return 0x68;
    case CL_XYZW:
    case CL_UV2:
      return 0x6C;
    case CL_UV:
      return 0x64;
    case CL_RGBA:
      return 0x6E;
    case CL_NORMAL:
    case CL_MORPHNORMAL:
      // Inline normals go as three bytes a vertex, whatever format byte the cluster's attributes
      // hold. opaqueDataQw counts the same three bytes, so the two must change together.
      return 0x6A;
    default:
      return 0x6C;
  }
}

RxPS2AllMatNodeData* nodeData(RxPipelineNode* node) {
  return node ? static_cast<RxPS2AllMatNodeData*>(node->privateData) : nullptr;
}

// Creates the init data on first use, with 276-quadword buffers and 4 quadwords per vertex. A
// primType of 0 means no primitive type is chosen yet, so whichever size setter runs first may
// claim it. Returns null if the allocation fails.
rxPS2AllMatInitData* initData(RxPipelineNode* node) {
  auto* d = static_cast<rxPS2AllMatInitData*>(node->initializationData);
  if (d) return d;
  d = static_cast<rxPS2AllMatInitData*>(RxPipelineNodeCreateInitData(node, sizeof(rxPS2AllMatInitData)));
  if (!d) return nullptr;
  std::memset(d, 0, sizeof *d);
  d->stripBufferSize = 276;
  d->listBufferSize = 276;
  d->qwPerVertex = 4;
  d->primType = 0;
  return d;
}

// A placeholder counts as declared: it holds a quadword in every vertex on VU1, although no data
// is sent for it.
bool declared(RwUInt32 attr) { return attr & (CL_ATTRIB_REQUIRED | CL_ATTRIB_PLACEHOLDER); }

// Fits whole units of vertices into the VU buffer at one quadword per declared cluster, and two
// more when morphing. With a 276 buffer and 4 clusters there is room for 69 vertices, or 46 when
// morphing. It then records how many quadwords a full batch takes in the chain and where each
// opaque cluster's data starts.
RwBool buildLayout(RxPS2AllMatNodeData* d, rwPS2AllBatchLayout* l, RwUInt32 bufferSize, RwUInt8 unit, RwUInt8 overlap,
                   RwUInt32 numDeclared) {
  l->unit = unit;
  l->overlap = overlap;
  l->vuBufferSize = bufferSize;
  const RwUInt32 S = bufferSize, N = numDeclared;
  // A DMA tag's count is 16 bits, so a group may span at most 65535 quadwords. The divisor is a
  // generous batch size: one closing quadword, four cluster headers, two clusters of one quadword
  // a vertex, colours and normals. A batch of 68 comes to 171, giving 383 batches per tag.
  auto opaqueBatches = [](RwUInt32 v) { return 65535u / (5 + 2 * v + ceilDiv(v, 4) + ceilDiv(3 * v, 16)); };
  auto morphBatches = [](RwUInt32 v) {
    return 65535u / (7 + 2 * v + ceilDiv(3 * v, 4) + ceilDiv(v, 4) + 2 * ceilDiv(3 * v, 16));
  };
  if (d->allOpaque) {
    // Opaque data is copied into the chain, so only the batch size itself is rounded to the unit.
    // With 69 vertices of room, a unit of 12 gives 60 and a unit of 4 gives 68.
    l->batchSize = unit * (S / N / unit);
    l->batchesPerTag = l->batchSize ? opaqueBatches(l->batchSize) : 0;
    l->morphBatchSize = unit * (S / (N + 2) / unit);
    l->morphBatchesPerTag = l->morphBatchSize ? morphBatches(l->morphBatchSize) : 0;
  } else {
    // Here the step between batches, batch size less overlap, must be a multiple of the unit.
    // Units are multiples of 4, so each batch's slice of a referenced array starts on a quadword,
    // as a DMA address must. A triangle strip with room for 69 gets 2 + 4 * 16 = 66, a step of 64.
    const RwInt32 perCluster = RwInt32(S / N) - overlap;
    const RwInt32 perClusterMorph = RwInt32(S / (N + 2)) - overlap;
    l->batchSize = perCluster > 0 ? overlap + unit * RwUInt32(perCluster / unit) : 0;
    l->morphBatchSize = perClusterMorph > 0 ? overlap + unit * RwUInt32(perClusterMorph / unit) : 0;
    l->batchesPerTag = l->morphBatchesPerTag = 1;
  }
  // A plain batch has to hold the overlap and at least one new unit, or a mesh split into batches
  // would make no progress.
  if (l->batchSize < RwUInt32(unit + overlap)) return FALSE;
  // Batch quadwords and the per-slot records.
  for (int morph = 0; morph < 2; ++morph) {
    const RwUInt32 v = morph ? l->morphBatchSize : l->batchSize;
    const RwUInt32 slots = morph ? CL_TOTAL : CL_MAXCL;
    RwUInt32 qw = d->allOpaque ? 1 : 2;
    // Before the first opaque data lie two quadwords for each instanced cluster, the group tag and
    // the cluster's own header. With 68 vertices of opaque XYZ, UV, RGBA and Normal, the data
    // starts at 2, 54, 89 and 107, and the batch takes 120 quadwords.
    RwUInt32 offset = 2 * d->numClustersForInstance + 2;
    for (RwUInt32 s = 0; s < slots; ++s) {
      const RwUInt32 attr = d->clinfo[s];
      if (!(attr & CL_ATTRIB_REQUIRED)) continue;
      rwPS2AllFieldRec& f = l->field[s];
      if (morph) {
        f.morphNumVerts = RwInt32(v);
      } else {
        f.numVerts = RwInt32(v);
      }
      if (attr & CL_ATTRIB_OPAQUE) {
        const RwUInt32 dq = opaqueDataQw(s, v);
        if (morph)
          f.morphDataoffset = RwInt32(offset);
        else
          f.dataoffset = RwInt32(offset);
        offset += dq + 1;
        qw += dq + 1;
      } else {
        qw += 2;
      }
    }
    if (morph)
      l->morphBatchQw = qw;
    else
      l->batchQw = qw;
  }
  // The full-batch stride is copied to every slot, so a reader of the header can take it from any
  // field record; _rxPS2AllOpaqueData uses slot 0.
  for (RwUInt32 s = 0; s < CL_TOTAL; ++s) {
    l->field[s].skip = RwInt16(l->batchQw);
    l->field[s].morphSkip = RwInt16(l->morphBatchQw);
  }
  return TRUE;
}

// Picks the batch unit and overlap for the primitive type, then builds both layouts. Triangles use
// units of 12 for lists, which is whole triangles, and repeat 2 vertices between strip batches.
// Type 12, lines, repeats 1 between polyline batches, and other even types repeat none.
RwBool _rwPS2AllQuorinsConstructionTimeCode(RxPS2AllMatNodeData* d, const rxPS2AllMatInitData* init) {
  RwUInt8 listUnit = 12, listOverlap = 0, stripUnit = 4, stripOverlap = 2;
  if (!(d->primType & 1) && d->primType != 0) {
    if (d->primType == 12) {
      listUnit = 4;
      listOverlap = 0;
      stripUnit = 4;
      stripOverlap = 1;
    } else {
      listUnit = stripUnit = 4;
      listOverlap = stripOverlap = 0;
    }
  }
  d->allOpaque = TRUE;
  RwUInt32 numDeclared = 0;
  for (RwUInt32 s = 0; s < CL_TOTAL; ++s) {
    if ((d->clinfo[s] & CL_ATTRIB_REQUIRED) && !(d->clinfo[s] & CL_ATTRIB_OPAQUE)) d->allOpaque = FALSE;
    if (s < CL_MAXCL && declared(d->clinfo[s])) ++numDeclared;
  }
  // Each declared cluster fills exactly one quadword of a vertex, so the stride given to the size
  // setter must equal their number. The default stride of 4 therefore needs four clusters.
  if (numDeclared != d->qwPerVertex) return FALSE;
  // Each declared slot's index among the declared ones: where its data lands in a vertex.
  RwInt32 index = 0;
  for (RwUInt32 s = 0; s < CL_MAXCL; ++s)
    if (declared(d->clinfo[s])) {
      d->list.field[s].reverse = d->strip.field[s].reverse = index++;
    }
  // The morph targets take the next two indices after the declared clusters, matching the N + 2
  // divisor in buildLayout.
  d->list.field[CL_MORPHXYZ].reverse = d->strip.field[CL_MORPHXYZ].reverse = index;
  d->list.field[CL_MORPHNORMAL].reverse = d->strip.field[CL_MORPHNORMAL].reverse = index + 1;
  return buildLayout(d, &d->list, init->listBufferSize, listUnit, listOverlap, numDeclared) &&
         buildLayout(d, &d->strip, init->stripBufferSize, stripUnit, stripOverlap, numDeclared);
}

// Copies the chosen clusters into the node and rejects attribute mixes that contradict each other.
// A slot must be required or a placeholder but not both, and a cluster that callbacks read or
// write cannot also be opaque. At least one cluster must be present.
RwBool PS2AllMatProcessInitData(RxPS2AllMatNodeData* d, const rxPS2AllMatInitData* init) {
  d->qwPerVertex = init->qwPerVertex;
  d->primType = init->primType ? init->primType : 3;
  if (d->qwPerVertex == 0) return FALSE;
  d->numClustersForInstance = 0;
  RwUInt32 accepted = 0;
  for (RwUInt32 s = 0; s < CL_MAXCL; ++s) {
    d->clinfo[s] = 0;
    d->clwidth[s] = 0;
    const RxClusterDefinition* def = init->cluster[s];
    if (!def) continue;
    const RwUInt32 attr = def->defaultAttributes;
    if (attr & CL_ATTRIB_REQUIRED) {
      if (attr & CL_ATTRIB_PLACEHOLDER) {
        message("PS2AllMatProcessInitData; cluster %s has both CL_ATTRIB_REQUIRED and CL_ATTRIB_PLACEHOLDER set in its "
                "attributes - illegal!",
                clName(s));
        return FALSE;
      }
      if (!(attr & (CL_ATTRIB_READ | CL_ATTRIB_WRITE))) {
        if (s >= CL_USER1) {
          message("PS2AllMatProcessInitData; user clusters must have attributes set to CL_ATTRIB_PLACEHOLDER or "
                  "CL_ATTRIB_WRITE or they will have no effect!%s",
                  "");
          return FALSE;
        }
        if (attr & CL_ATTRIB_DONT_FILL) {
          message("PS2AllMatProcessInitData; non-user clusters with CL_ATTRIB_DONTFILL attributes must also have either "
                  "CL_ATTRIB_PLACEHOLDER or CL_ATTRIB_WRITE attributes, o%s",
                  "");
          return FALSE;
        }
      } else {
        if (attr & CL_ATTRIB_OPAQUE) {
          message("PS2AllMatProcessInitData; cluster %s has both (CL_ATTRIB_READ or CL_ATTRIB_WRITE) and "
                  "CL_ATTRIB_OPAQUE set, these are mutually incompatible",
                  clName(s));
          return FALSE;
        }
        // Counts the clusters sent by reference from separate arrays. Each costs two quadwords at
        // the head of a batch, and the data offsets rely on this number.
        ++d->numClustersForInstance;
      }
    } else if (!(attr & CL_ATTRIB_PLACEHOLDER)) {
      message("PS2AllMatProcessInitData; %s cluster has unrecognised attributes", clName(s));
      return FALSE;
    }
    ++accepted;
    d->clinfo[s] = attr;
    d->clwidth[s] = widthOfFormat(attr);
  }
  if (!accepted) return FALSE;
  // The second morph target's copies of positions and normals.
  d->clinfo[CL_MORPHXYZ] = 0x68002001u;
  d->clwidth[CL_MORPHXYZ] = 3;
  d->clinfo[CL_MORPHNORMAL] = 0x6E002001u;
  d->clwidth[CL_MORPHNORMAL] = 1;
  return _rwPS2AllQuorinsConstructionTimeCode(d, init);
}

RwBool PS2AllMatNodeBody(RxPipelineNode*, const RxPipelineNodeParam*) { return FALSE; }

// Zeroes the private data before anything else, then sets the defaults only once the init data has
// been accepted. Callbacks are left null, so they have to be installed afterwards.
RwBool PS2AllMatPipelineNodeInit(RxPipelineNode* node) {
  RxPS2AllMatNodeData* d = nodeData(node);
  const auto* init = static_cast<const rxPS2AllMatInitData*>(node->initializationData);
  if (!d || !init) return FALSE;
  std::memset(d, 0, sizeof *d);
  if (!PS2AllMatProcessInitData(d, init)) return FALSE;
  d->vu1CodeArray = skyVU1NullTransforms;
  d->codeArrayLength = 32;
  d->vifOffset = 276;
  d->magic = 13561;
  return TRUE;
}

RxNodeDefinition nodePS2AllMat = {
    "PS2AllMat.csl",
    {PS2AllMatNodeBody, nullptr, nullptr, PS2AllMatPipelineNodeInit, nullptr, nullptr, nullptr},
    {0, nullptr, nullptr, 0, nullptr},
    sizeof(RxPS2AllMatNodeData),
    FALSE,
    0};

}  // namespace

RxNodeDefinition* RxNodeDefinitionGetPS2AllMat() { return &nodePS2AllMat; }

// Slots below CL_USER1 must come from the PS2 attribute set, and RGBA must also carry
// CL_ATTRIB_USN. Every check runs before initData, so a refused cluster creates no init data. The
// definition is kept by pointer and must stay valid until the node is initialised.
RxPipelineNode* RxPipelineNodePS2AllMatGenerateCluster(RxPipelineNode* node, RxClusterDefinition* cluster,
                                                       RwUInt32 slot) {
  if (!node || !cluster || slot >= CL_MAXCL) return nullptr;
  static const RwUInt32 masks[6] = {0x68000000u, 0x6C000000u, 0x64000000u, 0x6C000000u, 0x6E000000u, 0x6E000000u};
  const bool ps2 = cluster->attributeSet && std::strcmp(cluster->attributeSet, "PS2") == 0;
  if (slot < CL_USER1) {
    if (!(cluster->defaultAttributes & masks[slot])) return nullptr;
    if (slot == CL_RGBA && !(cluster->defaultAttributes & CL_ATTRIB_USN)) return nullptr;
    if (!ps2) return nullptr;
  } else if (!ps2) {
    return node;  // another attribute set's user cluster is accepted and ignored
  }
  rxPS2AllMatInitData* init = initData(node);
  if (!init) return nullptr;
  init->cluster[slot] = cluster;
  return node;
}

// Converts vertex and triangle counts to quadwords: a stride of 4 with 69 strip vertices or 23
// triangles gives 276 for either buffer. Once a primitive type is set, only the setter for that
// same type succeeds.
RxPipelineNode* RxPipelineNodePS2AllMatSetTriangleVUBufferSizes(RxPipelineNode* node, RwInt32 stride,
                                                                RwInt32 stripCount, RwInt32 triCount) {
  if (!node || stride < 1 || stripCount < 3 || triCount < 1) return nullptr;
  rxPS2AllMatInitData* init = initData(node);
  if (!init || (init->primType != 0 && init->primType != 3)) return nullptr;
  init->qwPerVertex = RwUInt32(stride);
  init->stripBufferSize = RwUInt32(stride * stripCount);
  init->listBufferSize = RwUInt32(stride * triCount * 3);
  init->primType = 3;
  return node;
}

RxPipelineNode* RxPipelineNodePS2AllMatSetLineVUBufferSizes(RxPipelineNode* node, RwInt32 stride, RwInt32 polyCount,
                                                            RwInt32 lineCount) {
  if (!node || stride < 1 || polyCount < 2 || lineCount < 1) return nullptr;
  rxPS2AllMatInitData* init = initData(node);
  if (!init || (init->primType != 0 && init->primType != 12)) return nullptr;
  init->qwPerVertex = RwUInt32(stride);
  init->stripBufferSize = RwUInt32(stride * polyCount);
  init->listBufferSize = RwUInt32(stride * lineCount * 2);
  init->primType = 12;
  return node;
}

// Sets only the list buffer. The strip size stays at its 276 default, and a strip layout is still
// built from it at init.
RxPipelineNode* RxPipelineNodePS2AllMatSetPointListVUBufferSize(RxPipelineNode* node, RwInt32 stride, RwInt32 count) {
  if (!node || stride < 1 || count < 1) return nullptr;
  rxPS2AllMatInitData* init = initData(node);
  if (!init || (init->primType != 0 && init->primType != 16)) return nullptr;
  init->qwPerVertex = RwUInt32(stride);
  init->listBufferSize = RwUInt32(stride * count);
  init->primType = 16;
  return node;
}

RxPipelineNode* RxPipelineNodePS2AllMatSetVIFOffset(RxPipelineNode* node, RwInt32 vifOffset) {
  RxPS2AllMatNodeData* d = nodeData(node);
  if (!d) return nullptr;
  d->vifOffset = vifOffset;
  return node;
}

// A null array restores the default transforms with their length of 32, whatever length is passed.
// Otherwise the pointer is kept without copying, so the array must outlive its use by the node.
RxPipelineNode* RxPipelineNodePS2AllMatSetVU1CodeArray(RxPipelineNode* node, SkyVU1Program* const* codeArray,
                                                       RwUInt32 length) {
  RxPS2AllMatNodeData* d = nodeData(node);
  if (!d) return nullptr;
  if (!codeArray) {
    d->vu1CodeArray = skyVU1NullTransforms;
    d->codeArrayLength = 32;
    return node;
  }
  if (length == 0) return nullptr;
  d->vu1CodeArray = codeArray;
  d->codeArrayLength = length;
  return node;
}

// The mesh instance test and post-mesh callbacks may be cleared with null; the other three refuse
// it and keep their current value. func must really have the type that belongs to the given slot,
// as the cast cannot check it.
RxPipelineNode* RxPipelineNodePS2AllMatSetCallBack(RxPipelineNode* node, RwUInt32 type, void* func) {
  RxPS2AllMatNodeData* d = nodeData(node);
  if (!d) return nullptr;
  switch (type) {
    case rxPS2ALLMATCALLBACKMESHINSTANCETEST:
      d->meshInstanceTestCB = reinterpret_cast<RxPipelineNodePS2AllMatMeshInstanceTestCallBack>(func);
      return node;
    case rxPS2ALLMATCALLBACKRESENTRYALLOC:
      if (!func) return nullptr;
      d->resEntryAllocCB = reinterpret_cast<RxPipelineNodePS2AllMatResEntryAllocCallBack>(func);
      return node;
    case rxPS2ALLMATCALLBACKINSTANCE:
      if (!func) return nullptr;
      d->instanceCB = reinterpret_cast<RxPipelineNodePS2AllMatInstanceCallBack>(func);
      return node;
    case rxPS2ALLMATCALLBACKBRIDGE:
      if (!func) return nullptr;
      d->bridgeCB = reinterpret_cast<RxPipelineNodePS2AllMatBridgeCallBack>(func);
      return node;
    case rxPS2ALLMATCALLBACKPOSTMESH:
      d->postMeshCB = reinterpret_cast<RxPipelineNodePS2AllMatPostMeshCallBack>(func);
      return node;
    default:
      return nullptr;
  }
}

// ---------------------------------------------------------------- one mesh's instance data

RwUInt32 DMADataSizeRecalc(RxPS2AllPipeState* state, RwUInt32 N, RwUInt32* batchSize, RwUInt32* numBatches,
                           RwUInt32* batchesPerTag, rwPS2AllResEntryHeader* header) {
  const RxPS2AllMatNodeData* d = state->meshNodeData;
  const RwUInt32 flags = state->meshHeader->flags;
  const rwPS2AllBatchLayout& l = (flags & (rpMESHHEADERTRISTRIP | rpMESHHEADERPOLYLINE)) ? d->strip : d->list;
  const bool morph = state->fastMorphing != 0;
  const RwUInt32 V = morph ? l.morphBatchSize : l.batchSize;
  const RwUInt32 P = morph ? l.morphBatchesPerTag : l.batchesPerTag;
  const RwUInt32 o = l.overlap;
  // Every batch after the first repeats the last o vertices of the one before. A strip of 200 with
  // V 66 and o 2 needs ceil(198 / 64) = 4 batches and sends 200 + 2 * 3 = 206 vertices, so the
  // last batch holds 206 - 3 * 66 = 8. An empty mesh gives no batches.
  const RwUInt32 B = N > o ? ceilDiv(N - o, V - o) : (N ? 1 : 0);
  const RwUInt32 sent = N + o * (B ? B - 1 : 0);
  const RwUInt32 slots = morph ? CL_TOTAL : CL_MAXCL;
  // The chain: every batch's quadwords for its own vertex count, plus the first group's own tag.
  RwUInt32 chain = d->allOpaque && B ? 1 : 0;
  for (RwUInt32 k = 0; k < B; ++k) {
    const RwUInt32 a = k + 1 < B ? V : sent - (B - 1) * V;
    RwUInt32 qw = d->allOpaque ? 1 : 2;
    for (RwUInt32 s = 0; s < slots; ++s) {
      const RwUInt32 attr = d->clinfo[s];
      if (!(attr & CL_ATTRIB_REQUIRED)) continue;
      qw += (attr & CL_ATTRIB_OPAQUE) ? opaqueDataQw(s, a) + 1 : 2;
    }
    chain += qw;
  }
  RwUInt32 arrays = 0;
  if (header) {
    for (RwUInt32 s = 0; s < CL_TOTAL; ++s) header->fieldRec[s] = l.field[s];
    for (RwUInt32 s = 0; s < CL_MAXCL; ++s) header->clquickinfo[s] = {nullptr, 0};
  }
  for (RwUInt32 s = 0; s < CL_MAXCL; ++s) {
    const RwUInt32 attr = d->clinfo[s];
    if (!(attr & CL_ATTRIB_REQUIRED) || (attr & CL_ATTRIB_OPAQUE)) continue;
    // Replaces the layout's in-chain offset with the place of this cluster's array, in quadwords
    // from the data start. The arrays follow the whole chain, so this has to wait until the chain
    // length is known.
    if (header) header->fieldRec[s].dataoffset = RwInt32(chain + arrays);
    arrays += ceilDiv(d->clwidth[s] * sent, 4);
  }
  if (batchSize) *batchSize = V;
  if (numBatches) *numBatches = B;
  if (batchesPerTag) *batchesPerTag = P;
  // The 127 extra bytes leave room to move the start up to a 128-byte boundary.
  return (chain + arrays) * 16 + RwUInt32(sizeof(rwPS2AllResEntryHeader)) + 127;
}

// Writes the chain into the block. The header must already hold the batch size, batch count,
// vertex count and field records from DMADataSizeRecalc, and the morph state and mesh flags must
// not have changed since. Array addresses are stored in the tags, so moving the block means
// filling them again.
void DMADataFillTags(RxPS2AllPipeState* state, rwPS2AllResEntryHeader* h) {
  const RxPS2AllMatNodeData* d = state->meshNodeData;
  const RwUInt32 flags = state->meshHeader->flags;
  const rwPS2AllBatchLayout& l = (flags & (rpMESHHEADERTRISTRIP | rpMESHHEADERPOLYLINE)) ? d->strip : d->list;
  const bool morph = state->fastMorphing != 0;
  const RwUInt32 V = h->batchSize, B = h->numBatches, P = h->batchesPerTag ? h->batchesPerTag : 1;
  const RwUInt32 o = l.overlap, Q = d->qwPerVertex;
  const RwUInt32 N = h->numVerts;
  const RwUInt32 sent = N + o * (B ? B - 1 : 0);
  const RwUInt32 slots = morph ? CL_TOTAL : CL_MAXCL;
  RwUInt32* q = reinterpret_cast<RwUInt32*>(h->data);
  auto put = [&q](RwUInt32 a, RwUInt32 b, RwUInt32 c, RwUInt32 e) {
    q[0] = a;
    q[1] = b;
    q[2] = c;
    q[3] = e;
    q += 4;
  };
  // STCYCL with a cycle of Q and a write length of 1: each unpacked vector lands Q quadwords after
  // the last, which interleaves the clusters into vertices.
  const RwUInt32 stcycl = 0x01000000u | Q | 1u << 8;
  RwUInt32* groupTag = nullptr;  // the low half that holds the current group's tag
  RwUInt32* groupStart = nullptr;  // the quadword after which the group's count starts
  auto closeGroup = [&](bool last) {
    if (!groupTag) return;
    RwUInt32 qwc = RwUInt32((q - groupStart) / 4);
    // The count is known only once the group is written, so the tag is patched here. 0x6 is a ret
    // tag, which goes back to the chain that called this one, and 0x1 is cnt, which continues with
    // the following quadword.
    groupTag[0] = (last ? 0x60000000u : 0x10000000u) | qwc;
    groupTag[1] = 0;
  };
  for (RwUInt32 k = 0; k < B; ++k) {
    const RwUInt32 a = k + 1 < B ? V : sent - (B - 1) * V;
    const bool lastBatch = k + 1 == B;
    if (d->allOpaque) {
      if (k == 0) {
        groupTag = q;
        put(0, 0, 0x11000000u, 0x11000000u);
        groupStart = q;
      } else if (k % P == 0) {
        closeGroup(false);
        // Only the first group has a tag quadword of its own. Later ones share the first cluster
        // header's quadword, so the count starts after it and every batch keeps the same stride.
        groupTag = q;  // the tag takes the low half of this group's first cluster quadword
        groupStart = q + 4;
      }
    } else {
      for (RwUInt32 s = 0; s < CL_MAXCL; ++s) {
        const RwUInt32 attr = d->clinfo[s];
        if (!(attr & CL_ATTRIB_REQUIRED) || (attr & CL_ATTRIB_OPAQUE)) continue;
        const RwUInt32 w = d->clwidth[s];
        const RwUInt32 qwc = ceilDiv(w * a, 4);
        // The vector count is taken from the padded transfer. For width 2 and 5 vertices, 3
        // quadwords are sent and unpacked as 6 vectors, one beyond the batch.
        const RwUInt32 num = qwc * 4 / w;
        // Slices step by V - o vertices, so neighbouring batches read the shared vertices from the
        // same memory instead of a second copy.
        const RwUInt8* slice = h->data + std::size_t(h->fieldRec[s].dataoffset) * 16 + std::size_t(k) * (V - o) * w * 4;
        const RwUInt32 imm = RwUInt32(h->fieldRec[s].reverse) | 0x8000u | (attr & CL_ATTRIB_USN);
        put(0x30000000u | qwc, ee_addr(slice), stcycl, (attr >> 24) << 24 | (num & 0xFF) << 16 | imm);
        // An empty cnt tag that moves no data. It makes up the second of the two quadwords that
        // the offsets and batch sizes count for each referenced cluster.
        put(0x10000000u, 0, 0, 0);
      }
      groupTag = q;
      put(0, 0, 0, 0);
      groupStart = q;
    }
    bool firstCluster = true;
    for (RwUInt32 s = 0; s < slots; ++s) {
      const RwUInt32 attr = d->clinfo[s];
      if (!(attr & CL_ATTRIB_REQUIRED) || !(attr & CL_ATTRIB_OPAQUE)) continue;
      RwUInt32 unpack, cyc;
      const RwUInt32 index = RwUInt32(l.field[s].reverse);
      if (s >= CL_MAXCL) {
        // Morph data is not interleaved: equal cycle and write lengths store it in unbroken runs
        // behind the batch. With 44 vertices and Q 4, positions go to 176 and normals to 220.
        cyc = 0x01000404u;
        unpack = opaqueUnpack(s) << 24 | (a & 0xFF) << 16 | (s == CL_MORPHXYZ ? a * Q : a * (Q + 1));
      } else {
        cyc = stcycl;
        unpack = opaqueUnpack(s) << 24 | (a & 0xFF) << 16 | 0x8000u | index | (attr & CL_ATTRIB_USN);
      }
      if (d->allOpaque && firstCluster && k % P == 0 && k != 0)
        put(0, 0, cyc, unpack);  // the group's tag is written here when the group closes
      else
        put(0, 0x05000000u, cyc, unpack);
      firstCluster = false;
      const RwUInt32 dq = opaqueDataQw(s, a);
      // Only space is reserved here, cleared to zero. The vertex data itself is written later, at
      // the offsets held in the header.
      std::memset(q, 0, std::size_t(dq) * 16);
      q += 4 * dq;
    }
    // ITOP hands the program its vertex count. The first batch starts the program at address 0
    // with MSCAL, and later ones resume it with MSCNT. The last batch adds two FLUSH codes, so the
    // VIF waits for VU1 before taking what follows the chain.
    const RwUInt32 go = k == 0 ? 0x14000000u : 0x17000000u;
    if (lastBatch)
      put(0x04000000u | a, go, 0x11000000u, 0x11000000u);
    else
      put(0x04000000u | a, go, 0, 0);
    if (!d->allOpaque) closeGroup(lastBatch);
  }
  if (d->allOpaque) closeGroup(true);
  if (!d->allOpaque && groupTag) {
    groupTag[2] = groupTag[3] = 0;
  }
}

// ---------------------------------------------------------------- packet helpers

void _rxPS2AllMatColASMFunc(const RwRGBA* c, RwReal factor) {
  // The factor scales only red, green and blue. Alpha has its own fixed scale, which takes 255 to
  // about 0.502.
  SkyVec4 v{RwReal(c->red) * factor, RwReal(c->green) * factor, RwReal(c->blue) * factor,
            RwReal(c->alpha) * 0.00197001f};
  rwDMAPktPutQW(&v);
}

void _rxPS2AllSurfPropsASMFunc(const RwSurfaceProperties* s, RwReal extra) {
  // The three surface coefficients are scaled by about 255, while extra goes through unchanged in
  // the fourth component.
  SkyVec4 v{s->ambient * 255.00002f, s->specular * 255.00002f, s->diffuse * 255.00002f, extra};
  rwDMAPktPutQW(&v);
}

void _rxPS2AllTexFilterASMFunc(RwUInt32 filterMode) {
  static const RwUInt32 bits[7] = {0, 0, 0x60, 0x80, 0x120, 0xC0, 0x160};
  // Modes outside 2 to 6 leave the register word as it was.
  if (filterMode < 2 || filterMode > 6) return;
  // Replaces only bits 5 to 8 of TEX1, the magnify bit and the three-bit minify mode. Mode 4 gives
  // 0x120, which is magnify 1 and minify 4.
  skyTex1_1 = (skyTex1_1 & ~u64(0x1E0)) | bits[filterMode];
}

RwUInt8* _rxPS2AllOpaqueData(const RxPS2AllMatNodeData* d, const rwPS2AllResEntryHeader* h, RwUInt32 slot,
                             RwUInt32 batch, RwUInt32 a, RwBool morph) {
  // Full batches come first, so batch k starts k full batches in; the first group's own tag comes
  // before everything when all clusters are opaque.
  const RwUInt32 bq = RwUInt32(morph ? h->fieldRec[0].morphSkip : h->fieldRec[0].skip);
  // For an all-opaque batch of 68 with a 120-quadword stride, the UV data of batch 1 lies at 1 +
  // 120 + 1, plus 52 for XYZ and its header, so at quadword 174. The vertex count a must be this
  // batch's own, since a short last batch has smaller clusters before the slot.
  RwUInt32 at = (d->allOpaque ? 1 : 2 * d->numClustersForInstance + 1) + batch * bq + 1;
  for (RwUInt32 s = 0; s < slot; ++s) {
    const RwUInt32 attr = d->clinfo[s];
    if ((attr & CL_ATTRIB_REQUIRED) && (attr & CL_ATTRIB_OPAQUE)) at += opaqueDataQw(s, a) + 1;
  }
  return h->data + std::size_t(at) * 16;
}
