// The character-picture slots: 512 x 512 pictures loaded through the disc queue and the reader
// thread, drawn by the 2D sprite pass, and the small processes that fade, shake, zoom and blur them.
#include "adventure/h_chardisp.h"

#include <cmath>
#include <cstdio>

#include "adventure/adv_count.h"
#include "adventure/adv_draw.h"
#include "core/h_cdvd.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/pending.h"
#include "platform/vmath.h"

// Keeps a fixed array of picture slots that are loaded, drawn and changed by slot number.
// H_SeqCharDisp is the frame step: it moves loading on from disc request (1) to reader (2) to
// loaded but hidden (3), then draws the slots that are shown (4). The effects are separate
// processes that write alpha, position, scale or blur straight into a slot, which the next draw
// picks up. A slot runs one zoom and one blur at a time, and a shake keeps the resting position so
// that it can be put back.
HCharDisp h_char_disp[CHAR_DISP_SLOTS];

namespace {

constexpr const char* kSrc = "h_chardisp.c";
constexpr f32 kPi = 3.14159265f;

// The range check for slot numbers from outside. The effect processes index the array directly, as
// their start functions have already been through here.
HCharDisp* slot_of(s32 slot) { return slot >= 0 && slot < CHAR_DISP_SLOTS ? &h_char_disp[slot] : nullptr; }

void release(HCharDisp& s) {
  if (s.req) H_CDvdFree(s.req);
  s.req = nullptr;
  if (s.reader) {
    s32 done = 0;
    // A texture the reader has finished but nobody has collected belongs to the slot as well, and
    // is destroyed here. The slot's state is left for the caller to set.
    if (void* t = __H_SyncRwWrap(s.reader, &done, nullptr)) RwTextureDestroy(static_cast<RwTexture*>(t));
    s.reader = nullptr;
  }
  if (s.texture) RwTextureDestroy(s.texture);
  s.texture = nullptr;
}

f32 wrap360(f32 p) {
  p = std::fmod(p, 360.0f);
  return p < 0.0f ? p + 360.0f : p;
}

void strip(f32 x0, f32 y0, f32 x1, f32 y1, f32 z, const u8* c, u8 a, f32 u0, f32 v0, f32 u1, f32 v1) {
  adv_quad(x0, y0, x1, y1, z, c[0], c[1], c[2], a, u0, v0, u1, v1);
}

void draw_slot(HCharDisp& s) {
  const f32 z = adv_near_z() - s.depth;
  adv_set_raster(s.texture ? s.texture->raster : nullptr);
  // The position is the picture's top left corner at scale 1, and zooming is about its middle: at
  // x 0 and scale 0.5 it covers 128 to 384.
  const f32 cx = 256.0f + s.x, cy = 256.0f + s.y;
  const f32 hw = 512.0f * s.scaleX / 2.0f, hh = 512.0f * s.scaleY / 2.0f;
  if (s.waveMode == 2) {
    f32 p = s.wavePhase;
    // Mode 2 cuts the picture into 512 columns one pixel wide and moves each up or down by the
    // sine of its phase. The scale plays no part in either wave.
    for (s32 i = 0; i < 512; ++i, p += s.waveStep) {
      f32 off = s.waveAmp * vm_sinf(kPi * p / 180.0f);
      f32 x = s.x + f32(i);
      strip(x, s.y + off, x + 1.0f, s.y + off + 512.0f, z, s.rgba, s.rgba[3], x / 512.0f, s.y / 512.0f,
            (x + 1.0f) / 512.0f, (s.y + 512.0f) / 512.0f);
    }
    s.wavePhase = wrap360(s.wavePhase + s.waveStep);
  } else if (s.waveMode == 1) {
    f32 p = s.wavePhase;
    // Mode 1 leaves the 512 rows in place and shifts the texture they read instead.
    for (s32 i = 0; i < 512; ++i, p += s.waveStep) {
      f32 off = s.waveAmp * vm_sinf(kPi * p / 180.0f);
      f32 y = s.y + f32(i);
      strip(s.x, y, s.x + 512.0f, y + 1.0f, z, s.rgba, s.rgba[3], (s.x + off) / 512.0f, y / 512.0f,
            (s.x + off + 512.0f) / 512.0f, (y + 1.0f) / 512.0f);
    }
    // Moves on once per draw, so the wave stands still while the slot is hidden.
    s.wavePhase = wrap360(s.wavePhase + s.waveStep);
  } else {
    strip(cx - hw, cy - hh, cx + hw, cy + hh, z, s.rgba, s.rgba[3], 0.0f, 0.0f, 1.0f, 1.0f);
  }
  if (s.blur != 0.0f && s.blurMode >= 1 && s.blurMode <= 3) {
    // The blur lays faint copies over the picture at a quarter of its alpha: 255 gives 63.
    const u8 a = u8(s.rgba[3] >> 2);
    const f32 d = s.blur;
    auto copy = [&](f32 x, f32 y) { strip(x, y, x + 512.0f, y + 448.0f, z, s.rgba, a, 0.0f, 0.0f, 1.0f, 1.0f); };
    // The mode is a pair of bits: 1 adds copies left and right, 2 adds copies above and below, 3
    // adds all four.
    if (s.blurMode & 1) {
      copy(s.x - d, s.y);
      copy(s.x + d, s.y);
    }
    if (s.blurMode & 2) {
      copy(s.x, s.y - d);
      copy(s.x, s.y + d);
    }
  }
}

// ---- effect processes ----

struct FadeWork {
  s16 state;
  s16 out;
  s16 slot;
  s32 timer;  // passes frames at the end: 32 bits, as frames may be 32767
  s16 frames;
  // The alpha the fade sets out from.
  s16 start;
};

ProcWord H_FadeCharDisp(ProcessRecord* self) {
  auto* f = static_cast<FadeWork*>(self->data);
  HCharDisp& s = h_char_disp[f->slot];
  switch (f->state) {
    case 0: {
      f->timer = 0;
      // Waits for the picture without counting frames, so a fade may be started right after the
      // read request.
      if (s.state != 3 && s.state != 4) break;
      // Taken before H_DispCharDisp changes the state. Fading out a picture already on screen
      // starts from its present alpha, and leaves its blur mode alone.
      bool shownOut = s.state == 4 && f->out;
      if (!f->out) {
        f->start = 0;
        // Set before the slot is shown, as reading leaves the alpha at 255 and the picture would
        // flash up at full strength.
        s.rgba[3] = 0;
      } else if (s.state == 3) {
        f->start = 255;
        s.rgba[3] = 255;
      } else {
        f->start = s.rgba[3];
      }
      if (!shownOut) H_DispCharDisp(f->slot, 0);
      f->state = 1;
      break;
    }
    case 1: {
      s32 frames = f->frames < 1 ? 1 : f->frames;
      // The end value is held for one frame more. Fading out from 200 in 4 frames gives 150, 100,
      // 50, 0 and 0 again, and the process ends on the call after that.
      if (++f->timer > frames) {
        f->timer = frames;
        f->state = 2;
      }
      s32 a = f->out ? f->start - f->start * f->timer / frames : f->start + (255 - f->start) * f->timer / frames;
      s.rgba[3] = u8(a < 0 ? 0 : a > 255 ? 255 : a);
      break;
    }
    case 2:
      // Hidden but still loaded, so the slot can be shown again without another read.
      if (f->out) s.state = 3;
      return PROC_END;
    default: break;
  }
  return PROC_CONTINUE;
}

struct ShakeWork {
  s16 state;
  s16 slot;
  s16 yRange, xRange;
  f32 savedX, savedY;
};

ProcWord H_ShakeCharDisp(ProcessRecord* self) {
  auto* k = static_cast<ShakeWork*>(self->data);
  HCharDisp& s = h_char_disp[k->slot];
  if (k->state == 0) {
    k->savedX = s.x;
    k->savedY = s.y;
    k->state = 1;
  }
  // The offset is drawn afresh from the saved place, so it does not add up over the frames. A
  // range of 8 gives 4 down to -3; a range must not be 0, as it divides here.
  s.x = k->savedX + f32(s16(k->xRange / 2 - s32(RpRandom() % u32(k->xRange))));
  s.y = k->savedY + f32(s16(k->yRange / 2 - s32(RpRandom() % u32(k->yRange))));
  return PROC_CONTINUE;
}

void H_ShakeCharDispDell(ProcessRecord* self) {
  auto* k = static_cast<ShakeWork*>(self->data);
  // A shake that never ran has saved nothing, and putting its zeros back would throw the picture
  // to (0, 0).
  if (k->state) {
    h_char_disp[k->slot].x = k->savedX;
    h_char_disp[k->slot].y = k->savedY;
  }
  custom_free(k);
}

// Shared by the zoom and the blur, which uses just the first of each pair. end_on_slot reads the
// slot through this type, so both have to keep using it.
struct LerpWork {
  s16 state;
  s16 slot;
  s16 timer;
  s16 frames;
  f32 start[2];
  f32 target[2];
};

ProcWord H_ZoomCharDisp(ProcessRecord* self) {
  auto* z = static_cast<LerpWork*>(self->data);
  HCharDisp& s = h_char_disp[z->slot];
  if (z->state == 0) {
    z->start[0] = s.scaleX;
    z->start[1] = s.scaleY;
    z->state = 1;
  }
  // Writes the target itself on the last frame, so that no rounding is left in the scale.
  if (++z->timer >= z->frames) {
    s.scaleX = z->target[0];
    s.scaleY = z->target[1];
    return PROC_END;
  }
  s.scaleX = z->start[0] + f32(z->timer) * (z->target[0] - z->start[0]) / f32(z->frames);
  s.scaleY = z->start[1] + f32(z->timer) * (z->target[1] - z->start[1]) / f32(z->frames);
  return PROC_CONTINUE;
}

ProcWord H_BokeCharDisp(ProcessRecord* self) {
  auto* b = static_cast<LerpWork*>(self->data);
  HCharDisp& s = h_char_disp[b->slot];
  if (b->state == 0) {
    b->start[0] = s.blur;
    // The drawing needs both a mode and an amount other than 0, so the mode is switched on with
    // the first step.
    s.blurMode = 3;
    b->state = 1;
  }
  if (++b->timer >= b->frames) {
    s.blur = b->target[0];
    // A blur that ends above 0 keeps its mode and stays on the picture.
    if (b->target[0] == 0.0f) s.blurMode = 0;
    return PROC_END;
  }
  s.blur = b->start[0] + f32(b->timer) * (b->target[0] - b->start[0]) / f32(b->frames);
  return PROC_CONTINUE;
}

void free_work(ProcessRecord* self) { custom_free(self->data); }

// The zoom and the blur last started on each slot. A slot runs one of each at a time: a new one ends
// the one running, and goes on from where it stopped. Beside it, both would write the same values
// every frame, and one that outlasted the new one would leave its own end.
ProcessRecord* slot_zoom[CHAR_DISP_SLOTS];
ProcessRecord* slot_blur[CHAR_DISP_SLOTS];

void end_on_slot(ProcessRecord*& p, ProcFunc fn, s32 slot) {
  // A handle of an ended process may name a record given since to another process: the function and
  // the slot tell.
  if (existProcess(p) && p->proc == fn && p->data && static_cast<LerpWork*>(p->data)->slot == slot &&
      getProcessStat(p) != PROC_STATE_ENDING)
    killProcess(p);
  // Forgotten in every case, also when the record was no longer this slot's effect.
  p = nullptr;
}

// Copies the ready-made work into a block that the delete function later frees without running a
// destructor, so T has to be a plain struct. If registering fails, the block is freed here and the
// result is null.
template <typename T>
ProcessRecord* start_effect(ProcessRecord* parent, const char* name, ProcFunc fn, DellFunc dell, const T& init) {
  auto* w = static_cast<T*>(custom_calloc(1, sizeof(T), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!w) return nullptr;
  *w = init;
  ProcessRecord* p = regProcess__(parent, 2113, name, fn, dell, w);
  if (!p) custom_free(w);
  return p;
}

}  // namespace

void H_InitCharDisp() {
  // Overwrites the slots without freeing anything, so whatever they still hold has to be released
  // first.
  for (auto& s : h_char_disp) s = HCharDisp{};
}

// The request returned stays the slot's own: it is freed when loading is done or the slot is
// released, so a caller may watch it but not free it.
CDvdReadReq* H_ReadCharDisp(s32 slot, s32 character, s32 pose) {
  HCharDisp* s = slot_of(slot);
  if (!s) return nullptr;
  s->character = character;
  s->pose = pose;
  release(*s);
  s->state = 1;
  char path[64];
  // Character 7 in pose 2 gives char/CH007_02.TMX.
  std::snprintf(path, sizeof path, "char/CH%03d_%02d.TMX", character, pose);
  s->req = H_ReqCDvdRead(path, 0);
  // Colour, alpha and scale start afresh for the new picture; position, depth, wave and blur stay
  // as the slot had them.
  s->rgba[0] = s->rgba[1] = s->rgba[2] = s->rgba[3] = 255;
  s->scaleX = s->scaleY = 1.0f;
  return s->req;
}

s32 H_ReadSyncDispCharDisp(s32 slot) {
  HCharDisp* s = slot_of(slot);
  // True only while loaded and hidden; once shown, the slot gives 0 again.
  return s && s->state == 3 ? 1 : 0;
}

void H_DispCharDisp(s32 slot, s32 blurMode) {
  HCharDisp* s = slot_of(slot);
  if (!s) return;
  // Before loading is done only the blur mode is taken over and the picture does not come up, so
  // wait for H_ReadSyncDispCharDisp first.
  if (s->state == 3) s->state = 4;
  s->blurMode = s16(blurMode);
}

void H_ReleaseCharDisp(s32 slot) {
  HCharDisp* s = slot_of(slot);
  if (!s) return;
  // Frees the picture but ends no effect on the slot; H_EndEffectsCharDisp does that for zoom and
  // blur.
  release(*s);
  s->state = 0;
}

void H_AllReleaseCharDisp() {
  for (s32 i = 0; i < CHAR_DISP_SLOTS; ++i) H_ReleaseCharDisp(i);
}

void H_SetRGBCharDisp(s32 slot, s32 r, s32 g, s32 b) {
  if (HCharDisp* s = slot_of(slot)) {
    s->rgba[0] = u8(r);
    s->rgba[1] = u8(g);
    s->rgba[2] = u8(b);
  }
}

// Mode 1 waves the rows, 2 the columns, and any other value draws the picture without a wave. The
// phase starts again at 0.
void H_SetRasterCharDisp(s32 slot, s32 mode, f32 amplitude, f32 step) {
  if (HCharDisp* s = slot_of(slot)) {
    s->waveMode = s16(mode);
    s->waveAmp = amplitude;
    s->waveStep = step;
    s->wavePhase = 0.0f;
  }
}

// Points into the slot itself. While a shake runs, it overwrites a position written here on its
// next frame; H_MoveXCharDisp moves x in a way that lasts.
f32* H_GetPosPtrCharDisp(s32 slot) { return slot_of(slot) ? &h_char_disp[slot].x : nullptr; }
f32* H_GetDepthPtrCharDisp(s32 slot) { return slot_of(slot) ? &h_char_disp[slot].depth : nullptr; }
f32* H_GetBokePtrCharDisp(s32 slot) { return slot_of(slot) ? &h_char_disp[slot].blur : nullptr; }
void Y_CompulsionPosPtrCharDisp(s32 slot) {
  if (HCharDisp* s = slot_of(slot)) s->x = s->y = 0.0f;
}

void H_SeqCharDispSub() {
  for (auto& s : h_char_disp) {
    char name[64];
    if (s.state == 1) {
      if (s.req && H_ReqCdvdReadSync(s.req)) {
        // The reader gets the name without the ending that the disc request had.
        std::snprintf(name, sizeof name, "char/CH%03d_%02d", s.character, s.pose);
        s.reader = __H_ReqRwWrapRead(0, name);
        s.state = 2;
      }
    } else if (s.state == 2) {
      s32 done = 0;
      void* t = s.reader ? __H_SyncRwWrap(s.reader, &done, nullptr) : nullptr;
      // No reader counts as done too: the slot then goes on to state 3 with no texture, so that
      // those waiting for it are not held up.
      if (done || !s.reader) {
        s.texture = static_cast<RwTexture*>(t);
        s.reader = nullptr;
        // The disc request is held until the reader has finished, and freed only then.
        if (s.req) H_CDvdFree(s.req);
        s.req = nullptr;
        s.state = 3;
      }
    }
  }
}

void H_SeqCharDisp() {
  // Comes before the early return, as loading has to go on while no slot is shown.
  H_SeqCharDispSub();
  bool any = false;
  for (const auto& s : h_char_disp) any = any || s.state == 4;
  if (!any) return;
  adv_set_2d_states();
  for (auto& s : h_char_disp)
    if (s.state == 4) draw_slot(s);
  adv_set_raster(nullptr);
}

ProcessRecord* startH_FadeCharDisp(ProcessRecord* parent, s32 slot, s32 out, s32 frames) {
  if (!slot_of(slot)) return nullptr;
  return start_effect(parent, "H_FadeCharDisp", H_FadeCharDisp, free_work,
                      FadeWork{0, s16(out), s16(slot), 0, adv_count16(frames), 0});
}

ProcessRecord* startH_ShakeCharDisp(ProcessRecord* parent, s32 slot, s32 xRange, s32 yRange) {
  if (!slot_of(slot)) return nullptr;
  // The struct has the y range before the x range, so the two are passed here in that order.
  return start_effect(parent, "H_ShakeCharDisp", H_ShakeCharDisp, H_ShakeCharDispDell,
                      ShakeWork{0, s16(slot), adv_count16(yRange), adv_count16(xRange), 0, 0});
}

void H_EndShakeCharDisp(ProcessRecord* p, bool putBack) {
  if (!existProcess(p) || p->proc != H_ShakeCharDisp) return;
  auto* k = static_cast<ShakeWork*>(p->data);
  if (putBack && k->state) {
    h_char_disp[k->slot].x = k->savedX;
    h_char_disp[k->slot].y = k->savedY;
    k->state = 0;  // put back: the end does not put it back again over a later move
  }
  killProcess(p);
}

f32 H_RestXCharDisp(ProcessRecord* shake, s32 slot) {
  HCharDisp* s = slot_of(slot);
  if (!s) return 0.0f;
  if (existProcess(shake) && shake->proc == H_ShakeCharDisp && shake->data) {
    const auto* k = static_cast<const ShakeWork*>(shake->data);
    if (k->slot == slot && k->state) return k->savedX;
  }
  return s->x;
}

// Moves the resting place along with the picture and keeps the shake's offset. With rest 100 and
// the picture at 103, a move to 150 gives rest 150 and picture 153.
void H_MoveXCharDisp(ProcessRecord* shake, s32 slot, f32 x) {
  HCharDisp* s = slot_of(slot);
  if (!s) return;
  if (existProcess(shake) && shake->proc == H_ShakeCharDisp && shake->data) {
    auto* k = static_cast<ShakeWork*>(shake->data);
    if (k->slot == slot && k->state) {
      s->x = x + (s->x - k->savedX);
      k->savedX = x;
      return;
    }
  }
  s->x = x;
}

ProcessRecord* startH_ZoomCharDisp(ProcessRecord* parent, s32 slot, s32 frames, f32 sx, f32 sy) {
  if (!slot_of(slot)) return nullptr;
  // The old zoom is ended before the new one is made, and the new one reads the scale on its first
  // run, so it goes on from where the old one stopped.
  end_on_slot(slot_zoom[slot], H_ZoomCharDisp, slot);
  slot_zoom[slot] = start_effect(parent, "H_ZoomCharDisp", H_ZoomCharDisp, free_work,
                                 LerpWork{0, s16(slot), 0, adv_count16(frames), {0, 0}, {sx, sy}});
  return slot_zoom[slot];
}

void H_EndEffectsCharDisp(s32 slot) {
  if (!slot_of(slot)) return;
  end_on_slot(slot_zoom[slot], H_ZoomCharDisp, slot);
  end_on_slot(slot_blur[slot], H_BokeCharDisp, slot);
}

s32 H_FadeSlotCharDisp(ProcessRecord* p) {
  // -1 stands for a process that is gone or is no fade, since 0 is a real slot.
  if (!existProcess(p) || p->proc != H_FadeCharDisp || !p->data) return -1;
  return static_cast<FadeWork*>(p->data)->slot;
}

s32 H_ZoomSlotCharDisp(ProcessRecord* p) {
  if (!existProcess(p) || p->proc != H_ZoomCharDisp || !p->data) return -1;
  return static_cast<LerpWork*>(p->data)->slot;
}

ProcessRecord* startH_bokeCharDisp(ProcessRecord* parent, s32 slot, s32 frames, f32 blur) {
  if (!slot_of(slot)) return nullptr;
  // Same order as for the zoom: end the old one, then start from the blur it left.
  end_on_slot(slot_blur[slot], H_BokeCharDisp, slot);
  slot_blur[slot] = start_effect(parent, "H_BokeCharDisp", H_BokeCharDisp, free_work,
                                 LerpWork{0, s16(slot), 0, adv_count16(frames), {0, 0}, {blur, 0}});
  return slot_blur[slot];
}
