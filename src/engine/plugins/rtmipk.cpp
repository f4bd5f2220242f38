// The mipmap K toolkit.
#include "engine/plugins/rtmipk.h"

#include <cmath>

#include "engine/ps2/skydevice.h"
#include "platform/vmath.h"

namespace {

// Sets a mipmap K on the textures of the current dictionary from the way a world uses them. For
// each texture the world's sectors are walked, and every triangle whose material carries that
// texture adds the square root of its pixels over its texels to a shared context. The negated
// base-2 logarithm of the mean becomes the K. Sum and count are reset per texture, so one context
// serves the whole run.
constexpr RwUInt32 rpWORLDPREINSTANCED = 0x01000000;

RwBool MipKProcessMaterial(const RpMaterial* material, const RwTexture* texture) {
  return material && material->texture == texture ? TRUE : FALSE;
}

void MipKAddTriangle(const RwTexCoords* uv, const RwV3d* v, RwUInt16 i0, RwUInt16 i1, RwUInt16 i2,
                     RtMipKContext* c) {
  // The shoelace formula gives the area in texture space; fabs makes the winding irrelevant, and
  // tiled coordinates count in full.
  const RwReal s0 = uv[i0].u, t0 = uv[i0].v, s1 = uv[i1].u, t1 = uv[i1].v, s2 = uv[i2].u, t2 = uv[i2].v;
  const RwReal uvArea = std::fabs(0.5f * (s0 * t1 - s1 * t0 + s1 * t2 - s2 * t1 + s2 * t0 - s0 * t2));
  const RwRaster* r = c->texture->raster;
  const RwReal texelArea = uvArea * RwReal(r->width * r->height);
  const RwV3d a{v[i1].x - v[i0].x, v[i1].y - v[i0].y, v[i1].z - v[i0].z};
  const RwV3d b{v[i2].x - v[i0].x, v[i2].y - v[i0].y, v[i2].z - v[i0].z};
  RwV3d n;
  RwV3dCrossProduct(&n, &a, &b);
  const RwReal worldArea = 0.5f * RwV3dLength(&n);
  // Keeps a zero texel area out of the division below and leaves out triangles that cover no more
  // than one texel.
  if (worldArea <= 0.0f || texelArea <= 1.0f) return;
  // A triangle of corners or coordinates that are not numbers (or of two infinite areas) has no
  // ratio: it counts as no triangle rather than making the texture's K not a number.
  const RwReal ratio = std::sqrt(worldArea * c->pixelDensity / texelArea);
  if (ratio != ratio) return;
  // A world area worth 1024 pixels over 4096 texels adds sqrt(0.25) = 0.5; if all triangles did
  // so, K would be -log2(0.5) = 1.
  c->sum += ratio;
  c->count += 1;
}

RpWorldSector* MipKSumKValuesForSectorProcess(RpWorldSector* sector, RtMipKContext* c) {
  const RwTexCoords* uv = sector->texCoords[0];
  if (!uv || !sector->vertices || !sector->triangles) return sector;
  const RpMaterialList& ml = c->world->matList;
  for (RwInt32 i = 0; i < sector->numTriangles; ++i) {
    const RpTriangle& t = sector->triangles[i];
    // Triangle material indices are relative to the sector's window into the world's material
    // list.
    const RwInt32 m = sector->matListWindowBase + t.matIndex;
    if (m >= ml.numMaterials || !c->materialTest(ml.materials[m], c->texture)) continue;
    MipKAddTriangle(uv, sector->vertices, t.vertIndex[0], t.vertIndex[1], t.vertIndex[2], c);
  }
  return sector;
}

RpWorldSector* MipKSumKValuesForSector(RpWorldSector* sector, void* data) {
  auto* c = static_cast<RtMipKContext*>(data);
  c->materialTest = MipKProcessMaterial;
  return MipKSumKValuesForSectorProcess(sector, c);
}

RwTexture* MipKCalculateWorldKValue(RwTexture* texture, void* data) {
  auto* c = static_cast<RtMipKContext*>(data);
  // Returning the texture rather than null lets the dictionary walk go on to the next one.
  if (!texture->raster) return texture;
  c->texture = texture;
  c->sum = 0.0f;
  c->count = 0;
  RpWorldForAllWorldSectors(c->world, MipKSumKValuesForSector, c);
  // A texture that no counted triangle uses keeps the K it had, which also avoids dividing by
  // zero.
  if (c->count >= 1) RpSkyTextureSetMipmapK(texture, -(vm_logf(c->sum / RwReal(c->count)) / vm_logf(2.0f)));
  return texture;
}

}  // namespace

void RtMipKWorldCalculateKValues(RpWorld* world, RwCamera* camera) {
  if ((world->format & rpWORLDPREINSTANCED) || !(world->format & (rpGEOMETRYTEXTURED | rpGEOMETRYTEXTURED2))) return;
  RwVideoMode mode{};
  if (!RwEngineGetVideoModeInfo(&mode, RwEngineGetCurrentVideoMode())) return;
  const RwV2d* vw = RwCameraGetViewWindow(camera);
  RtMipKContext c{};
  c.world = world;
  // The view window holds half extents, hence the doubling: 640 by 448 pixels over a window of
  // (0.5, 0.35) gives 286720 / 0.7 = 409600.
  c.pixelDensity = RwReal(mode.width * mode.height) / ((2.0f * vw->x) * (2.0f * vw->y));
  if (RwTexDictionary* dict = RwTexDictionaryGetCurrent()) RwTexDictionaryForAllTextures(dict, MipKCalculateWorldKValue, &c);
}
