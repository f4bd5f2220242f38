// The dungeon model controller: a model's load, its stored requests and its per-frame drawing and
// animation.
#include "dungeon/k_dffctl.h"

#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost_assert.h"
#include "core/vosttask.h"
#include "dungeon/k_dngwk.h"
#include "dungeon/pending.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwstream.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rpusrdat.h"
#include "engine/plugins/rpuvanim.h"
#include "engine/plugins/rtdict.h"
#include "ui2d/h_dbprt.h"

namespace {

// Runs one model as a process whose DffCtl moves through numbered states. States 0 to 5 wait for
// the pack, the UV dictionary, the clump and the animations; 6 carries out what was asked
// meanwhile; 7 and 8 are the hidden and the drawn model; 10 is a failed read. Placement, animation
// and link setters called before state 6 store their value with a status bit, and carryOutStored
// later calls the same setters again. When the process ends, controlDffDell frees what the model
// owns and leaves unfinished reads to a reaper process.
constexpr u32 kCategory = 0x40000;
// One frame of the animation clock: the single-precision 1/60 the models were timed with.
constexpr f32 kStep = 0.016666665f;

// The zeros between the rows fill the matrix's flags and padding words; the position is the
// origin.
constexpr RwMatrix dirRow(RwV3d r, RwV3d u, RwV3d a) { return RwMatrix{r, 0, u, 0, a, 0, {0, 0, 0}, 0}; }

DffCtl* ctl(ProcessRecord* p) { return p ? static_cast<DffCtl*>(getProcessData(p)) : nullptr; }
// A clump alone is not enough: it is set on the way into state 5, while the skeleton and the first
// animation are set up only at that state's end.
bool loaded(const DffCtl* d) { return d->state >= 6 && d->clump; }

// The next link is read after f returns, so f must not take the atomic out of the clump.
template <typename F>
void forAtomics(RpClump* c, F f) {
  if (!c) return;
  for (RwLLLink* l = rwLinkListGetFirstLLLink(&c->atomicList); l != rwLinkListGetTerminator(&c->atomicList);
       l = l->next)
    f(rwLLLinkGetData(l, RpAtomic, inClumpLink));
}

// The model id: the decimal number that ends the name (already cut before its extension).
s32 idOfName(const char* name) {
  size_t end = std::strlen(name), at = end;
  while (at > 0 && name[at - 1] >= '0' && name[at - 1] <= '9') --at;
  s32 id = 0;
  // At most nine digits are read, which always fit an s32. "m_012" gives 12, and a name that ends
  // in no digit gives 0.
  for (size_t i = at; i < end && i < at + 9; ++i) id = id * 10 + (name[i] - '0');
  return id;
}

// "dir/m_012.dff" becomes "dir/m_012", the stem to which controlDff adds its suffixes. A null name
// becomes an empty one.
void copyCutName(char* to, const char* from) {
  std::memset(to, 0, DFF_NAME_MAX);
  std::snprintf(to, DFF_NAME_MAX, "%s", from ? from : "");
  // Cut at the last '.': a name without one (nothing the dungeon asks for) is kept whole.
  for (s32 i = DFF_NAME_MAX - 1; i >= 0; --i)
    if (to[i] == '.') {
      std::memset(to + i, 0, size_t(DFF_NAME_MAX - i));
      break;
    }
}

// The stream reads the bytes where they lie, so data must stay valid until the stream is closed.
RwStream* openMemory(u8* data, u32 size) {
  RwMemory mem{data, size};
  return RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
}

// Clears the caller's pointer as well, so a second close does nothing; controlDffDell counts on
// that.
void closeStream(RwStream** s) {
  if (*s) RwStreamClose(*s, nullptr);
  *s = nullptr;
}

// Goes depth first and returns the first hierarchy met, or null. The frame passed in is not looked
// at itself, only those below it.
RpHAnimHierarchy* findHierarchy(RwFrame* f) {
  for (RwFrame* c = f->child; c; c = c->next) {
    if (RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(c)) return h;
    if (RpHAnimHierarchy* h = findHierarchy(c)) return h;
  }
  return nullptr;
}

// A morph interpolator has run out: its carry goes to the next one, and the cycle starts over at 0
// from its beginning.
RwReal interpolatorCallback(RpAtomic* atomic, RwReal position) {
  RpMorphAtomicExt* e = RWPLUGINOFFSET(RpMorphAtomicExt, atomic, atomicAnimOffset);
  // The time already spent in the next interpolator: a length of 1.5 passed at 1.51 carries 0.01.
  RwReal carry = e->current ? position - e->current->time : 0.0f;
  const RwInt32 n = atomic->geometry->numMorphTargets - 1;
  // Four morph targets make three interpolators, so the index runs 0, 1, 2 and back to 0.
  RwInt32 next = n > 0 ? (RpMorphAtomicGetCurrentInterpolator(atomic) + 1) % n : 0;
  if (next == 0) carry = 0.0f;
  RpMorphAtomicSetCurrentInterpolator(atomic, next);
  return carry;
}

// Looks through the atomics first, so that DFF_ST_MORPH is raised only for a model with an atomic
// of two or more morph targets; animate skips its morph part without that bit.
void setUpMorph(DffCtl* d) {
  bool any = false;
  forAtomics(d->clump, [&](RpAtomic* a) { any = any || (a->geometry && a->geometry->numMorphTargets >= 2); });
  if (!any) return;
  const s32 cycle = d->morphCycle ? d->morphCycle : 360;
  forAtomics(d->clump, [&](RpAtomic* a) {
    RpGeometry* g = a->geometry;
    if (!g || g->numMorphTargets < 2) return;
    const RwInt32 n = g->numMorphTargets - 1;
    if (!RpMorphGeometryCreateInterpolators(g, n)) return;
    // The cycle, in frames of 1/60 second, is shared out evenly: 360 frames over five targets give
    // four interpolators of 1.5 seconds.
    const RwReal t = (1.0f / 60.0f * RwReal(cycle)) / RwReal(n);
    // Interpolator k leads from target k to target k + 1.
    for (RwInt32 k = 0; k < n; ++k) RpMorphGeometrySetInterpolator(g, k, k, k + 1, t);
    RpMorphAtomicSetCurrentInterpolator(a, 0);
    RpMorphGeometrySetCallBack(g, interpolatorCallback);
  });
  d->status |= DFF_ST_MORPH;
}

void setUpAnimation(DffCtl* d) {
  if (d->animCount) {
    // Slots follow the file numbers and may have gaps, so the first filled one is looked for
    // instead of taking slot 0.
    for (s32 i = 0; i < DFF_ANIM_MAX; ++i)
      if (d->anim[i]) {
        d->currentAnim = i;
        break;
      }
    d->hierarchy = findHierarchy(RpClumpGetFrame(d->clump));
    // Animations without a skeleton to play them on are kept and never attached.
    if (d->hierarchy) {
      d->status |= DFF_ST_HANIM;
      forAtomics(d->clump, [&](RpAtomic* a) { RpSkinAtomicSetHAnimHierarchy(a, d->hierarchy); });
      RtAnimInterpolatorSetCurrentAnim(d->hierarchy->currentAnim, d->anim[d->currentAnim]);
      RpHAnimHierarchyAttach(d->hierarchy);
      // Makes matrix updates write into the frames' modelling matrices, so that the frames follow
      // the animation.
      d->hierarchy->flags = rpHANIMHIERARCHYUPDATEMODELLINGMATRICES;
    }
  }
  setUpMorph(d);
}

// Setting an animation puts the interpolator at its start, so a caller that wants time 0 can leave
// setTime false.
void setInterpolator(DffCtl* d, RtAnimAnimation* a, f32 time, bool setTime) {
  RtAnimInterpolatorSetCurrentAnim(d->hierarchy->currentAnim, a);
  if (setTime) RtAnimInterpolatorSetCurrentTime(d->hierarchy->currentAnim, time);
}

void readBlend(DffCtl* d) {
  // A clump whose frames carry no user data keeps blendPresent at 0, and draw then leaves the
  // blend states alone.
  if (k_atrGetClumpFrameCAttrNum(d->clump) <= 0) return;
  d->blendPresent = 1;
  d->srcBlend = k_atrGetClumpFrameCAInt(d->clump, "vostDffSrcAlpha");
  d->destBlend = k_atrGetClumpFrameCAInt(d->clump, "vostDffDestAlpha");
}

// Called in state 6, when loaded() holds, so the setters now act instead of storing again. The
// first three requests have their bits cleared here; the animation, key frame and status setters
// clear their own.
void carryOutStored(ProcessRecord* p, DffCtl* d) {
  if (d->status & DFF_REQ_TRANS) {
    d->status &= ~DFF_REQ_TRANS;
    k_dffSetTrans(p, &d->storedTrans);
  }
  if (d->status & DFF_REQ_ROTATE) {
    d->status &= ~DFF_REQ_ROTATE;
    k_dffSetRotate(p, d->storedDir);
  }
  // Both kinds of rotation share storedDir. If both are pending, this one runs last and its axes
  // replace those of the other.
  if (d->status & DFF_REQ_ROTATE2) {
    d->status &= ~DFF_REQ_ROTATE2;
    k_dffSetRotate2(p, d->storedDir);
  }
  // The animation is chosen before the key frame, because the key frame is a fraction of the
  // chosen animation's length. The status comes after both: starting a play moves the time to the
  // beginning, or to the end for a reversed one.
  if (d->status & DFF_REQ_ANIM) k_dffSetCurrentAnim(p, d->storedAnim);
  if (d->status & DFF_REQ_KEYFRAME) k_dffSetAnimKeyFrame(p, d->storedKeyFrame);
  else if (d->animCount) k_dffSetAnimKeyFrame(p, 0.0f);
  if (d->status & DFF_REQ_STATUS) k_dffSetStatus(p, d->storedStatus);
  // Linking comes after the placement because it clears the position and turns the frame on top of
  // the rotation it already has.
  if ((d->status & DFF_ST_LINKED) && d->linkParent) {
    // The link's bit stays: the dungeon's clean-up unlinks by it.
    const u32 keep = d->status & DFF_ST_LINKED;
    k_dffSetLink(p, d->linkParent);
    d->status |= keep;
  }
}

// Prints four rows 12 units apart and leaves y below them, so 36 becomes 84. A ">" prefix marks
// the first row, and a space stands in for it on the others.
void printRows(f32 x, f32* y, const char* first, const RwMatrix* m) {
  H_PxlDbgPrint(x, *y, "%s%f %f %f", first, double(m->right.x), double(m->right.y), double(m->right.z));
  *y += 12.0f;
  const RwV3d* rows[3] = {&m->up, &m->at, &m->pos};
  for (const RwV3d* r : rows) {
    H_PxlDbgPrint(x, *y, "%s%f %f %f", first[0] == '>' ? " " : first, double(r->x), double(r->y), double(r->z));
    *y += 12.0f;
  }
}

void debugView(DffCtl* d) {
  if (!(d->status & DFF_ST_DEBUG) || !d->clump) return;
  RwFrame* f = RpClumpGetFrame(d->clump);
  if (!f) return;
  f32 y = 24.0f;
  H_PxlDbgPrint(16.0f, y, RwFrameGetParent(f) ? "exist parent" : "rOOT");
  y += 12.0f;
  printRows(16.0f, &y, ">", RwFrameGetMatrix(f));
  // Lists the direct children only, 48 units of height for each: the first starts at 84, the
  // second at 132.
  for (RwFrame* c = f->child; c; c = c->next) {
    const RwMatrix* m = RwFrameGetMatrix(c);
    H_PxlDbgPrint(16.0f, y, " >%f %f %f", double(m->right.x), double(m->right.y), double(m->right.z));
    y += 12.0f;
    const RwV3d* rows[3] = {&m->up, &m->at, &m->pos};
    for (const RwV3d* r : rows) {
      H_PxlDbgPrint(16.0f, y, "  %f %f %f", double(r->x), double(r->y), double(r->z));
      y += 12.0f;
    }
  }
}

// A model that could not be read never animates: what was asked of it before ends here, so that a
// script waiting for its animation to end goes on.
constexpr u32 kPlayBits = DFF_ST_ANIM | DFF_ST_LOOP | DFF_ST_REVERSE | DFF_ST_HIDE_AT_END | DFF_REQ_STATUS;

// Each failed model takes the next number from the shared counter as its row for the message of
// state 10; without a counter it uses row 0.
void fail(DffCtl* d) {
  s32* line = k_dngDffFailCounter();
  d->checkerLine = line ? (*line)++ : 0;
  d->state = 10;
  d->status &= ~kPlayBits;
}

// State 8's animation of one drawn frame, after the model was drawn.
void animate(DffCtl* d) {
  f32 step = (d->status & DFF_ST_REVERSE) ? -kStep : kStep;
  // Raised again in each drawn frame, so a loop stops only when DFF_ST_LOOP is cleared, not
  // DFF_ST_ANIM alone.
  if (d->status & DFF_ST_LOOP) d->status |= DFF_ST_ANIM;
  if (d->status & DFF_ST_ANIM) {
    // Leaves the whole function, so a held animation also holds the morph and the UV animation
    // below.
    if (d->status & DFF_ST_HOLD) return;
    RtAnimAnimation* a = (d->status & DFF_ST_HANIM) && d->currentAnim >= 0 && d->currentAnim < DFF_ANIM_MAX
                             ? d->anim[d->currentAnim]
                             : nullptr;
    {
      if (!a || !d->hierarchy) {
        // Nothing to play (a model without a skeleton, or a selection that fell in a gap of the
        // animation files): the model stays as it is, and a play that does not loop ends at once
        // (a script waiting for it would wait for ever).
        if (d->status & DFF_ST_HANIM) VOST_ASSERT_FAIL();
        if (!(d->status & DFF_ST_LOOP)) {
          if (d->status & DFF_ST_HIDE_AT_END) d->status &= ~DFF_ST_DRAW;
          d->status &= ~(DFF_ST_ANIM | DFF_ST_REVERSE | DFF_ST_HIDE_AT_END);
        }
      } else {
        if (!(d->status & DFF_ST_LOOP)) {
          if (d->status & DFF_ST_REVERSE) {
            if (d->animTime + step < 0.0f) {
              // The last step is shortened to land on 0: at 0.01 a step of -0.0167 becomes -0.01.
              // The hide bit is dropped without hiding, unlike at the end of a forward play.
              step = -d->animTime;
              d->status &= ~(DFF_ST_ANIM | DFF_ST_REVERSE | DFF_ST_HIDE_AT_END);
            }
          } else if (a->duration <= d->animTime + step) {
            // Lands exactly on the end: with a length of 1.0 and the time at 0.99 the step becomes
            // 0.01.
            step = a->duration - d->animTime;
            // The model was already drawn in this frame; controlDff sees the cleared bit on its
            // next run and goes back to state 7.
            if (d->status & DFF_ST_HIDE_AT_END) d->status &= ~DFF_ST_DRAW;
            d->status &= ~(DFF_ST_ANIM | DFF_ST_HIDE_AT_END);
          }
        }
        // The subtracting call takes a positive amount, hence the changed sign.
        if (step > 0.0f) RtAnimInterpolatorAddAnimTime(d->hierarchy->currentAnim, step);
        else RtAnimInterpolatorSubAnimTime(d->hierarchy->currentAnim, -step);
        // The new pose shows from the next frame, because draw has already run.
        RpHAnimHierarchyUpdateMatrices(d->hierarchy);
        d->animTime += step;
        // Keeps the remainder, so a loop loses no time: with a length of 2.0, 2.01 becomes 0.01.
        if ((d->status & DFF_ST_LOOP) && d->animTime >= a->duration) d->animTime -= a->duration;
      }
    }
  }
  if (d->status & DFF_ST_MORPH) {
    if (d->status & DFF_ST_MORPH_LOOP) d->status |= DFF_ST_MORPH_RUN;
    if ((d->status & DFF_ST_MORPH_RUN) && !(d->status & DFF_ST_MORPH_PAUSE)) {
      RwInt32 index = 0;
      forAtomics(d->clump, [&](RpAtomic* at) {
        // The last morphing atomic in the list speaks for the whole model.
        if (at->geometry && at->geometry->numMorphTargets >= 2) index = RpMorphAtomicGetCurrentInterpolator(at);
      });
      // Back at 0 after another index means that the cycle is complete: 0, 1, 2, 0 stops on the
      // second 0 and adds no time in that frame. With DFF_ST_MORPH_LOOP the run bit is raised
      // again on the next frame, when lastMorphIndex is 0 too, and the morph goes on.
      if (index == 0 && d->lastMorphIndex != 0) {
        d->status &= ~DFF_ST_MORPH_RUN;
      } else {
        forAtomics(d->clump, [&](RpAtomic* at) {
          // When an interpolator runs out during this call, interpolatorCallback picks the next
          // one.
          if (at->geometry && at->geometry->numMorphTargets >= 2) RpMorphAtomicAddTime(at, 1.0f / 60.0f);
        });
      }
      d->lastMorphIndex = index;
    }
  }
  if (d->status & DFF_ST_UVANIM) {
    forAtomics(d->clump, [&](RpAtomic* at) {
      RpGeometry* g = at->geometry;
      if (!g) return;
      for (RwInt32 i = 0; i < g->matList.numMaterials; ++i) {
        RpMaterial* m = g->matList.materials[i];
        if (m && RpMaterialUVAnimExists(m)) {
          RpMaterialUVAnimAddAnimTime(m, 1.0f / 60.0f);
          // Adding time only moves the clock; this call puts the new UV transform on the material.
          RpMaterialUVAnimApplyUpdate(m);
        }
      }
    });
  }
}

void draw(ProcessRecord* p, DffCtl* d) {
  RwInt32 src = 0, dst = 0;
  const bool blend = d->blendPresent == 1;
  // The old factors are put back after the clones, which are drawn with the model's blending, so
  // that later drawing is not affected.
  if (blend) {
    RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
    RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(RwUInt32(d->srcBlend)));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(RwUInt32(d->destBlend)));
  }
  RpClumpRender(d->clump);
  k_dffDrawAllClone(p);
  if (blend) {
    RwRenderStateSet(rwRENDERSTATESRCBLEND, RwRenderStateWord(RwUInt32(src)));
    RwRenderStateSet(rwRENDERSTATEDESTBLEND, RwRenderStateWord(RwUInt32(dst)));
  }
}

// One run can pass through several states when the results are ready, as most cases fall through.
// Returning PROC_CONTINUE without changing the state tries the same step again on the next run.
ProcWord controlDff(ProcessRecord* self) {
  DffCtl* d = ctl(self);
  if (!d) return PROC_END;
  debugView(d);
  if (d->fadeProc) {
    const s32 st = getProcessStat(d->fadeProc);
    // Forgetting a finished fade is what lets k_dffFadeMaterialAlpha start another one.
    if (st == 3 || st == 0) d->fadeProc = nullptr;
  }
  // Leaves 16 bytes over the longest name, enough for a suffix such as "_00.uva".
  char path[DFF_NAME_MAX + 16];
  switch (d->state) {
    case 0:
      if (!H_ReqCdvdReadSync(d->packReq)) return PROC_CONTINUE;
      d->state = 1;
      [[fallthrough]];
    case 1: {
      std::snprintf(path, sizeof path, "%s_%02d.uva", d->name, 0);
      u32 size = 0;
      u8* data = H_NameToPtrCDvd(path, &size);
      // The UV dictionary is optional: the state is set to skip it, and goes to 2 only if a read
      // was really queued.
      d->state = 3;
      if (data) {
        d->uvStream = openMemory(data, size);
        if (d->uvStream && RwStreamFindChunk(d->uvStream, rwID_UVANIMDICT, nullptr, nullptr)) {
          d->uvReq = __H_ReqRwWrapRead(RWWRAP_DICTIONARY, path, nullptr, 0, d->uvStream);
          if (d->uvReq) d->state = 2;
        }
        if (!d->uvReq) closeStream(&d->uvStream);
      }
      return PROC_CONTINUE;
    }
    case 2: {
      s32 done = 0;
      RtDict* dict = static_cast<RtDict*>(__H_SyncRwWrap(d->uvReq, &done, nullptr));
      // A null result can mean a failed read as well as an unfinished one, so done decides and not
      // the pointer.
      if (!done) return PROC_CONTINUE;
      d->uvReq = nullptr;
      closeStream(&d->uvStream);
      if (dict) {
        // The dictionary goes with this model's clump read, so that another model's made current in
        // the same frame cannot bind these materials.
        d->uvDict = dict;
        d->uvDictCount = 1;
        d->status |= DFF_ST_UVANIM;
      }
      d->state = 3;
      [[fallthrough]];
    }
    case 3: {
      std::snprintf(path, sizeof path, "%s.dff", d->name);
      d->clumpReq = k_loadDFF(path, &d->stream, d->uvDict);
      if (!d->clumpReq) {
        fail(d);
        return PROC_CONTINUE;
      }
      // The slot is the number in the file name: "m_012_03.anm" goes to slot 3. Names that are not
      // found leave their slot empty.
      for (s32 n = 0; n < DFF_ANIM_MAX; ++n) {
        std::snprintf(path, sizeof path, "%s_%02d.anm", d->name, n);
        if (H_NameToPtrCDvd(path, nullptr)) d->animReq[n] = __H_ReqRwWrapRead(RWWRAP_ANIMATION, path);
      }
      d->state = 4;
      [[fallthrough]];
    }
    case 4: {
      s32 done = 0;
      RpClump* c = static_cast<RpClump*>(__H_SyncRwWrap(d->clumpReq, &done, nullptr));
      if (!done) return PROC_CONTINUE;
      d->clumpReq = nullptr;
      closeStream(&d->stream);
      if (!c) {
        // Animation reads queued in state 3 stay in animReq; controlDffDell passes them to reap.
        fail(d);
        return PROC_CONTINUE;
      }
      d->clump = c;
      RwFrameUpdateObjects(RpClumpGetFrame(c));
      d->state = 5;
      [[fallthrough]];
    }
    case 5: {
      bool waiting = false;
      for (s32 n = 0; n < DFF_ANIM_MAX; ++n) {
        if (!d->animReq[n]) continue;
        s32 done = 0;
        RtAnimAnimation* a = static_cast<RtAnimAnimation*>(__H_SyncRwWrap(d->animReq[n], &done, nullptr));
        if (!done) {
          waiting = true;
          // Goes on to the other slots, so those already read are collected now; their cleared
          // requests are not asked about again.
          continue;
        }
        d->animReq[n] = nullptr;
        if (a) {
          d->anim[n] = a;
          // Counts the animations that were read, which is not the highest slot when there are
          // gaps.
          ++d->animCount;
        }
      }
      if (waiting) return PROC_CONTINUE;
      setUpAnimation(d);
      d->state = 6;
      return PROC_CONTINUE;
    }
    case 6:
      // By now the UV, clump and animation reads have ended and both streams are closed, so
      // nothing here still needs the pack's memory.
      if (d->packReq) H_CDvdFree(d->packReq);
      d->packReq = nullptr;
      // The model is placed before its clones are copied, so a clone with no stored placement of
      // its own starts from the model's.
      carryOutStored(self, d);
      k_dffRequestAllClone(self);
      readBlend(d);
      d->state = 7;
      [[fallthrough]];
    case 7:
      // A hidden model waits here. Since animate is reached only from state 8, its animation
      // stands still as well.
      if (!(d->status & DFF_ST_DRAW)) return PROC_CONTINUE;
      d->state = 8;
      [[fallthrough]];
    case 8:
      if (!(d->status & DFF_ST_DRAW)) {
        d->state = 7;
        return PROC_CONTINUE;
      }
      draw(self, d);
      animate(d);
      return PROC_CONTINUE;
    case 9:
      return PROC_END;
    case 10:
      H_PxlDbgPrint(24.0f, 32.0f + 12.0f * f32(d->checkerLine), "dff checker (%s)", d->name);
      return PROC_CONTINUE;
    default:
      return PROC_CONTINUE;
  }
}

// What a read leaves to clean up once its model is gone: the request, the stream it reads from, if
// there is one, and the kind that tells how to destroy the result.
struct DffReap {
  RwWrapReq* req;
  RwStream* stream;
  u32 kind;
};

void destroyResult(void* obj, u32 kind) {
  if (!obj) return;
  if (kind == RWWRAP_CLUMP) RpClumpDestroy(static_cast<RpClump*>(obj));
  else if (kind == RWWRAP_ANIMATION) RtAnimAnimationDestroy(static_cast<RtAnimAnimation*>(obj));
  else if (kind == RWWRAP_DICTIONARY) RtDictDestroy(static_cast<RtDict*>(obj));
}

// Asks again on each run until the read is done. Only then is the stream closed, because the
// reader may be using it up to that point.
ProcWord reapProc(ProcessRecord* self) {
  auto* r = static_cast<DffReap*>(getProcessData(self));
  if (!r) return PROC_END;
  s32 done = 0;
  void* obj = __H_SyncRwWrap(r->req, &done, nullptr);
  if (!done) return PROC_CONTINUE;
  destroyResult(obj, r->kind);
  closeStream(&r->stream);
  r->req = nullptr;
  return PROC_END;
}

void reapDell(ProcessRecord* self) {
  if (auto* r = static_cast<DffReap*>(getProcessData(self))) custom_free(r);
  self->data = nullptr;
}

// Takes over the request and its stream. A finished read is cleaned up on the spot; otherwise a
// separate process waits for it, started without the model as its parent.
void reap(RwWrapReq* req, RwStream* stream, u32 kind) {
  if (!req) return;
  s32 done = 0;
  void* obj = __H_SyncRwWrap(req, &done, nullptr);
  if (done) {
    destroyResult(obj, kind);
    if (stream) RwStreamClose(stream, nullptr);
    return;
  }
  auto* r = static_cast<DffReap*>(custom_calloc(1, sizeof(DffReap), kCategory, "k_dffctl.cpp", __LINE__));
  if (r) {
    *r = DffReap{req, stream, kind};
    if (startProcess("dff read reaper", 10, reapProc, reapDell, r)) return;
    custom_free(r);
  }
  // Nothing can wait for it: the stream is left open rather than closed under the reader.
  std::fprintf(stderr, "vost: dungeon: a model's read outlives it\n");
}

void controlDffDell(ProcessRecord* self) {
  DffCtl* d = ctl(self);
  if (!d) return;
  if (d->packReq) H_CDvdFree(d->packReq);
  d->packReq = nullptr;
  // A read still on the reader's list goes on after the model: a reaper waits for it, destroys what
  // it made and closes its stream (the reader may be parsing from it now).
  reap(d->uvReq, d->uvStream, RWWRAP_DICTIONARY);
  // The stream now belongs to the reap, and the closeStream below must not close it a second time.
  if (d->uvReq) d->uvStream = nullptr;
  reap(d->clumpReq, d->stream, RWWRAP_CLUMP);
  if (d->clumpReq) d->stream = nullptr;
  for (RwWrapReq* r : d->animReq) reap(r, nullptr, RWWRAP_ANIMATION);
  closeStream(&d->stream);
  closeStream(&d->uvStream);
  k_dffDeleteAllClone(self);
  if (d->uvDict) RtDictDestroy(d->uvDict);
  k_dffFreeMaterialRgba(d);
  // The skins let go of the skeleton before the clump that holds it is destroyed.
  if (d->hierarchy && d->clump) forAtomics(d->clump, [](RpAtomic* a) { RpSkinAtomicSetHAnimHierarchy(a, nullptr); });
  for (RtAnimAnimation*& a : d->anim) {
    if (a) RtAnimAnimationDestroy(a);
    a = nullptr;
  }
  if (d->clump) RpClumpDestroy(d->clump);
  if (d->usrData) custom_free(d->usrData);
  custom_free(d);
  self->data = nullptr;
}

}  // namespace

// Entries 0 to 3 keep up along +y and turn about it: 2 is no turn, 0 a half turn, and 1 and 3 are
// quarter turns in opposite directions. The setters check the index against 0 to 5 before reading.
const RwMatrix k_dirMatrix[6] = {
    dirRow({-1, 0, 0}, {0, 1, 0}, {0, 0, -1}), dirRow({0, 0, 1}, {0, 1, 0}, {-1, 0, 0}),
    dirRow({1, 0, 0}, {0, 1, 0}, {0, 0, 1}),   dirRow({0, 0, -1}, {0, 1, 0}, {1, 0, 0}),
    dirRow({0, 0, -1}, {0, 1, 0}, {0, 1, 0}),  dirRow({0, 0, -1}, {0, 1, 0}, {0, -1, 0}),
};
// A quarter turn about x that takes +y to -z and +z to +y.
const RwMatrix k_dffBaseTurn = dirRow({1, 0, 0}, {0, 0, -1}, {0, 1, 0});

// Starts at state 1, so the files must already be found by name. The process owns the block from
// here on and controlDffDell frees it; only a failed registration frees it directly.
ProcessRecord* k_createDffCTL2(ProcessRecord* parent, const char* fileName, u32 priority) {
  auto* d = static_cast<DffCtl*>(custom_calloc(1, sizeof(DffCtl), kCategory, "k_dffctl.cpp", __LINE__));
  if (!d) return nullptr;
  ProcessRecord* p = regProcess(parent, "DFF CTL", priority, controlDff, controlDffDell, d);
  if (!p) {
    custom_free(d);
    return nullptr;
  }
  copyCutName(d->name, fileName);
  d->modelId = idOfName(d->name);
  d->alphaRatio = 1.0f;
  d->state = 1;
  return p;
}

// The one path names both the pack to read and, without its extension, the model inside it. State
// 0 makes controlDff wait for the pack first.
ProcessRecord* k_createDffCTL__(ProcessRecord* parent, const char* packPath, u32 priority) {
  ProcessRecord* p = k_createDffCTL2(parent, packPath, priority);
  if (!p) return nullptr;
  DffCtl* d = ctl(p);
  d->state = 0;
  d->packReq = H_ReqCDvdRead(packPath, 1);
  if (!d->packReq) {
    // The block goes with the process, through controlDffDell, so it is not freed here.
    killProcess(p);
    return nullptr;
  }
  return p;
}

// On success the caller gets the open stream and must keep it open until the request is done. On
// failure it returns null, closes what it opened and leaves *stream untouched.
RwWrapReq* k_loadDFF(const char* path, RwStream** stream, RtDict* uvDict) {
  char tex[DFF_NAME_MAX + 16];
  std::snprintf(tex, sizeof tex, "%s", path);
  char* slash = std::strrchr(tex, '/');
  // The textures are looked for beside the model: "dir/m_012.dff" gives "dir/textures/", and a
  // path without a slash gives "textures/".
  if (slash) slash[1] = 0;
  else tex[0] = 0;
  std::strncat(tex, "textures/", sizeof tex - std::strlen(tex) - 1);
  u32 size = 0;
  u8* data = H_NameToPtrCDvd(path, &size);
  if (!data) return nullptr;
  RwStream* s = openMemory(data, size);
  if (!s) return nullptr;
  // Moves the stream to the clump's data, where the queued read is to begin.
  if (!RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr)) {
    RwStreamClose(s, nullptr);
    return nullptr;
  }
  RwWrapReq* r = __H_ReqRwWrapRead(RWWRAP_CLUMP, path, nullptr, 0, s, nullptr, 0, tex, nullptr, uvDict);
  if (!r) {
    RwStreamClose(s, nullptr);
    return nullptr;
  }
  *stream = s;
  return r;
}

DffCtl* k_dffGetCtl(ProcessRecord* p) { return ctl(p); }
s32 k_dffCheckReadEnd(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  // A model that failed (state 10) counts as read too: its owner goes on without it.
  return d && d->state >= 6 ? 1 : 0;
}
s32 k_dffGetId(ProcessRecord* p) { return ctl(p) ? ctl(p)->modelId : 0; }
s32 k_dffGetCBuffId(ProcessRecord* p) { return ctl(p) ? ctl(p)->cbuffId : 0; }
void k_dffSetCBuffId(ProcessRecord* p, s32 slot) {
  if (DffCtl* d = ctl(p)) d->cbuffId = slot;
}
RpClump* k_dffGetClump(ProcessRecord* p) { return ctl(p) ? ctl(p)->clump : nullptr; }
ProcessRecord* k_dffGetLinkParent(ProcessRecord* p) { return ctl(p) ? ctl(p)->linkParent : nullptr; }
// Not null as soon as the clump is there, which is before the model counts as loaded; k_dffSetLink
// therefore checks the parent's read end as well.
RwFrame* k_dffGetFrame(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  return d && d->clump ? RpClumpGetFrame(d->clump) : nullptr;
}
u32 k_dffGetStatus(ProcessRecord* p) { return ctl(p) ? ctl(p)->status : 0; }
void k_dffResetStatus(ProcessRecord* p, u32 bits) {
  if (DffCtl* d = ctl(p)) d->status &= ~bits;
}

// Raises bits and never clears the caller's others; k_dffResetStatus does that. Starting an
// animation also sets its clock, and before the load that part waits as a stored request.
void k_dffSetStatus(ProcessRecord* p, u32 bits) {
  DffCtl* d = ctl(p);
  if (!d) return;
  if (d->state == 10) bits &= ~kPlayBits;  // nothing to play
  d->status |= bits;
  if (bits & (DFF_ST_ANIM | DFF_ST_LOOP)) {
    if (!loaded(d)) {
      // Only the latest call is kept for replay, but the bits of earlier calls are already in
      // status.
      d->storedStatus = bits;
      d->status |= DFF_REQ_STATUS;
    } else {
      if (d->hierarchy && d->currentAnim >= 0 && d->currentAnim < DFF_ANIM_MAX && d->anim[d->currentAnim]) {
        RtAnimAnimation* a = d->anim[d->currentAnim];
        if (bits & DFF_ST_REVERSE) {
          // A reversed play begins at the end, and animate steps it down to 0.
          d->animTime = a->duration;
          setInterpolator(d, a, d->animTime, true);
        } else {
          d->animTime = 0.0f;
          setInterpolator(d, a, 0.0f, false);
        }
      }
      d->status &= ~DFF_REQ_STATUS;
    }
  }
  if ((bits & DFF_ST_MORPH_RUN) && loaded(d)) {
    // Starting from 0 on both sides keeps animate from taking the fresh run for a completed cycle.
    d->lastMorphIndex = 0;
    forAtomics(d->clump, [](RpAtomic* a) {
      if (a->geometry && a->geometry->numMorphTargets >= 2) RpMorphAtomicSetCurrentInterpolator(a, 0);
    });
  }
}

void k_dffFrameSetTrans(RwFrame* f, const RwV3d* pos) {
  if (!f || !pos) return;
  RwMatrix* m = RwFrameGetMatrix(f);
  m->pos = *pos;
  // The rows were written directly, so the matrix's flags are worked out anew, and the frame is
  // then marked as changed so that its world matrix follows.
  RwMatrixOptimize(m, nullptr);
  RwFrameUpdateObjects(f);
}

// Replaces the three axes and keeps the position. A direction outside 0 to 5 is ignored.
void k_dffFrameSetRotate2(RwFrame* f, s32 dir) {
  if (!f || dir < 0 || dir > 5) return;
  RwMatrix* m = RwFrameGetMatrix(f);
  RwMatrix r;
  // The base turn applies first and the direction second, so direction 2, which is no turn, gives
  // the base turn itself.
  RwMatrixMultiply(&r, &k_dffBaseTurn, &k_dirMatrix[dir]);
  m->right = r.right;
  m->up = r.up;
  m->at = r.at;
  RwMatrixOptimize(m, nullptr);
  RwFrameUpdateObjects(f);
}

void k_dffSetTrans(ProcessRecord* p, const RwV3d* pos) {
  DffCtl* d = ctl(p);
  if (!d || !pos) return;
  if (!loaded(d)) {
    d->storedTrans = *pos;
    d->status |= DFF_REQ_TRANS;
    return;
  }
  k_dffFrameSetTrans(RpClumpGetFrame(d->clump), pos);
}

// Before the load this gives the stored position, which is zero if none was set. With a null
// process, out is left as it was.
void k_dffGetTrans(RwV3d* out, ProcessRecord* p) {
  DffCtl* d = ctl(p);
  if (!out || !d) return;
  *out = loaded(d) ? RwFrameGetMatrix(RpClumpGetFrame(d->clump))->pos : d->storedTrans;
}

// An offset is not stored: before the load the call has no effect, unlike k_dffSetTrans.
void k_dffTrans(ProcessRecord* p, const RwV3d* offset) {
  DffCtl* d = ctl(p);
  if (!d || !offset || !loaded(d)) return;
  RwFrameTranslate(RpClumpGetFrame(d->clump), offset, rwCOMBINEPOSTCONCAT);
}

void k_dffRotate(ProcessRecord* p, const RwV3d* axis, f32 degrees) {
  DffCtl* d = ctl(p);
  if (!d || !axis || !loaded(d)) return;
  RwFrameRotate(RpClumpGetFrame(d->clump), axis, degrees, rwCOMBINEPOSTCONCAT);
}

// Sets the direction's axes as they are, without the base turn that k_dffSetRotate2 puts in front.
void k_dffSetRotate(ProcessRecord* p, s32 dir) {
  DffCtl* d = ctl(p);
  if (!d || dir < 0 || dir > 5) return;
  if (!loaded(d)) {
    d->storedDir = dir;
    d->status |= DFF_REQ_ROTATE;
    return;
  }
  RwFrame* f = RpClumpGetFrame(d->clump);
  RwMatrix* m = RwFrameGetMatrix(f);
  m->right = k_dirMatrix[dir].right;
  m->up = k_dirMatrix[dir].up;
  m->at = k_dirMatrix[dir].at;
  RwMatrixOptimize(m, nullptr);
  RwFrameUpdateObjects(f);
}

void k_dffSetRotate2(ProcessRecord* p, s32 dir) {
  DffCtl* d = ctl(p);
  if (!d || dir < 0 || dir > 5) return;
  if (!loaded(d)) {
    d->storedDir = dir;
    d->status |= DFF_REQ_ROTATE2;
    return;
  }
  k_dffFrameSetRotate2(RpClumpGetFrame(d->clump), dir);
}

void k_dffSetLink(ProcessRecord* child, ProcessRecord* parent) {
  DffCtl* d = ctl(child);
  if (!d) return;
  if (!loaded(d)) {
    d->linkParent = parent;
    d->status |= DFF_ST_LINKED;
    return;
  }
  RwFrame* pf = k_dffGetFrame(parent);
  if (!pf || !k_dffCheckReadEnd(parent)) return;  // the parent must be loaded
  RwFrame* f = RpClumpGetFrame(d->clump);
  RwMatrix* m = RwFrameGetMatrix(f);
  // The model is to sit at the parent's origin, so its own position is dropped before the two
  // fixed turns.
  m->pos = RwV3d{0, 0, 0};
  const RwV3d x{1, 0, 0}, z{0, 0, 1};
  RwFrameRotate(f, &x, 90.0f, rwCOMBINEPOSTCONCAT);
  RwFrameRotate(f, &z, 180.0f, rwCOMBINEPOSTCONCAT);
  // A frame has one parent at a time, so it leaves the old one before it joins the new one.
  if (RwFrameGetParent(f)) RwFrameRemoveChild(f);
  RwFrameAddChild(pf, f);
}

void k_dffSetUnlink(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  if (!d || !loaded(d)) return;
  RwFrame* f = RpClumpGetFrame(d->clump);
  if (RwFrameGetParent(f)) RwFrameRemoveChild(f);
  d->status &= ~DFF_ST_LINKED;
}

// Returns 1 when the choice was taken or stored, 0 when it was refused. It changes the number
// only: the skeleton gets the new animation from the next k_dffSetStatus that starts a play, or
// from k_dffSetAnimKeyFrame.
s32 k_dffSetCurrentAnim(ProcessRecord* p, s32 index) {
  DffCtl* d = ctl(p);
  // A model that failed to read never plays: nothing is to wait for its animation.
  if (!d || d->state == 10) return 0;
  if (!loaded(d)) {
    d->storedAnim = index;
    d->status |= DFF_REQ_ANIM;
    return 1;
  }
  d->status &= ~DFF_REQ_ANIM;
  // The unsigned comparison refuses negative indices too, as -1 becomes the largest u32.
  if (u32(index) >= u32(d->animCount)) return 0;
  d->currentAnim = index;
  return 1;
}

// Takes a fraction of the length, not a frame number: 0.25 of a 2-second animation sets the time
// to 0.5.
void k_dffSetAnimKeyFrame(ProcessRecord* p, f32 fraction) {
  DffCtl* d = ctl(p);
  if (!d) return;
  if (!loaded(d)) {
    d->storedKeyFrame = fraction;
    d->status |= DFF_REQ_KEYFRAME;
    return;
  }
  d->status &= ~DFF_REQ_KEYFRAME;
  if (!d->hierarchy || d->currentAnim < 0 || d->currentAnim >= DFF_ANIM_MAX || !d->anim[d->currentAnim]) return;
  RtAnimAnimation* a = d->anim[d->currentAnim];
  d->animTime = a->duration * fraction;
  setInterpolator(d, a, d->animTime, true);
  // Poses the skeleton at once, so the key frame shows even when nothing is playing.
  RpHAnimHierarchyUpdateMatrices(d->hierarchy);
}

// The inverse of k_dffSetAnimKeyFrame; a length of 0 gives 0 instead of a division by zero.
f32 k_dffGetAnimKeyFrame(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  if (!d || !loaded(d) || !d->hierarchy || d->currentAnim < 0 || d->currentAnim >= DFF_ANIM_MAX ||
      !d->anim[d->currentAnim] || d->anim[d->currentAnim]->duration == 0.0f)
    return 0.0f;
  return d->animTime / d->anim[d->currentAnim]->duration;
}

// Takes effect only if set before the end of state 5, when setUpMorph works out the interpolator
// times. A cycle of 0, which negative values become, stands for 360 frames there.
void k_dffSetMorphCycle(ProcessRecord* p, s32 frames) {
  if (DffCtl* d = ctl(p)) d->morphCycle = frames < 0 ? 0 : frames;
}

namespace {
RwFrame* countFrameArrays(RwFrame* f, void* data) {
  *static_cast<s32*>(data) += RwFrameGetUserDataArrayCount(f);
  RwFrameForAllChildren(f, countFrameArrays, data);
  // Returning null would make RwFrameForAllChildren stop before the remaining children.
  return f;
}

// Looks at the frame itself before its children and takes the first match. An array with the right
// name that holds no integers or no elements is passed over, and the search goes on.
bool findFrameInt(RwFrame* f, const char* name, s32* out) {
  for (RwInt32 i = 0, n = RwFrameGetUserDataArrayCount(f); i < n; ++i) {
    RpUserDataArray* a = RwFrameGetUserDataArray(f, i);
    const char* an = a ? RpUserDataArrayGetName(a) : nullptr;
    if (an && std::strcmp(an, name) == 0 && RpUserDataArrayGetFormat(a) == rpINTUSERDATA &&
        RpUserDataArrayGetNumElements(a) > 0) {
      *out = RpUserDataArrayGetInt(a, 0);
      return true;
    }
  }
  for (RwFrame* c = f->child; c; c = c->next)
    if (findFrameInt(c, name, out)) return true;
  return false;
}
}  // namespace

s32 k_atrGetClumpFrameCAttrNum(RpClump* clump) {
  if (!clump || !RpClumpGetFrame(clump)) return 0;
  s32 n = 0;
  countFrameArrays(RpClumpGetFrame(clump), &n);
  return n;
}

// A missing attribute and a stored 0 both give 0; a caller cannot tell them apart.
s32 k_atrGetClumpFrameCAInt(RpClump* clump, const char* name) {
  if (!clump || !RpClumpGetFrame(clump) || !name) return 0;
  s32 v = 0;
  return findFrameInt(RpClumpGetFrame(clump), name, &v) ? v : 0;
}
