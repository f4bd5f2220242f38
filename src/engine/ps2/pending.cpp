#include "engine/ps2/pending.h"

RwUInt32 _rpMatFXMaterialEffectType(const RpMaterial*) { return 0; }
const RwMatrix* _rpSkinPS2BoneMatrices(RpAtomic*, RwInt32* boneCount) {
  *boneCount = 0;
  return nullptr;
}
const RwReal* _rpSkinPS2VertexWeights(const RpGeometry*) { return nullptr; }
