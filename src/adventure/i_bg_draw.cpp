// Panorama projection and drawing. A fixed grid of screen vertices is laid over the screen; each grid
// point looks through a virtual image plane in front of a pitched pinhole camera, and the direction
// it sees becomes its texture coordinate in the cylindrical panorama. Turning sideways only shifts u,
// so the mesh is rebuilt only for pitch and zoom.
#include <cmath>
#include <cstring>

#include "adventure/adv_draw.h"
#include "adventure/i_bg.h"
#include "engine/core/rwraster.h"
#include "engine/core/rwtexture.h"
#include "platform/vmath.h"
#include "ui2d/ui2d_draw.h"

namespace {

// Turns a handle's view angles into textured triangles. i_DrawBG picks the path: a panorama goes
// to i_DrawVrBG, which refreshes the texture size, has i_CreateMeshBG fill h->uv, writes the
// vertices and hands them to i_DrawVrCore once, or sixteen times for blur. A flat image goes to
// i_DrawNmlBG as one quad. The handle carries all the state between these steps, so the texture
// size must be set before the mesh is built and the mesh before i_CalcUV reads it.
constexpr f32 kPi = 3.14159265f;
constexpr f32 kDeg = kPi / 180.0f;

// Depth testing is off, so what is drawn later lies on top; the blur passes and the handle's alpha
// rely on the source-alpha blend.
void draw_states() {
  adv_state(rwRENDERSTATESHADEMODE, adv_rs(rwSHADEMODEGOURAUD));
  adv_state(rwRENDERSTATEZTESTENABLE, adv_rs(0));
  adv_state(rwRENDERSTATEZWRITEENABLE, adv_rs(0));
  adv_state(rwRENDERSTATESRCBLEND, adv_rs(rwBLENDSRCALPHA));
  adv_state(rwRENDERSTATEDESTBLEND, adv_rs(rwBLENDINVSRCALPHA));
  adv_state(rwRENDERSTATETEXTUREFILTER, adv_rs(rwFILTERLINEAR));
  adv_state(rwRENDERSTATEVERTEXALPHAENABLE, adv_rs(1));
  // u runs past 0 and 1 as the view turns: the panorama repeats round the circle.
  adv_state(rwRENDERSTATETEXTUREADDRESS, adv_rs(rwTEXTUREADDRESSWRAP));
}

void indexed_strip(RwIm2DVertex* v, s32 n, RwImVertexIndex* idx, s32 count) {
  if (adv_can_draw()) RwIm2DRenderIndexedPrimitive(rwPRIMTYPETRISTRIP, v, n, idx, count);
}

// Adds or removes a single turn, so -20 degrees becomes 340; the input must lie less than a turn
// outside the range.
f32 wrap_2pi(f32 a) {
  if (a < 0.0f) a += 2.0f * kPi;
  else if (a >= 2.0f * kPi) a -= 2.0f * kPi;
  return a;
}

}  // namespace

// Gives m = rz * rx * ry for row vectors, so a point is turned by c about z, then a about x, then
// b about y. Swapping the products changes the result whenever more than one angle is set.
void i_SetMatrix(f32 m[3][3], f32 a, f32 b, f32 c) {
  a = wrap_2pi(a);
  b = wrap_2pi(b);
  c = wrap_2pi(c);
  const f32 ca = vm_cosf(a), sa = vm_sinf(a), cb = vm_cosf(b), sb = vm_sinf(b), cc = vm_cosf(c), sc = vm_sinf(c);
  const f32 rx[3][3] = {{1, 0, 0}, {0, ca, sa}, {0, -sa, ca}};
  const f32 ry[3][3] = {{cb, 0, -sb}, {0, 1, 0}, {sb, 0, cb}};
  const f32 rz[3][3] = {{cc, sc, 0}, {-sc, cc, 0}, {0, 0, 1}};
  f32 zx[3][3];
  for (s32 i = 0; i < 3; ++i)
    for (s32 j = 0; j < 3; ++j) zx[i][j] = rz[i][0] * rx[0][j] + rz[i][1] * rx[1][j] + rz[i][2] * rx[2][j];
  for (s32 i = 0; i < 3; ++i)
    for (s32 j = 0; j < 3; ++j) m[i][j] = zx[i][0] * ry[0][j] + zx[i][1] * ry[1][j] + zx[i][2] * ry[2][j];
}

void i_TransForm(const f32 m[3][3], BGHandle* h, f32 d, f32 k) {
  const s32 W = h->areaWidth, H = h->areaHeight, n = h->meshCols, rows = h->meshRows;
  const s32 cw = W / n, ch = H / rows;
  const s32 tw = h->texWidth, th = h->texHeight;
  // Before a size is known the divisions below would be by zero; h->uv keeps its old contents.
  if (tw == 0 || th == 0) return;
  for (s32 r = 0; r < rows; ++r)
    for (s32 c = 0; c < n; ++c) {
      // Steps are 36 by 32 for a 576 x 512 area and 16 x 16 points, so column 7, row 7 is the ray
      // straight ahead (px and py 0).
      const f32 px = f32(-W / 2 + c * cw + cw), py = f32(-H / 2 + r * ch + ch);
      const f32 X = px * m[0][0] + py * m[1][0] + d * m[2][0];
      const f32 Y = px * m[0][1] + py * m[1][1] + d * m[2][1];
      const f32 Z = px * m[0][2] + py * m[1][2] + d * m[2][2];
      const f32 yawA = vm_atan2f(X, Z);
      const f32 pitchA = vm_atan2f(Y, std::sqrt(X * X + Z * Z));
      f32* uv = h->uv + 2 * (r * n + c);
      // The straight-ahead ray at pitch 0 lands on u 0.5. Since k is texWidth / (4 * srcFovy), a
      // ray 90 degrees aside with srcFovy 90 and scale 1 adds 0.25.
      uv[0] = (h->scale * k * yawA + f32(tw / 2)) / f32(tw);
      uv[1] = (k * pitchA + f32(th / 2)) / f32(th);
    }
}

void i_CreateMeshBG(BGHandle* h) {
  // Distance to the image plane: a dstFovy of 90 gives 576 / 2 = 288, and a narrower angle moves
  // the plane away, which zooms in.
  const f32 d = f32(h->areaWidth) / (2.0f * vm_tanf(h->dstFovy * kDeg / 2.0f));
  const f32 k = f32(h->texWidth) / (4.0f * (h->srcFovy * kDeg));
  f32 m[3][3];
  // Yaw stays 0 in the matrix because i_CalcUV adds it as a shift of u.
  i_SetMatrix(m, h->pitch * kDeg, 0.0f, 0.0f);
  i_TransForm(m, h, d, k);
}

void i_CalcXY(const BGHandle*, f32 out[2], f32 x, f32 y) {
  out[0] = x - 32.0f;
  out[1] = y - 32.0f;
}

void i_CalcUV(s32 col, s32 row, const BGHandle* h, f32 out[2]) {
  const f32* uv = h->uv + 2 * (row * h->meshCols + col);
  // Yaw as a fraction of the image's width: 90 of 360 degrees shifts u by 0.25. yawRange must not
  // be 0, which i_DrawBG checks.
  out[0] = uv[0] + h->yaw / h->yawRange;
  out[1] = uv[1];
}

s32 i_CheckAreaUV(const RwIm2DVertex* vtx, const RwImVertexIndex* pair, const BGSubTex* sub, RwIm2DVertex out[4]) {
  // Reads four indices from pair, so it runs on into the next column's pair. All four corners must
  // lie inside the band, and out is written only then.
  for (s32 i = 0; i < 4; ++i) {
    const f32 u = vtx[pair[i]].u;
    if (u < sub->lowU || u > sub->highU) return 0;
  }
  for (s32 i = 0; i < 4; ++i) {
    out[i] = vtx[pair[i]];
    // Stretches the band to 0..1: with pos from 0.4375 and width 0.125, u 0.5 becomes 0.5. v is
    // passed on unchanged.
    out[i].u = (out[i].u - sub->pos[0][0]) / sub->width;
  }
  return 1;
}

void i_DrawVrCore(s32 vertices, BGSubTex* const* subs, s32 subCount, BGHandle* h) {
  RwRaster* image = h->texture ? h->texture->raster : nullptr;
  // Neighbouring plain cells are gathered into one strip, and a cell covered by a sub-picture
  // interrupts it. The first matching sub-picture wins.
  for (s32 r = 0; r < h->meshRows - 1; ++r) {
    s32 start = -1, len = 0;
    auto flush = [&] {
      if (start < 0) return;
      adv_set_raster(image);
      indexed_strip(h->vtx, vertices, &h->strip[r][start][0], len);
      start = -1;
      len = 0;
    };
    for (s32 c = 0; c < h->meshCols - 1; ++c) {
      const RwImVertexIndex* pair = &h->strip[r][c][0];
      const BGSubTex* hit = nullptr;
      RwIm2DVertex quad[4];
      for (s32 s = 0; s < subCount && !hit; ++s)
        if (i_CheckAreaUV(h->vtx, pair, subs[s], quad)) hit = subs[s];
      if (!hit) {
        if (start < 0) {
          start = c;
          // The first cell needs two pairs and each further cell one more, so a full row of 15
          // cells has 4 + 14 * 2 = 32 indices.
          len = 4;
        } else {
          len += 2;
        }
        continue;
      }
      // The run so far must go out before the raster changes to the sub-picture's.
      flush();
      adv_set_raster(hit->texture->raster);
      indexed_strip(quad, 4, h->quad, 4);
    }
    flush();
  }
}

void i_DrawVrBG(BGHandle* h) {
  RwRaster* ras = h->texture->raster;
  // The width the image would have if it went all the way round: 1024 pixels over 180 degrees
  // count as 2048 at scale 1.
  h->texWidth = s16(s32(f32(s32(f32(ras->width) * 360.0f / h->yawRange)) * h->scale));
  h->texHeight = s16(ras->height);
  // Two fewer cells than points spread the grid past the screen: 576 / 14 = 41 pixels a column, so
  // after the 32-pixel shift x runs from -32 to 583.
  const f32 sx = f32(h->areaWidth / (h->meshCols - 2)), sy = f32(h->areaHeight / (h->meshRows - 2));
  if (h->flags & BG_FLAG_REMESH) i_CreateMeshBG(h);
  s32 alpha = h->alpha, passes = 1;
  const bool blur = (h->flags & BG_FLAG_BLUR) != 0;
  if (blur) {
    passes = BG_BLUR_PASSES;
    alpha = alpha * (255 - h->blur) / 255;
  }
  const f32 z = h->screenZ, recipZ = Ui2dRecipZ();
  const s32 n = h->meshCols * h->meshRows;
  for (s32 r = 0; r < h->meshRows; ++r)
    for (s32 c = 0; c < h->meshCols; ++c) {
      f32 xy[2], uv[2];
      i_CalcXY(h, xy, f32(c) * sx, f32(r) * sy);
      i_CalcUV(c, r, h, uv);
      RwIm2DVertex& v = h->vtx[r * h->meshCols + c];
      adv_vtx(v, xy[0], xy[1], z, uv[0], uv[1], h->red, h->green, h->blue, f32(alpha));
      v.recipZ = recipZ;
    }
  BGSubTex* subs[BG_SUBTEX_MAX];
  s32 count = 0;
  for (BGSubTex& s : h->sub)
    if (s.texture && s.enabled == 1) subs[count++] = &s;
  draw_states();
  for (s32 p = 0; p < passes; ++p) {
    i_DrawVrCore(n, subs, count, h);
    // The last pass is followed by no move; there are 15 offsets for 16 passes, so moving again
    // would read past the table.
    if (!blur || p + 1 >= passes) continue;
    const f32 dx = h->blurOfs[p][0] * f32(h->blur), dy = h->blurOfs[p][1] * f32(h->blur);
    for (s32 i = 0; i < n; ++i) {
      h->vtx[i].x += dx;
      h->vtx[i].y += dy;
      // Later passes are faint, 255 / 8 = 31 at full alpha. The moved vertices are rewritten from
      // the grid at the next draw, so nothing builds up.
      h->vtx[i].a = f32(h->alpha / 8);
    }
  }
  adv_set_raster(nullptr);
}

void i_DrawNmlBG(BGHandle* h) {
  RwRaster* ras = h->texture->raster;
  h->texWidth = s16(ras->width);
  h->texHeight = s16(ras->height);
  const f32 w = f32(h->texWidth), ht = f32(h->texHeight);
  const f32 u1 = f32(BG_AREA_W / h->areaWidth), v1 = f32(BG_AREA_H / h->areaHeight);
  const f32 xs[4] = {0, 0, w, w}, ys[4] = {0, ht, 0, ht}, us[4] = {0, 0, u1, u1}, vs[4] = {0, v1, 0, v1};
  RwIm2DVertex v[4];
  const f32 recipZ = Ui2dRecipZ();
  for (s32 i = 0; i < 4; ++i) {
    // Here yaw and pitch are pixels, not degrees: they move the image, drawn at its own size, from
    // the top-left corner.
    adv_vtx(v[i], xs[i] + h->yaw, ys[i] + h->pitch, h->screenZ, us[i], vs[i], h->red, h->green, h->blue, h->alpha);
    v[i].recipZ = recipZ;
  }
  draw_states();
  adv_set_raster(ras);
  indexed_strip(v, 4, h->quad, 4);
  adv_set_raster(nullptr);
}

s32 i_DrawBG(BGHandle* h) {
  // A missing texture is normal while a read is in flight, so the draw is skipped and still
  // returns 1.
  if (!h || !h->texture || !(h->flags & BG_FLAG_VISIBLE)) return 1;
  // A yaw range of 0 has no width to spread the image over.
  if (h->kind == BG_KIND_PANORAMA && h->yawRange > 0.0f) i_DrawVrBG(h);
  else if (h->kind == BG_KIND_FLAT) i_DrawNmlBG(h);
  return 1;
}
