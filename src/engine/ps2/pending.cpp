#include "engine/ps2/pending.h"

const RwMatrix* _rpSkinPS2BoneMatrices(RpAtomic*, RwInt32* boneCount) {
  *boneCount = 0;
  return nullptr;
}
const RwReal* _rpSkinPS2VertexWeights(const RpGeometry*) { return nullptr; }
