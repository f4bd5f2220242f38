// Skinning: per vertex up to four bone indices and weights, per bone a skin-to-bone matrix, split
// data for the console's skinning microprograms, and per atomic the hierarchy that drives the bones.
// The skinning pipeline reads these records.
#pragma once
#include "engine/plugins/rphanim.h"

constexpr RwUInt32 rwID_SKINPLUGIN = 0x116;
constexpr RwUInt32 rpSKINPIPEID = 0x11002;  // the console's skinned atomic pipeline
constexpr RwInt32 rpSKINMATRIXBUFFERSIZE = 256;  // matrices in the scratch buffer

struct RpSkinBoneIndices {
  RwUInt8 index[4];  // byte j: the bone of weight j
};
struct RwMatrixWeights {
  RwReal w0, w1, w2, w3;
};

struct RpSkin {
  RwInt32 numBones;
  RwInt32 numBoneIds;  // bones that carry weight
  RwUInt8* boneIds;    // in order of first use
  RwMatrix* skinToBoneMatrices;
  RwInt32 maxNumWeightsForVertex;
  RwUInt32* vertexBoneIndices;  // one per vertex, byte j = the bone of weight j
  RwMatrixWeights* vertexBoneWeights;
  RwInt32 numVertsOneWeight;
  RwInt32 numVertsTwoWeights;
  RwInt32 numVertsThreeWeights;
  RwInt32 numVertsFourWeights;
  RwInt32 boneLimit;  // split data
  RwInt32 numMeshes;  // 0: no split data
  RwInt32 numRLE;
  RwUInt8* meshBoneRemapIndices;  // numBones bytes; the split block starts here
  RwUInt8* meshBoneRLECount;      // 2 bytes per mesh
  RwUInt8* meshBoneRLE;           // 2 bytes per run
  void* unaligned;                // the data block
};

struct SkinGlobals {
  RwInt32 engineOffset;
  RwInt32 atomicOffset;
  RwInt32 geometryOffset;
  RwMatrix* matrixCache;  // 16-byte aligned, room for 256 matrices, for the skinning pipeline
  void* matrixCacheUnaligned;
  RwFreeList* freeList;
  RwInt32 numInstances;
};
extern SkinGlobals _rpSkinGlobals;

inline RpHAnimHierarchy*& rpSkinAtomicGetHierarchyField(RpAtomic* a) {
  return *RWPLUGINOFFSET(RpHAnimHierarchy*, a, _rpSkinGlobals.atomicOffset);
}
inline RpSkin*& rpSkinGeometryGetSkinField(RpGeometry* g) {
  return *RWPLUGINOFFSET(RpSkin*, g, _rpSkinGlobals.geometryOffset);
}

RwBool RpSkinPluginAttach();
RpAtomic* RpSkinAtomicSetHAnimHierarchy(RpAtomic* atomic, RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpSkinAtomicGetHAnimHierarchy(const RpAtomic* atomic);
RpSkin* RpSkinGeometryGetSkin(RpGeometry* geometry);
RpGeometry* RpSkinGeometrySetSkin(RpGeometry* geometry, RpSkin* skin);
RpSkin* RpSkinDestroy(RpSkin* skin);
const RwMatrix* RpSkinGetSkinToBoneMatrices(RpSkin* skin);
