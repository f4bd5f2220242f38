// The now-loading displays. The first shows one near sprite of group 0; the second fades its
// background in over 60 frames, then slides the figure in from the left with a speed that grows by
// 0.5 a frame, and puts the standing figure at x 277 (229 for variant 5) once it has passed.
#include "dungeon/h_nowload.h"

#include "core/h_snd.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "state/h_gmseq.h"
#include "state/vost_dat.h"
#include "ui2d/h_blbrd.h"

namespace {

ProcWord h_NowLoadBlbrd(ProcessRecord* self) {
  auto* w = static_cast<NowLoadWork*>(self->data);
  switch (w->state) {
    case 0:
      _H_SetupBlbrdFile(0, "h_nowload.c", __LINE__);
      w->state = 1;
      break;
    case 1:
      // While the group is still loading the state stays at 1, so the same check runs again on the
      // next call.
      if (H_ChkSetupEndBlbrd(0) != 1) break;
      w->sprite = H_CreateNearBlbrd(0, 90, 226.0f, 394.0f, BLBRD_PLAY_LOOP, 0.0f);
      w->state = 2;
      break;
    default: break;
  }
  return PROC_CONTINUE;
}

void h_NowLoadBlbrdDell(ProcessRecord* self) {
  auto* w = static_cast<NowLoadWork*>(self->data);
  if (!w) return;
  // State 0 has not yet requested the group, so a display killed before its first step must not
  // release it.
  if (w->state > 0) _H_ReleaseBlbrdFile(0, "h_nowload.c", __LINE__);
  H_DestroyNearBlbrd(w->sprite);
  ClrGameFlag(2500, "h_nowload.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

// Setup, sprite creation and release all take the group from here, so kind must stay fixed while
// the process lives.
s32 group_of(const NowLoad2Work* w) { return w->kind ? 90 : 89; }
// Variant 5 stands 48 further left over the whole slide: -400 becomes -448 and 277 becomes 229.
f32 figure_x(const NowLoad2Work* w, f32 x) { return w->variant == 5 ? x - 48.0f : x; }
void alphas(BlbrdSprite* s, u8 a) {
  if (s)
    for (auto& f : s->fade) f.a = a;
}

ProcWord h_NowLoad2Blbrd(ProcessRecord* self) {
  auto* w = static_cast<NowLoad2Work*>(self->data);
  const s32 g = group_of(w);
  switch (w->state) {
    case 0:
      // Flag 846 wins over 842. The values step by two because variant + 1 is the animation of the
      // standing figure.
      w->variant = ChkGameFlag(846, "h_nowload.c", __LINE__) ? 5 : ChkGameFlag(842, "h_nowload.c", __LINE__) ? 3 : 1;
      w->state = 1;
      break;
    case 1:
      if (H_ChkSetupEndBlbrd(g) != 1) break;
      w->sprite[0] = H_CreateNearBlbrd(g, 0, 0.0f, 0.0f, BLBRD_PLAY_LOOP, 0.0f);
      // Cleared at creation, so the background is not seen at full strength before the first fade
      // step.
      alphas(w->sprite[0], 0);
      w->counter = 0;
      w->state = 2;
      break;
    case 2:
      ++w->counter;
      // The product is formed as an int before the cast: frame 30 gives 127 and frame 60 gives
      // 255.
      alphas(w->sprite[0], u8(w->counter * 255 / 60));
      if (w->counter < 60) break;
      w->sprite[1] = H_CreateNearBlbrd(g, w->variant, figure_x(w, -400.0f), 358.0f, BLBRD_PLAY_LOOP, 0.0f);
      w->speed = 0.0f;
      w->state = 3;
      break;
    case 3: {
      // Speed grows before the move, so after n frames the figure has gone n(n+1)/4. Frame 52 is
      // the first to cover the 677 from start to stop: it has gone 689.
      w->speed += 0.5f;
      BlbrdSprite* s = w->sprite[1];
      if (!s) {
        w->state = 4;
        break;
      }
      s->x += w->speed;
      if (s->x > figure_x(w, 277.0f)) {
        // The sliding sprite has overshot by now; its replacement is created at the exact stop
        // position.
        H_DestroyNearBlbrd(s);
        w->sprite[1] = H_CreateNearBlbrd(g, w->variant + 1, figure_x(w, 277.0f), 358.0f, BLBRD_PLAY_LOOP, 0.0f);
        w->state = 4;
      }
      break;
    }
    default: break;
  }
  return PROC_CONTINUE;
}

void h_NowLoad2BlbrdDell(ProcessRecord* self) {
  auto* w = static_cast<NowLoad2Work*>(self->data);
  if (!w) return;
  // No state test is needed here: startH_NowLoad2 requests the group itself, right after
  // registering the process.
  _H_ReleaseBlbrdFile(group_of(w), "h_nowload.c", __LINE__);
  for (BlbrdSprite*& s : w->sprite) H_DestroyNearBlbrd(s), s = nullptr;
  ClrGameFlag(2500, "h_nowload.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

NowLoadWork* H_NowLoadWork(ProcessRecord* p) {
  return p && existProcess(p) && p->proc == h_NowLoadBlbrd ? static_cast<NowLoadWork*>(p->data) : nullptr;
}
NowLoad2Work* H_NowLoad2Work(ProcessRecord* p) {
  return p && existProcess(p) && p->proc == h_NowLoad2Blbrd ? static_cast<NowLoad2Work*>(p->data) : nullptr;
}

ProcessRecord* startH_NowLoad(ProcessRecord* parent) {
  auto* w = static_cast<NowLoadWork*>(custom_calloc(1, sizeof(NowLoadWork), MEM_CATEGORY_GAME, "h_nowload.c", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 2113, "h_NowLoadBlbrd", h_NowLoadBlbrd, h_NowLoadBlbrdDell, w);
  // Without a process the exit handler will not run, so the work is freed here.
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  SetGameFlag(2500, "h_nowload.c", __LINE__);
  return p;
}

ProcessRecord* startH_NowLoad2(ProcessRecord* parent, s32 kind) {
  auto* w = static_cast<NowLoad2Work*>(custom_calloc(1, sizeof(NowLoad2Work), MEM_CATEGORY_GAME, "h_nowload.c", __LINE__));
  if (!w) return nullptr;
  w->kind = kind ? 1 : 0;
  ProcessRecord* p = regProcess__(parent, 2113, "h_NowLoad2Blbrd", h_NowLoad2Blbrd, h_NowLoad2BlbrdDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  ReqBgm(6);
  // Requested only after registration succeeded, so a failed start leaves no group to release.
  _H_SetupBlbrdFile(group_of(w), "h_nowload.c", __LINE__);
  SetGameFlag(2500, "h_nowload.c", __LINE__);
  return p;
}
