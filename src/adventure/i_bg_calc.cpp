// Panorama view handles: the handle record, its calc and draw processes, and the camera limits.
#include <cmath>
#include <cstring>

#include "adventure/adv_draw.h"
#include "adventure/i_bg.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "platform/vmath.h"

namespace {

// Builds, limits and frees the handle through which an image is viewed. i_InitBG allocates the
// handle and registers a calc process with a draw process under it. The calc process owns the
// handle: its delete function frees the textures, the mesh arrays and the record. On its ticks
// after the first, calc pulls pitch, yaw and zoom back inside the image, and the draw process
// reads the same fields when it projects the picture.
constexpr const char* kSrc = "i_bg_calc.c";
constexpr f32 kDeg = 3.14159265f / 180.0f;

ProcWord i_ProcCalcBG(ProcessRecord* self) {
  auto* h = static_cast<BGHandle*>(self->data);
  if (h->step == 0) {
    h->step = 1;
  } else {
    i_CalcBG(h);
  }
  return PROC_CONTINUE;
}

void i_ProcDestroyCalcBG(ProcessRecord* self) { i_DestroyBG(static_cast<BGHandle*>(self->data)); }

ProcWord i_ProcDrawBG(ProcessRecord* self) {
  i_DrawBG(static_cast<BGHandle*>(self->data));
  return PROC_CONTINUE;
}

// Frees nothing, because the handle belongs to the calc process and a second free here would hit
// the same record.
void i_ProcDestroyDrawBG(ProcessRecord*) {}

}  // namespace

BGHandle* i_InitHandleBG() {
  auto* h = static_cast<BGHandle*>(custom_calloc(1, sizeof(BGHandle), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!h) return nullptr;
  h->areaWidth = BG_AREA_W;
  h->areaHeight = BG_AREA_H;
  h->meshCols = BG_MESH_COLS;
  h->meshRows = BG_MESH_ROWS;
  h->red = h->green = h->blue = h->alpha = 255;
  h->screenZ = adv_can_draw() ? RwIm2DGetNearScreenZ() : 0.0f;
  h->flags = BG_FLAG_VISIBLE | BG_FLAG_REMESH;
  const u32 n = u32(h->meshCols) * u32(h->meshRows);
  h->vtx = static_cast<RwIm2DVertex*>(custom_calloc(n, sizeof(RwIm2DVertex), MEM_CATEGORY_GAME, kSrc, __LINE__));
  h->uv = static_cast<f32*>(custom_calloc(n * 2, sizeof(f32), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!h->vtx || !h->uv) {
    custom_free(h->vtx);
    custom_free(h->uv);
    custom_free(h);
    return nullptr;
  }
  h->step = 0;
  h->calc = h->draw = nullptr;
  for (s32 r = 0; r < h->meshRows - 1; ++r)
    for (s32 c = 0; c < h->meshCols; ++c) {
      // Each pair joins a grid point to the one below it, so consecutive pairs form a triangle
      // strip. With 16 columns, row 1 column 2 gives indices 18 and 34.
      h->strip[r][c][0] = RwImVertexIndex(r * h->meshCols + c);
      h->strip[r][c][1] = RwImVertexIndex((r + 1) * h->meshCols + c);
    }
  for (u16 i = 0; i < 4; ++i) h->quad[i] = i;
  i_CreateBlurOfsTableBG(h);
  return h;
}

BGHandle* i_InitBG(ProcessRecord* parent) {
  BGHandle* h = i_InitHandleBG();
  if (!h) return nullptr;
  ProcessRecord* calc = regProcess__(parent, 10, "bg proc", i_ProcCalcBG, i_ProcDestroyCalcBG, h);
  if (!calc) {
    // No process has taken the handle yet, so it is freed by hand.
    i_DestroyBG(h);
    return nullptr;
  }
  ProcessRecord* draw = regProcess__(calc, 2113, "bg draw proc", i_ProcDrawBG, i_ProcDestroyDrawBG, h);
  if (!draw) {
    // The calc process's delete function frees the handle.
    killProcess(calc);
    return nullptr;
  }
  h->calc = calc;
  h->draw = draw;
  return h;
}

void i_DestroyBG(BGHandle* h) {
  if (!h) return;
  i_TexDestroyBG(h);
  i_SubTexDestroyBG(h);
  custom_free(h->vtx);
  custom_free(h->uv);
  custom_free(h);
}

void i_DestroyProcessBG(BGHandle* h) {
  if (!h) return;
  if (h->calc && existProcess(h->calc)) killProcess(h->calc);
  if (h->draw && existProcess(h->draw)) killProcess(h->draw);
}

s32 i_TexDestroyBG(BGHandle* h) {
  if (h->texture) RwTextureDestroy(h->texture);
  h->texture = nullptr;
  return 1;
}

s32 i_SubTexDestroyBG(BGHandle* h) {
  for (BGSubTex& s : h->sub) {
    if (s.texture) RwTextureDestroy(s.texture);
    s.texture = nullptr;
    s.enabled = 0;
  }
  return 1;
}

// ---- camera limits ----

s32 i_LimitPitch(BGHandle* h) {
  // Half the view must fit between the centre and the image edge. With srcFovy 100 and dstFovy 60
  // the halves are 50 and 30, so a pitch of 35 comes back as 20. The result is 0 when the pitch
  // was moved.
  const f32 hs = h->srcFovy / 2.0f, hd = h->dstFovy / 2.0f;
  if (h->pitch + hd > hs) {
    h->pitch = hs - hd;
    return 0;
  }
  if (h->pitch - hd < -hs) {
    h->pitch = hd - hs;
    return 0;
  }
  return 1;
}

s32 i_LimitYaw(BGHandle* h) {
  bool clamped = false;
  // A full circle has no edge to stop at, so it is only wrapped below.
  if (h->yawRange != 360.0f) {
    const f32 hr = h->yawRange / 2.0f;
    // Half the view's width in degrees, widened by the area's aspect: a dstFovy of 64 gives 64 *
    // 576 / 512 / 2 = 36. With a yawRange of 180 the yaw then stays within 54 either way.
    const f32 hh = h->dstFovy * f32(h->areaWidth) / f32(h->areaHeight) / 2.0f;
    if (h->yaw + hh > hr) {
      h->yaw = hr - hh;
      clamped = true;
    } else if (h->yaw - hh < -hr) {
      h->yaw = hh - hr;
      clamped = true;
    }
  }
  if (!clamped) {
    // Corrects by one turn at most, so 181 becomes -179. Wrapping still returns 1; callers read 0
    // as having hit an edge.
    if (h->yaw < -180.0f) h->yaw += 360.0f;
    if (h->yaw > 180.0f) h->yaw -= 360.0f;
  }
  return clamped ? 0 : 1;
}

s32 i_LimitDstHFovy(BGHandle* h) {
  if (h->dstFovy > h->srcFovy) {
    h->dstFovy = h->srcFovy;
    return 0;
  }
  return 1;
}

s32 i_CalcBG(BGHandle* h) {
  // A flat image uses yaw and pitch as pixel offsets, so the angle limits must not touch it.
  if (h->kind != BG_KIND_PANORAMA) return 1;
  i_LimitPitch(h);
  i_LimitYaw(h);
  i_LimitDstHFovy(h);
  return 1;
}

void i_CalcScreenFromAngle(f32 out[2], f32 yaw, f32 pitch, f32 ox, f32 oy, const BGHandle* h, f32 factor) {
  const f32 W = f32(h->areaWidth), H = f32(h->areaHeight);
  const f32 fh = h->dstFovy * W / H;
  // Pixels per degree times the angle from the view's centre. With equal yaws and ox 0 this gives
  // 288 - 32 = 256, the middle of the screen. The clamp keeps far directions within one area width
  // beyond either side.
  f32 x = (ox - 32.0f) + f32(h->areaWidth / 2) + (factor + 1.5f) * (W / fh) * (yaw - h->yaw);
  if (x < -W) x = -W;
  if (x > 2.0f * W) x = 2.0f * W;
  f32 y = (oy - 32.0f) + f32(h->areaHeight / 2) + (factor + 1.5f) * (H / h->dstFovy) * (h->pitch - pitch);
  if (y < -H) y = -H;
  if (y > 2.0f * H) y = 2.0f * H;
  out[0] = x;
  out[1] = y;
}

// Applied one after the other and scaled by the blur level, the offsets walk the mesh round a circle
// in 24-degree steps.
void i_CreateBlurOfsTableBG(BGHandle* h) {
  h->blurOfs[0][0] = vm_cosf(0.0f);
  h->blurOfs[0][1] = vm_sinf(0.0f);
  for (s32 k = 1; k < BG_BLUR_OFFSETS; ++k) {
    const f32 a = f32(24 * k) * kDeg, b = f32(24 * (k - 1)) * kDeg;
    // The table holds differences, so their running sum after step k is the point at 24 * k
    // degrees; entry 0 alone is the full radius, from the centre out to the rim.
    h->blurOfs[k][0] = vm_cosf(a) - vm_cosf(b);
    h->blurOfs[k][1] = vm_sinf(a) - vm_sinf(b);
  }
}
