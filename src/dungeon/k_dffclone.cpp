// A model's clones, its owner's user-data block and its material colours with their alpha fades
// ("dff fade CTL").
#include <cmath>
#include <cstdio>

#include "core/memory.h"
#include "core/vosttask.h"
#include "dungeon/k_dffctl.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwframe.h"
#include "state/vost_dat.h"

namespace {

// Keeps what hangs off a model's DffCtl: a linked list of clump copies, one user-data block, and
// the material colours as first read, from which faded alphas are scaled. Clones asked for before
// the model is loaded become flagged entries with stored placements, and k_dffRequestAllClone
// turns them into clumps once the model is there. A fade runs as a child process that moves the
// ratio through k_dffSetMaterialAlphaRatio, which saves the colours on first use. Functions that
// take a model's process return early when it is null or has no data.
constexpr u32 kCategory = 0x40000;
constexpr u32 kMakeClump = 0x1, kPosStored = 0x2, kDirStored = 0x8;

DffCtl* ctl(ProcessRecord* p) { return p ? static_cast<DffCtl*>(getProcessData(p)) : nullptr; }
// State 10, a failed model, also passes the first test; the clump test keeps it out.
bool loaded(const DffCtl* d) { return d->state >= 6 && d->clump; }

// Materials come atomic by atomic in list order, and one that is listed twice is visited twice.
// savedColours is filled and read back by position in this walk, so the order must not change in
// between.
template <typename F>
void forMaterials(RpClump* c, F f) {
  if (!c) return;
  for (RwLLLink* l = rwLinkListGetFirstLLLink(&c->atomicList); l != rwLinkListGetTerminator(&c->atomicList);
       l = l->next) {
    RpGeometry* g = rwLLLinkGetData(l, RpAtomic, inClumpLink)->geometry;
    if (!g) continue;
    for (RwInt32 i = 0; i < g->matList.numMaterials; ++i)
      if (g->matList.materials[i]) f(g, g->matList.materials[i]);
  }
}

RpMaterial* firstMaterial(RpClump* c) {
  RpMaterial* first = nullptr;
  forMaterials(c, [&](RpGeometry*, RpMaterial* m) {
    if (!first) first = m;
  });
  return first;
}

struct DffFadeWork {
  s32 state;
  s32 framesLeft;
  f32 target;
};

// Each run takes an equal share of what is left: from 1 to 0 with framesLeft 4 the ratio goes
// 0.75, 0.5, 0.25, 0, give or take the rounding of the alpha. One further run sets the exact
// target and state 1, and the run after that ends the process.
ProcWord fadeCTL(ProcessRecord* self) {
  auto* w = static_cast<DffFadeWork*>(getProcessData(self));
  if (!w || w->state == 1) return PROC_END;
  if (w->state != 0) return PROC_CONTINUE;
  ProcessRecord* model = self->parent;
  DffCtl* d = ctl(model);
  if (!d) return PROC_END;
  f32 ratio;
  if (w->framesLeft >= 1) {
    RpMaterial* m = firstMaterial(d->clump);
    f32 current = d->alphaRatio;
    // The first material pairs with savedColours[0]; until colours are saved, the recorded ratio
    // serves instead.
    if (m && d->savedColours) current = f32(m->color.alpha) / f32(d->savedColours[0].alpha);
    ratio = current - (current - w->target) / f32(w->framesLeft);
    --w->framesLeft;
  } else {
    ratio = w->target;
    w->state = 1;
  }
  k_dffSetMaterialAlphaRatio(model, ratio);
  return PROC_CONTINUE;
}

void fadeDell(ProcessRecord* self) {
  if (void* w = getProcessData(self)) custom_free(w);
  self->data = nullptr;
}

}  // namespace

// Returns the new clone's id, or 0 on failure. Ids start at 1 and are not wound back by
// k_dffDeleteAllClone: after three clones are deleted the next one is 4.
s32 k_dffCreateClone(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  if (!d) return 0;
  auto* c = static_cast<DffClone*>(custom_calloc(1, sizeof(DffClone), kCategory, "k_dffclone.cpp", __LINE__));
  if (!c) return 0;
  if (loaded(d)) {
    c->clump = RpClumpClone(d->clump);
    if (!c->clump) {
      custom_free(c);
      return 0;
    }
  } else {
    c->flags = kMakeClump;
  }
  c->id = ++d->lastCloneId;
  // Appended: the list keeps creation order.
  DffClone** at = &d->cloneList;
  DffClone* prev = nullptr;
  while (*at) {
    prev = *at;
    at = &(*at)->next;
  }
  c->prev = prev;
  *at = c;
  ++d->cloneCount;
  return c->id;
}

DffClone* k_dffSearchCloneList(ProcessRecord* p, s32 id) {
  DffCtl* d = ctl(p);
  if (!d) return nullptr;
  DffClone* c = d->cloneList;
  for (s32 i = 0; i < d->cloneCount && c; ++i, c = c->next)
    if (c->id == id) return c;
  return nullptr;
}

void k_dffSetTransClone(ProcessRecord* p, s32 id, const RwV3d* pos) {
  DffClone* c = k_dffSearchCloneList(p, id);
  if (!c || !pos) return;
  // There is no frame to move yet, so the position waits for k_dffRequestAllClone; a later call
  // replaces it.
  if (!loaded(ctl(p))) {
    c->storedPos = *pos;
    c->flags |= kPosStored;
    return;
  }
  if (c->clump) k_dffFrameSetTrans(RpClumpGetFrame(c->clump), pos);
}

void k_dffSetRotate2Clone(ProcessRecord* p, s32 id, s32 dir) {
  DffClone* c = k_dffSearchCloneList(p, id);
  if (!c) return;
  if (!loaded(ctl(p))) {
    c->storedDir = dir;
    c->flags |= kDirStored;
    return;
  }
  if (c->clump) k_dffFrameSetRotate2(RpClumpGetFrame(c->clump), dir);
}

void k_dffSetCBuffIdClone(ProcessRecord* p, s32 id, s32 slot) {
  if (DffClone* c = k_dffSearchCloneList(p, id)) c->cbuffId = slot;
}

s32 k_dffGetCloneNum(ProcessRecord* p) { return ctl(p) ? ctl(p)->cloneCount : 0; }

RpClump* k_dffGetCloneClump(ProcessRecord* p, s32 id) {
  DffClone* c = k_dffSearchCloneList(p, id);
  return c ? c->clump : nullptr;
}

void k_dffRequestAllClone(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  if (!d || !d->clump) return;
  for (DffClone* c = d->cloneList; c; c = c->next) {
    if (c->flags & kMakeClump) {
      // Cleared before the copy is made, so a copy that fails is not tried again.
      c->flags &= ~kMakeClump;
      c->clump = RpClumpClone(d->clump);
    }
    // A clone whose copy failed is never placed nor drawn.
    if (!c->clump) continue;
    if (c->flags & kPosStored) k_dffFrameSetTrans(RpClumpGetFrame(c->clump), &c->storedPos);
    if (c->flags & kDirStored) k_dffFrameSetRotate2(RpClumpGetFrame(c->clump), c->storedDir);
    c->flags &= ~(kPosStored | kDirStored);
  }
}

void k_dffDrawAllClone(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  if (!d || !(d->status & DFF_ST_DRAW)) return;
  for (DffClone* c = d->cloneList; c; c = c->next)
    if (c->clump) RpClumpRender(c->clump);
}

void k_dffDeleteAllClone(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  if (!d) return;
  for (DffClone* c = d->cloneList; c;) {
    DffClone* next = c->next;
    // A clone that was never given a slot still has the 0 of custom_calloc and is left out here.
    if (c->cbuffId >= 13) St_SetExist(u16(c->cbuffId), 0);
    if (c->clump) RpClumpDestroy(c->clump);
    custom_free(c);
    c = next;
  }
  d->cloneList = nullptr;
  d->cloneCount = 0;
}

void* k_dffCreateUsrData(ProcessRecord* p, u32 size) {
  DffCtl* d = ctl(p);
  if (!d) return nullptr;
  // A second block replaces the first, which would otherwise be lost.
  if (d->usrData) custom_free(d->usrData);
  // Size 0 still gets one byte, so a null result means failure and not an empty block.
  d->usrData = custom_calloc(1, size ? size : 1, kCategory, "k_dffclone.cpp", __LINE__);
  return d->usrData;
}

void* k_dffGetUsrData(ProcessRecord* p) { return ctl(p) ? ctl(p)->usrData : nullptr; }

void k_dffLoadMaterialRgba(ProcessRecord* p) {
  DffCtl* d = ctl(p);
  // Saved once: a second save after a fade would take the faded alphas for the originals.
  if (!d || d->savedColours || !d->clump) return;
  s32 n = 0;
  forMaterials(d->clump, [&](RpGeometry*, RpMaterial*) { ++n; });
  d->materialCount = n;
  if (n == 0) return;
  d->savedColours =
      static_cast<RwRGBA*>(custom_calloc(u32(n), sizeof(RwRGBA), kCategory, "k_dffclone.cpp", __LINE__));
  if (!d->savedColours) {
    d->materialCount = 0;
    return;
  }
  s32 i = 0;
  forMaterials(d->clump, [&](RpGeometry* g, RpMaterial* m) {
    d->savedColours[i++] = m->color;
    // Without this flag the geometry is drawn without its material colour, and a change of alpha
    // would not show.
    if (!(g->flags & rpGEOMETRYMODULATEMATERIALCOLOR)) {
      g->flags |= rpGEOMETRYMODULATEMATERIALCOLOR;
      std::printf("---> change material flag!! + rpGEOMETRYMODULATEMATERIALCOLOR <%s>\n", d->name);
    }
  });
}

// Cuts toward zero and clamps: 101 at 0.5 gives 50, 255 at 1.2 gives 255. The negated test also
// sends a NaN to 0, as it has no defined conversion to u8.
u8 k_dffScaleAlpha(u8 saved, f32 ratio) {
  const f32 v = std::trunc(f32(saved) * ratio);
  if (!(v > 0.0f)) return 0;
  return v >= 255.0f ? 255 : u8(v);
}

// Scales the saved colour and not the current one, so calls do not add up: a saved alpha of 128
// becomes 64 at 0.5 and 128 again at 1. The ratio is recorded even when there are no colours to
// scale.
void k_dffSetMaterialAlphaRatio(ProcessRecord* p, f32 ratio) {
  DffCtl* d = ctl(p);
  if (!d) return;
  k_dffLoadMaterialRgba(p);
  d->alphaRatio = ratio;
  if (!d->savedColours) return;
  s32 i = 0;
  forMaterials(d->clump, [&](RpGeometry*, RpMaterial* m) {
    if (i >= d->materialCount) return;
    RwRGBA c = d->savedColours[i++];
    c.alpha = k_dffScaleAlpha(c.alpha, ratio);
    m->color = c;
  });
}

// One fade at a time: returns 0 while fadeProc is set, which controlDff clears after the fade's
// process is over. With frames 0 the first run sets the target at once; a negative count is taken
// as 1.
s32 k_dffFadeMaterialAlpha(ProcessRecord* p, s32 frames, f32 target) {
  DffCtl* d = ctl(p);
  if (!d || d->fadeProc) return 0;
  auto* w = static_cast<DffFadeWork*>(custom_calloc(1, sizeof(DffFadeWork), kCategory, "k_dffclone.cpp", __LINE__));
  if (!w) return 0;
  w->framesLeft = frames < 0 ? 1 : frames;
  w->target = target;
  d->fadeProc = regProcess__(p, 10, "dff fade CTL", fadeCTL, fadeDell, w);
  if (!d->fadeProc) {
    custom_free(w);
    return 0;
  }
  return 1;
}

s32 k_dffCheckFadeMaterialAlpha(ProcessRecord* p) { return ctl(p) && ctl(p)->fadeProc ? 1 : 0; }

void k_dffFreeMaterialRgba(DffCtl* d) {
  if (d->savedColours) custom_free(d->savedColours);
  d->savedColours = nullptr;
  d->materialCount = 0;
}
