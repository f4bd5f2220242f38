// The voice meter: each frame the stream's loudness goes into both halves of an eight-place history,
// and every bar moves one step toward its place of the history, so a voice shows as a wave running
// out from the middle and dies down one step a frame when the voice stops.
#include "dungeon/h_voice.h"

#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/h_btlvital.h"
#include "engine/core/rwtexture.h"
#include "ui2d/h_blbrd.h"
#include "ui2d/ui2d_draw.h"

// Runs the meter as one process over a zeroed VoiceMeterWork that all the functions here share.
// The per-frame step first requests sprite file 2, waits for it, creates the two frames, and from
// then on moves the meter, samples the loudness through this replaceable pointer and draws the
// bars. The public setters only write a field of the work, which the process picks up at its next
// step.
s32 (*H_VoiceLoudness)() = GetAdxVol;

namespace {

constexpr f32 kRestY = 379.0f, kOutY = 479.0f;

void bar_states() {
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATESHADEMODE, RwRenderStateWord(rwSHADEMODEGOURAUD));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATETEXTUREFILTER, RwRenderStateWord(rwFILTERNEAREST));
  RwRenderStateSet(rwRENDERSTATEVERTEXALPHAENABLE, RwRenderStateWord(TRUE));
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(rwBLENDINVSRCALPHA));
  RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(rwBLENDSRCALPHA));
  RwRenderStateSet(rwRENDERSTATETEXTURERASTER, VoiceLineTexture ? VoiceLineTexture->raster : nullptr);
}

// Corners go top left, top right, bottom left, bottom right, the order a four-vertex triangle
// strip needs.
void set_bar(VoiceMeterWork* w, f32 x0, f32 y0, f32 x1, f32 y1) {
  const f32 z = RwIm2DGetNearScreenZ() - 298.0f, rz = Ui2dRecipZ();
  const f32 xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
  const f32 us[4] = {0.25f, 0.359f, 0.25f, 0.359f}, vs[4] = {0.0f, 0.0f, 0.046f, 0.046f};
  for (s32 k = 0; k < 4; ++k) {
    RwIm2DVertex& v = w->bar[k];
    v = RwIm2DVertex{};
    v.x = xs[k], v.y = ys[k], v.z = z, v.recipZ = rz, v.u = us[k], v.v = vs[k];
    v.r = v.g = v.b = v.a = 255.0f;
  }
}

// Ten units a frame, so the full way from 379 to 479 takes ten frames. The clamp lands exactly on
// the end value, which is what lets the != tests stop the movement.
void slide(VoiceMeterWork* w) {
  if (w->slide == 1 && w->y != kRestY) w->y = w->y - 10.0f < kRestY ? kRestY : w->y - 10.0f;
  else if (w->slide == 0 && w->y != kOutY) w->y = w->y + 10.0f > kOutY ? kOutY : w->y + 10.0f;
  for (BlbrdSprite* s : w->frame)
    if (s) s->y = w->y;
  if (w->icon) w->icon->y = w->y + 27.0f;
}

void loudness(VoiceMeterWork* w) {
  const s32 v = H_VoiceLoudness ? H_VoiceLoudness() : 0;
  // A place is rewritten every eight frames. With loudness 5 at index 2, places 2 and 10 become 5
  // and bars 2 and 10 climb from 0 to 5 in five frames, starting with this one.
  w->target[w->index] = v;
  w->target[w->index + 8] = v;
  const s32 level = H_VoiceIconLevel(v);
  // lastIcon changes only while visible, so a level reached while hidden still gets its icon on
  // the first visible frame.
  if (w->visible && level != w->lastIcon) {
    H_DestroyBlbrd(w->icon);
    w->icon = level >= 0 ? H_CreateBlbrd(2, 117 + level, w->x + 53.0f, w->y + 27.0f, BLBRD_PLAY_LOOP, 297.0f) : nullptr;
    w->lastIcon = s16(level);
  }
  w->index = s16((w->index + 1) % 8);
  for (s32 i = 0; i < VOICE_BARS; ++i) {
    if (w->shown[i] < w->target[i]) ++w->shown[i];
    else if (w->shown[i] > w->target[i]) --w->shown[i];
  }
}

void draw_bars(VoiceMeterWork* w) {
  bar_states();
  const f32 base = w->y + 52.0f;
  for (s32 i = 0; i < 16; ++i) {
    // With x at 261, bar 0 starts at 305 and bar 7 at 263, while bar 8 starts at 318 and bar 15 at
    // 360.
    const f32 x0 = i < 8 ? w->x + 44.0f - 6.0f * f32(i) : w->x + 57.0f + 6.0f * f32(i - 8);
    const f32 h = 4.0f * f32(w->shown[i]);
    set_bar(w, x0, base - h, x0 + 6.0f, base);
    RwIm2DRenderPrimitive(rwPRIMTYPETRISTRIP, w->bar, 4);
  }
}

ProcWord H_VoiceDraw(ProcessRecord* self) {
  auto* w = static_cast<VoiceMeterWork*>(self->data);
  const u8 a = w->visible ? 255 : 0;
  for (BlbrdSprite* s : {w->frame[0], w->frame[1], w->icon})
    if (s)
      for (BlbrdRGBA& f : s->fade) f.a = a;
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(2, "h_voice.c", __LINE__);
      w->x = 261.0f, w->y = kRestY;
      w->slide = 1;
      // These starting values overwrite any slide or visible set before the process first runs.
      w->lastIcon = -1;
      w->visible = 0;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(2) != 1) break;
      w->frame[0] = H_CreateBlbrd(2, 71, w->x, w->y, BLBRD_PLAY_LOOP, 299.0f);
      w->frame[1] = H_CreateBlbrd(2, 72, w->x, w->y, BLBRD_PLAY_LOOP, 296.0f);
      w->state = 2;
      break;
    case 2:
      // Sliding and sampling go on while hidden, so position and history are current when the
      // meter is shown again.
      slide(w);
      loudness(w);
      if (w->visible) draw_bars(w);
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void H_VoiceDrawDell(ProcessRecord* self) {
  auto* w = static_cast<VoiceMeterWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite* s : w->frame) H_DestroyBlbrd(s);
  H_DestroyBlbrd(w->icon);
  // The file is requested in state 0, so a process ended before its first step has nothing to
  // release.
  if (w->state != 0) _H_ReleaseBlbrdFile(2, "h_voice.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

s32 H_VoiceIconLevel(s32 v) { return v <= 0 ? -1 : v <= 3 ? 0 : v <= 6 ? 1 : 2; }

VoiceMeterWork* H_VoiceWork(ProcessRecord* meter) {
  // The proc comparison rejects a live record that belongs to another kind of process, whose data
  // would have a different layout.
  return meter && existProcess(meter) && meter->proc == H_VoiceDraw ? static_cast<VoiceMeterWork*>(meter->data)
                                                                   : nullptr;
}

ProcessRecord* startH_VoiceDraw(ProcessRecord* parent) {
  auto* w = static_cast<VoiceMeterWork*>(custom_calloc(1, sizeof(VoiceMeterWork), MEM_CATEGORY_GAME, "h_voice.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "H_VoiceDraw", H_VoiceDraw, H_VoiceDrawDell, w);
  // Without a process no destructor will run, so the work is freed here.
  if (!p) custom_free(w);
  return p;
}
void SetVisibleH_VoiceDraw(ProcessRecord* meter, s32 on) {
  if (VoiceMeterWork* w = H_VoiceWork(meter)) w->visible = on;
}
void H_PopVoiceDraw(ProcessRecord* meter, s32 in) {
  if (VoiceMeterWork* w = H_VoiceWork(meter)) w->slide = in;
}
