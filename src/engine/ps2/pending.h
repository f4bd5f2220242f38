// What the device's pipelines read of plugins that are not on hand yet.
#pragma once
#include "engine/core/rwtypes.h"
#include "engine/ps2/im3dpipe.h"
#include "engine/ps2/p2core.h"

struct RpMaterial;
struct RpAtomic;
struct RpGeometry;

// Waiting for the skin plugin: the atomic's bone matrices for VU1 (null without a skin) and the
// geometry's prepared vertex weights (four reals per vertex, null without a skin).
const RwMatrix* _rpSkinPS2BoneMatrices(RpAtomic* atomic, RwInt32* boneCount);
const RwReal* _rpSkinPS2VertexWeights(const RpGeometry* geometry);
