// Mipmap K: for every texture of the current dictionary, the mip-level bias that matches how
// densely its texels cover a world's triangles to the screen's pixel density.
#pragma once
#include "engine/core/rwcore.h"

struct RtMipKContext {
  RwInt32 word;
  RpWorld* world;
  RwTexture* texture;
  RwReal sum;  // of the triangles' scale terms
  RwInt32 count;
  RwReal pixelDensity;  // screen pixels per unit of view-window area
  RwBool (*materialTest)(const RpMaterial* material, const RwTexture* texture);
};

void RtMipKWorldCalculateKValues(RpWorld* world, RwCamera* camera);
