// The palette quantiser: weighted colour octree over RGBA, leaves or variance-cut boxes into a
// palette, and matching of images to the palette.
#pragma once
#include "engine/core/rwimage.h"
#include "engine/core/rwtypes.h"

struct RwFreeList;

struct QuantStats {
  RwReal weight;
  RwReal r, g, b, a;
  RwReal var;  // sum of weighted squares while adding, the variance after the statistics pass
};

struct OctNode {
  QuantStats stats;
  RwUInt8 index;
  OctNode* child[16];
};

struct QuantBox {
  RwInt32 min[4];
  RwInt32 max[4];
};

struct QuantBoxStats {
  QuantStats stats;
  RwUInt8 pad;
};

struct RwPalQuant {
  QuantBox boxes[256];
  RwReal scores[256];
  QuantBoxStats boxStats[256];
  OctNode* root;
  RwFreeList* nodeFreeList;
};

extern RwInt32 QuantDepth;
extern RwUInt64 splice[256];

RwBool RwPalQuantInit(RwPalQuant* pq);
void RwPalQuantAddImage(RwPalQuant* pq, const RwImage* img, RwReal weight);
RwInt32 RwPalQuantResolvePalette(RwRGBA* palette, RwInt32 maxcols, RwPalQuant* pq);
void RwPalQuantMatchImage(RwUInt8* dstpixels, RwInt32 dststride, RwInt32 dstdepth, RwBool dstPacked,
                          RwPalQuant* pq, const RwImage* img);
void RwPalQuantTerm(RwPalQuant* pq);
