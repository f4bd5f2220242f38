// The skin pipe's callbacks: the standard atomic set-up followed by the bone matrices computed
// from the atomic's hierarchy and sent to VU1 at 700, and the standard instancing followed by the
// vertices' weights in the pipe's user cluster.
#include "engine/ps2/pdsskin.h"

#include <cstring>

#include "engine/plugins/rpskin.h"
#include "engine/ps2/badma.h"
#include "engine/ps2/pds.h"
#include "engine/ps2/ps2allcb.h"

namespace {

// VU1 holds the bones from 700 up to the effect constants at 956.
constexpr RwInt32 kVU1Bones = 64;
constexpr RwUInt32 kBoneAddress = 700;

void setIdentity(RwMatrix* m) {
  m->right = {1, 0, 0};
  m->up = {0, 1, 0};
  m->at = {0, 0, 1};
  m->pos = {0, 0, 0};
  m->flags |= 0x20003;
}

// The geometry's skin, or null (no skin, or the plugin is not attached to this engine).
RpSkin* skinOf(RpGeometry* g) {
  if (_rwPluginRegistryGetPluginOffset(&geometryTKList, rwID_SKINPLUGIN) < 0) return nullptr;
  return RpSkinGeometryGetSkin(g);
}

}  // namespace

RwMatrix* _rpSkinMatrixUpdating(RpAtomic* atomic, RpSkin* skin) {
  RwMatrix* buffer = _rpSkinGlobals.matrixCache;
  if (!buffer || !skin) return buffer;
  RpHAnimHierarchy* h = _rwPluginRegistryGetPluginOffset(&atomicTKList, rwID_SKINPLUGIN) >= 0
                            ? RpSkinAtomicGetHAnimHierarchy(atomic)
                            : nullptr;
  // The buffer and the skin's own matrices bound what can be computed; a hierarchy of more nodes
  // than the skin has bones leaves the extra nodes out.
  RwInt32 limit = skin->numBones < rpSKINMATRIXBUFFERSIZE ? skin->numBones : rpSKINMATRIXBUFFERSIZE;
  if (!h) {
    for (RwInt32 i = 0; i < limit; ++i) setIdentity(&buffer[i]);
    return buffer;
  }
  if (h->numNodes < limit) limit = h->numNodes;
  const RwMatrix* skinToBone = RpSkinGetSkinToBoneMatrices(skin);
  RwMatrix inverse;
  RwMatrixSetIdentity(&inverse);
  RwFrame* frame = RpAtomicGetFrame(atomic);
  if (!(h->flags & rpHANIMHIERARCHYLOCALSPACEMATRICES) && frame) RwMatrixInvert(&inverse, RwFrameGetLTM(frame));
  RwMatrix bone;
  for (RwInt32 i = 0; i < limit; ++i) {
    if (h->flags & rpHANIMHIERARCHYNOMATRICES) {
      RwFrame* f = h->pNodeInfo[i].pFrame;
      if (!f) {
        setIdentity(&buffer[i]);
        continue;
      }
      RwMatrixMultiply(&bone, &skinToBone[i], RwFrameGetLTM(f));
      RwMatrixMultiply(&buffer[i], &bone, &inverse);
    } else if (h->flags & rpHANIMHIERARCHYLOCALSPACEMATRICES) {
      RwMatrixMultiply(&buffer[i], &skinToBone[i], &h->pMatrixArray[i]);
    } else {
      RwMatrixMultiply(&bone, &skinToBone[i], &h->pMatrixArray[i]);
      RwMatrixMultiply(&buffer[i], &bone, &inverse);
    }
  }
  return buffer;
}

void _rpSkinWeightsInstancing(const RpMesh* mesh, RpSkin* skin, void* destination, RwInt32 numVertices) {
  auto* out = static_cast<RwUInt8*>(destination);
  const RwUInt32 n = mesh->numIndices;
  for (RwUInt32 k = 0; k < n; ++k) {
    const RwUInt32 v = mesh->indices ? mesh->indices[k] : k;
    // An index past the skin's vertices (a damaged model) weighs nothing rather than reading on.
    if (skin && skin->vertexBoneWeights && v < RwUInt32(numVertices))
      std::memcpy(out + 16 * k, &skin->vertexBoneWeights[v], 16);
    else
      std::memset(out + 16 * k, 0, 16);
  }
}

RwBool RpPDS_G3_Skin_PS2AllObjectSetupCallBack(RxPS2AllPipeState* s, RwMatrix** transform) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  if (!a->geometry || !a->geometry->mesh || a->geometry->mesh->numMeshes == 0) return FALSE;
  if (!RpAtomicPS2AllObjectSetupCallBack(s, transform)) return FALSE;
  RpSkin* skin = skinOf(a->geometry);
  if (!skin || skin->numBones <= 0) return TRUE;
  const RwMatrix* matrices = _rpSkinMatrixUpdating(a, skin);
  if (!matrices) return TRUE;
  const RwInt32 bones = skin->numBones < kVU1Bones ? skin->numBones : kVU1Bones;
  const RwUInt32 qw = RwUInt32(bones) * 4;
  if (!_rwDMAOpenVIFPkt(0, qw + 2)) return FALSE;
  rwDMAPktPut(0x10000000u | qw, 0, 0x01000101u, 0x6C000000u | (qw & 0xFF) << 16 | kBoneAddress);
  for (RwInt32 b = 0; b < bones; ++b) {
    RwUInt32 w[16];
    std::memcpy(w, &matrices[b], 64);
    for (int r = 0; r < 4; ++r) rwDMAPktPut(w[4 * r], w[4 * r + 1], w[4 * r + 2], w[4 * r + 3]);
  }
  return TRUE;
}

RwBool RpPDS_G3_Skin_PS2AllInstanceCallBack(RxPS2AllPipeState* s, void** clusters, RwUInt32 count) {
  auto* a = static_cast<RpAtomic*>(s->sourceObject);
  if (a->geometry->flags & rpGEOMETRYNATIVE) return TRUE;
  RpAtomicPS2AllInstance(s);
  if (count < 1 || !clusters[0]) return TRUE;
  RpSkin* skin = skinOf(a->geometry);
  _rpSkinWeightsInstancing(s->mesh, skin, clusters[0], a->geometry->numVertices);
  return TRUE;
}
