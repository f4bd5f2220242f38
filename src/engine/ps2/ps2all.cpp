// The PS2All object node: per object, the set-up callback, the lights, the per-object VU1 set-up
// packet, and per mesh the instance test, the rebuild of its VU1 data and the bridge.
#include <cmath>
#include <cstring>

#include "engine/core/rplight.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwplugin.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/ps2all.h"
#include "engine/ps2/pdsclone.h"
#include "engine/ps2/skyvu1.h"
#include "engine/core/rpworld.h"

// The light buffer: one quadword of VIF codes, then up to 128 quadwords of light data.
alignas(16) static RwUInt32 _rwSkyLightBuffer[4 * 129];
// The light block goes to VU1 data memory at 976 after the object's constants (0x3F0 on) in the
// same packet, and must end, with its closing zero quadword, before them: 31 quadwords of light
// data at most (the four rows of the object's matrix, then the lights). A light that does not fit
// whole is left out.
constexpr RwUInt32 kLightRoom = 0x3F0 - 976 - 1;
// Where the next light quadword goes. The node body resets it for each object to one quadword past
// the buffer's start, because the first quadword is kept for the VIF codes.
RwUInt32* _rwSkyLightFillPos;
// Light quadwords written so far, without the VIF code quadword. Zero selects the default block,
// -1 sends no block and -5 sends four quadwords; read as signed, a negative count also makes
// RxPipelineNodePS2AllApplyLight leave the buffer alone.
RwUInt32 _rwSkyLightQWordsWritten;
RwInt32 _rwSkyLightCount;

namespace {

RxPS2AllNodeData* nodeData(RxPipelineNode* node) {
  return node ? static_cast<RxPS2AllNodeData*>(node->privateData) : nullptr;
}

RwBool PS2AllPipelineNodeInit(RxPipelineNode* node) {
  RxPS2AllNodeData* d = nodeData(node);
  if (!d) return FALSE;
  static const RwUInt8 bytes[13] = {1, 2, 1, 1, 3, 1, 0, 0, 1, 0, 2, 2, 0};
  // The table copy would overwrite bytes[6], so its earlier value is put back afterwards.
  const RwUInt8 keep = d->bytes[6];
  std::memcpy(d->bytes, bytes, 13);
  d->bytes[6] = keep;
  d->objectSetupCB = nullptr;
  d->objectFinalizeCB = nullptr;
  d->groupPipeline = nullptr;
  d->lightVUAddress = 976;
  d->word32 = 32;
  // The default block is one quadword of VIF codes and one zero quadword. It is unpacked at 976 +
  // 4 = 980, just past the four matrix rows, where the first light would begin, so an object
  // without lights gets just the closing zero.
  RwUInt32* b = d->lightBlockSpace;
  b[0] = 0;
  b[1] = 0;
  b[2] = 0x01000404u;
  b[3] = 0x6C000000u | 1u << 16 | (976 + 4);
  b[4] = b[5] = b[6] = b[7] = 0;
  d->defaultLightBlock = b;
  return TRUE;
}

RwBool PS2AllNodeBody(RxPipelineNode* self, const RxPipelineNodeParam* params);

RxNodeDefinition nodePS2All = {"PS2All.csl",
                               {PS2AllNodeBody, nullptr, nullptr, PS2AllPipelineNodeInit, nullptr, nullptr, nullptr},
                               {0, nullptr, nullptr, 0, nullptr},
                               sizeof(RxPS2AllNodeData),
                               FALSE,
                               0};

// A fan of n indices is built as n - 2 separate triangles: 5 indices give 9 vertices. Counts below
// 2 give 0, because the unsigned subtraction would wrap.
RwUInt32 meshVertexCount(const RxPS2AllPipeState* s) {
  RwUInt32 n = s->mesh->numIndices;
  if (s->meshHeader->flags & rpMESHHEADERTRIFAN) n = n >= 2 ? (n - 2) * 3 : 0;
  return n;
}

RwBool PS2AllNodeBody(RxPipelineNode* self, const RxPipelineNodeParam* params) {
  RxPS2AllNodeData* od = nodeData(self);
  // A clone batch's records lie over 976: its object's light block goes where the clone programs
  // read it.
  const bool cloneBatch = _rpPDSCloneBatchPending;
  // Cleared before the first return, so the flag affects this object alone even when the object is
  // not drawn.
  _rpPDSCloneBatchPending = FALSE;
  if (!od || !od->objectSetupCB) return FALSE;
  RxPS2AllPipeState state;
  std::memset(&state, 0, sizeof state);
  state.objNodeData = od;
  state.sourceObject = params->dataParam;
  // Instancing is off until the set-up callback clears this bit; native data keeps it and is drawn
  // as it stands.
  state.objInstance = rxINSTANCEDONTINSTANCE;
  state.numMorphTargets = 1;
  state.primType = 255;
  _rwSkyLightFillPos = _rwSkyLightBuffer + 4;
  _rwSkyLightQWordsWritten = 0;

  RwMatrix local;
  RwMatrix* transform = &local;
  // The callback may fill the local matrix or point transform at another one, which must then stay
  // valid until the set-up packet is written. FALSE means there is nothing to draw and counts as
  // success.
  if (!od->objectSetupCB(&state, &transform)) return TRUE;
  if (state.numMorphTargets >= 2) state.fastMorphing = 2;

  const void* lights = nullptr;
  RwUInt32 lightQw = 0;
  const RwInt32 count = RwInt32(_rwSkyLightQWordsWritten);
  const RwUInt32 lightAt = cloneBatch ? rpPDSCLONELIGHTBLOCK : od->lightVUAddress;
  alignas(16) static RwUInt32 cloneDefaultBlock[8] = {0, 0, 0x01000404u, 0x6C000000u | 1u << 16 | (rpPDSCLONELIGHTBLOCK + 4)};
  if (count == 0) {
    lights = cloneBatch ? cloneDefaultBlock : od->defaultLightBlock;
    lightQw = 2;
  } else if (count != -1) {
    RwUInt32 n = count == -5 ? 4 : RwUInt32(count);
    // kLightRoom is 1008 - 976 - 1 = 31. With 31 quadwords of light data the closing zero lands at
    // 976 + 31 = 1007, the last address before the constants. The count then sent is 32, and
    // lightQw is 33 with the VIF codes.
    if (n > kLightRoom) n = kLightRoom;
    RwUInt32* zero = _rwSkyLightBuffer + 4 + 4 * n;
    zero[0] = zero[1] = zero[2] = zero[3] = 0;
    ++n;
    _rwSkyLightBuffer[0] = 0;
    _rwSkyLightBuffer[1] = 0;
    _rwSkyLightBuffer[2] = 0x01000404u;
    _rwSkyLightBuffer[3] = 0x6C000000u | (n & 0xFF) << 16 | lightAt;
    lights = _rwSkyLightBuffer;
    lightQw = n + 1;
  }
  if (!openVU1SetupPktNew(transform, lights, lightQw)) return FALSE;

  const RpMeshHeader* header = state.meshHeader;
  if (!header) return TRUE;
  const RpMesh* meshes = rpMeshHeaderGetMeshes(const_cast<RpMeshHeader*>(header));
  RxPipeline* lastPipe = nullptr;
  for (RwUInt32 i = 0; i < header->numMeshes; ++i) {
    const RpMesh* mesh = &meshes[i];
    RxPipeline* pipe = od->groupPipeline;
    if (!pipe) pipe = mesh->material && mesh->material->pipeline ? mesh->material->pipeline : nullptr;
    if (!pipe) pipe = _rpMaterialDefaultPipeline();
    if (!pipe || pipe->numNodes == 0 || !pipe->nodes[0].privateData) continue;
    if (pipe != lastPipe) {
      state.meshNodeData = static_cast<RxPS2AllMatNodeData*>(pipe->nodes[0].privateData);
      lastPipe = pipe;
    }
    state.mesh = mesh;
    state.cacheEntryRef = state.meshCache && i < state.meshCache->lengthOfMeshesArray ? &state.meshCache->meshes[i]
                                                                                      : nullptr;
    // Each mesh starts again from the object's flags, so what one mesh's test adds does not reach
    // the next.
    state.meshInstance = state.objInstance;
    state.meshIdentifier = 0;
    state.vu1CodeIndex = RwUInt8(state.transType & 31);
    const RpMaterial* m = mesh->material;
    state.surfProps = m ? &m->surfaceProps : &defaultSurfaceProperties;
    state.texture = m ? m->texture : nullptr;
    state.matCol = RwRGBA{255, 255, 255, 255};
    if (state.matModulate && m) state.matCol = m->color;
    if (!state.cacheEntryRef) continue;  // nowhere to keep its data: nothing can be drawn for it
    if (meshVertexCount(&state) == 0) continue;
    if (state.objInstance != rxINSTANCEDONTINSTANCE) {
      // The mesh counts as up to date unless a type bit is set. An empty slot forces a full build
      // and skips the test callback, which may therefore rely on an existing entry.
      state.meshInstance |= rxINSTANCEDONTINSTANCE;
      if (!*state.cacheEntryRef)
        state.meshInstance |= rxINSTANCEFULLINSTANCE | rxINSTANCEALL;
      else if (state.meshNodeData->meshInstanceTestCB)
        state.meshNodeData->meshInstanceTestCB(&state);
      if (state.meshInstance & rxINSTANCETYPEMASK) {
        if (!PS2AllNodeInstance(&state)) return FALSE;
      }
    }
    // Read again here, because PS2AllNodeInstance may have put a new entry in the slot.
    RwResEntry* entry = *state.cacheEntryRef;
    if (!entry) continue;  // native data missing: nothing to draw
    // Entries outside the arena have null links and are not reported as used.
    if (entry->link.next) _rwResourcesUseResEntry(entry);
    if (state.meshNodeData->bridgeCB) state.meshNodeData->bridgeCB(&state);
    if (state.meshNodeData->postMeshCB) state.meshNodeData->postMeshCB(&state);
  }
  if (od->objectFinalizeCB) od->objectFinalizeCB(&state);
  return TRUE;
}

}  // namespace

RxNodeDefinition* RxNodeDefinitionGetPS2All() { return &nodePS2All; }

RxPipelineNode* RxPipelineNodePS2AllSetCallBack(RxPipelineNode* node, RwUInt32 type, void* func) {
  RxPS2AllNodeData* d = nodeData(node);
  if (!d) return nullptr;
  if (type == 1) {
    // The node body refuses to run without a set-up callback, so null is rejected here; a null
    // finalize callback is accepted and turns that step off.
    if (!func) return nullptr;
    d->objectSetupCB = reinterpret_cast<RxPipelineNodePS2AllObjectSetupCallBack>(func);
    return node;
  }
  if (type == 2) {
    d->objectFinalizeCB = reinterpret_cast<RxPipelineNodePS2AllObjectFinalizeCallBack>(func);
    return node;
  }
  return nullptr;
}

RxPipelineNode* RxPipelineNodePS2AllGroupMeshes(RxPipelineNode* node, RxPipeline* pipeline) {
  RxPS2AllNodeData* d = nodeData(node);
  if (!d) return nullptr;
  d->groupPipeline = pipeline;
  return node;
}

// A congruent or full request replaces the entry; an in-place request keeps the entry and its DMA
// tags and leaves the instance callback to rewrite the arrays named in meshInstance.
RwBool PS2AllNodeInstance(RxPS2AllPipeState* s) {
  RxPS2AllMatNodeData* d = s->meshNodeData;
  if (s->meshInstance & (rxINSTANCECONGRUENTINSTANCE | rxINSTANCEFULLINSTANCE)) {
    s->meshInstance |= rxINSTANCEALL;
    const RwUInt32 numVerts = meshVertexCount(s);
    // The layout is worked out before the entry exists, because its size is needed for the
    // allocation; the field records are copied into the real header afterwards.
    rwPS2AllResEntryHeader scratch;
    std::memset(&scratch, 0, sizeof scratch);
    RwUInt32 batchSize = 0, numBatches = 0, perTag = 0;
    const RwUInt32 size = DMADataSizeRecalc(s, numVerts, &batchSize, &numBatches, &perTag, &scratch);
    if (RwResEntry* old = *s->cacheEntryRef) {
      old->ownerRef = nullptr;
      *s->cacheEntryRef = nullptr;
      if (!old->link.next) RwResourcesFreeResEntry(old);  // outside the arena: nobody else frees it
    }
    if (!d->resEntryAllocCB) return FALSE;
    RwResEntry* entry = d->resEntryAllocCB(s, s->cacheEntryRef, size, reDestroyCallBack);
    if (!entry) return FALSE;
    rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(entry);
    std::memset(h, 0, sizeof *h);
    const RwUInt32 align = d->allOpaque ? 128 : 64;
    // Rounds up to the alignment: with 64, an address of 0x1234 becomes 0x1240.
    std::uintptr_t start = (reinterpret_cast<std::uintptr_t>(h + 1) + align - 1) & ~std::uintptr_t(align - 1);
    h->data = reinterpret_cast<RwUInt8*>(start);
    h->numVerts = numVerts;
    h->objIdentifier = s->objIdentifier;
    h->meshIdentifier = s->meshHeader->flags;
    h->batchSize = batchSize;
    h->numBatches = numBatches;
    h->batchesPerTag = perTag;
    h->morphStart = h->morphFinish = 0;
    h->morphNum = 1;
    std::memcpy(h->fieldRec, scratch.fieldRec, sizeof h->fieldRec);
    for (RwUInt32 c = 0; c < CL_MAXCL; ++c) {
      const RwUInt32 attr = d->clinfo[c];
      if ((attr & CL_ATTRIB_REQUIRED) && !(attr & CL_ATTRIB_OPAQUE)) {
        // dataoffset counts quadwords and clwidth counts words, hence the factors 16 and 4. Opaque
        // slots keep a null dataStart from the memset and so stay out of the cluster list below.
        h->clquickinfo[c].dataStart = h->data + std::size_t(h->fieldRec[c].dataoffset) * 16;
        h->clquickinfo[c].stride = d->clwidth[c] * 4;
      }
    }
    DMADataFillTags(s, h);
  }
  RwResEntry* entry = *s->cacheEntryRef;
  if (!entry) return FALSE;
  rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(entry);
  void* clusters[CL_MAXCL];
  RwUInt32 n = 0;
  for (RwUInt32 c = 0; c < CL_MAXCL; ++c)
    if (h->clquickinfo[c].dataStart) clusters[n++] = h->clquickinfo[c].dataStart;
  return d->instanceCB ? d->instanceCB(s, clusters, n) : TRUE;
}

void reDestroyCallBack(RwResEntry* entry) {
  rwPS2AllResEntryHeader* h = rwPS2AllResEntryHeaderFromEntry(entry);
  // A non-zero refCnt means queued DMA still refers to the data, so the buffers are swapped twice
  // before the memory is given up.
  if (h->refCnt && _rwDMAIsOpen()) {
    _rwDMAForceBufferSwap();
    _rwDMAForceBufferSwap();
  }
}

void RxPipelineNodePS2AllApplyLight(RpLight* light, const RwMatrix* inv, RwReal scale, RwReal invScale) {
  if (RwInt32(_rwSkyLightQWordsWritten) < 0) return;
  // The light's quadwords are staged, and the block takes them only if they fit whole: the matrix
  // rows first (with the first light), then its colour and its vectors.
  RwReal staged[7][4];
  // At most seven quadwords are staged: four matrix rows, a colour and the two vectors of a spot
  // light.
  RwUInt32 n = 0;
  auto put = [&](RwReal a, RwReal b, RwReal c, RwReal d) {
    staged[n][0] = a, staged[n][1] = b, staged[n][2] = c, staged[n][3] = d;
    ++n;
  };
  if (_rwSkyLightQWordsWritten == 0) {
    if (inv) {
      put(inv->right.x, inv->right.y, inv->right.z, scale);
      put(inv->up.x, inv->up.y, inv->up.z, scale);
      put(inv->at.x, inv->at.y, inv->at.z, scale);
      put(inv->pos.x, inv->pos.y, inv->pos.z, invScale);
    } else {
      put(1, 0, 0, scale);
      put(0, 1, 0, scale);
      put(0, 0, 1, scale);
      put(0, 0, 0, invScale);
    }
  }
  const RwInt32 type = RpLightGetType(light);
  if (type != 0) {
    RwReal t;
    // The type's bits are copied unchanged into the colour's fourth word, not converted to a float
    // value.
    std::memcpy(&t, &type, 4);
    put(light->color.red, light->color.green, light->color.blue, t);
    RwFrame* f = RpLightGetFrame(light);
    if (const RwMatrix* m = f ? RwFrameGetLTM(f) : nullptr) {
      switch (type) {
        case rpLIGHTDIRECTIONAL:
          put(m->at.x, m->at.y, m->at.z, 0);
          break;
        case rpLIGHTPOINT:
          put(m->pos.x, m->pos.y, m->pos.z, light->radius);
          break;
        case rpLIGHTSPOT:
        case rpLIGHTSPOTSOFT:
          put(m->pos.x, m->pos.y, m->pos.z, light->radius);
          put(m->at.x, m->at.y, m->at.z, light->minusCosAngle);
          break;
        default:
          break;
      }
    }
  }
  // After four rows, thirteen directional lights of two quadwords reach 30; a fourteenth would
  // make 32, over 31, and is dropped, while a light of one quadword would still fit.
  if (_rwSkyLightQWordsWritten + n > kLightRoom) return;
  std::memcpy(_rwSkyLightFillPos, staged, 16 * n);
  _rwSkyLightFillPos += 4 * n;
  _rwSkyLightQWordsWritten += n;
}
