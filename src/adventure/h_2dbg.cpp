// 2D backgrounds of scenes.
#include "adventure/h_2dbg.h"

#include <cmath>
#include <cstdio>
#include <string>

#include "adventure/adv_count.h"
#include "adventure/adv_draw.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/pending.h"
#include "platform/vmath.h"
#include "ui2d/h_blbrd.h"

namespace {

// Loads a background picture from disc and draws it every frame from one process, whose work block
// holds the state, scroll, blur, zoom, angle and colours. The state goes from request through
// loading and fade-in to shown, then to fade-out and the end; the mode picks how the quads are
// built. Effects are child processes that draw nothing: they write the mode and values into that
// block, and the background's draw shows them. Shakes and scrolls share the scroll values, so a
// shake remembers the place it found and a scroll moves that place. An effect ends itself once its
// background is gone.
constexpr const char* kSrc = "h_2dbg.c";
constexpr f32 kPi = 3.14159265f;

// The rows hold pointers into the strings beside them, so the object has to stay where it was
// built: a copy's rows would still point into the first object.
struct ListInit {
  BgListRow rows[205];
  std::string paths[205];
  ListInit() {
    for (s32 i = 0; i < 205; ++i) {
      char b[32];
      bool tall = i >= 200;
      std::snprintf(b, sizeof b, "adv/BG/BG%04d.TMX", tall ? 4000 + (i - 200) : 6000 + i);
      paths[i] = b;
      // Sizes are in texels and divide the texture coordinates later. Row 202 is 1024 x 512, the
      // other rows from 200 on are 512 x 1024, and the rows below 200 are 512 x 512.
      rows[i] = {i == 202 ? 1024.0f : 512.0f, tall && i != 202 ? 1024.0f : 512.0f, nullptr};
    }
    // The pointers are taken once the strings have their final text, since assigning to a string
    // may move its characters.
    for (s32 i = 0; i < 205; ++i) rows[i].path = paths[i].c_str();
  }
};
const ListInit& list() {
  // Built on the first call and kept until the program ends, so row references and paths handed
  // out stay valid.
  static const ListInit l;
  return l;
}

// fmod keeps the sign of its argument, hence the second step: 725 gives 5, and -30 stays -30 and
// becomes 330.
f32 wrap360(f32 p) {
  p = std::fmod(p, 360.0f);
  return p < 0.0f ? p + 360.0f : p;
}

void set_colours(H2DBgWork* b, s32 a) {
  for (auto& v : b->v) {
    v.r = b->rgb[0];
    v.g = b->rgb[1];
    v.b = b->rgb[2];
    v.a = f32(a);
  }
}

// The quad with the work's colours at (x0,y0)-(x1,y1).
void quad(H2DBgWork* b, f32 x0, f32 y0, f32 x1, f32 y1, f32 u0, f32 v0, f32 u1, f32 v1) {
  // Each corner starts as a copy of the work's vertex, which brings the depth and colour with it;
  // only position and texture coordinates are replaced. The corners go top left, top right, bottom
  // left, bottom right, as a strip of two triangles needs.
  RwIm2DVertex q[4];
  const f32 xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1}, us[4] = {u0, u1, u0, u1}, vs[4] = {v0, v0, v1, v1};
  for (s32 k = 0; k < 4; ++k) {
    q[k] = b->v[k];
    q[k].x = xs[k];
    q[k].y = ys[k];
    q[k].u = us[k];
    q[k].v = vs[k];
  }
  adv_prim(rwPRIMTYPETRISTRIP, q, 4);
}

void H_2DBgDrawSub(H2DBgWork* b) {
  const BgListRow& r = list().rows[b->row];
  const f32 w = r.w, h = r.h;
  // Every mode but 0 brings the scroll back by at most one picture size per draw. With a width of
  // 512, -10 becomes 502, while 1100 becomes 588 and needs another draw to come into range.
  if (b->mode != 0) {
    if (b->scrollX < 0.0f) b->scrollX += w;
    if (b->scrollX > w) b->scrollX -= w;
    if (b->scrollY < 0.0f) b->scrollY += h;
    if (b->scrollY > h) b->scrollY -= h;
  }
  const f32 sx = b->scrollX, sy = b->scrollY;
  switch (b->mode) {
    case 0:
      // Address mode 3 holds for this one quad; mode 1 is set again right after it for the draws
      // that follow.
      adv_state(rwRENDERSTATETEXTUREADDRESS, adv_rs(3));
      quad(b, 0, 0, 511, 447, sx / w, sy / h, (512.0f + sx) / w, (448.0f + sy) / h);
      adv_state(rwRENDERSTATETEXTUREADDRESS, adv_rs(1));
      break;
    case 1: {
      f32 p = b->wavePhase;
      for (s32 i = 0; i < 448; ++i, p += b->waveStep) {
        f32 off = b->waveAmp * vm_sinf(kPi * p / 180.0f);
        quad(b, 0, f32(i), 512, f32(i + 1), (sx + off) / w, (sy + f32(i)) / h, (512.0f + sx + off) / w,
             (sy + f32(i) + 1.0f) / h);
      }
      // The stored phase moves on by one line's step per draw, so each line takes the shift the
      // line below it had and the wave travels up. Wrapping keeps the phase small enough for the
      // sine to stay precise.
      b->wavePhase = wrap360(b->wavePhase + b->waveStep);
      break;
    }
    case 2: {
      f32 p = b->wavePhase;
      // The same wave turned on its side: one quad per screen column, with the texture shifted up
      // and down.
      for (s32 i = 0; i < 512; ++i, p += b->waveStep) {
        f32 off = b->waveAmp * vm_sinf(kPi * p / 180.0f);
        quad(b, f32(i), 0, f32(i + 1), 448, (sx + f32(i)) / w, (sy + off) / h, (sx + f32(i) + 1.0f) / w,
             (448.0f + sy + off) / h);
      }
      b->wavePhase = wrap360(b->wavePhase + b->waveStep);
      break;
    }
    case 3: {
      const f32 u0 = sx / w, v0 = sy / h, u1 = (512.0f + sx) / w, v1 = (448.0f + sy) / h;
      quad(b, 0, 0, 512, 448, u0, v0, u1, v1);
      // Kept because the next loop overwrites the alpha of all four vertices for the side copies:
      // 255 becomes 85.
      s32 a = s32(b->v[0].a);
      for (auto& v : b->v) v.r = v.g = v.b = 255.0f, v.a = f32(a / 3);
      quad(b, b->blur, 0, 512 + b->blur, 448, u0, v0, u1, v1);
      quad(b, -b->blur, 0, 512 - b->blur, 448, u0, v0, u1, v1);
      // In the shown state nothing else sets the alpha again, so without this it would shrink by a
      // third part on every draw: 255, 85, 28.
      for (auto& v : b->v) v.a = f32(a);
      break;
    }
    case 4: {
      // The picture grows about the screen point (256, 224) and is drawn whole, without the
      // scroll. A 512 x 512 picture at zoom 1 covers x 0 to 512 and y -32 to 480.
      const f32 hw = w * b->zoomX / 2.0f, hh = h * b->zoomY / 2.0f;
      quad(b, 256.0f - hw, 224.0f - hh, 256.0f + hw, 224.0f + hh, 0, 0, 1, 1);
      break;
    }
    case 5: {
      const f32 a = H_BlbrdWrap180(b->angle);
      RwMatrix m;
      RwMatrixSetIdentity(&m);
      const RwV3d axis{0.0f, 0.0f, 1.0f};
      const f32 rad = kPi * a / 180.0f;
      // The function takes one minus the cosine, not the cosine itself.
      RwMatrixRotateOneMinusCosineSine(&m, &axis, 1.0f - vm_cosf(rad), vm_sinf(rad), rwCOMBINEREPLACE);
      // The corners are laid around the origin so that the rotation is about the picture's middle;
      // adding half the size afterwards moves that middle to (w/2, h/2), which is (256, 256) for a
      // 512 x 512 picture.
      RwV3d in[4] = {{-w / 2, -h / 2, 0}, {w / 2, -h / 2, 0}, {-w / 2, h / 2, 0}, {w / 2, h / 2, 0}};
      RwV3d out[4];
      RwV3dTransformPoints(out, in, 4, &m);
      RwIm2DVertex q[4];
      const f32 us[4] = {0, 1, 0, 1}, vs[4] = {0, 0, 1, 1};
      for (s32 k = 0; k < 4; ++k) {
        q[k] = b->v[k];
        q[k].x = out[k].x + w / 2;
        q[k].y = out[k].y + h / 2;
        q[k].u = us[k];
        q[k].v = vs[k];
      }
      adv_prim(rwPRIMTYPETRISTRIP, q, 4);
      break;
    }
    default: break;
  }
}

// Runs one state per call. The raster is set before the switch and cleared after it, so that later
// 2D draws don't pick up this picture.
ProcWord H_2DBgDraw(ProcessRecord* self) {
  auto* b = static_cast<H2DBgWork*>(self->data);
  adv_set_2d_states();
  if (b->texture) adv_set_raster(b->texture->raster);
  switch (b->state) {
    case 0:
      b->req = H_ReqCDvdRead(list().rows[b->row].path, 0);
      // The depth reaches the vertices here and nowhere else, so a change to the work's depth
      // after this state has no effect on the picture.
      for (auto& v : b->v) adv_vtx(v, 0, 0, adv_near_z() - b->depth, 0, 0, b->rgb[0], b->rgb[1], b->rgb[2], 255);
      b->state = 1;
      break;
    case 1:
      if (b->req && H_ReqCdvdReadSync(b->req)) {
        b->texture = RwTextureRead(list().rows[b->row].path, nullptr);
        H_CDvdFree(b->req);
        b->req = nullptr;
        b->timer = 0;
        b->state = b->fadeIn ? 2 : 3;
      }
      break;
    case 2:
      if (++b->timer >= b->fadeFrames) {
        b->timer = b->fadeFrames;
        b->state = 3;
      }
      // With 30 fade frames the alpha is 8 on the first frame, 127 on the 15th and 255 on the
      // 30th.
      set_colours(b, (b->timer * 255 / b->fadeFrames) % 256);
      H_2DBgDrawSub(b);
      break;
    case 3: H_2DBgDrawSub(b); break;
    case 4: {
      // The end is noted before drawing, so the last frame is still drawn, at alpha 0, and the
      // process ends on the call after it.
      bool end = ++b->timer >= b->fadeFrames;
      if (end) b->timer = b->fadeFrames;
      set_colours(b, 255 - b->timer * 255 / b->fadeFrames);
      H_2DBgDrawSub(b);
      if (end) b->state = 5;
      break;
    }
    case 5: adv_set_raster(nullptr); return PROC_END;
    default: break;
  }
  adv_set_raster(nullptr);
  return PROC_CONTINUE;
}

void H_2DBgDrawDell(ProcessRecord* self) {
  auto* b = static_cast<H2DBgWork*>(self->data);
  // The request is still held when the background ends before its loading is done.
  if (b->req) H_CDvdFree(b->req);
  if (b->texture) RwTextureDestroy(b->texture);
  custom_free(b);
}

// ---- effects ----

struct EffWork {
  // 0 until the first run has noted the start values. For a shake it also tells whether there is a
  // place to put back.
  s16 state;
  s16 timer;
  s16 frames;
  ProcessRecord* bg;
  f32 start[2];
  // The end value for blur, zoom and turn, the distance to go for a scroll, and the two ranges for
  // a shake.
  f32 target[2];
};

H2DBgWork* bg_of(EffWork* e) { return existProcess(e->bg) ? static_cast<H2DBgWork*>(e->bg->data) : nullptr; }

// Moves both values in a straight line and ends exactly on the target, free of rounding. From 1 to
// 2 in 4 frames gives 1.25, 1.5, 1.75, 2. The frame count is at least 1 by start_eff.
template <typename Apply>
ProcWord lerp_step(EffWork* e, Apply apply) {
  if (++e->timer >= e->frames) {
    apply(e->target[0], e->target[1]);
    return PROC_END;
  }
  const f32 t = f32(e->timer), n = f32(e->frames);
  apply(e->start[0] + t * (e->target[0] - e->start[0]) / n, e->start[1] + t * (e->target[1] - e->start[1]) / n);
  return PROC_CONTINUE;
}

ProcWord H_Boke2DDraw(ProcessRecord* self) {
  auto* e = static_cast<EffWork*>(self->data);
  H2DBgWork* b = bg_of(e);
  if (!b) return PROC_END;
  // The start is read on the first run, not at creation, so the effect goes on from the value the
  // background has by then.
  if (e->state == 0) e->start[0] = b->blur, e->state = 1;
  // Written every frame and left in place at the end, so the background stays in this mode. When
  // effects of different kinds run together, the last one to write before the draw decides the
  // mode.
  b->mode = 3;
  return lerp_step(e, [&](f32 v, f32) { b->blur = v; });
}
ProcWord H_Zoom2DDraw(ProcessRecord* self) {
  auto* e = static_cast<EffWork*>(self->data);
  H2DBgWork* b = bg_of(e);
  if (!b) return PROC_END;
  if (e->state == 0) e->start[0] = b->zoomX, e->start[1] = b->zoomY, e->state = 1;
  b->mode = 4;
  return lerp_step(e, [&](f32 x, f32 y) { b->zoomX = x, b->zoomY = y; });
}
// Targets 9999 and -9999 turn for ever, one degree a frame in their sense.
ProcWord H_Rot2DDraw(ProcessRecord* self) {
  auto* e = static_cast<EffWork*>(self->data);
  H2DBgWork* b = bg_of(e);
  if (!b) return PROC_END;
  b->mode = 5;
  if (e->target[0] == 9999.0f || e->target[0] == -9999.0f) {
    // Runs until it is killed or the background goes. The angle is left to grow here, as the
    // drawing passes it through H_BlbrdWrap180.
    b->angle += e->target[0] > 0.0f ? 1.0f : -1.0f;
    return PROC_CONTINUE;
  }
  return lerp_step(e, [&](f32 v, f32) { b->angle = v; });
}
// Declared ahead because each_shake recognises shakes by this function's address.
ProcWord H_Shake2DDraw(ProcessRecord* self);

// The shakes of the background that have found the scroll they shake it about (the first found it
// unshaken), ending ones too: each puts the scroll back when it goes.
template <typename Each>
void each_shake(ProcessRecord* bg, Each each) {
  // start_eff registers effects as children of their background, which is why this walk finds
  // them.
  for (ProcessRecord* c = bg->child; c; c = c->sibling)
    if (c->proc == H_Shake2DDraw && c->data && static_cast<EffWork*>(c->data)->state)
      each(static_cast<EffWork*>(c->data));
}

// The background's scroll on an axis (0 x, 1 y) where no shake moves it.
f32 rest_scroll(ProcessRecord* bg, const H2DBgWork* b, s32 axis) {
  f32 v = axis ? b->scrollY : b->scrollX;
  bool first = true;
  each_shake(bg, [&](EffWork* k) {
    if (first) v = k->start[axis], first = false;
  });
  return v;
}

// Puts the background's scroll on an axis at v. While shakes move the background, v is where they
// shake it about: it keeps their offset from there, and their end leaves it at v.
void move_scroll(ProcessRecord* bg, H2DBgWork* b, s32 axis, f32 v) {
  f32& at = axis ? b->scrollY : b->scrollX;
  // Read before the loop, which rewrites the very start values it comes from. Example: rest 100,
  // shaken to 103, v 110 gives a start of 110 and a scroll of 113.
  const f32 rest = rest_scroll(bg, b, axis);
  bool shaken = false;
  each_shake(bg, [&](EffWork* k) {
    k->start[axis] = v + (k->start[axis] - rest);
    shaken = true;
  });
  at = shaken ? v + (at - rest) : v;
}

// A scroll moves the place that a shake running meanwhile shakes the background about: the shake
// would put it back every frame.
ProcWord H_Scroll2DDraw(ProcessRecord* self) {
  auto* e = static_cast<EffWork*>(self->data);
  H2DBgWork* b = bg_of(e);
  if (!b) return PROC_END;
  // The target is a distance here, so positions are counted from this start: from 100 by 40 in 4
  // frames gives 110, 120, 130, 140.
  if (e->state == 0) e->start[0] = rest_scroll(e->bg, b, 0), e->start[1] = rest_scroll(e->bg, b, 1), e->state = 1;
  if (++e->timer >= e->frames) {
    move_scroll(e->bg, b, 0, e->start[0] + e->target[0]);
    move_scroll(e->bg, b, 1, e->start[1] + e->target[1]);
    return PROC_END;
  }
  if (e->target[0] != 0.0f)
    move_scroll(e->bg, b, 0, e->start[0] + e->target[0] * f32(e->timer) / f32(e->frames));
  else
    move_scroll(e->bg, b, 1, e->start[1] + e->target[1] * f32(e->timer) / f32(e->frames));
  return PROC_CONTINUE;
}
ProcWord H_Shake2DDraw(ProcessRecord* self) {
  auto* e = static_cast<EffWork*>(self->data);
  H2DBgWork* b = bg_of(e);
  if (!b) return PROC_END;
  if (e->state == 0) e->start[0] = b->scrollX, e->start[1] = b->scrollY, e->state = 1;
  const s32 xr = s32(e->target[0]), yr = s32(e->target[1]);
  // A range of 8 gives offsets from 4 down to -3. The ranges divide here and must not be 0, which
  // startH_Shake2DDraw sees to.
  b->scrollX = e->start[0] + f32(xr / 2 - s16(RpRandom() % u32(xr)));
  b->scrollY = e->start[1] + f32(yr / 2 - s16(RpRandom() % u32(yr)));
  return PROC_CONTINUE;
}

void free_work(ProcessRecord* self) { custom_free(self->data); }

// The background's scroll put back where the shake found it; the shake no longer moves it.
void put_back_shake(EffWork* e) {
  if (!e->state) return;
  if (H2DBgWork* b = bg_of(e)) {
    b->scrollX = e->start[0];
    b->scrollY = e->start[1];
  }
  // Makes a second call do nothing: after H_EndShake2DDraw has put the scroll back, the process's
  // end must not do so again over a later move.
  e->state = 0;
}

void H_Shake2DDrawDell(ProcessRecord* self) {
  put_back_shake(static_cast<EffWork*>(self->data));
  free_work(self);
}

// A scroll ended before its end is put there: a scroll moves the background by its amount.
void finish_scroll(EffWork* e) {
  H2DBgWork* b = bg_of(e);
  if (!b) return;
  // A scroll killed before its first run has no start yet, so its distance is counted from the
  // present rest place.
  const f32 x = e->state ? e->start[0] : rest_scroll(e->bg, b, 0);
  const f32 y = e->state ? e->start[1] : rest_scroll(e->bg, b, 1);
  move_scroll(e->bg, b, 0, x + e->target[0]);
  move_scroll(e->bg, b, 1, y + e->target[1]);
}

// A background runs one blur, zoom, turn and scroll at a time: the one of `fn` running on it ends
// for a new one, which goes on from where it stopped (a scroll from its end). Beside it, both would
// write the same values every frame, and one that outlasted the new one would leave its own end.
void end_running(ProcessRecord* bg, ProcFunc fn) {
  for (ProcessRecord* c = bg->child; c; c = c->sibling) {
    // A scroll already ending has been put at its end; finishing it twice could add its distance
    // again. The walk reads the sibling after killProcess, so it relies on the record staying
    // linked until then.
    if (c->proc != fn || getProcessStat(c) == PROC_STATE_ENDING) continue;
    if (fn == H_Scroll2DDraw) finish_scroll(static_cast<EffWork*>(c->data));
    killProcess(c);
  }
}

ProcessRecord* start_eff(ProcessRecord* bg, const char* name, ProcFunc fn, s32 frames, f32 a, f32 b,
                         DellFunc dell = free_work) {
  if (!bg || !existProcess(bg)) return nullptr;
  // Shakes may run side by side; every other kind replaces its predecessor, even if the allocation
  // below then fails.
  if (fn != H_Shake2DDraw) end_running(bg, fn);
  auto* e = static_cast<EffWork*>(custom_calloc(1, sizeof(EffWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!e) return nullptr;
  e->frames = s16(frames < 1 ? 1 : frames);
  e->bg = bg;
  e->target[0] = a;
  e->target[1] = b;
  ProcessRecord* p = regProcess__(bg, 2113, name, fn, dell, e);
  // Without a process nobody would call the delete function, so the block is freed here.
  if (!p) custom_free(e);
  return p;
}

}  // namespace

const BgListRow& h_2d_bg_list(s32 row) { return list().rows[row < 0 || row >= 205 ? 0 : row]; }

// Checks that the process exists but not what it is, so the handle must be a background's.
H2DBgWork* H_2DBgWork(ProcessRecord* bg) {
  return bg && existProcess(bg) ? static_cast<H2DBgWork*>(bg->data) : nullptr;
}

ProcessRecord* startH_2DBgDraw(ProcessRecord* parent, s32 row, s32 frames) {
  // The drawing indexes the list without a check, so a bad row is turned away here, unlike in
  // h_2d_bg_list, which falls back to row 0.
  if (row < 0 || row >= 205) return nullptr;
  auto* b = static_cast<H2DBgWork*>(custom_calloc(1, sizeof(H2DBgWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!b) return nullptr;
  b->fadeFrames = adv_count16(frames);
  b->row = s16(row);
  b->depth = 400.0f;
  b->zoomX = b->zoomY = 1.0f;
  b->fadeIn = 1;
  b->rgb[0] = b->rgb[1] = b->rgb[2] = 255;
  ProcessRecord* p = regProcess(parent, "H_2DBgDraw", 3136, H_2DBgDraw, H_2DBgDrawDell, b);
  if (!p) custom_free(b);
  return p;
}

// Gives 1 only while the picture is fully shown: loading, either fade and a missing background all
// give 0.
s32 H_Sync2DBgDraw(ProcessRecord* bg) {
  H2DBgWork* b = H_2DBgWork(bg);
  return b && b->state == 3 ? 1 : 0;
}

void H_FadeOut2DBgDrawl(ProcessRecord* bg, s32 frames) {
  if (H2DBgWork* b = H_2DBgWork(bg)) {
    // Works from any state and always starts at full alpha. The timer is shared with the fade-in
    // and has to start again.
    b->state = 4;
    b->timer = 0;
    b->fadeFrames = adv_count16(frames);
  }
}

void H_Set2DBgRGBA(ProcessRecord* bg, s32 r, s32 g, s32 bl, s32 a) {
  if (H2DBgWork* b = H_2DBgWork(bg)) {
    // The colours are kept for later fades, while the alpha goes to the vertices alone: a fade or
    // the first run of the process replaces it.
    b->rgb[0] = u8(r), b->rgb[1] = u8(g), b->rgb[2] = u8(bl);
    set_colours(b, a);
  }
}

void H_SetWRaster2DBG(ProcessRecord* bg, f32 amplitude, f32 step) {
  if (H2DBgWork* b = H_2DBgWork(bg)) b->mode = 1, b->waveAmp = amplitude, b->waveStep = step;
}
void H_SetHRaster2DBG(ProcessRecord* bg, f32 amplitude, f32 step) {
  if (H2DBgWork* b = H_2DBgWork(bg)) b->mode = 2, b->waveAmp = amplitude, b->waveStep = step;
}

// The frame count is cut to a whole number, and start_eff raises anything below 1 to 1.
ProcessRecord* startH_Boke2DDraw(ProcessRecord* bg, f32 target, f32 frames) {
  return start_eff(bg, "H_Boke2DDraw", H_Boke2DDraw, s32(frames), target, 0);
}
ProcessRecord* startH_Zoom2DDraw(ProcessRecord* bg, s32 frames, f32 zx, f32 zy) {
  return start_eff(bg, "H_Zoom2DDraw", H_Zoom2DDraw, frames, zx, zy);
}
ProcessRecord* startH_Rot2DDraw(ProcessRecord* bg, s32 frames, f32 angle) {
  return start_eff(bg, "H_Rot2DDraw", H_Rot2DDraw, frames, angle, 0);
}
ProcessRecord* startH_Scroll2DDraw(ProcessRecord* bg, f32 dx, f32 dy, s32 frames) {
  return start_eff(bg, "H_Scroll2DDraw", H_Scroll2DDraw, frames, dx, dy);
}
ProcessRecord* startH_Shake2DDraw(ProcessRecord* bg, s32 xRange, s32 yRange) {
  return start_eff(bg, "H_Shake2DDraw", H_Shake2DDraw, 1, f32(xRange < 1 ? 1 : xRange), f32(yRange < 1 ? 1 : yRange),
                   H_Shake2DDrawDell);
}
void H_EndShake2DDraw(ProcessRecord* p, bool putBack) {
  if (!existProcess(p) || p->proc != H_Shake2DDraw) return;
  // Done at once so that a shake started next finds the resting scroll, not a shaken one.
  if (putBack) put_back_shake(static_cast<EffWork*>(p->data));
  killProcess(p);
}
