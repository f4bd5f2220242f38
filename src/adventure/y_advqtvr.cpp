// The scene's panoramic background: the VR task and its view table.
#include "adventure/y_advqtvr.h"

#include <cstring>

#include "adventure/adv_count.h"
#include "adventure/i_bg.h"
#include "adventure/y_advscript.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "ui2d/h_blbrd.h"

AdvBgDatRecord* AdvBgDat;

namespace {

constexpr const char* kSrc = "y_advqtvr.c";

// Sample content: the view table's rows beyond the stated examples. Panoramas 0 and 1 are the sample
// disc's own; the rest keep the common backdrop levels and have no presets.
struct CoordInit {
  s16 rows[QTVR_PANORAMAS][12];
  constexpr CoordInit() : rows{} {
    constexpr s16 levels[5] = {255, 250, 240, 230, 200};
    for (s32 n = 0; n < QTVR_PANORAMAS; ++n) rows[n][2] = levels[n % 5];
    const s16 r0[] = {255, 66, 13, -70, -119, -167};
    const s16 r1[] = {230, 0, 90, 180, -90, 45, -135};
    const s16 r12[] = {255, 147, -161, -106, -66, 32, 91};
    auto put = [&](s32 n, const s16* v, s32 count) {
      for (s32 i = 0; i < count; ++i) rows[n][2 + i] = v[i];
    };
    put(0, r0, 6);
    put(1, r1, 7);
    put(12, r12, 7);
    rows[61][2] = 100;
    rows[62][2] = 50;
    for (s32 n : {87, 88, 89, 90, 91, 92, 96, 97, 98}) rows[n][2] = 200;
  }
};
constexpr CoordInit kCoord;

bool valid_number(s32 n) { return n >= 0 && n < QTVR_PANORAMAS; }

AdvQtvrWork* work_of(ProcessRecord* task) {
  return task && existProcess(task) ? static_cast<AdvQtvrWork*>(getProcessData(task)) : nullptr;
}

void set_alpha(BGHandle* h, s32 a) {
  if (h) h->alpha = u8(a);
}

// Ends a slot's handle: its image goes now, the handle itself with its calc process next frame.
void end_slot(AdvQtvrWork* q, s32 slot) {
  BGHandle* h = q->handle[slot];
  if (h) {
    h->alpha = 0;
    i_TexDestroyBG(h);
    i_DestroyProcessBG(h);
  }
  q->handle[slot] = nullptr;
  if (AdvBgDat) AdvBgDat->slotState[slot] = ADV_BG_EMPTY;
}

// The fade's level this step; true on its last step. A fade of 0 frames is over in its first step;
// a longer one than the 16-bit step counter counts (a script's "bi" or "bo" is any integer) is held
// to 32767 frames, or the counter would wrap before it and the fade never end.
bool fade_step(AdvQtvrWork* q, s32* a) {
  const s32 frames = AdvBgDat ? adv_frames16(AdvBgDat->fadeFrames) : 0;
  if (frames <= 0 || q->frame >= frames) {
    *a = 255;
    return true;
  }
  *a = q->frame * 255 / frames;
  ++q->frame;
  return false;
}

// The yaw in (-180, 180]: whole turns off at once (H_BlbrdWrap180), and -180 taken as 180.
f32 wrap_yaw(f32 y) {
  y = H_BlbrdWrap180(y);
  return y == -180.0f ? 180.0f : y;
}

void read_step(ProcessRecord* self, AdvQtvrWork* q, Y_ASWORK* w) {
  const s32 slot = q->loadSlot & 1;
  // A slot read again before it was emptied must not leave its old handle running.
  if (q->handle[slot]) end_slot(q, slot);
  BGHandle* h = i_InitBG(self);
  q->handle[slot] = h;
  if (h) {
    const s32 row = q->tableIndex[slot];
    if (row >= 10 && row < i_GetTableNumsBG()) i_LoadBG(row, h);
    h->alpha = 0;
    h->yaw = w->vrYaw + w->vrYawMove;
    h->pitch = w->vrPitch + w->vrPitchMove;
    h->srcFovy = f32(w->vrScale - w->vrScaleStep);
    h->dstFovy = f32(w->vrZoom - w->vrZoomStep);
    i_LimitDstHFovy(h);
  }
  if (AdvBgDat) AdvBgDat->slotState[slot] = ADV_BG_READ;
  q->state = 1;
}

void turn_step(AdvQtvrWork* q, Y_ASWORK* w, BGHandle* h) {
  const s32 frames = w->vrMoveFrames;
  // A turn of 0 frames is all there at once.
  w->vrYawMove = frames > 0 ? w->vrYawTurn * f32(w->vrMoveFrame) / f32(frames) : w->vrYawTurn;
  w->vrPitchMove = frames > 0 ? w->vrPitchTurn * f32(w->vrMoveFrame) / f32(frames) : w->vrPitchTurn;
  if (h) {
    h->yaw = w->vrYaw + w->vrYawMove;
    h->pitch = w->vrPitch + w->vrPitchMove;
  }
  if (w->vrMoveFrame <= frames) {
    ++w->vrMoveFrame;
    return;
  }
  // The turn lands where it was going: its amounts become the base view. (The preset turn's
  // destination is this same angle, reached the short or the long way round.)
  w->vrMoveFrame = 0;
  w->vrYawMove = w->vrPitchMove = 0.0f;
  w->vrYaw = wrap_yaw(w->vrYaw + w->vrYawTurn);
  w->vrPitch += w->vrPitchTurn;
  if (h) {
    h->yaw = w->vrYaw;
    h->pitch = w->vrPitch;
    // The view cannot look past the image: the base pitch keeps what the handle can show.
    if (h->kind == BG_KIND_PANORAMA) {
      i_LimitPitch(h);
      w->vrPitch = h->pitch;
    }
  }
  q->state = 1;
}

// Zoom (the view field of view) and scale (the panorama's): the handle takes last step's value, then
// the step moves on, so the handle follows one frame behind.
void fov_step(AdvQtvrWork* q, Y_ASWORK* w, BGHandle* h, s16* value, s16* target, s16* step) {
  if (h) {
    h->srcFovy = f32(w->vrScale - w->vrScaleStep);
    h->dstFovy = f32(w->vrZoom - w->vrZoomStep);
    i_LimitDstHFovy(h);
  }
  const s32 frames = w->vrMoveFrames;
  *step = s16(frames > 0 ? (*value - *target) * w->vrMoveFrame / frames : *value - *target);
  if (w->vrMoveFrame > frames) {
    w->vrMoveFrame = 0;
    *value = *target;
    *target = 0;
    *step = 0;
    q->state = 1;
  } else {
    ++w->vrMoveFrame;
  }
}

ProcWord Y_AdvQtvrDispDrawProc(ProcessRecord* self) {
  auto* q = static_cast<AdvQtvrWork*>(self->data);
  Y_ASWORK* w = Y_ASWork;
  AdvBgDatRecord* d = AdvBgDat;
  if (!w || !d) return PROC_CONTINUE;
  const s32 cur = d->curSlot & 1, other = cur ^ 1;
  BGHandle* hc = q->handle[cur];
  s32 a = 0;
  switch (q->state) {
    case 0: q->state = 1; break;
    case 2: read_step(self, q, w); break;
    case 4:
      if (fade_step(q, &a)) {
        set_alpha(hc, 255);
        d->slotState[cur] = ADV_BG_SHOWN;
        q->frame = 0;
        q->state = 1;
      } else {
        set_alpha(hc, a);
      }
      break;
    case 5:
      if (d->slotState[cur] == ADV_BG_EMPTY) {
        q->state = 1;
        break;
      }
      if (fade_step(q, &a)) {
        end_slot(q, cur);
        q->frame = 0;
        q->state = 1;
      } else {
        set_alpha(hc, 255 - a);
      }
      break;
    case 6:
      if (fade_step(q, &a)) {
        end_slot(q, other);
        d->slotState[cur] = ADV_BG_SHOWN;
        set_alpha(hc, 255);
        q->frame = 0;
        q->state = 1;
      } else {
        set_alpha(q->handle[other], 255 - a);
        set_alpha(hc, a);
      }
      break;
    case 7:
      if (fade_step(q, &a)) {
        w->backdropTarget = 255;
        end_slot(q, other);
        q->frame = 0;
        q->state = 1;
      } else {
        set_alpha(q->handle[other], 255 - a);
      }
      break;
    case 10: turn_step(q, w, hc); break;
    case 11: fov_step(q, w, hc, &w->vrZoom, &w->vrZoomTarget, &w->vrZoomStep); break;
    case 12: fov_step(q, w, hc, &w->vrScale, &w->vrScaleTarget, &w->vrScaleStep); break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_AdvQtvrDispDrawProcDell(ProcessRecord* self) { custom_free(self->data); }

}  // namespace

const s16 (&qtvr_coord)[QTVR_PANORAMAS][12] = kCoord.rows;

void Y_AdvQtvrInit() {
  if (!AdvBgDat)
    AdvBgDat = static_cast<AdvBgDatRecord*>(custom_calloc(1, sizeof(AdvBgDatRecord), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!AdvBgDat) return;
  AdvBgDat->curSlot = 0;
  AdvBgDat->vrCreated = 0;
}

void Y_AdvQtvrFree() {
  custom_free(AdvBgDat);
  AdvBgDat = nullptr;
}

ProcessRecord* Y_AdvQtvrProcess(ProcessRecord* parent) {
  auto* q = static_cast<AdvQtvrWork*>(custom_calloc(1, sizeof(AdvQtvrWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!q) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "QTVR DISP", Y_AdvQtvrDispDrawProc, Y_AdvQtvrDispDrawProcDell, q);
  if (!p) {
    custom_free(q);
    return nullptr;
  }
  q->state = 0;
  return p;
}

void Y_AdvQtvrReadCommand(ProcessRecord* task, s32 number, s32 slot) {
  AdvQtvrWork* q = work_of(task);
  Y_ASWORK* w = Y_ASWork;
  if (!q || !w) return;
  slot &= 1;
  q->state = 2;
  // A number outside the view table reads nothing: its handle stays without an image.
  q->tableIndex[slot] = s16(valid_number(number) ? number + 10 : -1);
  q->loadSlot = s8(slot);
  w->vrBgNumber = u16(number);
  w->backdropTarget = valid_number(number) ? qtvr_coord[number][2] : 255;
  w->vrYaw = Y_ReAdvQtvrCoordinate(number, AdvBgDat ? AdvBgDat->viewPreset : 0);
  w->vrYawMove = w->vrPitchMove = 0.0f;
}

void Y_AdvQtvrFadeCommand(ProcessRecord* task, s32 kind) {
  AdvQtvrWork* q = work_of(task);
  if (q && q->state == 1 && kind >= 0 && kind <= 2) q->state = u32(4 + kind);
}

void QtvrAndNormalBgCorssFadeCommand(ProcessRecord* task, s32 kind) {
  AdvQtvrWork* q = work_of(task);
  if (q && q->state == 1 && kind == 0) q->state = u32(7 + kind);
}

void Y_AdvQtvrCommandProc(ProcessRecord* task, s32 kind) {
  AdvQtvrWork* q = work_of(task);
  if (q && kind >= 0 && kind <= 2) q->state = u32(10 + kind);
}

s32 Y_AdvBackGroundComEndSearch(ProcessRecord* task) {
  AdvQtvrWork* q = work_of(task);
  return q && q->state == 1 ? 0 : 1;
}

s32 Y_AdvQtvrFadeStat(ProcessRecord* task) { return Y_AdvBackGroundComEndSearch(task); }

s16 Y_ReAdvQtvrCoordinate(s32 number, s32 preset) {
  if (!valid_number(number) || preset < 1 || preset > 8) return 0;
  return qtvr_coord[number][2 + preset];
}

void Y_AdvQtvrGraphFree(ProcessRecord* task) {
  AdvBgDatRecord* d = AdvBgDat;
  if (!d || d->vrCreated != 1) return;
  if (AdvQtvrWork* q = work_of(task)) {
    for (s32 s = 0; s < 2; ++s)
      if (d->slotState[s] != ADV_BG_EMPTY && d->slotKind[s] == ADV_BG_PANORAMA && q->handle[s]) {
        i_DestroyProcessBG(q->handle[s]);
        q->handle[s] = nullptr;
      }
    killProcess(task);
  }
  d->vrCreated = 0;
}

BGHandle* Y_AdvQtvrHandle(ProcessRecord* task, s32 slot) {
  AdvQtvrWork* q = work_of(task);
  return q && slot >= 0 && slot < 2 ? q->handle[slot] : nullptr;
}
