// The skin pipe's object set-up and instance callbacks and their two helpers.
#pragma once
#include "engine/ps2/ps2all.h"

struct RpAtomic;
struct RpSkin;
struct RpMesh;

// Computes the atomic's bone matrices into the skin module's matrix buffer and returns it.
RwMatrix* _rpSkinMatrixUpdating(RpAtomic* atomic, RpSkin* skin);
// Writes one weight quadword per index of the mesh (the weights of the vertex it names).
void _rpSkinWeightsInstancing(const RpMesh* mesh, RpSkin* skin, void* destination, RwInt32 numVertices);
