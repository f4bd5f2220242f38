// The spline controller: the path pack's read, the rider model and the run along the path.
#include "dungeon/k_spline.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "dungeon/pending.h"
#include "engine/core/rwframe.h"
#include "engine/plugins/rpspline.h"
#include "ui2d/h_dbprt.h"

namespace {

// Moves a caller's frame along a spline by hanging it under a path frame and shifting that path
// frame one step per process call. The process climbs from state 0 to 4 while the pack, the spline
// and an optional rider model load, waits there, and runs in state 5. A caller attaches its frame
// with a run length and then sets SPLINE_ST_RUN. The end of the run clears that bit, and a detach
// gives the frame back and releases the dungeon camera.
constexpr u32 kCategory = 0x40000;

SplineCtlWork* work(ProcessRecord* p) { return p ? static_cast<SplineCtlWork*>(getProcessData(p)) : nullptr; }

// The parameter runs from 0 at the start of the path to 1 at its end. Before the spline is read
// the answer is the origin.
RwV3d positionAt(const SplineCtlWork* w, f32 t) {
  RwV3d pos{0, 0, 0};
  if (w->spline) RpSplineFindPosition(w->spline, w->pathKind, t, &pos, nullptr);
  return pos;
}

// Only the position is replaced: the path frame keeps the unrotated axes it was created with and
// adds no turn of its own to the frame hung below it.
void putPathFrame(SplineCtlWork* w, f32 t) {
  if (!w->pathFrame) return;
  RwMatrix* m = RwFrameGetMatrix(w->pathFrame);
  m->pos = positionAt(w, t);
  RwMatrixOptimize(m, nullptr);
  RwFrameUpdateObjects(w->pathFrame);
}

// The attached frame faces the way the rider's first child frame faces in the world.
void followRider(SplineCtlWork* w) {
  RwFrame* rider = k_dffGetFrame(w->rider);
  if (!w->attached || !rider || !rider->child) return;
  const RwMatrix* ltm = RwFrameGetLTM(rider->child);
  RwMatrix rot = *ltm;
  rot.pos = RwV3d{0, 0, 0};
  RwMatrix r;
  // The half turn is applied first: right and at come out negated and up is kept, so a rider whose
  // at is (0, 0, 1) gives the attached frame (0, 0, -1).
  RwMatrixMultiply(&r, &k_splineTurn, &rot);
  RwMatrix* m = RwFrameGetMatrix(w->attached);
  m->right = r.right;
  m->up = r.up;
  m->at = r.at;
  RwMatrixOptimize(m, nullptr);
  RwFrameUpdateObjects(w->attached);
}

void debugView(SplineCtlWork* w) {
  if (!(w->status & SPLINE_ST_DEBUG) || !w->pathFrame) return;
  const RwMatrix* m = RwFrameGetMatrix(w->pathFrame);
  const RwV3d* rows[4] = {&m->right, &m->up, &m->at, &m->pos};
  for (s32 i = 0; i < 4; ++i)
    H_PxlDbgPrint(24.0f, 32.0f + 12.0f * f32(i), " %f %f %f", double(rows[i]->x), double(rows[i]->y),
                  double(rows[i]->z));
}

void run(ProcessRecord* self, SplineCtlWork* w) {
  if (w->status & SPLINE_ST_PAUSE) return;
  if (w->status & SPLINE_ST_OBJECT) {
    if (!(k_dffGetStatus(w->rider) & DFF_ST_ANIM)) k_splineResetStatus(self, SPLINE_ST_RUN);
    return;
  }
  if (w->rider) followRider(w);
  // The point placed is the one worked out on the call before: with length 4 the calls place 0, 0,
  // 0.25, 0.5 and then 1. A length of 0 or less goes straight to the end, so the division never
  // meets 0.
  if (w->frameCounter < w->length) {
    putPathFrame(w, w->parameter);
    w->parameter = f32(w->frameCounter) / f32(w->length);
    ++w->frameCounter;
  } else {
    putPathFrame(w, 1.0f);
    // Clearing the bit also rewinds the counters and drops the state to 4. The frame stays
    // attached and the camera stopped until a detach.
    k_splineResetStatus(self, SPLINE_ST_RUN);
  }
}

ProcWord splineControler(ProcessRecord* self) {
  SplineCtlWork* w = work(self);
  if (!w) return PROC_END;
  debugView(w);
  char path[80];
  switch (w->state) {
    case 0:
      if (!H_ReqCdvdReadSync(w->packReq)) return PROC_CONTINUE;
      w->state = 1;
      [[fallthrough]];
    case 1:
      std::snprintf(path, sizeof path, "%s.spl", w->name);
      w->splineReq = __H_ReqRwWrapRead(RWWRAP_SPLINE, path);
      if (!w->splineReq) return PROC_END;
      std::snprintf(path, sizeof path, "%s.dff", w->name);
      // The rider is optional: without a .dff of that name w->rider stays null and the path alone
      // moves the frame.
      if (H_NameToPtrCDvd(path, nullptr)) w->rider = k_createDffCTL2(self, path, 1055);
      w->state = 2;
      return PROC_CONTINUE;
    case 2: {
      s32 done = 0;
      RpSpline* s = static_cast<RpSpline*>(__H_SyncRwWrap(w->splineReq, &done, nullptr));
      if (!done) return PROC_CONTINUE;
      w->splineReq = nullptr;
      if (!s) {
        // Nothing to run along: the controller goes, and whoever waits for it sees it gone.
        std::fprintf(stderr, "vost: dungeon: %s.spl: no spline could be read\n", w->name);
        w->state = 6;
        return PROC_END;
      }
      w->spline = s;
      w->state = 3;
      return PROC_CONTINUE;
    }
    case 3:
      // The pack is held until the rider has loaded too, and only then freed.
      if (w->rider && !k_dffCheckReadEnd(w->rider)) return PROC_CONTINUE;
      if (w->packReq) H_CDvdFree(w->packReq);
      w->packReq = nullptr;
      w->state = 4;
      return PROC_CONTINUE;
    case 4:
      if (!(w->status & SPLINE_ST_RUN)) return PROC_CONTINUE;
      w->state = 5;
      [[fallthrough]];
    case 5:
      if (w->status & SPLINE_ST_RUN) run(self, w);
      return PROC_CONTINUE;
    default:
      return PROC_END;
  }
}

// Detaching comes before the work is freed because it reaches the work through the process data;
// it also lets the camera move again. The object variant is picked by status, since it sets the
// player's look-at and status as well.
void splineControlerDell(ProcessRecord* self) {
  SplineCtlWork* w = work(self);
  if (!w) return;
  if (w->packReq) H_CDvdFree(w->packReq);
  w->packReq = nullptr;
  if (w->pathFrame) {
    if (w->status & SPLINE_ST_OBJECT) k_splineDetachObjectAnim(self);
    else k_splineDetachFrame(self);
  }
  if (w->splineReq) {
    // A read the reader has not finished: its spline, when it comes, is not ours to keep.
    s32 done = 0;
    if (RpSpline* s = static_cast<RpSpline*>(__H_SyncRwWrap(w->splineReq, &done, nullptr))) RpSplineDestroy(s);
    if (!done) std::fprintf(stderr, "vost: dungeon: %s.spl: read still running at the end\n", w->name);
  }
  if (w->spline) RpSplineDestroy(w->spline);
  custom_free(w);
  self->data = nullptr;
}

void stopCamera(bool stop) {
  ProcessRecord* cam = k_dngGetCameraCtrl();
  if (!cam) return;
  if (stop) setProcessFlag(cam, PROC_FLAG_STOPPED, 2);
  else resetProcessFlag(cam, PROC_FLAG_STOPPED, 2);
}

}  // namespace

const RwMatrix k_splineTurn = {{-1, 0, 0}, 0, {0, 1, 0}, 0, {0, 0, -1}, 0, {0, 0, 0}, 0};

ProcessRecord* k_createSplineCTL2(ProcessRecord* parent, const char* name) {
  auto* w = static_cast<SplineCtlWork*>(custom_calloc(1, sizeof(SplineCtlWork), kCategory, "k_spline.cpp", __LINE__));
  if (!w) return nullptr;
  ProcessRecord* p = regProcess__(parent, 10, "spline CTL", splineControler, splineControlerDell, w);
  if (!p) {
    custom_free(w);
    return nullptr;
  }
  std::snprintf(w->name, sizeof w->name, "%s", name ? name : "");
  if (char* dot = std::strrchr(w->name, '.')) *dot = 0;
  size_t end = std::strlen(w->name), at = end;
  while (at > 0 && w->name[at - 1] >= '0' && w->name[at - 1] <= '9') --at;
  // Trailing digits of the name become the id: "path07.bin" gives the name "path07" and id 7, and
  // a name without them keeps 0. At most nine digits are read, which still fits an s32.
  for (size_t i = at; i < end && i < at + 9; ++i) w->id = w->id * 10 + (w->name[i] - '0');
  w->pathKind = rpSPLINEPATHSMOOTH;
  w->state = 1;
  return p;
}

ProcessRecord* k_createSplineCTL(ProcessRecord* parent, const char* packPath) {
  ProcessRecord* p = k_createSplineCTL2(parent, packPath);
  if (!p) return nullptr;
  SplineCtlWork* w = work(p);
  w->state = 0;
  w->packReq = H_ReqCDvdRead(packPath, 1);
  if (!w->packReq) {
    killProcess(p);
    return nullptr;
  }
  return p;
}

SplineCtlWork* k_splineGetWork(ProcessRecord* ctl) { return work(ctl); }

s32 k_splineCheckReadEnd(ProcessRecord* ctl) {
  SplineCtlWork* w = work(ctl);
  // State 3 means the spline is in; a rider may still be loading then.
  return w && w->state >= 3 ? 1 : 0;
}

void k_splineGetPointV3d(RwV3d* out, ProcessRecord* ctl, f32 t) {
  SplineCtlWork* w = work(ctl);
  if (out && w) *out = positionAt(w, t);
}

s32 k_splineAttachFrame(ProcessRecord* ctl, RwFrame* frame, s32 length) {
  SplineCtlWork* w = work(ctl);
  // One frame at a time: a second attach is refused until a detach has removed the path frame.
  if (!w || !frame || w->pathFrame) return 0;
  w->savedMatrix = *RwFrameGetMatrix(frame);
  w->parameter = 0.0f;
  w->length = length;
  w->pathFrame = RwFrameCreate();
  if (!w->pathFrame) return 0;
  putPathFrame(w, 0.0f);
  // The old parent is not remembered, so a detach leaves the frame without one. The frame's local
  // matrix is kept, so its local position adds to the path point.
  if (RwFrameGetParent(frame)) RwFrameRemoveChild(frame);
  RwFrameAddChild(w->pathFrame, frame);
  w->attached = frame;
  return 1;
}

s32 k_splineDetachFrame(ProcessRecord* ctl) {
  SplineCtlWork* w = work(ctl);
  if (!w || !w->pathFrame) return 0;
  stopCamera(false);
  if (RwFrame* f = w->attached) {
    // The frame keeps the place the path took it to, with the turn it had when it was attached.
    const RwV3d at = RwFrameGetLTM(f)->pos;
    RwMatrix* m = RwFrameGetMatrix(f);
    m->right = w->savedMatrix.right;
    m->up = w->savedMatrix.up;
    m->at = w->savedMatrix.at;
    m->pos = at;
    RwMatrixOptimize(m, nullptr);
  }
  k_splineResetStatus(ctl, SPLINE_ST_RUN);
  if (w->attached) {
    RwFrameRemoveChild(w->attached);
    RwFrameUpdateObjects(w->attached);
  }
  w->attached = nullptr;
  RwFrameDestroy(w->pathFrame);
  w->pathFrame = nullptr;
  return 1;
}

// Unlike k_splineDetachFrame this restores the whole saved matrix, position included, and it sets
// the player's look-at and status even when nothing was attached.
s32 k_splineDetachObjectAnim(ProcessRecord* ctl) {
  SplineCtlWork* w = work(ctl);
  if (!w) return 0;
  stopCamera(false);
  k_splineResetStatus(ctl, SPLINE_ST_RUN);
  if (w->pathFrame) {
    if (RwFrameGetParent(w->pathFrame)) RwFrameRemoveChild(w->pathFrame);
    if (RwFrame* f = w->attached) {
      RwFrameRemoveChild(f);
      *RwFrameGetMatrix(f) = w->savedMatrix;
      RwFrameUpdateObjects(f);
    }
    RwFrameDestroy(w->pathFrame);
  }
  ProcessRecord* player = k_dngGetFrameCtrl();
  k_frameSetLookat(player, 2);
  k_frameSetStatus(player, 0x80000000u);
  w->attached = nullptr;
  w->pathFrame = nullptr;
  return 1;
}

u32 k_splineGetStatus(ProcessRecord* ctl) { return work(ctl) ? work(ctl)->status : 0; }

s32 k_splineSetStatus(ProcessRecord* ctl, u32 bits) {
  SplineCtlWork* w = work(ctl);
  if (!w) return 0;
  w->status |= bits;
  // Read after the new bits are in, so OBJECT and RUN set in one call already count as object
  // mode. RUN wins over BACKWARD and PAUSE when they come together.
  const bool object = w->status & SPLINE_ST_OBJECT;
  if (bits & SPLINE_ST_RUN) {
    w->parameter = 0.0f;
    w->frameCounter = 0;
    stopCamera(true);
    if (w->rider) {
      k_dffSetStatus(w->rider, DFF_ST_DRAW | DFF_ST_ANIM);
      if (!object) followRider(w);
    }
  } else if ((bits & SPLINE_ST_BACKWARD) && object) {
    k_dffSetStatus(w->rider, DFF_ST_DRAW | DFF_ST_ANIM | DFF_ST_REVERSE);
  } else if ((bits & SPLINE_ST_PAUSE) && object) {
    k_dffSetStatus(w->rider, DFF_ST_HOLD);
  }
  return 1;
}

s32 k_splineResetStatus(ProcessRecord* ctl, u32 bits) {
  SplineCtlWork* w = work(ctl);
  if (!w) return 0;
  w->status &= ~bits;
  // Read after the clearing: dropping OBJECT together with RUN leaves the rider's animation bit as
  // it is.
  const bool object = w->status & SPLINE_ST_OBJECT;
  if (bits & SPLINE_ST_RUN) {
    w->parameter = 0.0f;
    w->frameCounter = 0;
    // Only a run under way goes back to waiting; an earlier state is kept so that loading is not
    // skipped.
    if (w->state == 5) w->state = 4;
    if (object) k_dffResetStatus(w->rider, DFF_ST_ANIM);
  } else if ((bits & SPLINE_ST_PAUSE) && object) {
    k_dffResetStatus(w->rider, DFF_ST_HOLD);
  }
  return 1;
}
