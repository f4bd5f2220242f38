// The guild's access animation.
#include "pda/m_gldaccs.h"

#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "ui2d/h_blbrd.h"

namespace {

// Plays a timed sprite animation as a process. M_GldAccsProc requests the sprite file, waits for
// it, creates three sprites and then runs a timeline on the work's frame counter, while spin turns
// the mark 2 degrees a call so that 358 wraps to 0. State 5 goes on turning with no end of its
// own, so the owner polls M_SyncGldAccsEnd and ends the process itself; M_GldAccsProcDel then
// gives back the sprites, the file and the work.
void spin(GldAccsWork* w) {
  if (w->spin) w->spin->turn = f32(w->angle);
  w->angle = (w->angle + 2) % 360;
}

ProcWord M_GldAccsProc(ProcessRecord* p) {
  auto* w = static_cast<GldAccsWork*>(getProcessData(p));
  switch (w->state) {
    case 0:
    case 1:
      ReqSe(1605);
      w->frame = 0;
      w->angle = 0;
      _H_SetupBlbrdFile(GLDACCS_BLBRD, "m_gldaccs", __LINE__);
      w->state = 2;
      break;
    case 2:
      if (H_ChkSetupEndBlbrd(GLDACCS_BLBRD) == 1) w->state = 3;
      break;
    case 3:
      w->spin = H_CreateBlbrd(GLDACCS_BLBRD, 0, 222.0f, 41.0f, BLBRD_PLAY_HOLD, 101.0f);
      if (w->spin) M_SetAlphaBLBRD(0, w->spin, 0);
      w->first = H_CreateBlbrd(GLDACCS_BLBRD, 1, 248.0f, 16.0f, BLBRD_PLAY_FROZEN, 101.0f);
      w->second = H_CreateBlbrd(GLDACCS_BLBRD, 2, 248.0f, 40.0f, BLBRD_PLAY_FROZEN, 101.0f);
      ReqSe(13);
      w->state = 4;
      break;
    case 4: {
      const s32 f = w->frame;
      if (f == 0 && w->spin) M_SetAlphaBLBRD(0, w->spin, 255);
      // Sounds on frames 30, 34, 38 and so on up to 86, fifteen times: frame 88 passes the range
      // check, but 58 is no multiple of 4.
      if (f >= 30 && f <= 88 && (f - 30) % 4 == 0) ReqSe(42);
      if (f == 30 && w->first) w->first->playMode = BLBRD_PLAY_HOLD;
      if (f == 60 && w->second) w->second->playMode = BLBRD_PLAY_HOLD;
      if (f == 89) {
        H_DestroyBlbrd(w->second);
        w->second = H_CreateBlbrd(GLDACCS_BLBRD, 3, 248.0f, 40.0f, BLBRD_PLAY_LOOP, 101.0f);
      }
      if (f >= 100) w->state = 5;
      ++w->frame;
      spin(w);
      break;
    }
    case 5:
      spin(w);
      break;
    default:
      return PROC_END;
  }
  return PROC_CONTINUE;
}

void M_GldAccsProcDel(ProcessRecord* p) {
  auto* w = static_cast<GldAccsWork*>(getProcessData(p));
  if (!w) return;
  H_DestroyBlbrd(w->spin);
  H_DestroyBlbrd(w->first);
  H_DestroyBlbrd(w->second);
  // State 2 is entered in the same call that requests the sprite file, so a lower state has no
  // request to give back.
  if (w->state > 1) _H_ReleaseBlbrdFile(GLDACCS_BLBRD, "m_gldaccs", __LINE__);
  custom_free(w);
}

}  // namespace

ProcessRecord* startM_GldAccsProc(ProcessRecord* parent) {
  auto* w = static_cast<GldAccsWork*>(custom_calloc(1, sizeof(GldAccsWork), MEM_CATEGORY_GAME, "m_gldaccs", __LINE__));
  if (!w) {
    VOST_ASSERT_FAIL();
    return nullptr;
  }
  ProcessRecord* p = regProcess__(parent, 2113, "M_GldAccsProc", M_GldAccsProc, M_GldAccsProcDel, w);
  if (!p) {
    VOST_ASSERT_FAIL();
    // With no process to own the work, M_GldAccsProcDel will not run for it.
    custom_free(w);
  }
  return p;
}

s32 M_SyncGldAccsEnd(ProcessRecord* task) {
  if (!task || !existProcess(task)) return 0;
  auto* w = static_cast<GldAccsWork*>(getProcessData(task));
  return w && w->state == 5 ? 1 : 0;
}
