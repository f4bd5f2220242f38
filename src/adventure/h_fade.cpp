// The global fade. Every screen requests it and polls it; the overlay pass steps and draws it once a
// frame, so it covers everything but the near billboards.
#include "adventure/h_fade.h"

#include <cstring>

#include "adventure/adv_draw.h"
#include "core/h_snd.h"
#include "core/pending.h"
#include "core/vostroot.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwraster.h"
#include "engine/plugins/pending.h"
#include "ui2d/h_blbrd.h"

// Runs one screen-wide fade whose whole state sits in these globals. A request function sets
// length, mode and type, the setters may then change type, colour and length, and H_FadeSeq steps
// the mode and draws the cover in the same call. A fade out goes from request through outing to
// hold, where the cover goes on being drawn; a fade in ends by clearing H_FADE_REQ. Types 1 to 4
// share one timer and a full-screen quad, type 0 draws a black line per screen row, and type 5
// slices a captured picture of the screen, then hands over to type 1.
u32 H_FADE_REQ;
s16 H_FADE_MODE;
s16 H_FADE_TYPE;
s16 H_FADE_FRAME;
s16 H_FADE_TMR;
u8 H_FADE_R, H_FADE_G, H_FADE_B;
// Black length in pixels on each screen row, 0 to 512; only type 0 uses it.
s16 LineLength[448];
s16 LineSpeed[448];
FadeType5Work h_fade_type5;

namespace {

constexpr f32 SCR_W = 512.0f;
constexpr f32 SCR_H = 448.0f;

void full_quad(f32 z, f32 r, f32 g, f32 b, f32 a) { adv_quad(0.0f, 0.0f, SCR_W, SCR_H, z, r, g, b, a); }

void fade_states() {
  adv_set_2d_states();
  adv_set_raster(nullptr);
}

// The shared timer step of the timed types.
void timed_step() {
  switch (H_FADE_MODE) {
    // The request falls through, so its first call already counts: with 30 frames it draws 1/30 of
    // the cover, and the 30th call reaches hold.
    case H_FADE_OUT_REQ:
      H_FADE_MODE = H_FADE_OUTING;
      H_FADE_TMR = 0;
      [[fallthrough]];
    case H_FADE_OUTING:
      ++H_FADE_TMR;
      if (H_FADE_TMR >= H_FADE_FRAME) H_FADE_MODE = H_FADE_HOLD;
      break;
    // An in request only loads the timer, so this call still draws the full cover. With 30 frames,
    // the 30 calls after it count down to 0 and the last one clears H_FADE_REQ.
    case H_FADE_IN_REQ:
      H_FADE_TMR = H_FADE_FRAME;
      H_FADE_MODE = H_FADE_INING;
      break;
    case H_FADE_INING:
      --H_FADE_TMR;
      if (H_FADE_TMR <= 0) H_FADE_REQ = 0;
      break;
    default: break;
  }
}

// A length of 0 frames would divide by zero: it is taken as 1.
s32 frames() { return H_FADE_FRAME < 1 ? 1 : H_FADE_FRAME; }

// Steps before drawing, so the alpha belongs to the new timer value. range is the alpha at full
// cover: timer 15 of 30 with range 255 gives 15 * 255 / 30 = 127.
void _fade_timed(s32 r, s32 g, s32 b, s32 range) {
  timed_step();
  fade_states();
  s32 t = H_FADE_TMR < 0 ? 0 : H_FADE_TMR;
  s32 a = (t * range) / frames();
  full_quad(adv_near_z(), f32(r), f32(g), f32(b), f32(a));
}

void _fade_type1_seq() { _fade_timed(0, 0, 0, 255); }
// Range 128 lets the screen show through even in hold. Type 2 is white whatever colour is set;
// type 3 takes the set colour.
void _fade_type2_seq() {
  if (H_FADE_TYPE == 2)
    _fade_timed(255, 255, 255, 128);
  else
    _fade_timed(H_FADE_R, H_FADE_G, H_FADE_B, 128);
}
void _fade_type4_seq() { _fade_timed(H_FADE_R, H_FADE_G, H_FADE_B, 255); }

s16 line_step() { return s16(15 + s32(RpRandom() % 3u)); }

void draw_lines(bool fromRight) {
  fade_states();
  f32 z = adv_near_z();
  for (s32 y = 0; y < 448; ++y) {
    RwIm2DVertex v[2];
    f32 fy = f32(y);
    if (fromRight) {
      adv_vtx(v[0], SCR_W - f32(LineLength[y]), fy, z, 0, 0, 0, 0, 0, 255);
      adv_vtx(v[1], SCR_W, fy, z, 0, 0, 0, 0, 0, 255);
    } else {
      adv_vtx(v[0], 0.0f, fy, z, 0, 0, 0, 0, 0, 255);
      adv_vtx(v[1], f32(LineLength[y]), fy, z, 0, 0, 0, 0, 0, 255);
    }
    adv_prim(rwPRIMTYPEPOLYLINE, v, 2);
  }
}

// Ignores H_FADE_FRAME and the timer. A row gains 15 to 17 pixels a call, so it needs 31 to 35
// calls to reach 512, and hold waits for the slowest row. Fading out grows from the right edge and
// fading in shrinks towards the left one, so the black passes across the screen in one direction.
void _fade_type0_seq() {
  switch (H_FADE_MODE) {
    case H_FADE_OUT_REQ:
      std::memset(LineLength, 0, sizeof LineLength);
      H_FADE_MODE = H_FADE_OUTING;
      [[fallthrough]];
    case H_FADE_OUTING: {
      bool all = true;
      for (s32 y = 0; y < 448; ++y) {
        LineSpeed[y] = line_step();
        s32 l = LineLength[y] + LineSpeed[y];
        if (l > 512) l = 512;
        LineLength[y] = s16(l);
        if (l < 512) all = false;
      }
      if (all) H_FADE_MODE = H_FADE_HOLD;
      draw_lines(true);
      break;
    }
    case H_FADE_HOLD: draw_lines(true); break;
    case H_FADE_IN_REQ:
      for (s16& l : LineLength) l = 512;
      H_FADE_MODE = H_FADE_INING;
      [[fallthrough]];
    case H_FADE_INING: {
      bool allBelow = true;
      for (s32 y = 0; y < 448; ++y) {
        LineSpeed[y] = line_step();
        s32 l = LineLength[y] - LineSpeed[y];
        // A row landing exactly on 0 does not count as finished yet. Finished rows drop below 0
        // again on the next step and are clamped, so the fade ends on a step where all 448 fall
        // below 0.
        if (l < 0)
          l = 0;
        else
          allBelow = false;
        LineLength[y] = s16(l);
      }
      if (allBelow) {
        H_FADE_REQ = 0;
        return;
      }
      draw_lines(false);
      break;
    }
    default: break;
  }
}

void destroy_type5_image() {
  if (h_fade_type5.fade_image) RwImageDestroy(h_fade_type5.fade_image);
  h_fade_type5.fade_image = nullptr;
}
void destroy_type5_raster() {
  if (h_fade_type5.raster) RwRasterDestroy(h_fade_type5.raster);
  h_fade_type5.raster = nullptr;
}

void draw_type5_picture(f32 z) {
  adv_set_raster(h_fade_type5.raster);
  // The v range stops at 0.875 because the screen fills 448 of the texture's 512 rows.
  adv_quad(0.0f, 0.0f, SCR_W, SCR_H, z, 255, 255, 255, 255, 0.0f, 0.0f, 1.0f, 0.875f);
  adv_set_raster(nullptr);
}

// Steps through w.mode: 0 waits for the billboard group and builds the texture, 1 moves the sprite
// across with a thin black bar behind it, 2 opens that bar until it covers the screen.
void _fade_type5_seq() {
  FadeType5Work& w = h_fade_type5;
  f32 nz = adv_near_z();
  if (H_FADE_MODE == H_FADE_OUT_REQ) {
    destroy_type5_image();
    _H_SetupBlbrdFile(0, "h_fade.c", __LINE__);
    w.fade_image = createVostCameraImage();
    H_FADE_MODE = H_FADE_OUTING;
    H_FADE_TMR = 0;
    w.mode = 0;
    return;
  }
  if (H_FADE_MODE != H_FADE_OUTING) return;
  if (w.mode == 0) {
    if (H_ChkSetupEndBlbrd(0) != 1) return;
    destroy_type5_raster();
    ReqSe(544);
    if (adv_can_draw()) {
      w.raster = RwRasterCreate(512, 512, 32, s32(rwRASTERTYPETEXTURE) | s32(rwRASTERFORMAT8888));
      if (w.raster && w.fade_image && w.fade_image->cpPixels) {
        // The screen is 448 rows high; the texture takes them into the top of its 512.
        RwImage* full = RwImageCreate(512, 512, 32);
        if (full && RwImageAllocatePixels(full)) {
          const RwImage* src = w.fade_image;
          s32 rows = src->height < 512 ? src->height : 512;
          // Four bytes a pixel. Rows and width are both capped at 512 so that the copy stays
          // inside the full image.
          s32 bytes = (src->width < 512 ? src->width : 512) * 4;
          for (s32 y = 0; y < 512; ++y)
            std::memset(full->cpPixels + y * full->stride, 0, size_t(full->stride));
          for (s32 y = 0; y < rows; ++y)
            std::memcpy(full->cpPixels + y * full->stride, src->cpPixels + y * src->stride, size_t(bytes));
          RwRasterSetFromImage(w.raster, full);
        }
        if (full) RwImageDestroy(full);
      }
      // Half alpha on every pixel, the colour kept.
      if (u8* px = w.raster ? RwRasterLock(w.raster, 0, rwRASTERLOCKWRITE | rwRASTERLOCKREAD) : nullptr) {
        s32 stride = RwRasterGetStride(w.raster);
        for (s32 y = 0; y < 512; ++y)
          for (s32 x = 0; x < 512; ++x) px[y * stride + x * 4 + 3] = 0x80;
        RwRasterUnlock(w.raster);
      }
    }
    // A cut requested again before the last one finished may still have its sprite.
    if (w.blbrd) H_DestroyNearBlbrd(w.blbrd);
    w.pos[0] = 512.0f;
    w.pos[1] = 212.0f;
    w.blbrd = H_CreateNearBlbrd(0, 89, w.pos[0], w.pos[1], 0, 0.0f);
    w.mode = 1;
    w.speed = 20;
    return;
  }
  if (w.mode == 1) {
    fade_states();
    full_quad(nz - 2.0f, 0, 0, 0, 255);
    draw_type5_picture(nz - 1.0f);
    // From 512 at 20 pixels a call, x first falls below -40 on the 28th call (-48) and is then set
    // to -40, the left end of the bar in the next stage.
    w.pos[0] -= f32(w.speed);
    if (w.blbrd) w.blbrd->x = w.pos[0];
    if (w.pos[0] < -40.0f) {
      w.speed = 0;
      w.pos[0] = -40.0f;
      w.pos[1] = 8.0f;
      w.mode = 2;
      if (w.blbrd) H_DestroyNearBlbrd(w.blbrd);
      w.blbrd = nullptr;
      _H_ReleaseBlbrdFile(0, "h_fade.c", __LINE__);
    }
    adv_quad(w.pos[0] + 30.0f, 216.0f, SCR_W, 232.0f, nz - 1.0f, 0, 0, 0, 255);
    return;
  }
  if (w.mode == 2) {
    // The speed grows by 1 a call, so the half height is 8 + 1 + 2 + ...: 218 after 20 calls and
    // 239 after 21, which passes 224, half the screen height.
    ++w.speed;
    w.pos[1] += f32(w.speed);
    if (w.pos[1] >= 224.0f) {
      // From the next call type 1 draws the hold. It needs the timer at the full length to get
      // alpha 255.
      H_FADE_TMR = H_FADE_FRAME;
      H_FADE_TYPE = 1;
      H_FADE_MODE = H_FADE_HOLD;
      destroy_type5_image();
      destroy_type5_raster();
    }
    fade_states();
    full_quad(nz - 2.0f, 0, 0, 0, 255);
    draw_type5_picture(nz - 1.0f);
    adv_quad(w.pos[0], 224.0f - w.pos[1], SCR_W, 224.0f + w.pos[1], nz, 0, 0, 0, 255);
  }
}

}  // namespace

// Overwrites type and length, so H_SetFadeType and H_SetFadeFrame must be called after the request
// to have an effect.
void H_ReqFadeOut() {
  H_FADE_FRAME = 30;
  H_FADE_REQ = 1;
  H_FADE_MODE = H_FADE_OUT_REQ;
  H_FADE_TYPE = 1;
}

void H_ReqFadeIn() {
  H_FADE_FRAME = 30;
  H_FADE_REQ = 1;
  H_FADE_MODE = H_FADE_IN_REQ;
  H_FADE_TYPE = 1;
}

void H_SetFadeType(s32 type) { H_FADE_TYPE = s16(type); }
void H_SetFadeRGB(s32 r, s32 g, s32 b) {
  H_FADE_R = u8(r);
  H_FADE_G = u8(g);
  H_FADE_B = u8(b);
}
void H_SetFadeFrame(s32 n) { H_FADE_FRAME = s16(n); }
// A held fade out counts as finished here, while H_ChkFadeActive still reports it, since
// H_FADE_REQ stays set through hold.
s32 H_SyncFade() { return (H_FADE_REQ == 0 || H_FADE_MODE == H_FADE_HOLD) ? 1 : 0; }
s32 H_ChkFadeActive() { return s32(H_FADE_REQ); }

void H_FadeSeq() {
  if (!H_FADE_REQ) return;
  switch (H_FADE_TYPE) {
    case 0: _fade_type0_seq(); break;
    case 1: _fade_type1_seq(); break;
    case 2:
    case 3: _fade_type2_seq(); break;
    case 4: _fade_type4_seq(); break;
    case 5: _fade_type5_seq(); break;
    default: break;
  }
}

void H_FadeReset() {
  H_FADE_REQ = 0;
  // Mode 0 is also H_FADE_OUT_REQ; it is the cleared H_FADE_REQ that keeps H_FadeSeq idle.
  H_FADE_MODE = 0;
  H_FADE_TYPE = 0;
  H_FADE_FRAME = 0;
  H_FADE_TMR = 0;
  H_FADE_R = H_FADE_G = H_FADE_B = 0;
  std::memset(LineLength, 0, sizeof LineLength);
  std::memset(LineSpeed, 0, sizeof LineSpeed);
  h_fade_type5 = FadeType5Work{};
}
