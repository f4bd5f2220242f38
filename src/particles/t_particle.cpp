// The particle controller engine: the pattern table of loaded effects, their per-frame update on the
// millisecond clock, their drawing and the controls the rest of the game uses.
#include "particles/t_particle.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "core/h_cdvd.h"
#include "core/memory.h"
#include "engine/plugins/rphanim.h"
#include "engine/plugins/rpskin.h"
#include "engine/plugins/rtanim.h"
#include "engine/ps2/badma.h"
#include "particles/rpprtstd.h"
#include "particles/rpptank.h"

// Loads particle effects, keeps the registered ones in a fixed-size table, and updates and draws
// them. The engine has to be opened before an effect can be registered, and a newly registered
// effect stays idle until it is enabled. Each frame T_ParticleProcess advances the enabled effects
// by the elapsed time, and T_RenderParticle applies pending moves and blend settings before it
// draws one. Most controls only store a value in the object, its emitter or its tank, and that
// value takes effect at a later update or draw.
u32 _fEngineStart;
s32 _particle_pattern_max;
TParticlePattern* _pmtbl;
s32 _pmtbl_regcnt;
char* strbuff;
u32 lastAnimTime;
// Turns an index from 0 to 10 into a RenderWare blend function, one higher. The defaults 4 and 1
// give 5 and 2, source alpha and one, which adds the particles to the picture.
const s32 _BlendFunctions[11] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};

namespace {

RpAtomic* _GetFirstAtomic(RpAtomic* a, void* data) {
  *static_cast<RpAtomic**>(data) = a;
  // Returning null ends the walk over the atomics, which is what makes this the first one.
  return nullptr;
}

RpAtomic* _SetHierarchyForSkinAtomic(RpAtomic* a, void* data) {
  RpSkinAtomicSetHAnimHierarchy(a, static_cast<RpHAnimHierarchy*>(data));
  return a;
}

// Depth-first search for a hierarchy. The result has to start out null, because a found value is
// what stops the walk at each outer level as the recursion unwinds.
RwFrame* _GetChildFrameHierarchy(RwFrame* f, void* data) {
  auto** out = static_cast<RpHAnimHierarchy**>(data);
  if (RpHAnimHierarchy* h = RpHAnimFrameGetHierarchy(f)) {
    *out = h;
    return nullptr;
  }
  RwFrameForAllChildren(f, _GetChildFrameHierarchy, data);
  return *out ? nullptr : f;
}

// The folder of a path: everything up to and including its last separator.
size_t folderLength(const char* path) {
  // Both kinds of slash count: "effects/fire.dff" gives 8, and a bare file name gives 0.
  size_t n = 0;
  for (size_t i = 0; path[i]; ++i)
    if (path[i] == '/' || path[i] == '\\') n = i + 1;
  return n;
}

RpClump* _LoadDff(const char* path) {
  u32 size = 0;
  u8* image = H_NameToPtrCDvd(path, &size);
  if (!image || !size) return nullptr;
  RwMemory mem{image, size};
  RwStream* s = RwStreamOpen(rwSTREAMMEMORY, rwSTREAMREAD, &mem);
  if (!s) return nullptr;
  char folder[256];
  // Capping the folder at 200 characters leaves room in the buffer for the "textures/" that
  // follows.
  const size_t n = std::min(folderLength(path), size_t(200));
  std::memcpy(folder, path, n);
  std::snprintf(folder + n, sizeof folder - n, "textures/");
  // Textures are looked for beside the model while the clump is read: "effects/fire.dff" uses
  // "effects/textures/". The path is emptied again afterwards, so it does not affect later loads.
  RwImageSetPath(folder);
  RpClump* c = nullptr;
  // Set only for the duration of the read, because it points at the caller's string.
  _rpPrtStdStreamFile = path;
  if (RwStreamFindChunk(s, rwID_CLUMP, nullptr, nullptr)) c = RpClumpStreamRead(s);
  _rpPrtStdStreamFile = nullptr;
  RwImageSetPath("");
  RwStreamClose(s, nullptr);
  return c;
}

template <typename T>
T* emitterBlock(RpPrtStdEmitter* e, RwInt32 id) {
  // A property's place depends on the emitter class, so it is looked up; a negative offset means
  // the class lacks it, and the caller gets null.
  const RwInt32 o = RpPrtStdPropTabGetPropOffset(e->emtClass->propTab, id);
  return o < 0 ? nullptr : RPPRTSTDPROP<T>(e, o);
}

// Takes the parts of the effect the controls use; false when the clump carries no standard emitter.
bool takeParts(TParticleObject* o) {
  o->frame = RpClumpGetFrame(o->clump);
  o->numAtomics = RpClumpGetNumAtomics(o->clump);
  o->atomic = nullptr;
  // The walk leaves the pointer as it was when there are no atomics, hence the null set just
  // before.
  RpClumpForAllAtomics(o->clump, _GetFirstAtomic, &o->atomic);
  o->emitter = o->atomic ? RpPrtStdAtomicGetEmitter(o->atomic) : nullptr;
  if (!o->emitter) return false;
  o->emtClass = o->emitter->emtClass;
  o->prtClass = o->emitter->prtClass;
  o->emtStd = emitterBlock<RpPrtStdEmitterStandard>(o->emitter, rpPRTSTDPROPERTYCODEEMITTERSTANDARD);
  o->emtColor = emitterBlock<RpPrtStdEmitterPrtColor>(o->emitter, rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR);
  o->emtSize = emitterBlock<RpPrtStdEmitterPrtSize>(o->emitter, rpPRTSTDPROPERTYCODEEMITTERPRTSIZE);
  o->emtPTank = emitterBlock<RpPrtStdEmitterPTank>(o->emitter, rpPRTSTDPROPERTYCODEEMITTERPTANK);
  // Colour, size and tank blocks are optional and may stay null; the standard block is the one an
  // effect cannot do without.
  return o->emtStd != nullptr;
}

void takeBlend(TParticleObject* o) {
  if (o->emtPTank) {
    // The tank link holds blend functions; they are copied into the index fields as they stand.
    o->srcBlend = s16(o->emtPTank->srcBlend & 0xFFFF);
    o->destBlend = s16(o->emtPTank->dstBlend & 0xFFFF);
    o->vertexAlpha = o->emtPTank->vtxAlphaBlend;
  } else {
    o->srcBlend = 4;
    o->destBlend = 1;
    o->vertexAlpha = 1;
  }
  // Zero asks for the settings to be sent: T_RenderParticle pushes the blend when this field is
  // clear, which is why the blend setters clear it as well.
  o->blendPending = 0;
}

bool addEntry(TParticleObject* o) {
  if (!_fEngineStart || _pmtbl_regcnt + 1 > _particle_pattern_max) return false;
  _pmtbl[_pmtbl_regcnt] = {1, u16(_pmtbl_regcnt), o};
  ++_pmtbl_regcnt;
  // Marks the object as holding its clump, animation and texture, which tells T_ReleaseParticle to
  // destroy them.
  o->loadKind = 2;
  return true;
}

// Frees nothing. Most of these pointers lead into the clump, so they must not be used once it has
// been destroyed.
void forgetParts(TParticleObject* o) {
  o->frame = nullptr;
  o->atomic = nullptr;
  o->emitter = nullptr;
  o->emtClass = nullptr;
  o->prtClass = nullptr;
  o->emtStd = nullptr;
  o->emtColor = nullptr;
  o->emtSize = nullptr;
  o->emtPTank = nullptr;
  o->texture = nullptr;
}

RpAtomic* tankOf(TParticleObject* o) { return o->emtPTank ? o->emtPTank->pTank : nullptr; }

// Takes off at most one turn: 370 gives 10 and -370 gives -10, while exactly 360 stays as it is.
f32 fold(f32 a) {
  if (a > 360.0f) return a - 360.0f;
  if (a < -360.0f) return a + 360.0f;
  return a;
}

u8 colourByte(f32 v) {
  // Written as a negated test so that NaN also gives 0. The limits come before the cast because
  // converting an out-of-range float to a byte is undefined; fractions are cut off, so 127.9 gives
  // 127.
  if (!(v > 0.0f)) return 0;
  if (v >= 255.0f) return 255;
  return u8(v);
}

}  // namespace

void T_OpenParticleControlEngine(s32 max) {
  // A second call changes nothing, so the size given first stays in force.
  if (_fEngineStart) return;
  if (max < 1) max = 1;
  _pmtbl = static_cast<TParticlePattern*>(custom_calloc(u32(max), sizeof(TParticlePattern), 0x40000, "t_particle", 0));
  strbuff = static_cast<char*>(custom_calloc(1, 256, 0x40000, "t_particle", 0));
  // Both blocks or neither: if one allocation fails the other is freed and the engine stays
  // closed, which makes later registrations return 0.
  if (!_pmtbl || !strbuff) {
    if (_pmtbl) custom_free(_pmtbl);
    if (strbuff) custom_free(strbuff);
    _pmtbl = nullptr;
    strbuff = nullptr;
    return;
  }
  _particle_pattern_max = max;
  _pmtbl_regcnt = 0;
  _fEngineStart = 1;
}

// Only clears the globals and frees nothing; a later open allocates a new table.
void _T_ParticleControlEngineReset() {
  _fEngineStart = 0;
  _pmtbl = nullptr;
  strbuff = nullptr;
  _particle_pattern_max = 0;
  _pmtbl_regcnt = 0;
  lastAnimTime = 0;
}

void T_ParticleProcess(u32 ms) {
  if (!_fEngineStart) return;
  // The unsigned subtraction survives the clock wrapping: from 0xFFFFFFF6 to 10 is 20 ms, or 0.02
  // s.
  f32 dt = f32(u32(ms - lastAnimTime)) * 0.001f;
  // The DMA queue is drained before any emitter is updated, so the update does not run while
  // queued transfers are pending.
  _rwDMAWaitQueue();
  for (s32 i = 0; i < _pmtbl_regcnt; ++i) {
    TParticlePattern& p = _pmtbl[i];
    if (p.used && p.obj && p.obj->enabled && p.obj->atomic) RpPrtStdAtomicUpdate(p.obj->atomic, &dt);
    // Cleared for disabled effects too, so that `drawn` tells whether an effect has been rendered
    // since the last update.
    if (p.obj) p.obj->drawn = 0;
  }
  lastAnimTime = ms;
}

// The block comes zeroed, so the object starts without a load kind, which makes releasing it do
// nothing, and with its blend settings due to be sent at the first draw.
TParticleObject* T_CreateParticle() {
  auto* o = static_cast<TParticleObject*>(custom_calloc(1, sizeof(TParticleObject), 0x40000, "t_particle", 0));
  if (!o) return nullptr;
  o->visible = 1;
  o->vertexAlpha = 1;
  o->srcBlend = 4;
  o->destBlend = 1;
  return o;
}

void T_DeleteParticle(TParticleObject* o) {
  if (!o) return;
  T_ReleaseParticle(o);
  custom_free(o);
}

void T_ReleaseParticle(TParticleObject* o) {
  // A released object has load kind 0, so a second release returns here.
  if (!o || !o->loadKind) return;
  for (s32 i = 0; i < _pmtbl_regcnt;) {
    if (_pmtbl[i].obj != o) {
      ++i;
      continue;
    }
    // The entries behind move down one place, and `i` is not advanced because the next entry now
    // sits there. This also removes an object that was registered twice.
    for (s32 k = i; k + 1 < _particle_pattern_max; ++k) _pmtbl[k] = _pmtbl[k + 1];
    _pmtbl[_particle_pattern_max - 1] = {0, 0, nullptr};
    --_pmtbl_regcnt;
  }
  if (o->loadKind == 2) {
    // The emitter's texture goes first and its pointer is cleared; the call after it then takes
    // the texture off the tank's material. Both reach through the emitter, so they have to come
    // before the clump is destroyed.
    if (o->emtStd && o->emtStd->texture) {
      RwTextureDestroy(o->emtStd->texture);
      o->emtStd->texture = nullptr;
    }
    T_SetParticleTexture(o, nullptr);
    // The hierarchy belongs to the clump's frames and refers to the animation, so it is detached
    // before either of them goes.
    if (o->hierarchy) RpHAnimHierarchyDetach(o->hierarchy);
    o->hierarchy = nullptr;
    if (o->anim) RtAnimAnimationDestroy(o->anim);
    o->anim = nullptr;
    if (o->clump) RpClumpDestroy(o->clump);
    o->clump = nullptr;
  }
  forgetParts(o);
  o->loadKind = 0;
}

s32 _ClumpAttachAnimation(TParticleObject* o) {
  if (!o->anim || !o->clump) return 0;
  RpHAnimHierarchy* h = nullptr;
  // The walk begins with the children of the clump's frame.
  if (RwFrame* f = RpClumpGetFrame(o->clump)) RwFrameForAllChildren(f, _GetChildFrameHierarchy, &h);
  o->hierarchy = h;
  // A clump without a hierarchy still returns 1; the animation is kept, but T_RenderParticle will
  // not advance it.
  if (!h) return 1;
  RpClumpForAllAtomics(o->clump, _SetHierarchyForSkinAtomic, h);
  RtAnimInterpolatorSetCurrentAnim(h->currentAnim, o->anim);
  RpHAnimHierarchyAttach(h);
  h->flags = 0x1000;
  return 1;
}

s32 T_RegistParticleDFF(TParticleObject* o, const char* path) {
  // Room in the table is checked before loading, so the addEntry call at the end cannot fail for
  // lack of space.
  if (!o || !path || !_fEngineStart || _pmtbl_regcnt + 1 > _particle_pattern_max) return 0;
  RpClump* c = _LoadDff(path);
  if (!c) return 0;
  o->clump = c;
  char anm[256];
  std::snprintf(anm, sizeof anm, "%s", path);
  // The animation is expected beside the model under the same name: "effects/fire.dff" leads to
  // "effects/fire.anm".
  if (char* dot = std::strrchr(anm, '.')) *dot = 0;
  if (std::strlen(anm) + 4 < sizeof anm) std::strcat(anm, ".anm");
  // A missing animation is not an error; the effect is then registered without one.
  o->anim = H_NameToPtrCDvd(anm, nullptr) ? RtAnimAnimationRead(anm) : nullptr;
  if (o->anim) _ClumpAttachAnimation(o);
  o->animTime = 0.0f;
  // A clump without a standard emitter is not an effect: it goes again rather than being registered.
  if (!takeParts(o)) {
    // Set by hand because T_ReleaseParticle ignores objects without a load kind. The object is not
    // in the table yet, so only its resources are freed.
    o->loadKind = 2;
    T_ReleaseParticle(o);
    return 0;
  }
  o->texture = nullptr;
  // The texture that came with the file is given up here, and the effect has none until
  // T_SetParticleTexture supplies it.
  if (o->emtStd->texture) {
    RwTextureDestroy(o->emtStd->texture);
    o->emtStd->texture = nullptr;
  }
  T_SetVisibleParticle(o, 1);
  o->enabled = 0;
  takeBlend(o);
  addEntry(o);
  return 1;
}

// Registers a clump that the caller has already put in the object, and keeps the emitter's own
// texture. From then on the object holds the clump, and T_ReleaseParticle destroys it.
s32 T_RegistParticleDFF_SYNC(TParticleObject* o) {
  if (!o || !o->clump || !_fEngineStart || _pmtbl_regcnt + 1 > _particle_pattern_max) return 0;
  if (!takeParts(o)) return 0;
  o->texture = o->emtStd->texture;
  T_SetVisibleParticle(o, 1);
  o->enabled = 0;
  takeBlend(o);
  addEntry(o);
  return 1;
}

void T_RenderParticle(TParticleObject* o) {
  if (!o || !o->atomic) return;
  if (o->movePending) T_PrtStdEmitterMove(o);
  void* src = nullptr;
  void* dst = nullptr;
  // The two blend states are saved and put back after drawing. Culling and the depth states set
  // below are not, so a caller that depends on them has to set them again.
  RwRenderStateGet(rwRENDERSTATESRCBLEND, &src);
  RwRenderStateGet(rwRENDERSTATEDESTBLEND, &dst);
  bool push = !o->blendPending;
  if (o->attrCount > 0) {
    o->vertexAlpha = 1;
    // Attribute values count from 1: 5 becomes index 4, and 0 becomes -1, which the range test
    // below skips.
    o->srcBlend = s16(o->attrSrcBlend - 1);
    o->destBlend = s16(o->attrDestBlend - 1);
    o->blendPending = 0;
    push = true;
  }
  if (push) {
    RwRenderStateSet(rwRENDERSTATECULLMODE, reinterpret_cast<void*>(intptr_t(1)));
    if (RpAtomic* tank = tankOf(o)) {
      RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(tank);
      t->publicData.vertexAlphaBlend = o->vertexAlpha;
      // An index outside the table (an attribute that is missing or out of range) keeps the tank's
      // blend as it is.
      if (o->srcBlend >= 0 && o->srcBlend < 11) t->publicData.srcBlend = _BlendFunctions[o->srcBlend];
      if (o->destBlend >= 0 && o->destBlend < 11) t->publicData.dstBlend = _BlendFunctions[o->destBlend];
      // Tells the tank's set-up writer to refresh its blend registers at the next instancing.
      t->instFlags |= rpPTANKIFLAGALPHABLENDING;
    }
  }
  RwRenderStateSet(rwRENDERSTATEZTESTENABLE, reinterpret_cast<void*>(intptr_t(1)));
  RwRenderStateSet(rwRENDERSTATEZWRITEENABLE, reinterpret_cast<void*>(intptr_t(0)));
  if (o->atomic->renderCallBack) o->atomic->renderCallBack(o->atomic);
  RwRenderStateSet(rwRENDERSTATESRCBLEND, src);
  RwRenderStateSet(rwRENDERSTATEDESTBLEND, dst);
  o->drawn = 1;
  if (o->anim && o->hierarchy) {
    // The skeleton advances a fixed sixtieth of a second per draw, independent of the clock used
    // by T_ParticleProcess, so drawing twice in a frame moves it twice.
    o->animStep = 0.016666666f;
    RtAnimInterpolatorAddAnimTime(o->hierarchy->currentAnim, o->animStep);
    RpHAnimHierarchyUpdateMatrices(o->hierarchy);
    o->animTime += o->animStep;
  }
}

void T_SetEnabledParticle(TParticleObject* o, s32 on) {
  if (o) o->enabled = u32(on);
}
s32 T_GetEnabledParticle(TParticleObject* o) { return o ? s32(o->enabled) : 0; }

// Sets the emitter's render flag, separately from `enabled`, so a hidden effect can still be
// updated.
void T_SetVisibleParticle(TParticleObject* o, s32 on) {
  if (!o) return;
  o->visible = u32(on);
  if (o->emitter) {
    if (on)
      o->emitter->flag |= rpPRTSTDEMITTERFLAGRENDER;
    else
      o->emitter->flag &= ~rpPRTSTDEMITTERFLAGRENDER;
  }
}

// Clears only the emission flag and leaves existing particles alone; T_ClearParticle is the call
// that empties the active batch.
void T_StopParticle(TParticleObject* o) {
  if (o && o->emitter) o->emitter->flag &= ~rpPRTSTDEMITTERFLAGEMIT;
}
void T_RestartParticle(TParticleObject* o) {
  if (o && o->emitter) o->emitter->flag |= rpPRTSTDEMITTERFLAGEMIT;
}
void T_ClearParticle(TParticleObject* o) {
  if (o && o->emitter && o->emitter->activeBatch) o->emitter->activeBatch->numPrt = 0;
}
// From here to the rotation setters the object is used without a null test, so the caller has to
// pass a valid one.
void T_SetAlphaParticle(TParticleObject* o, s32 on) {
  o->vertexAlpha = on;
  o->blendPending = 0;
}
s32 T_GetAlphaParticle(TParticleObject* o) { return o->vertexAlpha; }
void T_SetSrcBlendParticle(TParticleObject* o, s32 index) {
  o->srcBlend = s16(index);
  o->blendPending = 0;
}
void T_SetDestBlendParticle(TParticleObject* o, s32 index) {
  o->destBlend = s16(index);
  o->blendPending = 0;
}
void T_AlphaStateParticle(TParticleObject* o) { o->blendPending = 0; }
// Does not mark a move as pending, so the frame stays where it is until a setter or an explicit
// move follows.
void T_ZeroEmitterParticle(TParticleObject* o) { o->px = o->py = o->pz = o->rx = o->ry = o->rz = 0.0f; }
// The position and rotation setters only store the value; the frame moves at the next
// T_RenderParticle, so several can be combined into one move.
void T_SetEmiiterParticlePX(TParticleObject* o, f32 v) {
  o->px = v;
  o->movePending = 1;
}
void T_SetEmiiterParticlePY(TParticleObject* o, f32 v) {
  o->py = v;
  o->movePending = 1;
}
void T_SetEmiiterParticlePZ(TParticleObject* o, f32 v) {
  o->pz = v;
  o->movePending = 1;
}
// Angles are in degrees, as RwFrameRotate expects.
void T_SetEmiiterParticleRX(TParticleObject* o, f32 d) {
  o->rx = fold(d);
  o->movePending = 1;
}
void T_SetEmiiterParticleRY(TParticleObject* o, f32 d) {
  o->ry = fold(d);
  o->movePending = 1;
}
void T_SetEmiiterParticleRZ(TParticleObject* o, f32 d) {
  o->rz = fold(d);
  o->movePending = 1;
}

void T_SetParticleColorRGBA(TParticleObject* o, f32 r, f32 g, f32 b, f32 a) {
  if (!o || !o->emtStd) return;
  const RwRGBA c{colourByte(r), colourByte(g), colourByte(b), colourByte(a)};
  // The colour is kept in step in three places: the emitter, the tank's constant colour and the
  // tank's material.
  o->emtStd->prtColor = c;
  if (RpAtomic* tank = tankOf(o)) {
    RpPTankAtomicExtPrv* t = RpPTankAtomicGetExt(tank);
    t->publicData.cColor = c;
    if (tank->geometry && tank->geometry->matList.numMaterials > 0)
      _rpMaterialListGetMaterial(&tank->geometry->matList, 0)->color = c;
    // Asks the tank to write its constant colour again; without it, data already instanced would
    // keep the old one.
    t->instFlags |= rpPTANKIFLAGCNSCOLOR;
  }
}
f32 T_GetParticleColorR(TParticleObject* o) { return o && o->emtStd ? f32(o->emtStd->prtColor.red) : 0.0f; }
f32 T_GetParticleColorG(TParticleObject* o) { return o && o->emtStd ? f32(o->emtStd->prtColor.green) : 0.0f; }
f32 T_GetParticleColorB(TParticleObject* o) { return o && o->emtStd ? f32(o->emtStd->prtColor.blue) : 0.0f; }
f32 T_GetParticleColorA(TParticleObject* o) { return o && o->emtStd ? f32(o->emtStd->prtColor.alpha) : 0.0f; }

// Does not destroy the previous texture. T_ReleaseParticle destroys the one set here, so the
// caller hands over a reference with it.
void T_SetParticleTexture(TParticleObject* o, RwTexture* texture) {
  if (!o) return;
  if (o->emtStd) o->emtStd->texture = texture;
  o->texture = texture;
  if (RpAtomic* tank = tankOf(o))
    if (tank->geometry && tank->geometry->matList.numMaterials > 0)
      RpMaterialSetTexture(_rpMaterialListGetMaterial(&tank->geometry->matList, 0), texture);
}
RwTexture* T_GetParticleTexture(TParticleObject* o) { return o && o->emtStd ? o->emtStd->texture : nullptr; }

void T_PrtStdEmitterMove(TParticleObject* o) { _T_PrtStdEmitterMove(o, o->px, o->py, o->pz, o->rx, o->ry, o->rz); }

void _T_PrtStdEmitterMove(TParticleObject* o, f32 px, f32 py, f32 pz, f32 rx, f32 ry, f32 rz) {
  RwFrame* f = o ? o->frame : nullptr;
  if (!f) return;
  RwMatrix* m = RwFrameGetMatrix(f);
  // The position is cleared first so that the rotations turn the frame in place and do not swing
  // it round the origin.
  m->pos = {0.0f, 0.0f, 0.0f};
  RwMatrixTolerance tol;
  RwEngineGetMatrixTolerances(&tol);
  // The matrix was edited directly, so its type flags have to be worked out again before it is
  // combined with others.
  RwMatrixOptimize(m, &tol);
  RwFrameUpdateObjects(f);
  const RwV3d x{1, 0, 0}, y{0, 1, 0}, z{0, 0, 1};
  // The angles add to the orientation the frame already has: 10 degrees in two successive moves
  // make 20. The translation comes last and is therefore not rotated, which makes the position
  // absolute.
  RwFrameRotate(f, &x, rx, rwCOMBINEPOSTCONCAT);
  RwFrameRotate(f, &y, ry, rwCOMBINEPOSTCONCAT);
  RwFrameRotate(f, &z, rz, rwCOMBINEPOSTCONCAT);
  const RwV3d t{px, py, pz};
  RwFrameTranslate(f, &t, rwCOMBINEPOSTCONCAT);
  // The stored values are used up by the move. A later one that sets only px therefore puts the
  // emitter at y 0 and z 0.
  o->px = o->py = o->pz = o->rx = o->ry = o->rz = 0.0f;
  o->movePending = 0;
  RwFrameUpdateObjects(f);
}
