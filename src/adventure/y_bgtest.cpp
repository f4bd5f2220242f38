// "ADV QTVR TEST": a staff viewer for a panorama with character pictures placed at view presets, a
// picture test panel and view turns, on the debug text grid.
#include "adventure/y_bgtest.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "adventure/h_chardisp.h"
#include "adventure/i_bg.h"
#include "adventure/y_sysfog.h"
#include "core/h_filer.h"
#include "core/h_snd.h"
#include "core/hh_pad.h"
#include "core/memory.h"
#include "core/pending.h"
#include "core/vosttask.h"
#include "ui2d/h_dbprt.h"

// Runs a panorama viewer as two processes: a root that merely stays alive and, under it, a draw
// process that steps through a file list, a file picker, loading and the running view. BgTestWork,
// held as the draw process's data, carries the state between frames. While the view runs, START
// switches between the picture panel, the view panel and a bare screen. Y_ReCharaAction and
// CharaActionMain read the same work through their viewer argument, so they need the draw process,
// not the root that start_Y_BgTestProc returns.
char Y_BgTestFileName[5][256];

namespace {

constexpr const char* kSrc = "y_bgtest.c";
// Yaws in whole degrees, in the same -179..180 form that whole_yaw gives, so the two can be
// compared directly.
constexpr s16 kPresets[3] = {149, -38, -82};
constexpr s32 kSlideFrames = 40;
constexpr s32 kBanks = 6;

struct BgTestWork {
  ProcessRecord* panel[4];  // three translucent panels and the fog-test panel
  ProcessRecord* backing[2];
  // Steps 0 and 1 show the file list, 2 and 3 run the picker, 4 and 5 set up, 6 is the running
  // view and 7 waits for a picture read.
  u32 step;
  // Shared by the file list (0..5) and the picture panel (0..9) and not reset between them:
  // leaving the list by START, row 5, opens the panel on FADE IN.
  s16 cursor;
  s16 bank, chara, pose, dispMode;
  s8 count;
  ProcessRecord* filer;
  char chosen[256];
  BGHandle* handle;
  s8 screenMode;
  f32 pitchSpeed, yawSpeed;
  s16 wantPreset, turnFrames, slideFrames;
  // 0 turns left, with the yaw falling; 1 turns right, with the yaw rising.
  s8 turnSide;
  s8 viewCursor, turnRunning;
  s16 turnFrame, turnStart, turnTarget;
  s8 slide;
  s16 fogDepth;
  s16 red, green, blue;
  s16 slideFrame[kBanks];
  s8 slideAction[kBanks];
};

struct BgTestRoot {
  u32 state;
};

const char* const kDispName[4] = {"DISP_NORMAL", "DISP_BOKASI_W", "DISP_BOKASI_H", "DISP_BOKASI_WH"};

// Takes the sum as s32 and narrows it after the limits are applied, so a step past either end
// stops there.
s16 clamp16(s32 v, s32 lo, s32 hi) { return s16(v < lo ? lo : v > hi ? hi : v); }

// Red sits in the lowest byte and alpha in the highest: rgba(0, 0, 80, 96) gives 0x60500000.
// Nothing is masked, so each part must be within 0..255.
u32 rgba(s32 r, s32 g, s32 b, s32 a) { return u32(r) | u32(g) << 8 | u32(b) << 16 | u32(a) << 24; }

ProcessRecord* panel(ProcessRecord* self, f32 x, f32 y, s32 w, s32 h, u32 colour) {
  const s32 rect[4] = {0, 0, w, h};
  ProcessRecord* p = Y_SystemFogProcess(self, x, y, rect, 4.0f);
  Y_SystemFogColor(p, colour, colour, colour, colour);
  return p;
}

// Hides the panels by giving them an empty rectangle, which keeps their processes and pointers for
// the next switch. The first three sizes must match those used in step 4; the fog panel and the
// backings are left alone.
void show_panels(BgTestWork* t, bool on) {
  static const s32 kSizes[4][4] = {{0, 0, 168, 144}, {0, 0, 200, 72}, {0, 0, 200, 60}, {0, 0, 512, 448}};
  static const s32 kNone[4] = {0, 0, 0, 0};
  for (s32 i = 0; i < 3; ++i) Y_SystemFogRect(t->panel[i], on ? kSizes[i] : kNone);
}

// The handle's yaw as a whole number within -179..180.
s32 whole_yaw(const BGHandle* h) {
  // The cast drops the fraction towards zero before the wrap: 322.7 becomes 322, then -38. Just
  // one full turn is taken off, and nothing is added to a yaw below -179.
  s32 y = s32(h->yaw);
  if (y >= 181) y -= 360;
  return y;
}

// The picture panel: bank, character, pose, the four picture requests, the colour and the mode.
void picture_panel(ProcessRecord* self, BgTestWork* t) {
  const PadInfo& pad = padinfo[0];
  const u16 rep = pad.repeat, pressed = pad.pressed;
  // Adding 9 steps back by one without going negative: row 0 gives 9, and row 5 gives 14 % 10 = 4.
  if (rep & PAD_UP) t->cursor = s16((t->cursor + 9) % 10);
  if (rep & PAD_DOWN) t->cursor = s16((t->cursor + 1) % 10);
  const s32 d = (rep & PAD_RIGHT) ? 1 : (rep & PAD_LEFT) ? -1 : 0;
  switch (t->cursor) {
    // The upper limit must stay at kBanks - 1, since the slide arrays are indexed by bank.
    case 0: t->bank = clamp16(t->bank + d, 0, 5); break;
    case 1: t->chara = clamp16(t->chara + d, 0, 33); break;
    case 2: t->pose = clamp16(t->pose + d, 0, 60); break;
    case 7: t->red = clamp16(t->red + d, 0, 255); break;
    case 8: t->green = clamp16(t->green + d, 0, 255); break;
    case 9: t->blue = clamp16(t->blue + d, 0, 255); break;
    default: break;
  }
  if (pressed & PAD_CIRCLE) {
    switch (t->cursor) {
      case 3:
        H_ReadCharDisp(t->bank, t->chara, t->pose);
        // Step 7 keeps this panel from running until the read is done, so the bank it polls cannot
        // change meanwhile.
        t->step = 7;
        break;
      case 4: H_DispCharDisp(t->bank, t->dispMode); break;
      case 5: startH_FadeCharDisp(self, t->bank, 0, 30); break;
      case 6: startH_FadeCharDisp(self, t->bank, 1, 30); break;
      // Left and right change just the numbers in the work; the bank takes all three colours on
      // this press, whichever colour row is chosen.
      case 7: case 8: case 9: H_SetRGBCharDisp(t->bank, t->red, t->green, t->blue); break;
      default: break;
    }
  }
  // Stored for the next DISP press; a picture already shown keeps its mode until then.
  if (pressed & PAD_SELECT) t->dispMode = s16((t->dispMode + 1) % 4);
  // The position belongs to the chosen bank and may be absent, hence the null test. It moves one
  // unit for each frame a direction is held.
  if (f32* pos = H_GetPosPtrCharDisp(t->bank)) {
    const u16 stick = pad.foldHeld;
    if (stick & PAD_LEFT) pos[0] -= 1.0f;
    if (stick & PAD_RIGHT) pos[0] += 1.0f;
    if (stick & PAD_UP) pos[1] -= 1.0f;
    if (stick & PAD_DOWN) pos[1] += 1.0f;
  }
  if (f32* blur = H_GetBokePtrCharDisp(t->bank)) {
    if (rep & PAD_L1) *blur += 1.0f;
    if (rep & PAD_R1) *blur -= 1.0f;
  }
  if (f32* depth = H_GetDepthPtrCharDisp(t->bank)) *depth = 10.0f;
  const char* lines[10] = {};
  char buf[10][32];
  std::snprintf(buf[0], 32, "Bank Num = %02d", t->bank);
  std::snprintf(buf[1], 32, "Char Num = %02d", t->chara);
  std::snprintf(buf[2], 32, "Type Num = %02d", t->pose);
  std::snprintf(buf[7], 32, "RED   = %d", t->red);
  std::snprintf(buf[8], 32, "GREEN = %d", t->green);
  std::snprintf(buf[9], 32, "BLUE  = %d", t->blue);
  lines[0] = buf[0], lines[1] = buf[1], lines[2] = buf[2];
  lines[3] = "READ", lines[4] = "DISP", lines[5] = "FADE IN", lines[6] = "FADE OUT";
  lines[7] = buf[7], lines[8] = buf[8], lines[9] = buf[9];
  for (s32 i = 0; i < 10; ++i) H_DbgPrint(3.0f, f32(7 + i), "%s%s", i == t->cursor ? "#" : " ", lines[i]);
  H_DbgPrint(3.0f, 17.0f, " %s", kDispName[t->dispMode & 3]);
}

// One frame of a running turn: from the start yaw to the target over the turn frames, round the
// chosen side; it ends on the preset yaw.
void run_turn(BgTestWork* t) {
  // Called each frame from view_panel, so a turn advances only while that panel is shown and
  // pauses on the other screens.
  if (!t->turnRunning || !t->handle) return;
  const s32 frames = t->turnFrames > 0 ? t->turnFrames : 1;
  s32 target = t->turnTarget;
  // Moves the target a full turn away when the chosen side would otherwise go the wrong way round.
  // Left from -38 to 149 aims at -211, a fall of 173 degrees; right from 149 to -82 aims at 278, a
  // rise of 129.
  if (t->turnSide == 0 && target > t->turnStart) target -= 360;
  if (t->turnSide == 1 && target < t->turnStart) target += 360;
  ++t->turnFrame;
  if (t->turnFrame >= frames) {
    // Uses the preset itself, not the shifted target, so the turn above ends on 149 and not on
    // -211.
    t->handle->yaw = f32(t->turnTarget);
    t->turnRunning = 0;
    return;
  }
  // Worked out from the start yaw each time, so rounding does not build up: from -38 to -211 over
  // 40 frames, frame 10 gives -81.25.
  t->handle->yaw = f32(t->turnStart) + f32(target - t->turnStart) * f32(t->turnFrame) / f32(frames);
  i_LimitYaw(t->handle);
}

// With R2 held the pad edits the turn settings and starts turns; without it the pad drives the
// speeds and the fields of view. Either way the turn, the speeds and the limits are then applied
// in that order.
void view_panel(ProcessRecord* self, BgTestWork* t) {
  const PadInfo& pad = padinfo[0];
  BGHandle* h = t->handle;
  if (!h) return;
  const u16 rep = pad.repeat, pressed = pad.pressed, held = pad.held;
  if (held & PAD_R2) {
    if (rep & PAD_UP) t->viewCursor = s8((t->viewCursor + 4) % 5);
    if (rep & PAD_DOWN) t->viewCursor = s8((t->viewCursor + 1) % 5);
    const s32 d = (rep & PAD_RIGHT) ? 1 : (rep & PAD_LEFT) ? -1 : 0;
    switch (t->viewCursor) {
      case 0: t->wantPreset = clamp16(t->wantPreset + d, 0, 2); break;
      case 1: t->turnFrames = clamp16(t->turnFrames + 10 * d, 10, 600); break;
      case 2: t->slideFrames = clamp16(t->slideFrames + d * ((held & PAD_L1) ? 10 : 1), 0, 600); break;
      case 4: t->fogDepth = clamp16(t->fogDepth + d, 0, 255); break;
      default: break;
    }
    // Works from any row, which is why the TURN MODE row has no case in the switch above.
    if (pressed & PAD_TRIANGLE) t->turnSide ^= 1;
    // The depth is the alpha of a black full-screen panel, and changing the number has no effect
    // on screen until this press.
    if ((pressed & PAD_CIRCLE) && t->viewCursor == 4)
      Y_SystemFogColor(t->panel[3], rgba(0, 0, 0, t->fogDepth), rgba(0, 0, 0, t->fogDepth), rgba(0, 0, 0, t->fogDepth),
                       rgba(0, 0, 0, t->fogDepth));
    // Starts from the present yaw even when a turn is already running. The target is copied, so a
    // later change of wantPreset does not redirect the turn.
    if (pressed & PAD_SQUARE) {
      t->turnRunning = 1;
      t->turnFrame = 0;
      t->turnStart = s16(whole_yaw(h));
      t->turnTarget = kPresets[t->wantPreset];
    }
    const char* marks[5] = {" ", " ", " ", " ", " "};
    marks[t->viewCursor] = "#";
    H_DbgPrint(24.0f, 7.0f, "%sHOPE QTVR   %d\n", marks[0], t->wantPreset);
    H_DbgPrint(24.0f, 8.0f, "%sQTVR SPEED  %d\n", marks[1], t->turnFrames);
    H_DbgPrint(24.0f, 9.0f, "%sCHARA SPEED %d\n", marks[2], t->slideFrames);
    H_DbgPrint(24.0f, 10.0f, "%sTURN MODE   %s\n", marks[3], t->turnSide ? "RIGHT" : "LEFT");
    H_DbgPrint(24.0f, 11.0f, "%sFOG DEPTH   %d\n", marks[4], t->fogDepth);
  } else {
    // A press changes a speed that is added every frame, so the view keeps moving until the speed
    // is brought back to zero, R1 clears the yaw speed or a limit stops it.
    if (pressed & PAD_RIGHT) t->yawSpeed += 0.1f;
    if (pressed & PAD_LEFT) t->yawSpeed -= 0.1f;
    if (pressed & PAD_UP) t->pitchSpeed += 1.0f;
    if (pressed & PAD_DOWN) t->pitchSpeed -= 1.0f;
    if (rep & PAD_CIRCLE) h->dstFovy += 1.0f;
    if (rep & PAD_SQUARE) h->dstFovy -= 1.0f;
    if (rep & PAD_TRIANGLE) h->srcFovy += 1.0f;
    if (rep & PAD_CROSS) h->srcFovy -= 1.0f;
    i_LimitDstHFovy(h);
    if (pressed & PAD_R1) t->yawSpeed = 0.0f;
  }
  if (pressed & PAD_R2) {
    std::printf("ReFunc = %d\n", s32(Y_ReCharaAction(self, 0, 1)));
    // Banks 0 and 1 are paired with presets 0 and 1. This runs on the press alone, so each press
    // moves a slide by one frame.
    for (s32 b = 0; b < 2; ++b) CharaActionMain(self, b, b);
  }
  // Must come before the speeds are added: a running turn overwrites the yaw, so the yaw speed
  // shifts it by one frame's worth and does not pile up.
  run_turn(t);
  h->yaw += t->yawSpeed;
  h->pitch += t->pitchSpeed;
  // A zero result from the limit clears the speed, so the view does not go on pushing against the
  // end.
  if (!i_LimitYaw(h)) t->yawSpeed = 0.0f;
  if (!i_LimitPitch(h)) t->pitchSpeed = 0.0f;
  H_DbgPrint(3.0f, 30.0f, "PITCH     %.3f\n", f64(h->pitch));
  H_DbgPrint(3.0f, 31.0f, "YAW       %.3f\n", f64(h->yaw));
  H_DbgPrint(3.0f, 32.0f, "SRC FOVY  %.3f\n", f64(h->srcFovy));
  H_DbgPrint(3.0f, 33.0f, "DST FOVY  %.3f\n", f64(h->dstFovy));
  if (held & PAD_L2) {
    std::printf("PITCH    = %.3f\n", f64(h->pitch));
    std::printf("YTAW     = %.3f : %d\n", f64(h->yaw), whole_yaw(h));
    std::printf("SRC FOVY = %.3f\n", f64(h->srcFovy));
    std::printf("DST FOVY = %.3f\n", f64(h->dstFovy));
  }
}

ProcWord Y_QtvrCharaBgTestRootDraw(ProcessRecord* self) {
  auto* t = static_cast<BgTestWork*>(self->data);
  const PadInfo& pad = padinfo[0];
  switch (t->step) {
    case 0:
      t->count = 1;
      t->step = 1;
      break;
    case 1: {
      H_DbgPrint(3.0f, 5.0f, "=== QTVR VIEW ===");
      H_DbgPrint(3.0f, 7.0f, "%s    MAX BG = %d ", "", t->count);
      for (s32 i = 0; i < 5; ++i)
        H_DbgPrint(3.0f, f32(8 + i), "%sFILE %d = %s", t->cursor == i ? "#" : " ", i, Y_BgTestFileName[i]);
      H_DbgPrint(3.0f, 13.0f, "%sSTART", t->cursor == 5 ? "#" : " ");
      if (pad.repeat & PAD_UP) t->cursor = s16(t->cursor > 0 ? t->cursor - 1 : 5);
      if (pad.repeat & PAD_DOWN) t->cursor = s16(t->cursor < 5 ? t->cursor + 1 : 0);
      if (pad.repeat & PAD_L1) t->count = s8(t->count > 1 ? t->count - 1 : 1);
      if (pad.repeat & PAD_R1) t->count = s8(t->count < 5 ? t->count + 1 : 5);
      // A file row opens the picker; START skips it and goes straight to loading.
      if (pad.pressed & PAD_CIRCLE) t->step = t->cursor == 5 ? 4 : 2;
      break;
    }
    case 2:
      t->filer = startH_FilerDraw(self, "host0:/qrt604/data");
      t->step = 3;
      break;
    case 3:
      if (H_EndChkFiler(t->filer, t->chosen)) {
        // The filer may already have ended by itself, so it is checked before the kill, and the
        // pointer is cleared so that it is not used again.
        if (t->filer && existProcess(t->filer)) killProcess(t->filer);
        t->filer = nullptr;
        // The chosen path is only shown: the viewer loads its table rows, never the path itself.
        if (t->chosen[0] && t->cursor >= 0 && t->cursor < 5)
          std::snprintf(Y_BgTestFileName[t->cursor], sizeof Y_BgTestFileName[0], "%s", t->chosen);
        t->step = 4;
      }
      break;
    case 4:
      t->handle = i_InitBG(self);
      if (t->handle) {
        // The cursor still holds the list row, which picks the table entry; START, row 5, loads
        // entry 0.
        i_LoadBG(t->cursor < 5 ? t->cursor : 0, t->handle);
        t->handle->yaw = kPresets[0];
        if (t->count != 1) t->handle->red = t->handle->green = t->handle->blue = t->handle->alpha = 0;
      }
      t->panel[0] = panel(self, 24.0f, 84.0f, 168, 144, rgba(0, 0, 0, 128));
      t->panel[1] = panel(self, 290.0f, 84.0f, 200, 72, rgba(0, 0, 0, 128));
      t->panel[2] = panel(self, 24.0f, 360.0f, 200, 60, rgba(0, 0, 0, 128));
      // Covers the whole 512 by 448 screen with alpha 0, so it shows nothing until a fog depth is
      // applied.
      t->panel[3] = panel(self, 0.0f, 0.0f, 512, 448, 0);
      t->turnFrames = 40;
      t->red = t->green = t->blue = 128;
      t->step = 5;
      break;
    case 5:
      t->backing[0] = panel(self, 24.0f, 84.0f, 168, 108, rgba(0, 0, 80, 96));
      t->backing[1] = panel(self, 24.0f, 84.0f, 168, 12, rgba(80, 0, 0, 96));
      t->step = 6;
      break;
    case 6:
      if (pad.pressed & PAD_START) {
        t->screenMode = s8((t->screenMode + 1) % 3);
        show_panels(t, t->screenMode != 2);
      }
      if (t->screenMode == 0) {
        // CROSS leaves from the picture panel alone, because the view panel uses it to lower the
        // source field of view.
        if (pad.pressed & PAD_CROSS) return PROC_END;
        picture_panel(self, t);
      } else if (t->screenMode == 1) {
        view_panel(self, t);
      }
      break;
    case 7:
      if (H_ReadSyncDispCharDisp(t->bank)) t->step = 6;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void Y_BgTestRootDrawDell(ProcessRecord* self) {
  H_AllReleaseCharDisp();
  custom_free(self->data);
}

ProcWord Y_BgTestRootProc(ProcessRecord* self) {
  auto* r = static_cast<BgTestRoot*>(self->data);
  if (r->state == 0) r->state = 1;
  return PROC_CONTINUE;
}

void Y_BgTestRootProcDell(ProcessRecord* self) { custom_free(self->data); }

}  // namespace

ProcessRecord* start_Y_BgTestProc() {
  for (auto& name : Y_BgTestFileName) std::snprintf(name, sizeof name, "%s", "adv/VR/BG0000.TMX");
  auto* r = static_cast<BgTestRoot*>(custom_calloc(1, sizeof(BgTestRoot), MEM_CATEGORY_GAME, kSrc, __LINE__));
  if (!r) return nullptr;
  // Once registered, the root owns r and its Dell function frees it; only a failed registration
  // has to free it here.
  ProcessRecord* root = regProcess__(nullptr, 10, "bg test proc", Y_BgTestRootProc, Y_BgTestRootProcDell, r);
  if (!root) {
    custom_free(r);
    return nullptr;
  }
  auto* t = static_cast<BgTestWork*>(custom_calloc(1, sizeof(BgTestWork), MEM_CATEGORY_GAME, kSrc, __LINE__));
  ProcessRecord* draw =
      t ? regProcess__(root, 2113, "Y_BgTestRootDraw", Y_QtvrCharaBgTestRootDraw, Y_BgTestRootDrawDell, t) : nullptr;
  if (!draw) {
    custom_free(t);
    // r is not freed by hand here, as it already belongs to the root.
    killProcess(root);
    return nullptr;
  }
  return root;
}

// Returns 2 when the yaw is within 45 degrees of the preset, else 0. The second test carries the
// window past 180: for preset 149, yaw -170 stands for 190 and passes because it is below -166.
// There is no matching test for presets below -135; the lowest in kPresets is -82.
s32 Y_CharaDispOnQTVR(s32 yaw, s32 preset) {
  if (yaw >= preset - 45 && yaw <= preset + 45) return 2;
  if (preset >= 136 && yaw < preset - 315) return 2;
  return 0;
}

// Picks a slide from the side of the preset the yaw lies on and the turn direction: 1 out to the
// left, 2 out to the right, 3 in from the left, 4 in from the right, 0 none. Each valid call also
// stores the result in slideAction, so asking is not free of effects.
s8 Y_ReCharaAction(ProcessRecord* viewer, s32 bank, s32 presetIndex) {
  auto* t = viewer ? static_cast<BgTestWork*>(viewer->data) : nullptr;
  if (!t || !t->handle || bank < 0 || bank >= kBanks || presetIndex < 0 || presetIndex > 2) return 0;
  const s32 yaw = whole_yaw(t->handle);
  const s32 p = kPresets[presetIndex];
  s32 side = 0;  // 1: the yaw lies above the preset, -1: below, 0: out of reach
  if (yaw >= p - 45 && yaw <= p + 45) side = yaw > p ? 1 : yaw < p ? -1 : 0;
  else if (p >= 136 && yaw < p - 315) side = 1;
  else if (p < -135 && yaw > p + 315) side = -1;
  s8 action = 0;
  // For preset 1 (-38) and yaw -30, a left turn gives 1; a right turn gives 3, but only if preset
  // 1 is the wanted one.
  if (side > 0) action = t->turnSide == 0 ? 1 : (t->wantPreset == presetIndex ? 3 : 0);
  if (side < 0) action = t->turnSide == 1 ? 2 : (t->wantPreset == presetIndex ? 4 : 0);
  t->slideAction[bank] = action;
  return action;
}

// Moves a bank's picture by one frame of its slide. The action is worked out afresh on every call,
// so a change of yaw or turn side can switch the slide midway while the frame count carries on.
void CharaActionMain(ProcessRecord* viewer, s32 bank, s32 presetIndex) {
  auto* t = viewer ? static_cast<BgTestWork*>(viewer->data) : nullptr;
  if (!t || bank < 0 || bank >= kBanks) return;
  const s32 action = Y_ReCharaAction(viewer, bank, presetIndex);
  f32* pos = H_GetPosPtrCharDisp(bank);
  if (!pos) return;
  s16& f = t->slideFrame[bank];
  if (action == 0) {
    // No slide applies, so the next one starts from its first frame. A picture whose preset is out
    // of view is parked at x 512; one in view stays where it is.
    f = 0;
    const bool preset = presetIndex >= 0 && presetIndex <= 2;
    if (t->handle && preset && !Y_CharaDispOnQTVR(whole_yaw(t->handle), kPresets[presetIndex])) pos[0] = 512.0f;
    return;
  }
  ++f;
  // Multiplies before dividing to keep the whole-number steps even: frame 1 gives 12, frame 20
  // gives 256 and frame 39 gives 499.
  const s32 step = f * 512 / kSlideFrames;
  // Indexed by action. The last frame takes its position from here, so the slide ends exactly on 0
  // or 512 units to one side.
  static const s32 kEnd[5] = {0, -512, 512, 0, 0};
  if (f >= kSlideFrames) {
    pos[0] = f32(kEnd[action]);
    f = 0;
    t->slideAction[bank] = 0;
    return;
  }
  switch (action) {
    case 4: pos[0] = f32(512 - step); break;
    case 3: pos[0] = f32(step - 512); break;
    case 2: pos[0] = f32(step); break;
    case 1: pos[0] = f32(-step); break;
    default: break;
  }
}
