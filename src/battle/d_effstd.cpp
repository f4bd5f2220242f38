// The standard effect object: loading through a resource group, sub-instances, play, update, drawing
// and release. The command stream's reader and machine are in d_effstd_cmd.cpp.
#include "battle/d_effstd.h"

#include <cstdio>
#include <cstring>

#include "battle/d_effctl.h"
#include "battle/d_resctl.h"
#include "core/h_rwwrap.h"
#include "core/memory.h"
#include "core/vost.h"
#include "core/vosttask.h"
#include "core/vost_assert.h"
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rpmaterial.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwtexture.h"
#include "engine/plugins/rpdmorph.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpmorph.h"
#include "engine/plugins/rprandom.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rpusrdat.h"
#include "engine/plugins/rpuvanim.h"
#include "engine/plugins/rtanim.h"
#include "engine/plugins/rtdict.h"
#include "particles/rpprtstd.h"
#include "platform/kernel/kernel.h"

namespace {

// Animations advance by a fixed 1/60 s per update, whatever time has really passed, so the
// effect's speed follows the rate of D_EFFSTD_Update calls.
constexpr f32 kStep = 1.0f / 60.0f;

// The memory comes back zeroed, and the code relies on this for null pointers and cleared states.
// A count of zero also gives null, so callers treat null as a failure just when the count is not
// zero.
template <typename T>
T* alloc(u32 n) {
  return n ? static_cast<T*>(custom_calloc(n, sizeof(T), MEM_CATEGORY_GAME, "d_effstd", __LINE__)) : nullptr;
}
void release(void* p) {
  if (p) custom_free(p);
}

// ---- loading ----
s32 assign(const ResCtlTriple* t, ResCtlMember* m, void* owner) {
  auto* o = static_cast<D_EFFSTD*>(owner);
  switch (t->kind) {
    case RESKIND_TEXTURE:
      // The array was sized from the header's count. If its allocation failed, D_EFFSTD_Load set
      // the count to zero, so the member is skipped here instead of being written through null.
      if (o->fillTex >= o->numTex) return RESCTL_SKIP;
      m->dest = reinterpret_cast<void**>(&o->textures[o->fillTex++]);
      return RESCTL_OBJECT;
    case RESKIND_CLUMP:
      if (o->flags & EFFSTD_MODEL_ASSIGNED) {
        VOST_ASSERT_FAIL();
        return RESCTL_SKIP;
      }
      o->flags |= EFFSTD_MODEL_ASSIGNED;
      m->dest = reinterpret_cast<void**>(&o->raw);
      // The model is kept as raw bytes instead of a finished clump, because every sub-instance
      // reads its own clump from them.
      return RESCTL_RAW;
    case RESKIND_ANIMATION:
      if (o->fillAnim >= o->numAnim) return RESCTL_SKIP;
      m->dest = reinterpret_cast<void**>(&o->anims[o->fillAnim++]);
      return RESCTL_OBJECT;
    case RESKIND_DMORPH:
      if (o->fillDMorph >= o->numDMorph) return RESCTL_SKIP;
      m->dest = reinterpret_cast<void**>(&o->dmorphs[o->fillDMorph++]);
      return RESCTL_OBJECT;
    case RESKIND_COMMAND:
      // The object itself is given as the destination, and the callback gets it back as its
      // argument. A command stream read earlier is swept before the new one is stored.
      m->dest = reinterpret_cast<void**>(o);
      m->callback = [](void* arg, s32, s32, RwStream* s, const char* file, s32 member) {
        auto* obj = reinterpret_cast<D_EFFSTD*>(arg);
        D_EFFSTD_SweepCommand(&obj->cmd);
        if (!D_EFFSTD_StreamReadCommand(&obj->cmd, s, file, member)) obj->failed = 1;
      };
      return RESCTL_STREAM;
    case RESKIND_UVDICT:
      if (o->fillUVDict >= o->numUVDict) return RESCTL_SKIP;
      m->dest = reinterpret_cast<void**>(&o->uvDicts[o->fillUVDict++]);
      return RESCTL_OBJECT;
    default:
      VOST_ASSERT_FAIL();
      return RESCTL_SKIP;
  }
}

// ---- the model's tags ----
s32 intTag(RpUserDataArray* a, const char* name, bool say) {
  // Returns -1 when the array has another name or a form that cannot be used. A real tag is cut to
  // its low byte, so 0x101 reads as 1 and no tag can be mistaken for -1.
  if (!a || !a->name || std::strcmp(a->name, name) != 0) return -1;
  if (a->format != rpINTUSERDATA || a->numElements != 1) {
    if (say) std::printf("effstd : unknown format !!\n");
    VOST_ASSERT_FAIL();
    return -1;
  }
  return RpUserDataArrayGetInt(a, 0) & 0xFF;
}
s32 frameTag(const RwFrame* f, const char* name, bool say) {
  for (RwInt32 i = 0; i < RwFrameGetUserDataArrayCount(f); ++i) {
    const s32 v = intTag(RwFrameGetUserDataArray(f, i), name, say);
    if (v >= 0) return v;
  }
  return -1;
}
s32 materialTag(const RpMaterial* m) {
  for (RwInt32 i = 0; i < RpMaterialGetUserDataArrayCount(m); ++i) {
    const s32 v = intTag(RpMaterialGetUserDataArray(m, i), "EffMatID", true);
    if (v >= 0) return v;
  }
  return -1;
}
// A tag's place in the list is the order of its first sighting, and that place is later the index
// into the sub-instance's entries. Tags beyond EFFSTD_TAGS are dropped.
bool addOnce(u8* list, u8* count, s32 v) {
  for (u8 i = 0; i < *count; ++i)
    if (list[i] == v) return false;
  if (*count >= EFFSTD_TAGS) return false;
  list[(*count)++] = u8(v);
  return true;
}
// Visits a frame before its children and keeps duplicates, unlike addOnce. Tags 3, 5, 3 fill three
// places, and a search for 3 finds place 0. The walk in initClump must use this same order,
// because it pairs frames with places by position.
void frameTags(D_EFFSTD* o, RwFrame* f) {
  const s32 v = frameTag(f, "EffFrmID", false);
  if (v >= 0 && o->numFrameTag < EFFSTD_TAGS) o->frameTags[o->numFrameTag++] = u8(v);
  for (RwFrame* c = f->child; c; c = c->next) frameTags(o, c);
}

struct AtomicVisit {
  D_EFFSTD* o;
  EffSub* s;
};

// Collects what the whole effect needs to know from the first clump that arrives. Nothing in the
// clump is changed here; initAtomic does that for each sub-instance.
RpAtomic* analyseAtomic(RpAtomic* a, void* data) {
  D_EFFSTD* o = static_cast<D_EFFSTD*>(data);
  if (RpAtomicIsParticleEmitter(a)) o->flags |= EFFSTD_EMITTERS;
  RpGeometry* g = RpAtomicGetGeometry(a);
  if (g && g->numMorphTargets >= 2) o->flags |= EFFSTD_MORPHS;
  if (g)
    for (RwInt32 i = 0; i < g->matList.numMaterials; ++i) {
      const s32 v = materialTag(g->matList.materials[i]);
      if (v >= 0) addOnce(o->materialTags, &o->numMaterialTag, v);
    }
  if (RwFrame* f = RpAtomicGetFrame(a)) {
    const s32 v = frameTag(f, "EffAtmID", true);
    if (v >= 0) addOnce(o->atomicTags, &o->numAtomicTag, v);
  }
  return a;
}

void analyse(D_EFFSTD* o, RpClump* c) {
  RpClumpForAllAtomics(c, analyseAtomic, o);
  // Without a command stream, the end of an animation has to end the effect, and these flags say
  // which kinds count. The atomics must be visited first, since EFFSTD_MORPHS is set there.
  if (!(o->flags & EFFSTD_COMMAND)) {
    if (o->numAnim) o->flags |= EFFSTD_END_HANIM;
    if (o->numDMorph) o->flags |= EFFSTD_END_DMORPH;
    if (o->flags & EFFSTD_MORPHS) o->flags |= EFFSTD_END_MORPH;
  }
  frameTags(o, RpClumpGetFrame(c));
  o->flags |= EFFSTD_ANALYSED;
}

// ---- model initialisation ----
bool g_morphChanged;
// Stands in front of the default morph callback to leave a mark when it runs. stepAtomic clears
// the mark before adding time and reads it afterwards.
RwReal morphStep(RpAtomic* a, RwReal time) {
  g_morphChanged = true;
  return DefaultGeomAnimCB(a, time);
}

RpAtomicCallBackRender g_emitterRender;
// Emitters are drawn with the depth test on and depth writing off, so solid objects hide particles
// but particles do not hide what is drawn after them. Both states are put back for the atomics
// that follow.
RpAtomic* emitterRender(RpAtomic* a) {
  RwInt32 ztest = 0, zwrite = 0;
  RwRenderStateGet(rwRENDERSTATEZTESTENABLE, &ztest);
  RwRenderStateGet(rwRENDERSTATEZWRITEENABLE, &zwrite);
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(intptr_t(1)));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(intptr_t(0)));
  if (g_emitterRender) g_emitterRender(a);
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(intptr_t(ztest)));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(intptr_t(zwrite)));
  return a;
}

// Null clears the flag bit and any other pointer sets it. initAtomic clears it when the model
// arrives, and D_EFFSTD_Request sets it for emitters without an atomic tag.
RpPrtStdEmitter* emit(RpAtomic*, RpPrtStdEmitter* e, void* on) {
  if (on) e->flag |= 0x08;
  else e->flag &= ~0x08u;
  return e;
}

RtAnimInterpolator* uvLoop(RtAnimInterpolator* i, void* data) {
  static_cast<EffSub*>(data)->state &= ~EFFSUB_UVANIM_LOOP;
  return i;
}

RpAtomic* initAtomic(RpAtomic* a, void* data) {
  auto* v = static_cast<AtomicVisit*>(data);
  D_EFFSTD* o = v->o;
  EffSub* s = v->s;
  RpGeometry* g = RpAtomicGetGeometry(a);
  const bool emitter = RpAtomicIsParticleEmitter(a);
  // Emitters are left out, so their materials are neither shared nor given new geometry flags.
  if (g && !emitter) {
    // One material per tag drives every triangle of that tag, so that one fade colours them all.
    for (RwInt32 t = 0; t < g->numTriangles; ++t) {
      RpMaterial* m = RpGeometryTriangleGetMaterial(g, &g->triangles[t]);
      const s32 tag = m ? materialTag(m) : -1;
      const s32 i = tag >= 0 ? D_EFFSTD_GetMaterialIndexID(o, tag) : -1;
      if (i < 0) continue;
      EffMaterialEntry& e = s->materials[i];
      // The first material seen with a tag becomes the one for that tag in this sub-instance.
      // Later triangles that carry the same tag on another material are moved over to it.
      if (!e.material) {
        e.material = m;
        for (s32 k = 0; k < 8; ++k)
          if (RtAnimInterpolator* in = RpMaterialUVAnimGetInterpolator(m, u32(k))) RtAnimInterpolatorSetAnimLoopCallBack(in, uvLoop, s);
      } else if (e.material != m) {
        // A triangle's material decides which mesh it belongs to, so the polygons are locked for
        // the change and the meshes are rebuilt on unlocking.
        RpGeometryLock(g, rpGEOMETRYLOCKPOLYGONS);
        RpGeometryTriangleSetMaterial(g, &g->triangles[t], e.material);
        RpGeometryUnlock(g);
      }
    }
    // Without the modulate flag the colours written by D_EFFSTD_UpdateLists would not show.
    // Lighting is switched off for the same geometry.
    g->flags = (g->flags | rpGEOMETRYMODULATEMATERIALCOLOR) & ~rpGEOMETRYLIGHT;
  }
  if (RwFrame* f = RpAtomicGetFrame(a)) {
    const s32 tag = frameTag(f, "EffAtmID", false);
    const s32 i = tag >= 0 ? D_EFFSTD_GetAtomicIndexID(o, tag) : -1;
    if (i >= 0 && !s->atomics[i].atomic) s->atomics[i].atomic = a;
  }
  if (emitter) {
    // The test keeps emitterRender from being saved as its own target, which would make it call
    // itself without end.
    if (a->renderCallBack != emitterRender) {
      g_emitterRender = a->renderCallBack;
      a->renderCallBack = emitterRender;
    }
    RpPrtStdAtomicForAllEmitter(a, emit, nullptr);
  }
  if (g && g->numMorphTargets >= 2) {
    const s32 t = g->numMorphTargets;
    RpMorphGeometryCreateInterpolators(g, t);
    // Chains the morph targets into a ring. Four targets give 0 to 1, 1 to 2, 2 to 3 and 3 to 0,
    // each lasting 6 / 3 = 2 s. At least two targets are needed, or the division would be by zero.
    for (s32 k = 0; k < t; ++k) RpMorphGeometrySetInterpolator(g, k, k, (k + 1) % t, 6.0f / f32(t - 1));
    RpMorphGeometrySetCallBack(g, morphStep);
    RpMorphAtomicSetCurrentInterpolator(a, 0);
  }
  return a;
}

// The entry arrays must already be allocated to the sizes found by analyse. The root frame is
// reset first, so that the place where the model was built does not shift the effect.
void initClump(D_EFFSTD* o, EffSub* s) {
  RwFrame* f = RpClumpGetFrame(s->clump);
  if (f) {
    RwFrameSetIdentity(f);
    RwFrameUpdateObjects(f);
  }
  for (u8 i = 0; i < o->numFrameTag; ++i) s->frames[i] = {nullptr, 1.0f, 0.0f, 0};
  // Every tagged frame fills its tag's entry, in the order the tags were collected.
  struct Fill {
    D_EFFSTD* o;
    EffSub* s;
    u8 next;
    static void walk(Fill* fl, RwFrame* fr) {
      const s32 v = frameTag(fr, "EffFrmID", false);
      // Advances one place per tagged frame, and the bound keeps it inside the array when the
      // model has more tagged frames than were collected.
      if (v >= 0 && fl->next < fl->o->numFrameTag) fl->s->frames[fl->next++].frame = fr;
      for (RwFrame* c = fr->child; c; c = c->next) walk(fl, c);
    }
  } fill{o, s, 0};
  if (f) Fill::walk(&fill, f);
  AtomicVisit v{o, s};
  RpClumpForAllAtomics(s->clump, initAtomic, &v);
}

// Runs once, when the loader has ended. The flags set here decide whether the effect plays a
// model, a command stream or both, so instances should be created after it.
void finishLoad(D_EFFSTD* o) {
  if (o->failed) {
    // A member was refused: the effect is ready with nothing to play.
    D_EFFSTD_SweepCommand(&o->cmd);
    return;
  }
  if (o->raw) o->flags |= EFFSTD_MODEL;
  if (o->cmd.count) o->flags |= EFFSTD_COMMAND;
  // The create section runs once for the whole effect, without a sub-instance. The child list is
  // emptied beforehand, and the loop below loads whatever children the run leaves in it.
  if ((o->flags & EFFSTD_COMMAND) && o->cmd.create != EFFCMD_NO_LABEL) {
    release(o->children);
    o->children = nullptr;
    o->numChild = 0;
    o->childCap = 0;
    EffThread t{};
    t.pc = o->cmd.create;
    t.selEffect = 0xFFFF;
    t.selSub = t.selFrame = t.selAtomic = t.selMaterial = 255;
    D_EFFSTD_ThreadWork(o, nullptr, &t);
  }
  for (u8 i = 0; i < o->numChild; ++i) D_EFFCTL_Load(o->children[i].id);
}

// Called when the animation wraps round. Clearing the bit is how play learns that an effect
// without commands has run through once; dmorphLoop does the same for its kind.
RtAnimInterpolator* hanimLoop(RtAnimInterpolator* i, void* data) {
  static_cast<EffSub*>(data)->state &= ~EFFSUB_HANIM_LOOP;
  return i;
}
RpAtomic* dmorphLoop(RpAtomic* a, void* data) {
  static_cast<EffSub*>(data)->state &= ~EFFSUB_DMORPH_LOOP;
  return a;
}

// Looks at the direct children of the frame and takes the first hierarchy found. One on the root
// itself or further down is not seen.
RpHAnimHierarchy* findHierarchy(RwFrame* f) {
  for (RwFrame* c = f ? f->child : nullptr; c; c = c->next)
    if (RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(c)) return h;
  return nullptr;
}
RpAtomic* giveHierarchy(RpAtomic* a, void* h) {
  RpGeometry* g = RpAtomicGetGeometry(a);
  if (g && RpSkinGeometryGetSkin(g)) RpSkinAtomicSetHAnimHierarchy(a, static_cast<RpHAnimHierarchy*>(h));
  return a;
}

// D_EFFSTD_Request hides an effect that has commands. It becomes visible here, after its commands
// have run for the first time, so the state before them is not drawn.
void runMain(D_EFFSTD* o, EffSub* s) {
  const s32 r = D_EFFSTD_ThreadWork(o, s, &s->threads[0]);
  if (r == 1) s->state |= EFFSUB_FINISHED;
  else s->state |= EFFSUB_VISIBLE;
}

RpAtomic* stepAtomic(RpAtomic* a, void* data) {
  auto* v = static_cast<AtomicVisit*>(data);
  if (RpAtomicIsParticleEmitter(a)) RpPrtStdAtomicUpdate(a, reinterpret_cast<void*>(&const_cast<f32&>(kStep)));
  RpGeometry* g = RpAtomicGetGeometry(a);
  if (!g || g->numMorphTargets < 2) return a;
  EffAtomicEntry* entry = nullptr;
  for (u8 i = 0; i < v->o->numAtomicTag; ++i)
    if (v->s->atomics[i].atomic == a) entry = &v->s->atomics[i];
  // A tagged atomic morphs just while its bit 1 is set, whereas one without a tag morphs all the
  // time.
  if (entry && !(entry->flags & 1)) return a;
  g_morphChanged = false;
  RpMorphAtomicAddTime(a, kStep);
  // Bit 2 is dropped when the morph has just moved on and now stands at the wanted interpolator.
  // Without the mark from morphStep, an atomic already standing there would count as arrived at
  // once.
  if (entry && g_morphChanged && (entry->flags & 2) && RpMorphAtomicGetCurrentInterpolator(a) == entry->target)
    entry->flags &= u8(~2);
  return a;
}

RpAtomic* dmorphAdd(RpAtomic* a, void*) {
  RpDMorphAtomicAddTime(a, kStep);
  return a;
}

// Time is added before the end is tested, so a loop callback fired in this step ends the effect in
// this same step.
void play(D_EFFSTD* o, EffSub* s) {
  if (s->clump) {
    RwFrame* f = RpClumpGetFrame(s->clump);
    if (f && RwFrameGetParent(f)) RwFrameUpdateObjects(f);
    D_EFFSTD_UpdateLists(o, s);
    if (s->state & EFFSUB_HANIM) {
      if (RpHAnimHierarchy* h = findHierarchy(f)) {
        RtAnimInterpolatorAddAnimTime(h->currentAnim, kStep);
        RpHAnimHierarchyUpdateMatrices(h);
      }
    }
    if (s->state & EFFSUB_DMORPH) RpClumpForAllAtomics(s->clump, dmorphAdd, nullptr);
    if (o->flags & (EFFSTD_EMITTERS | EFFSTD_MORPHS)) {
      AtomicVisit v{o, s};
      RpClumpForAllAtomics(s->clump, stepAtomic, &v);
    }
  }
  // The first flagged animation to run through ends the effect, even if another is still going.
  // With no end flag set, this branch leaves the effect playing.
  if (!(o->flags & EFFSTD_COMMAND)) {
    if (((o->flags & EFFSTD_END_HANIM) && !(s->state & EFFSUB_HANIM_LOOP)) ||
        ((o->flags & EFFSTD_END_DMORPH) && !(s->state & EFFSUB_DMORPH_LOOP)) ||
        ((o->flags & EFFSTD_END_MORPH) && !(s->state & EFFSUB_MORPH))) {
      D_EFFSTD_Finish(o, s);
      return;
    }
  } else if (s->threads && s->threadCount) {
    runMain(o, s);
  } else {
    s->state |= EFFSUB_FINISHED;
  }
  if (s->state & EFFSUB_FINISHED) D_EFFSTD_Finish(o, s);
}

void destroyClump(RpClump* c) {
  if (!c) return;
  D_VOST_CheckFrameDestroy(RpClumpGetFrame(c));
  RpClumpDestroy(c);
}

// Waits for a model read still in the reader's hands and destroys what it delivers, so that nothing
// reads the raw model after it is freed and the late model does not leak.
void dropPendingRead(EffSub* s) {
  if (!s->req) return;
  s32 fin = 0;
  RwStream* back = nullptr;
  void* c = nullptr;
  // The number of turns is limited, so releasing an effect cannot hang for good on a read that
  // does not finish.
  for (s32 k = 0; k < 100000 && !fin; ++k) {
    c = __H_SyncRwWrap(s->req, &fin, &back);
    if (!fin) {
      H_RwTextureReadControl();
      H_RWWRAP_RESUME();  // the reader works in the vertical-sync wait, as in the main loop
      ee_wait_vsync();
      H_RWWRAP_SUSPEND();
    }
  }
  destroyClump(static_cast<RpClump*>(c));
  s->req = nullptr;
  // Closed after the wait, because the reader takes the model's bytes from this stream.
  if (s->stream) RwStreamClose(s->stream, nullptr);
  s->stream = nullptr;
}

}  // namespace

// Returns null for an id out of range, or when the object or its loader cannot be made. Loading
// goes on afterwards, and D_EFFSTD_Update must keep being called for it to complete.
D_EFFSTD* D_EFFSTD_Load(ProcessRecord* parent, s32 id) {
  if (id < 0 || id >= EFFSTD_HEADS) return nullptr;
  auto* o = alloc<D_EFFSTD>(1);
  if (!o) return nullptr;
  o->id = id;
  o->cmd = {nullptr, 0, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL, EFFCMD_NO_LABEL};
  o->loader = D_RESCTL_StartProc(parent, d_effstd_head[size_t(id)].data(), 128);
  if (!o->loader) {
    release(o);
    return nullptr;
  }
  const ResCtlParsedHead* h = D_RESCTL_GetHeader(o->loader);
  // Members are counted before anything is allocated, because assign hands out addresses inside
  // these arrays and they must not move later. The counts stop at 255 to stay within a byte.
  for (u32 m = 0; m < h->members; ++m) {
    const u8 k = h->triple[m].kind;
    if (k == RESKIND_TEXTURE && o->numTex < 255) ++o->numTex;
    if (k == RESKIND_ANIMATION && o->numAnim < 255) ++o->numAnim;
    if (k == RESKIND_DMORPH && o->numDMorph < 255) ++o->numDMorph;
    if (k == RESKIND_UVDICT && o->numUVDict < 255) ++o->numUVDict;
  }
  o->textures = alloc<RwTexture*>(o->numTex);
  o->anims = alloc<RtAnimAnimation*>(o->numAnim);
  o->dmorphs = alloc<RpDMorphAnimation*>(o->numDMorph);
  o->uvDicts = alloc<RtDict*>(o->numUVDict);
  if ((o->numTex && !o->textures) || (o->numAnim && !o->anims) || (o->numDMorph && !o->dmorphs) ||
      (o->numUVDict && !o->uvDicts)) {
    // With the counts at zero, assign skips these members and the loops in D_EFFSTD_Release touch
    // no missing array. The failed mark makes finishLoad leave the effect empty.
    o->numTex = o->numAnim = o->numDMorph = o->numUVDict = 0;
    o->failed = 1;
  }
  D_RESCTL_Assign(o->loader, assign, o);
  return o;
}

// The loader pointer is cleared by D_EFFSTD_Update, so this stays 0 until an update has seen the
// load end. A failed load also becomes ready, and children still loading hold it back.
s32 D_EFFSTD_GetReady(D_EFFSTD* o) {
  if (!o || o->loader) return 0;
  for (u8 i = 0; i < o->numChild; ++i)
    if (D_EFFCTL_SyncLoad(o->children[i].id)) return 0;
  return 1;
}

// Returns null for a count of zero or when memory runs out. The models are still being read on
// return; D_EFFSTD_GetReadyInstance tells when they have arrived.
EffSub* D_EFFSTD_CreateInstance(D_EFFSTD* o, s32 n) {
  auto* subs = alloc<EffSub>(u32(n));
  if (!subs) return nullptr;
  for (s32 k = 0; k < n; ++k) {
    EffSub* s = &subs[k];
    if (o->numChild) {
      s->children = alloc<EffInstance*>(o->numChild);
      for (u8 i = 0; s->children && i < o->numChild; ++i)
        s->children[i] = static_cast<EffInstance*>(D_EFFCTL_CreateInstance(o->children[i].id, o->children[i].subs));
    }
    if (o->flags & EFFSTD_COMMAND) {
      // An init section runs at once on a temporary thread. Without one, a single thread is
      // allocated here so that the main section has something to run on.
      if (o->cmd.init != EFFCMD_NO_LABEL) {
        EffThread t{};
        t.pc = o->cmd.init;
        t.selEffect = 0xFFFF;
        t.selSub = t.selFrame = t.selAtomic = t.selMaterial = 255;
        D_EFFSTD_ThreadWork(o, s, &t);
      } else {
        s->threads = alloc<EffThread>(1);
        s->threadCount = s->threads ? 1 : 0;
      }
    }
    if ((o->flags & EFFSTD_MODEL) && o->raw) {
      RwMemory mem{o->raw->data, o->raw->size};
      s->stream = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
      if (s->stream && RwStreamFindChunk(s->stream, rwID_CLUMP, nullptr, nullptr))
        s->req = __H_ReqRwWrapRead(RWWRAP_CLUMP, "", nullptr, 0, s->stream, nullptr, 0, nullptr, nullptr,
                                   o->numUVDict ? o->uvDicts[0] : nullptr);
      // No read was started, so nothing else would close the stream. The sub-instance carries on
      // without a model.
      if (!s->req && s->stream) {
        RwStreamClose(s->stream, nullptr);
        s->stream = nullptr;
      }
    }
  }
  return subs;
}

// A request is cleared when its read ends, even if no clump came of it, so a failed model counts
// as ready too.
s32 D_EFFSTD_GetReadyInstance(D_EFFSTD*, EffSub* subs, s32 n) {
  for (s32 k = 0; k < n; ++k)
    if (subs[k].req) return 0;
  return 1;
}

// Quietly does nothing without a clump, without a hierarchy, or for an animation that is out of
// range or was not delivered.
void D_EFFSTD_SetAnim(D_EFFSTD* o, EffSub* s, s32 n) {
  if (!s->clump || n < 0 || n >= o->numAnim || !o->anims[n]) return;
  RpHAnimHierarchy* h = findHierarchy(RpClumpGetFrame(s->clump));
  if (!h) return;
  RpClumpForAllAtomics(s->clump, giveHierarchy, h);
  RtAnimInterpolatorSetCurrentAnim(h->currentAnim, o->anims[n]);
  RpHAnimHierarchyAttach(h);
  h->flags = 0x3000;
  RtAnimInterpolatorSetAnimLoopCallBack(h->currentAnim, hanimLoop, s);
}

void D_EFFSTD_Request(D_EFFSTD* o, EffSub* subs, s32 index, RwFrame* parent, const RwMatrix* matrix) {
  EffSub* s = &subs[index];
  if (s->state & EFFSUB_PLAYING) return;
  // An effect that could not load plays nothing.
  if (!(o->flags & (EFFSTD_COMMAND | EFFSTD_MODEL))) return;
  // Assigned instead of added, so that bits left from the previous play, such as loop or finished
  // marks, do not end the new one early.
  s->state = EFFSUB_PLAYING | EFFSUB_VISIBLE;
  RwFrame* f = s->clump ? RpClumpGetFrame(s->clump) : nullptr;
  // A parent takes precedence over a matrix. The frame must be free at this point, which
  // D_EFFSTD_Finish ensures by detaching it.
  if (f && parent) {
    if (RwFrameGetParent(f)) VOST_ASSERT_FAIL();
    else RwFrameAddChild(parent, f);
  } else if (f && matrix) {
    RwFrameTransform(f, matrix, rwCOMBINEREPLACE);
  }
  if (o->flags & EFFSTD_COMMAND) {
    s->state &= ~EFFSUB_VISIBLE;
    if (s->threads && s->threadCount && o->cmd.main != EFFCMD_NO_LABEL) {
      EffThread& t = s->threads[0];
      t = {};
      t.flags = 1;
      t.pc = o->cmd.main;
      t.selEffect = 0xFFFF;
      t.selSub = t.selFrame = t.selAtomic = t.selMaterial = 255;
    } else {
      // Nothing to run: the sub-instance finishes at its first update.
      release(s->threads);
      s->threads = nullptr;
      s->threadCount = 0;
    }
  } else if (s->clump) {
    if (o->flags & EFFSTD_END_HANIM) {
      D_EFFSTD_SetAnim(o, s, 0);
      if (RpHAnimHierarchy* h = findHierarchy(f)) {
        // The clock is rewound and the matrices rebuilt now, so that a sub-instance used again
        // does not start from the pose it ended in.
        RtAnimInterpolatorSetCurrentTime(h->currentAnim, 0.0f);
        RpHAnimHierarchyUpdateMatrices(h);
      }
      // The first bit makes play advance the animation, and the second stays set until the loop
      // callback reports the end.
      s->state |= EFFSUB_HANIM | EFFSUB_HANIM_LOOP;
    }
    if (o->flags & EFFSTD_END_DMORPH) {
      struct L {
        static RpAtomic* set(RpAtomic* a, void* d) {
          auto* st = static_cast<std::pair<D_EFFSTD*, EffSub*>*>(d);
          RpDMorphAtomicSetAnimation(a, st->first->dmorphs[0]);
          RpDMorphAtomicSetAnimLoopCallBack(a, dmorphLoop, st->second);
          RpGeometry* g = RpAtomicGetGeometry(a);
          const RwInt32 n = g ? RpDMorphGeometryGetNumDMorphTargets(g) : 0;
          for (RwInt32 k = 0; k < n; ++k) RpDMorphAtomicSetAnimFrameTime(a, k, 0.0f);
          return a;
        }
      };
      std::pair<D_EFFSTD*, EffSub*> st{o, s};
      if (o->dmorphs[0]) RpClumpForAllAtomics(s->clump, L::set, &st);
      s->state |= EFFSUB_DMORPH | EFFSUB_DMORPH_LOOP;
    }
    if (o->flags & EFFSTD_END_MORPH) s->state |= EFFSUB_MORPH;
  }
  if (s->clump) {
    struct L {
      static RpAtomic* start(RpAtomic* a, void* d) {
        auto* v = static_cast<AtomicVisit*>(d);
        // Atomics with a tag are left as they are. Just the untagged ones are started and rewound
        // here.
        for (u8 i = 0; i < v->o->numAtomicTag; ++i)
          if (v->s->atomics[i].atomic == a) return a;
        if (RpAtomicIsParticleEmitter(a)) {
          RpPrtStdAtomicForAllEmitter(a, emit, reinterpret_cast<void*>(1));
          RpRandom();
        }
        RpGeometry* g = RpAtomicGetGeometry(a);
        if (g && g->numMorphTargets >= 2) {
          RpMorphAtomicSetCurrentInterpolator(a, 0);
          RpMorphAtomicSetTime(a, 0.0f);
        }
        return a;
      }
    };
    AtomicVisit v{o, s};
    RpClumpForAllAtomics(s->clump, L::start, &v);
    for (u8 i = 0; i < o->numMaterialTag; ++i) {
      EffMaterialEntry& m = s->materials[i];
      // Stops a UV animation left running by an earlier play, and the next line winds it back to
      // its start.
      m.flags = 0;
      if (m.material) RpMaterialUVAnimSetCurrentTime(m.material, 0.0f);
    }
  }
}

s32 D_EFFSTD_Sync(D_EFFSTD*, EffSub* subs, s32 index) { return subs[index].state & EFFSUB_PLAYING; }

// Marks a playing sub-instance and returns 1. One that is not playing is left unmarked and gives
// 0.
s32 D_EFFSTD_Command(D_EFFSTD*, EffSub* subs, s32 index) {
  if (!(subs[index].state & EFFSUB_PLAYING)) return 0;
  subs[index].state |= EFFSUB_COMMAND;
  return 1;
}

RpClump* D_EFFSTD_GetClump(D_EFFSTD*, EffSub* subs, s32 index) { return subs[index].clump; }

void D_EFFSTD_SetSignalCB(D_EFFSTD*, EffSub* subs, s32 index, EffSignalCallBack cb, void* data) {
  subs[index].signal = cb;
  subs[index].signalData = data;
}

void D_EFFSTD_UpdateLists(D_EFFSTD* o, EffSub* s) {
  for (u8 i = 0; s->materials && i < o->numMaterialTag; ++i) {
    EffMaterialEntry& m = s->materials[i];
    if (!m.material) continue;
    if (m.left) {
      u8 out[4];
      for (s32 k = 0; k < 4; ++k) {
        // Moves by the remaining distance divided by the remaining steps. From 0 to 100 with 4
        // steps left, the values are 25, 50, 75 and 100, so the last step lands on the target.
        m.cur[k] += (f32(m.target[k]) - m.cur[k]) / f32(m.left);
        const f32 v = m.cur[k] < 0.0f ? 0.0f : m.cur[k] > 255.0f ? 255.0f : m.cur[k];
        out[k] = u8(v);
      }
      m.material->color = {out[0], out[1], out[2], out[3]};
      --m.left;
    }
    if (m.flags & 1) {
      RpMaterialUVAnimAddAnimTime(m.material, kStep);
      RpMaterialUVAnimApplyUpdate(m.material);
    }
  }
  for (u8 i = 0; s->frames && i < o->numFrameTag; ++i) {
    EffFrameEntry& f = s->frames[i];
    if (!f.left || !f.frame) continue;
    if (f.current != 0.0f) {
      // The frame's matrix already holds the earlier scaling, so just the change is applied. From
      // 1 to 2 in two steps, the factors are 1.5 and then about 1.333. A current scale of zero is
      // skipped because of the division, but its steps still count down.
      const f32 k = 1.0f + (f.target / f.current - 1.0f) / f32(f.left);
      const RwV3d v = {k, k, k};
      RwFrameScale(f.frame, &v, rwCOMBINEPOSTCONCAT);
      f.current *= k;
    }
    --f.left;
  }
}

// Call once per frame. It first completes the load, then takes in models that have arrived, and
// last plays, so a model is set up before its first step.
void D_EFFSTD_Update(D_EFFSTD* o, EffInstance* list) {
  if (o->loader) {
    // Asked before the loader pointer is dropped, because finishLoad depends on the result.
    if (D_RESCTL_Failed(o->loader)) o->failed = 1;
    if (D_RESCTL_Sync(o->loader) == 0) {
      o->loader = nullptr;
      finishLoad(o);
    }
  }
  for (EffInstance* in = list; in; in = in->next)
    for (u8 k = 0; k < in->count; ++k) {
      EffSub* s = &in->subs[k];
      if (!s->req) continue;
      s32 fin = 0;
      RwStream* back = nullptr;
      auto* c = static_cast<RpClump*>(__H_SyncRwWrap(s->req, &fin, &back));
      if (!fin) continue;
      s->req = nullptr;
      if (s->stream) RwStreamClose(s->stream, nullptr);
      s->stream = nullptr;
      if (!c) continue;
      s->clump = c;
      // Done for the first clump alone, since all of them come from the same bytes. It must
      // precede the allocations below, which take their sizes from the tag counts.
      if (!(o->flags & EFFSTD_ANALYSED)) analyse(o, c);
      s->frames = alloc<EffFrameEntry>(o->numFrameTag);
      s->atomics = alloc<EffAtomicEntry>(o->numAtomicTag);
      s->materials = alloc<EffMaterialEntry>(o->numMaterialTag);
      // Either all needed arrays exist or the model is given up, so later code can index an entry
      // without testing its array.
      if ((o->numFrameTag && !s->frames) || (o->numAtomicTag && !s->atomics) || (o->numMaterialTag && !s->materials)) {
        release(s->frames);
        release(s->atomics);
        release(s->materials);
        s->frames = nullptr;
        s->atomics = nullptr;
        s->materials = nullptr;
        destroyClump(c);
        s->clump = nullptr;
        continue;
      }
      initClump(o, s);
    }
  for (EffInstance* in = list; in; in = in->next)
    for (u8 k = 0; k < in->count; ++k)
      if (in->subs[k].state & EFFSUB_PLAYING) play(o, &in->subs[k]);
}

void D_EFFSTD_Render(D_EFFSTD* o, EffInstance* list) {
  if (!(o->flags & EFFSTD_MODEL)) return;
  static const s32 kStates[][2] = {{5, 1}, {6, 1}, {8, 1}, {7, 2}, {9, 1}, {10, 3}, {11, 4},
                                   {12, 1}, {13, 3}, {14, 1}, {16, 1}, {17, 0}, {20, 2}};
  // The states are set once for all sub-instances and are still in force on return.
  for (const auto& st : kStates) RwRenderStateSet(st[0], reinterpret_cast<void*>(intptr_t(st[1])));
  for (EffInstance* in = list; in; in = in->next)
    for (u8 k = 0; k < in->count; ++k) {
      EffSub& s = in->subs[k];
      if ((s.state & (EFFSUB_PLAYING | EFFSUB_VISIBLE)) == (EFFSUB_PLAYING | EFFSUB_VISIBLE) && s.clump)
        RpClumpRender(s.clump);
    }
}

// Detaching the frame keeps the clump out of the parent's tree and lets D_EFFSTD_Request attach it
// again. The clump itself is kept for the next play.
void D_EFFSTD_Finish(D_EFFSTD* o, EffSub* s) {
  s->state &= ~(EFFSUB_PLAYING | EFFSUB_FINISHED);
  if ((o->flags & EFFSTD_MODEL) && s->clump) {
    RwFrame* f = RpClumpGetFrame(s->clump);
    if (f && RwFrameGetParent(f)) RwFrameRemoveChild(f);
  }
}

// Needs the effect object for its flags and child count, so it must come before D_EFFSTD_Release.
// A playing sub-instance is finished first, which takes its frame off the parent before the clump
// is destroyed.
void D_EFFSTD_ReleaseInstance(D_EFFSTD* o, EffSub* subs, s32 n) {
  if (!subs) return;
  for (s32 k = 0; k < n; ++k) {
    EffSub* s = &subs[k];
    if (s->state & EFFSUB_PLAYING) D_EFFSTD_Finish(o, s);
    for (u8 i = 0; s->children && i < o->numChild; ++i)
      if (s->children[i]) D_EFFCTL_ReleaseInstance(s->children[i]);
    release(s->children);
    release(s->frames);
    release(s->atomics);
    release(s->materials);
    dropPendingRead(s);
    destroyClump(s->clump);
    release(s->threads);
  }
  release(subs);
}

void D_EFFSTD_Release(D_EFFSTD* o) {
  if (!o) return;
  // A loader still running is ended first: its members' destinations point into this object.
  if (o->loader) killProcess(o->loader);
  o->loader = nullptr;
  // Pairs with the D_EFFCTL_Load calls made in finishLoad, one for each child.
  for (u8 i = 0; i < o->numChild; ++i) D_EFFCTL_Release(o->children[i].id);
  release(o->children);
  // Instances must be gone by now, because a model read still under way takes its bytes from here.
  if (o->raw) {
    release(o->raw->data);
    release(o->raw);
  }
  // Slots can be null when a member was counted but not delivered, so each one is tested before it
  // is destroyed.
  for (u8 i = 0; i < o->numTex; ++i)
    if (o->textures[i]) RwTextureDestroy(o->textures[i]);
  for (u8 i = 0; i < o->numAnim; ++i)
    if (o->anims[i]) RtAnimAnimationDestroy(o->anims[i]);
  for (u8 i = 0; i < o->numDMorph; ++i)
    if (o->dmorphs[i]) RpDMorphAnimationDestroy(o->dmorphs[i]);
  for (u8 i = 0; i < o->numUVDict; ++i)
    if (o->uvDicts[i]) RtDictDestroy(o->uvDicts[i]);
  release(o->textures);
  release(o->anims);
  release(o->dmorphs);
  release(o->uvDicts);
  D_EFFSTD_SweepCommand(&o->cmd);
  release(o);
}

void D_EFFSTD_DebugDump(D_EFFSTD* o) {
  std::printf("[orig_clump:0x%08x][start:0x%08x][length:0x% 6d]\n", u32(uintptr_t(o->raw)),
              u32(uintptr_t(o->raw ? o->raw->data : nullptr)), o->raw ? s32(o->raw->size) : 0);
}

namespace {
// Returns the first match, or -1 when the tag was not collected. With duplicate frame tags, the
// later ones cannot be reached by id.
s32 find(const u8* list, u8 n, s32 id) {
  for (u8 i = 0; i < n; ++i)
    if (list[i] == id) return i;
  return -1;
}
}  // namespace

s32 D_EFFSTD_GetEffectIndexID(const D_EFFSTD* o, s32 id) {
  for (u8 i = 0; i < o->numChild; ++i)
    if (o->children[i].id == id) return i;
  return -1;
}
s32 D_EFFSTD_GetFrameIndexID(const D_EFFSTD* o, s32 id) { return find(o->frameTags, o->numFrameTag, id); }
s32 D_EFFSTD_GetAtomicIndexID(const D_EFFSTD* o, s32 id) { return find(o->atomicTags, o->numAtomicTag, id); }
s32 D_EFFSTD_GetMaterialIndexID(const D_EFFSTD* o, s32 id) { return find(o->materialTags, o->numMaterialTag, id); }
