// Plain alpha-blended boxes drawn as one four-vertex strip, and the fades of the message backdrop.
#include "adventure/y_sysfog.h"

#include "adventure/adv_draw.h"
#include "adventure/y_advscript.h"
#include "core/memory.h"
#include "core/vosttask.h"

namespace {

constexpr const char* kSrc = "y_sysfog.c";

// BOX_NEW and BOX_DRAWN are handled alike. BOX_END makes the process end, and a value above it
// keeps the process alive without drawing.
enum : u8 { BOX_NEW = 0, BOX_DRAWN = 1, BOX_END = 2 };

// The lowest byte comes first, so 0x80112233 gives 0x33, 0x22, 0x11, 0x80. The top byte lands in
// out[3], the alpha that the fades work on.
void unpack(u8 out[4], u32 rgba) {
  for (s32 k = 0; k < 4; ++k) out[k] = u8(rgba >> (8 * k));
}

// Builds the strip of a box in its own vertices and draws it; false when the box is to end.
template <typename Box>
bool draw_box(Box* b) {
  adv_set_2d_states();
  adv_set_raster(nullptr);
  if (b->state == BOX_END) return false;
  if (b->state > BOX_END) return true;
  // A larger depth gives a smaller z.
  const f32 z = adv_near_z() - b->depth;
  const f32 w = f32(b->rect[2]), h = f32(b->rect[3]);
  // The corners run top-left, top-right, bottom-left, bottom-right, so the strip's two triangles
  // share the diagonal and fill the rectangle. Another order would leave a gap or an overlap.
  const f32 xs[4] = {b->x, b->x + w, b->x, b->x + w};
  const f32 ys[4] = {b->y, b->y, b->y + h, b->y + h};
  for (s32 k = 0; k < 4; ++k) {
    // The sum is made in s32 and then clamped: 200 + 100 draws 255, and 40 - 60 draws 0. The
    // stored alpha stays untouched as the base of a running fade.
    s32 a = s32(b->rgba[k][3]) + b->alphaOffset[k];
    a = a < 0 ? 0 : a > 255 ? 255 : a;
    adv_vtx(b->v[k], xs[k], ys[k], z, 0.0f, 0.0f, b->rgba[k][0], b->rgba[k][1], b->rgba[k][2], f32(a));
  }
  adv_prim(rwPRIMTYPETRISTRIP, b->v, 4);
  b->state = BOX_DRAWN;
  return true;
}

ProcWord Y_FogDrawProc(ProcessRecord* self) {
  return draw_box(static_cast<BackdropBox*>(self->data)) ? PROC_CONTINUE : PROC_END;
}
void Y_FogDrawDellProc(ProcessRecord* self) { custom_free(self->data); }

ProcWord Y_SimpleBGRootProc(ProcessRecord* self) {
  return draw_box(static_cast<SimpleBackground*>(self->data)) ? PROC_CONTINUE : PROC_END;
}
void Y_SimpleBGRootProcDell(ProcessRecord* self) { custom_free(self->data); }

template <typename Box>
Box* new_box(f32 x, f32 y, const s32* rect, f32 depth) {
  // Zeroed memory starts the box as BOX_NEW with alpha 0 and no offsets, so it is invisible until
  // a colour is set. A null rect leaves it without size.
  auto* b = static_cast<Box*>(custom_calloc(1, sizeof(Box), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!b) return nullptr;
  b->x = x;
  b->y = y;
  if (rect)
    for (s32 k = 0; k < 4; ++k) b->rect[k] = rect[k];
  b->depth = depth;
  return b;
}

// Sets the left corners to the level and ends a fade.
void settle_left(BackdropBox* b, s32 level) {
  b->rgba[0][3] = b->rgba[2][3] = u8(level);
  b->alphaOffset[0] = b->alphaOffset[2] = 0;
  b->counter = 0;
}

}  // namespace

// The setters and fades of the fog box reach it through here, so they do nothing once its process
// has ended. The process kind is not checked: pass only a process from Y_SystemFogProcess.
BackdropBox* Y_SystemFogWork(ProcessRecord* box) {
  return box && existProcess(box) ? static_cast<BackdropBox*>(box->data) : nullptr;
}

ProcessRecord* Y_SystemFogProcess(ProcessRecord* parent, f32 x, f32 y, const s32* rect, f32 depth) {
  auto* b = new_box<BackdropBox>(x, y, rect, depth);
  if (!b) return nullptr;
  ProcessRecord* p = regProcess(parent, "Y System Fog", 3146, Y_FogDrawProc, Y_FogDrawDellProc, b);
  // From a successful registration on, the process owns the box and its dell callback frees it;
  // after a failure it is freed here.
  if (!p) custom_free(b);
  return p;
}

void Y_SystemFogColor(ProcessRecord* box, u32 c0, u32 c1, u32 c2, u32 c3) {
  if (BackdropBox* b = Y_SystemFogWork(box)) {
    unpack(b->rgba[0], c0);
    unpack(b->rgba[1], c1);
    unpack(b->rgba[2], c2);
    unpack(b->rgba[3], c3);
  }
}

void Y_SystemFogRect(ProcessRecord* box, const s32* rect) {
  if (BackdropBox* b = Y_SystemFogWork(box))
    for (s32 k = 0; k < 4; ++k) b->rect[k] = rect[k];
}

void Y_SystemFogPos(ProcessRecord* box, f32 x, f32 y) {
  if (BackdropBox* b = Y_SystemFogWork(box)) b->x = x, b->y = y;
}

// Meant to be called once a frame until it returns true. The offset is taken from the stored
// alpha: from 40 to 200 in 8 frames, counter 4 gives 4 * 160 / 8 = 80, drawn as 120. With frames
// at 0 the first call settles at once and the division is not reached.
bool Y_SystemFogFadeInProc(ProcessRecord* box, s32 target, s32 frames) {
  BackdropBox* b = Y_SystemFogWork(box);
  if (!b) return true;
  if (b->counter < frames) {
    const s16 off = s16(b->counter * (target - b->rgba[0][3]) / frames);
    b->alphaOffset[0] = b->alphaOffset[2] = off;
    ++b->counter;
    return false;
  }
  if (Y_ASWORK* w = Y_ASWork) w->backdropLevel = s16(target);
  settle_left(b, target);
  return true;
}

// Moves the backdrop from state 2 to 3 (fade in) or from 4 to 5 (fade out) and leaves it alone in
// other states. A nonzero force matters only in state 2, where it raises the target to 255.
void Y_AdvMessageFogDispSecond(ProcessRecord* box, s32 force) {
  Y_ASWORK* w = Y_ASWork;
  BackdropBox* b = Y_SystemFogWork(box);
  if (!w) return;
  if (!b) {
    // Without a box there is nothing to fade: the requested level is reached at once.
    if (w->backdropState == 2) {
      if (force != 0) w->backdropTarget = 255;
      w->backdropLevel = w->backdropTarget;
      w->backdropState = 3;
    } else if (w->backdropState == 4) {
      w->backdropLevel = 0;
      w->backdropState = 5;
    }
    return;
  }
  switch (w->backdropState) {
    case 2:
      if (force != 0) w->backdropTarget = 255;
      if (Y_SystemFogFadeInProc(box, w->backdropTarget, w->backdropFrames)) w->backdropState = 3;
      break;
    case 4: {
      // Keeps the division below valid when the fade length is zero or negative.
      const s32 frames = w->backdropFrames > 0 ? w->backdropFrames : 1;
      // The test includes the last frame, so the offset reaches the full negative alpha before
      // settling: alpha 200 over 4 frames gives 0, -50, -100, -150, -200, and the next call
      // settles at 0.
      if (b->counter <= w->backdropFrames) {
        b->alphaOffset[0] = b->alphaOffset[2] = s16(-(b->rgba[0][3] * b->counter) / frames);
        ++b->counter;
      } else {
        w->backdropLevel = 0;
        settle_left(b, 0);
        w->backdropState = 5;
      }
      break;
    }
    default: break;
  }
}

ProcessRecord* Y_SimpleBackGroundProcess(f32 x, f32 y, const s32* rect, f32 depth) {
  auto* b = new_box<SimpleBackground>(x, y, rect, depth);
  if (!b) return nullptr;
  ProcessRecord* p = regProcess(nullptr, "Simple BackGround proc", 2113, Y_SimpleBGRootProc, Y_SimpleBGRootProcDell, b);
  if (!p) custom_free(b);
  return p;
}

void Y_SimpleBackGroundColor(ProcessRecord* box, u32 rgba) {
  if (!box || !existProcess(box)) return;
  // Y_SystemFogWork does not fit here: SimpleBackground lacks the spare block, so its later fields
  // lie at other offsets than those of BackdropBox.
  auto* b = static_cast<SimpleBackground*>(box->data);
  for (auto& c : b->rgba) unpack(c, rgba);
}
