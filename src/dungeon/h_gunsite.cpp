// The gun sight: the brackets start 200 pixels out and close in on the point, the step growing by one
// each frame, so the last frames close fastest (300 is reached in the 24th frame).
#include "dungeon/h_gunsite.h"

#include "core/memory.h"
#include "core/vosttask.h"
#include "ui2d/h_blbrd.h"

namespace {

// Animates four aiming brackets that start apart and close on a point which may move meanwhile.
// The process requests billboard group 2, waits for it, makes the pieces and then each frame
// advances a counter, turns it into a distance and places the brackets around the stored point.
// The position and colour setters only store values for the next run, and a changed colour makes
// the pieces anew because it selects other animations.
void make_pieces(GunSiteWork* w) {
  for (BlbrdSprite*& s : w->piece) {
    H_DestroyBlbrd(s);
    s = nullptr;
  }
  const s32 first = w->colour == 0 ? 47 : 111;
  for (s32 i = 0; i < 4; ++i) w->piece[i] = H_CreateBlbrd(2, first + i, w->x, w->y, BLBRD_PLAY_LOOP, w->depth);
}

ProcWord H_GuncSiteDraw(ProcessRecord* self) {
  auto* w = static_cast<GunSiteWork*>(self->data);
  if (w->state == 0) {
    _H_SetupBlbrdFile(2, "h_gunsite.c", __LINE__);
    w->state = 1;
  }
  // Follows on from state 0 in the same frame, so the sight opens without delay if the group is
  // already there.
  if (w->state == 1) {
    if (H_ChkSetupEndBlbrd(2) != 1) return PROC_CONTINUE;
    w->target = 300;
    w->step = 1;
    // The first pieces are always the on-target ones; a colour asked for meanwhile follows below.
    const s16 asked = w->colour;
    w->colour = 0;
    make_pieces(w);
    w->colour = asked;
    // Matches the pieces just made, so a different colour asked for meanwhile is noticed by the
    // comparison below in this same frame.
    w->built = 0;
    w->state = 2;
  }
  if (w->count != w->target) {
    w->count = s16(w->count + w->step);
    ++w->step;
    // The opening stops only when count equals target, so an overshoot has to be cut back. With
    // 300 the sums 1, 3, 6 and so on go from 276 to exactly 300.
    if (w->count >= w->target) w->count = w->target;
  }
  if (w->colour != w->built) {
    w->built = w->colour;
    make_pieces(w);
  }
  const f32 d = f32(H_GunSiteSpread(w->count, w->target));
  const f32 at[4][2] = {{w->x, w->y - d}, {w->x, w->y + d}, {w->x - d, w->y}, {w->x + d, w->y}};
  for (s32 i = 0; i < 4; ++i)
    if (BlbrdSprite* s = w->piece[i]) s->x = at[i][0], s->y = at[i][1];
  return PROC_CONTINUE;
}

void H_GuncSiteDrawDell(ProcessRecord* self) {
  auto* w = static_cast<GunSiteWork*>(self->data);
  if (!w) return;
  for (BlbrdSprite*& s : w->piece) H_DestroyBlbrd(s), s = nullptr;
  // Balances the request made in state 0; a sight ended before its first run made none.
  if (w->state != 0) _H_ReleaseBlbrdFile(2, "h_gunsite.c", __LINE__);
  custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Multiplies before dividing, as whole numbers would otherwise round to 0: 276 of 300 gives 4800 /
// 300 = 16. A target of 0, as before the opening, gives 0.
s32 H_GunSiteSpread(s32 count, s32 target) { return target ? 200 * (target - count) / target : 0; }

GunSiteWork* H_GunSiteWork(ProcessRecord* sight) {
  return sight && existProcess(sight) && sight->proc == H_GuncSiteDraw ? static_cast<GunSiteWork*>(sight->data)
                                                                      : nullptr;
}

ProcessRecord* startH_GunSiteDraw(ProcessRecord* parent, f32 x, f32 y, f32 depth) {
  auto* w = static_cast<GunSiteWork*>(custom_calloc(1, sizeof(GunSiteWork), MEM_CATEGORY_GAME, "h_gunsite.c", __LINE__));
  if (!w) return nullptr;
  w->depth = depth;
  w->x = x, w->y = y;
  ProcessRecord* p = regProcess__(parent, 2113, "H_GuncSiteDraw", H_GuncSiteDraw, H_GuncSiteDrawDell, w);
  // Without a process nothing else would free the work.
  if (!p) custom_free(w);
  return p;
}
void SetPosH_GunSite(ProcessRecord* sight, f32 x, f32 y) {
  if (GunSiteWork* w = H_GunSiteWork(sight)) w->x = x, w->y = y;
}
void ChgColH_GunSite(ProcessRecord* sight, s32 colour) {
  if (GunSiteWork* w = H_GunSiteWork(sight)) w->colour = s16(colour);
}
s32 SyncH_GunSite(ProcessRecord* sight) {
  GunSiteWork* w = H_GunSiteWork(sight);
  return w && w->count == w->target ? 1 : 0;
}
