// The scene commands that sequence the backgrounds, the panorama's view, the character pictures and
// the weather: each hands a short request to the task that does the work and waits until it is idle.
#include <cstdio>

#include "adventure/adv_count.h"
#include "adventure/h_2dbg.h"
#include "adventure/h_chardisp.h"
#include "adventure/pending.h"
#include "adventure/y_advcmdfunc.h"
#include "adventure/y_advmes.h"
#include "adventure/y_advscript.h"
#include "core/vosttask.h"
#include "platform/text/sjis.h"

namespace {

ProcessRecord* proc(void* p) { return static_cast<ProcessRecord*>(p); }

void hide_plate() {
  if (ChName) Y_AdvCharaNameTaskDellProc(ChName->plate);
}

ProcessRecord* vr_task() { return AdvBgDat ? AdvBgDat->vrTask : nullptr; }
ProcessRecord* bg_task() { return AdvNBg ? AdvNBg->task : nullptr; }
ProcessRecord* chara_task() { return AdvChBg ? AdvChBg->task : nullptr; }

// The tasks report busy while they work and also when they do not exist; a task that is gone can
// never become idle, so the commands wait only for one that exists.
bool vr_busy() { return existProcess(vr_task()) && Y_AdvQtvrFadeStat(vr_task()); }
bool bg_busy() { return existProcess(bg_task()) && Y_AdvNormalBgCommandSearch(bg_task()); }
bool chara_busy() { return existProcess(chara_task()) && Y_AdvCharaProcStat(chara_task()); }

bool panorama_number(s32 n) { return n >= 0 && n <= 250; }
bool flat_number(s32 n) { return (n >= 4000 && n <= 4004) || (n >= 6000 && n <= 6204); }

}  // namespace

// ---- backgrounds ----

void Y_ADV_CMDFUNC_BGFADEIN(Y_ASWORK* w, s8 step) {
  AdvBgDatRecord* d = AdvBgDat;
  if (!d) {
    Y_AdvCmdFinish(w, w->argCursor);
    return;
  }
  switch (step) {
    case 0: {
      // A fade-in that the text did not wait for ("ds100bi") may still run: a read would take the VR
      // task's one state from it for good (the panorama left faint, its slot in use), and the 2D task
      // takes no request while busy. The new background waits for it.
      if (vr_busy() || bg_busy()) return;
      s32 slot = d->slotState[0] == ADV_BG_EMPTY ? 0 : d->slotState[1] == ADV_BG_EMPTY ? 1 : -1;
      if (slot < 0) return;  // both in use: tried again next frame
      const s32 n = d->bgNumber;
      if (!panorama_number(n) && !flat_number(n)) {
        std::fprintf(stderr, "vost: scene: background %d is neither a panorama nor a 2D background, ignored\n", n);
        Y_AdvCmdFinish(w, w->argCursor);
        return;
      }
      d->newSlot = d->curSlot = s8(slot);
      const s32 other = slot ^ 1;
      if (n < 4000) {
        Y_AdvQtvrReadCommand(vr_task(), n, slot);
        d->slotKind[slot] = ADV_BG_PANORAMA;
        d->slotState[slot] = ADV_BG_READ;
        w->cmdStep = 1;
      } else {
        Y_AdvNormaBgReadCom(bg_task());
        w->cmdStep = d->effect < 100 ? 4 : 11;
        if (d->slotState[other] == ADV_BG_SHOWN && d->slotKind[other] == ADV_BG_PANORAMA) {
          QtvrAndNormalBgCorssFadeCommand(vr_task(), 0);
          w->cmdStep = 5;
        }
      }
      hide_plate();
      break;
    }
    case 1: {
      if (vr_busy()) break;
      const s32 other = d->curSlot ^ 1;
      if (d->slotState[other] == ADV_BG_SHOWN && d->slotKind[other] == ADV_BG_PANORAMA) {
        Y_AdvQtvrFadeCommand(vr_task(), 2);
        w->cmdStep = 3;
      } else if (d->slotState[other] == ADV_BG_SHOWN) {
        Y_AdvNormalBgFadeCommand(bg_task(), 3);
        Y_AdvQtvrFadeCommand(vr_task(), 0);
        w->cmdStep = 6;
      } else {
        Y_AdvQtvrFadeCommand(vr_task(), 0);
        w->cmdStep = d->effect == 100 ? 11 : 2;
      }
      break;
    }
    case 2:
    case 3:
      if (!vr_busy()) w->cmdStep = 11;
      break;
    case 4:
    case 7:
      if (!bg_busy()) w->cmdStep = 11;
      break;
    case 5:
    case 6:
      if (!vr_busy() && !bg_busy()) w->cmdStep = 11;
      break;
    default: Y_AdvCmdFinish(w, w->argCursor); break;
  }
}

void Y_ADV_CMDFUNC_BGFADEOUT(Y_ASWORK* w, s8 step) {
  AdvBgDatRecord* d = AdvBgDat;
  if (!d) {
    Y_AdvCmdFinish(w, w->argCursor);
    return;
  }
  switch (step) {
    case 0:
      if (vr_busy() || bg_busy()) break;  // as the way in: a fade the text did not wait for ends first
      if (d->slotKind[d->curSlot & 1] == ADV_BG_2D) {
        Y_AdvNormalBgFadeCommand(bg_task(), 1);
        w->cmdStep = 3;
      } else {
        w->cmdStep = 1;
      }
      hide_plate();
      break;
    case 1:
      Y_AdvQtvrFadeCommand(vr_task(), 1);
      w->cmdStep = 2;
      break;
    case 2:
      if (!vr_busy()) w->cmdStep = 11;
      break;
    case 3:
      if (!bg_busy()) w->cmdStep = 11;
      break;
    default: Y_AdvCmdFinish(w, w->argCursor); break;
  }
}

void Y_ADV_CMDFUNC_BGEFFECT(Y_ASWORK* w, s8) {
  ProcessRecord* bg = existProcess(bg_task()) ? Y_ReAdvBgTask(bg_task()) : nullptr;
  const bool shown = existProcess(bg) != 0;
  const s32 code = AdvBgDat ? AdvBgDat->effect : 0;
  switch (code) {
    case 3:
      if (shown) {
        // A new shake takes the place of the one running, which would go on with no handle left
        // for the end command.
        H_EndShake2DDraw(proc(w->bgShakeTask), true);
        w->bgShakeTask = startH_Shake2DDraw(bg, w->effW, w->effH);
      }
      break;
    case 4:
      H_EndShake2DDraw(proc(w->bgShakeTask), false);
      w->bgShakeTask = nullptr;
      break;
    case 5:
      if (shown) startH_Scroll2DDraw(bg, w->effW, w->effH, w->effS);
      hide_plate();
      break;
    case 6:
      if (shown) H_SetWRaster2DBG(bg, w->effW, w->effS);
      break;
    case 7:
      if (shown) H_SetHRaster2DBG(bg, w->effH, w->effS);
      break;
    case 9:
      if (shown) startH_Boke2DDraw(bg, w->effW, w->effS);
      break;
    case 10:
      if (shown) startH_Zoom2DDraw(bg, w->effS, w->effW, w->effH);
      break;
    case 11:
      if (shown) startH_Rot2DDraw(bg, w->effS, w->effW);
      break;
    case 120:
      w->nameHideRequest = 1;
      std::printf("%s", "名前同時けし\n"_sj.c_str());
      break;
    default: break;
  }
  std::printf("%s", "BG エフェクト開始\n"_sj.c_str());
  Y_AdvCmdFinish(w, w->argCursor);
}

// ---- character pictures ----

void Y_ADV_CMDFUNC_CHARAFADEIN(Y_ASWORK* w, s8 step) {
  AdvChBgRecord* c = AdvChBg;
  if (!c) {
    Y_AdvCmdFinish(w, w->argCursor);
    return;
  }
  switch (step) {
    case 0: {
      // A fade that the text did not wait for ("ds100ci") may still run, and the busy task takes no
      // read: the new picture waits for it, as the way out does, or its bank would be shown unread.
      if (chara_busy()) break;
      if (c->reqChara == c->lastChara && c->reqPose == c->lastPose) {
        w->cmdStep = 11;
        break;
      }
      s32 bank = c->bankState[0] == ADV_BANK_EMPTY ? 0 : c->bankState[1] == ADV_BANK_EMPTY ? 1 : -1;
      if (c->effect == 20) {
        bank = 1;
        startH_FadeCharDisp(nullptr, 0, 1, c->fadeFrames);
      }
      if (bank < 0) bank = (c->bank ^ 1) & 1;
      c->chosenBank = bank;
      c->chara[bank] = c->reqChara;
      c->pose[bank] = c->reqPose;
      Y_AdvCharaRead(chara_task(), bank);
      if (c->bankState[bank ^ 1] == ADV_BANK_SHOWN) {
        if (c->effect == 100)
          // A fade-in that is not waited for cannot cross-fade: it becomes a plain fade-in over the
          // picture shown, instead of asking again every frame for good.
          std::fprintf(stderr, "vost: scene: picture fade-in 100 over a shown picture, faded in plainly\n");
        w->cmdStep = c->effect < 99 ? 4 : 1;
      } else {
        w->cmdStep = 1;
      }
      hide_plate();
      const u8* tint = Y_AdvEffectTint(c->effect);
      c->colour[ADV_COL_TR][bank] = c->colour[ADV_COL_SR][bank] = tint[0];
      c->colour[ADV_COL_TG][bank] = c->colour[ADV_COL_SG][bank] = tint[1];
      c->colour[ADV_COL_TB][bank] = c->colour[ADV_COL_SB][bank] = tint[2];
      break;
    }
    case 1:
      if (chara_busy()) break;
      w->cmdStep = 2;
      if (c->effect >= 99) {
        c->entry = 1;
        w->effX = 512;
        w->effY = 0;
      }
      break;
    case 2:
      Y_AdvCharaFadeProc(chara_task(), 0);
      w->cmdStep = c->effect == 100 ? 11 : 3;
      break;
    case 4:
      if (!chara_busy()) w->cmdStep = 5;
      break;
    case 5:
      Y_AdvCharaFadeProc(chara_task(), 2);
      w->cmdStep = 6;
      break;
    case 3:
    case 6:
    case 8:
      if (!chara_busy()) w->cmdStep = 11;
      break;
    default: Y_AdvCmdFinish(w, w->argCursor); break;
  }
}

void Y_ADV_CMDFUNC_CHARAFADEOUT(Y_ASWORK* w, s8 step) {
  AdvChBgRecord* c = AdvChBg;
  if (!c) {
    Y_AdvCmdFinish(w, w->argCursor);
    return;
  }
  switch (step) {
    case 0:
      if (!chara_busy()) w->cmdStep = 1;
      break;
    case 1:
      if (c->bankState[c->bank & 1] == ADV_BANK_SHOWN) {
        Y_AdvCharaFadeProc(chara_task(), 1);
        w->cmdStep = c->effect == 100 ? 11 : 2;
      } else {
        w->cmdStep = 11;
      }
      hide_plate();
      break;
    case 2:
      if (!chara_busy()) w->cmdStep = 11;
      break;
    default: Y_AdvCmdFinish(w, w->argCursor); break;
  }
}

namespace {
bool chara_effect_code(s32 code) {
  return code == 3 || code == 4 || code == 6 || code == 7 || code == 9 || code == 10 || (code >= 50 && code <= 89);
}
constexpr s8 CHARA_COLOUR_WAIT = 100;
}  // namespace

void Y_ADV_CMDFUNC_CHARAEFFECT(Y_ASWORK* w, s8 step) {
  AdvChBgRecord* c = AdvChBg;
  const s32 code = c ? c->effect : -1;
  if (step == 0) {
    // A code without an effect would call the handler with itself as its step for good.
    if (!chara_effect_code(code)) {
      std::fprintf(stderr, "vost: scene: picture effect %d has no effect, ignored\n", code);
      Y_AdvCmdFinish(w, w->argCursor);
      return;
    }
    w->cmdStep = s8(code);
    return;
  }
  if (step == CHARA_COLOUR_WAIT) {
    if (!chara_busy()) Y_AdvCmdFinish(w, w->argCursor);
    return;
  }
  const s32 slot = Y_ReAdvChBankNumberOnSreen();
  switch (step) {
    case 3:
      if (slot >= 0) {
        // As the background's: the running shake is ended, its picture put back for the new one.
        H_EndShakeCharDisp(proc(w->chShakeTask), true);
        w->chShakeTask = startH_ShakeCharDisp(nullptr, slot, w->effW, w->effH);
      }
      break;
    case 4:
      H_EndShakeCharDisp(proc(w->chShakeTask), false);
      w->chShakeTask = nullptr;
      break;
    case 6:
    case 7:
      if (slot >= 0) H_SetRasterCharDisp(slot, step == 6 ? 1 : 2, w->effW, w->effS);
      break;
    case 9:
      if (slot >= 0) startH_bokeCharDisp(nullptr, slot, w->effS, w->effW);
      break;
    case 10:
      if (slot >= 0) startH_ZoomCharDisp(nullptr, slot, w->effS, w->effW, w->effH);
      break;
    default: {
      const u8* tint = Y_AdvEffectTint(step);
      const s32 bank = c->chosenBank & 1;
      c->colour[ADV_COL_TR][bank] = tint[0];
      c->colour[ADV_COL_TG][bank] = tint[1];
      c->colour[ADV_COL_TB][bank] = tint[2];
      Y_AdvCharaColorEffectCommand(chara_task());
      w->cmdStep = CHARA_COLOUR_WAIT;
      return;
    }
  }
  Y_AdvCmdFinish(w, w->argCursor);
}


// ---- weather ----

void Y_ADV_CMDFUNC_EFFECTSTART(Y_ASWORK* w, s8) {
  switch (w->weatherKind) {
    case 0: Y_WeatherEffectStartCom(proc(w->weatherTask)); break;
    case 1:
      w->cherryTask = Y_CherryDropEffect(w->cherryTask, w->effW);
      w->cherryActive = 1;
      break;
    case 2:
      w->snowTask = Y_SnowDropEffect(w->snowTask);
      w->snowActive = 1;
      break;
    default: break;
  }
  Y_AdvCmdFinish(w, w->argCursor);
}

void Y_ADV_CMDFUNC_EFFECTEND(Y_ASWORK* w, s8) {
  switch (w->weatherKind) {
    case 0: Y_WeatherEffectFreeCom(proc(w->weatherTask), 0); break;
    case 1: Y_CherryDropEndCom(w->cherryTask); break;
    case 2: Y_SnowDropEndCom(w->snowTask); break;
    default: break;
  }
  Y_AdvCmdFinish(w, w->argCursor);
}

// ---- panorama view ----

namespace {

// The view commands: the values in step 0, the speaker plate away in step 1, the request in step 3
// once the VR task is idle, the wait for it in step 4. A request takes the task's one state whatever
// it holds: a fade-in that the text did not wait for ("ds100bi") would be left for good, the panorama
// faint and its slot in use, so the request waits for the fade's end.
template <typename Set>
void view_command(Y_ASWORK* w, s8 step, const char* const* keys, s32 nkeys, s32 kind, Set set) {
  s32 v[3];
  const char* end;
  const s32 found = Y_AdvCmdKeyedArgs(w, keys, nkeys, v, &end);
  switch (step) {
    case 0:
      set(v, found);
      w->cmdStep = 1;
      break;
    case 1:
      hide_plate();
      w->cmdStep = 2;
      break;
    case 2: w->cmdStep = 3; break;
    case 3:
      if (vr_busy()) break;
      Y_AdvQtvrCommandProc(vr_task(), kind);
      w->cmdStep = 4;
      break;
    case 4:
      if (!vr_busy()) w->cmdStep = 11;
      break;
    default: Y_AdvCmdFinish(w, end); break;
  }
}

}  // namespace

void Y_ADV_CMDFUNC_QTVR(Y_ASWORK* w, s8 step) {
  static const char* const kKeys[] = {"y", "s"};
  view_command(w, step, kKeys, 2, 0, [w](const s32* v, s32 found) {
    w->vrYawTurn = f32(v[0]);
    if (found >= 1) w->vrPitchTurn = f32(v[1]);
    if (found >= 2) w->vrMoveFrames = s16(adv_frames16(v[2]));
  });
}

void Y_ADV_CMDFUNC_QTVR_VZ(Y_ASWORK* w, s8 step) {
  static const char* const kKeys[] = {"s"};
  view_command(w, step, kKeys, 1, 1, [w](const s32* v, s32 found) {
    w->vrZoomTarget = s16(v[0]);
    if (found >= 1) w->vrMoveFrames = s16(adv_frames16(v[1]));
  });
}

void Y_ADV_CMDFUNC_QTVR_VG(Y_ASWORK* w, s8 step) {
  static const char* const kKeys[] = {"s"};
  view_command(w, step, kKeys, 1, 2, [w](const s32* v, s32 found) {
    w->vrScaleTarget = s16(v[0]);
    if (found >= 1) w->vrMoveFrames = s16(adv_frames16(v[1]));
  });
}

void Y_ADV_CMDFUNC_QTVR_VA(Y_ASWORK* w, s8 step) {
  AdvBgDatRecord* d = AdvBgDat;
  switch (step) {
    case 0: {
      // The stored view is kept in a byte: one past it would be kept as another view for the next
      // panorama.
      const s32 n = Y_AdvCmdNumber(w);
      if (!Y_AdvCmdFits("stored view", n, -0xFF, 0xFF)) {
        Y_AdvCmdFinishNumber(w);
        break;
      }
      hide_plate();
      w->cmdStep = 1;
      break;
    }
    case 1: w->cmdStep = 2; break;
    case 2: {
      s32 n = Y_AdvCmdNumber(w);
      const u8 left = n < 0 ? 1 : 0;
      if (left) n = -n;
      if (d) {
        d->turnSide = left;
        d->viewPreset = u8(n);
      }
      const s32 c = Y_ReAdvQtvrCoordinate(w->vrBgNumber, n);
      const s32 a = s32(w->vrYaw);
      if (left)
        w->vrYawTurn = -f32(c <= a ? a - c : a + 360 - c);
      else
        w->vrYawTurn = f32(c <= a ? 360 - a + c : c - a);
      if (AdvChBg) AdvChBg->bankOnScreen = Y_ReAdvChBankNumberOnSreen();
      Y_AdvCharaWayMove(chara_task(), left ? 0 : 1);
      w->vrDestAngle = f32(c);
      w->vrMoveFrames = 40;
      w->cmdStep = 3;
      break;
    }
    case 3:
      if (vr_busy()) break;  // as the view commands: a fade the text did not wait for ends first
      Y_AdvQtvrCommandProc(vr_task(), 0);
      w->cmdStep = 4;
      break;
    case 4:
      if (w->vrMoveFrames - w->vrMoveFrame < 15) Y_AdvCharaWayMove(chara_task(), (d ? d->turnSide : 0) + 2);
      if (!vr_busy() && !chara_busy()) w->cmdStep = 11;
      break;
    default: Y_AdvCmdFinishNumber(w); break;
  }
}
