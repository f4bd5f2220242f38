// UV animation: the two keyframe schemes, the dictionary schema of ".uva" files, and the material
// extension that plays up to eight animations and applies them as the material's UV transform.
#include "engine/plugins/rpuvanim.h"

#include <cmath>
#include <cstring>

#include "engine/plugins/rpmatfx.h"
#include "engine/plugins/rpplgchunk.h"
#include "platform/vmath.h"

// Plays keyframed 2D texture transforms on materials. Two interpolation schemes, one holding a
// plain matrix and one holding rotation, scale, skew and shift, share a stream format and a
// reference-counted record of name and channel map. A material slot owns an interpolator and one
// reference to its animation. Setting or advancing the time moves the interpolators, and
// RpMaterialUVAnimApplyUpdate must follow to combine their nodes into a matrix for each UV set.
// Material streams hold just animation names, looked up in the current dictionary, so that
// dictionary has to be in place before materials are read.
RpUVAnimMaterialGlobalVars RpUVAnimMaterialGlobals;
RwFreeList* _rpUVAnimCustomDataFreeList;

// Lets a dictionary handle animations as untyped entries. Adding and destroying go through the
// reference count, so a dictionary and the materials playing its animations can share them.
RtDictSchema _rpUVAnimDictSchema = {
    "UVAnim",
    rwID_UVANIMDICT,
    rwID_ANIMANIMATION,
    0x36000,
    nullptr,
    nullptr,
    [](void* e) -> void* { return RpUVAnimAddRef(static_cast<RtAnimAnimation*>(e)); },
    [](void* e) -> RwBool { return RpUVAnimDestroy(static_cast<RtAnimAnimation*>(e)); },
    [](const void* e) -> const RwChar* { return RpUVAnimGetName(static_cast<const RtAnimAnimation*>(e)); },
    [](const void* e) -> RwInt32 { return RtAnimAnimationStreamGetSize(static_cast<const RtAnimAnimation*>(e)); },
    [](RwStream* s) -> void* { return RtAnimAnimationStreamRead(s); },
    nullptr,
    [](const void* e, RwStream* s) -> RwBool { return RtAnimAnimationStreamWrite(static_cast<const RtAnimAnimation*>(e), s); },
};

// The two schemes share frame sizes, stream callbacks and custom data, since either layout is six
// reals; the type ID and the apply, blend, interpolate, add and reciprocal callbacks differ.
RtAnimInterpolatorInfo _rpUVAnimLinearInterpolatorInfo = {
    rpUVANIMLINEARKEYFRAMETYPEID,   rpUVANIMKEYFRAMESIZE,          rpUVANIMKEYFRAMESIZE,
    RpUVAnimLinearKeyFrameApply,    RpUVAnimLinearKeyFrameBlend,   RpUVAnimLinearKeyFrameInterpolate,
    RpUVAnimLinearKeyFrameAdd,      RpUVAnimLinearKeyFrameMulRecip, RpUVAnimKeyFrameStreamRead,
    RpUVAnimKeyFrameStreamWrite,    RpUVAnimKeyFrameStreamGetSize, rpUVANIMCUSTOMDATASIZE,
};

RtAnimInterpolatorInfo _rpUVAnimParamInterpolatorInfo = {
    rpUVANIMPARAMKEYFRAMETYPEID,   rpUVANIMKEYFRAMESIZE,          rpUVANIMKEYFRAMESIZE,
    RpUVAnimParamKeyFrameApply,    RpUVAnimParamKeyFrameBlend,    RpUVAnimParamKeyFrameInterpolate,
    RpUVAnimParamKeyFrameAdd,      RpUVAnimParamKeyFrameMulRecip, RpUVAnimKeyFrameStreamRead,
    RpUVAnimKeyFrameStreamWrite,   RpUVAnimKeyFrameStreamGetSize, rpUVANIMCUSTOMDATASIZE,
};

namespace {

RwModuleInfo rpUVAnimModule;

constexpr RwReal kPi = 3.1415927f;
constexpr RwReal kTwoPi = 6.2831855f;

// A name field: the text cut to the field less its terminator, the rest zeroed.
void copyName(RwChar (&to)[rpUVANIMNAMELENGTH], const RwChar* from) {
  // strnlen stops at the field's limit, so a long source is cut. The zeroed rest matters because
  // the whole field goes to the stream.
  std::size_t n = strnlen(from, rpUVANIMNAMELENGTH - 1);
  std::memcpy(to, from, n);
  std::memset(to + n, 0, rpUVANIMNAMELENGTH - n);
}

RpUVAnimCustomData* custom(const RtAnimAnimation* a) { return static_cast<RpUVAnimCustomData*>(a->customData); }

// Where `time` falls between a pair of keyframes; a pair that spans no time (a step: two keyframes
// at one time) gives its later keyframe, as the player does once it has passed the pair.
RwReal pairFraction(const RpUVAnimKeyFrame* k1, const RpUVAnimKeyFrame* k2, RwReal time) {
  const RwReal span = k2->time - k1->time;
  return span != 0.0f ? (time - k1->time) / span : 1.0f;
}

// Steps through six reals from the address of the first member, so the linear data must keep a, b,
// c, d, tx and ty together in one run.
void lerp6(RwReal* o, const RwReal* a, const RwReal* b, RwReal t) {
  for (int i = 0; i < 6; ++i) o[i] = a[i] + t * (b[i] - a[i]);
}

void paramLerp(RpUVAnimParamKeyFrameData* o, const RpUVAnimParamKeyFrameData* a, const RpUVAnimParamKeyFrameData* b,
               RwReal t) {
  // Takes the shorter way round: from 3.0 to -3.0 the difference -6.0 becomes about 0.283, so
  // halfway lies near 3.14 and not at 0. One correction is enough while both angles lie within -pi
  // to pi, as atan2 gives them.
  RwReal d = b->theta - a->theta;
  if (d < -kPi) d += kTwoPi;
  else if (d > kPi) d -= kTwoPi;
  o->theta = a->theta + t * d;
  o->s0 = a->s0 + t * (b->s0 - a->s0);
  o->s1 = a->s1 + t * (b->s1 - a->s1);
  o->skew = a->skew + t * (b->skew - a->skew);
  o->x = a->x + t * (b->x - a->x);
  o->y = a->y + t * (b->y - a->y);
}

void linearMatrix(RwMatrix* m, const RpUVAnimLinearKeyFrameData* d) {
  m->right = {d->a, d->b, 0.0f};
  m->up = {d->c, d->d, 0.0f};
  m->at = {0.0f, 0.0f, 0.0f};
  m->pos = {d->tx, d->ty, 0.0f};
  RwMatrixUpdate(m);
}

// Rotates about the centre of the texture.
void aboutCentre(RwMatrix* m, RwReal radians) {
  // Post-concatenated, so the steps act after the transform already in m: the point (0.5, 0.5)
  // moves to the origin, the turn is made there, and the point moves back to where it was.
  // RwMatrixRotate takes degrees, hence the factor.
  const RwV3d in{-0.5f, -0.5f, 0.0f}, out{0.5f, 0.5f, 0.0f}, axis{0.0f, 0.0f, 1.0f};
  RwMatrixTranslate(m, &in, rwCOMBINEPOSTCONCAT);
  RwMatrixRotate(m, &axis, radians * (180.0f / kPi), rwCOMBINEPOSTCONCAT);
  RwMatrixTranslate(m, &out, rwCOMBINEPOSTCONCAT);
}

// Puts scale, skew and shift first and the rotation after them. RpUVAnimKeyFrameInit takes a
// matrix apart in the reverse order, so the two have to change together.
void paramMatrix(RwMatrix* m, const RpUVAnimParamKeyFrameData* d) {
  m->right = {d->s0, d->skew, 0.0f};
  m->up = {0.0f, d->s1, 0.0f};
  m->at = {0.0f, 0.0f, 0.0f};
  m->pos = {d->x, d->y, 0.0f};
  RwMatrixUpdate(m);
  aboutCentre(m, d->theta);
}

void* uvOpen(void* instance, RwInt32 offset, RwInt32) {
  rpUVAnimModule.globalsOffset = offset;
  // The free list comes first because making or reading an animation draws its custom data from
  // it. If the schema then fails, the list is destroyed again.
  _rpUVAnimCustomDataFreeList =
      RwFreeListCreate(sizeof(RpUVAnimCustomData), 128, 4, rwMEMHINTDUR_MODULE | rwID_UVANIMPLUGIN);
  if (!_rpUVAnimCustomDataFreeList) return nullptr;
  if (!RtDictSchemaInit(&_rpUVAnimDictSchema)) {
    RwFreeListDestroy(_rpUVAnimCustomDataFreeList);
    _rpUVAnimCustomDataFreeList = nullptr;
    return nullptr;
  }
  RtAnimRegisterInterpolationScheme(&_rpUVAnimLinearInterpolatorInfo);
  RtAnimRegisterInterpolationScheme(&_rpUVAnimParamInterpolatorInfo);
  ++rpUVAnimModule.numInstances;
  return instance;
}

void* uvClose(void* instance, RwInt32, RwInt32) {
  --rpUVAnimModule.numInstances;
  // The schema goes before the free list, because its destroy callback can return custom data to
  // that list.
  RtDictSchemaDestruct(&_rpUVAnimDictSchema);
  if (_rpUVAnimCustomDataFreeList) RwFreeListDestroy(_rpUVAnimCustomDataFreeList);
  _rpUVAnimCustomDataFreeList = nullptr;
  return instance;
}

RpUVAnimCustomData* newCustom() {
  auto* c = static_cast<RpUVAnimCustomData*>(
      RwFreeListAlloc(_rpUVAnimCustomDataFreeList, rwMEMHINTDUR_GLOBAL | rwID_UVANIMPLUGIN));
  if (!c) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // Zeroing makes UV set 0 the channel of map entries that are not filled in later. The single
  // reference belongs to the caller.
  std::memset(c, 0, sizeof(*c));
  c->refCount = 1;
  return c;
}

// A still animation for a name the current dictionary does not hold: UV set 0 stays as it is.
RtAnimAnimation* dummyAnimation(const RwChar* name) {
  const RwUInt32 map[1] = {0};
  // One node takes two keyframes, the least that RpUVAnimKeyFrameStreamRead accepts for it. Both
  // hold the identity, so the times between 0 and 1 give the same still transform. The name is
  // kept, so the material is written out with it again.
  RtAnimAnimation* a = RpUVAnimCreate(name, 1, 2, map, rpUVANIMLINEARKEYFRAMES, 1.0f);
  if (!a) return nullptr;
  RwMatrix identity;
  RwMatrixSetIdentity(&identity);
  auto* f = static_cast<RpUVAnimKeyFrame*>(a->pFrames);
  RpUVAnimKeyFrameInit(a, &f[0], nullptr, &identity, 0.0f);
  RpUVAnimKeyFrameInit(a, &f[1], &f[0], &identity, 1.0f);
  return a;
}

RwBool usesChannel(const RpUVAnimMaterialExtension* e, RwInt32 channel) {
  for (RtAnimInterpolator* in : e->interp) {
    if (!in || !in->pCurrentAnim) continue;
    const RpUVAnimCustomData* c = custom(in->pCurrentAnim);
    for (RwInt32 n = 0; n < in->numNodes && n < rpUVANIMMAXNODES; ++n)
      if (c->nodeToUVChannelMap[n] == channel) return TRUE;
  }
  return FALSE;
}

// The UV matrices the filled slots need, and no others.
RwBool syncMatrices(RpUVAnimMaterialExtension* e) {
  // Run after slots have changed: a channel that came into use gets a matrix, and one no longer
  // used loses it and becomes null, which the apply step tests for. Returns FALSE when a matrix
  // cannot be made; those made so far stay in the extension for its destructor.
  for (RwInt32 ch = 0; ch < 2; ++ch) {
    if (usesChannel(e, ch)) {
      if (!e->uv[ch] && !(e->uv[ch] = RwMatrixCreate())) return FALSE;
    } else if (e->uv[ch]) {
      RwMatrixDestroy(e->uv[ch]);
      e->uv[ch] = nullptr;
    }
  }
  return TRUE;
}

void clearSlot(RpUVAnimMaterialExtension* e, RwInt32 slot) {
  // The animation is reached through the interpolator, so its reference is dropped before the
  // interpolator is destroyed.
  if (RtAnimInterpolator* in = e->interp[slot]) {
    if (in->pCurrentAnim) RpUVAnimDestroy(in->pCurrentAnim);
    RtAnimInterpolatorDestroy(in);
  }
  e->interp[slot] = nullptr;
}

// Plays `anim` (whose reference the slot takes over) in a new interpolator in the slot.
RwBool fillSlot(RpUVAnimMaterialExtension* e, RwInt32 slot, RtAnimAnimation* anim) {
  // The new interpolator is complete before the old slot is cleared, so a failure leaves the slot
  // playing what it had. The reference is used up either way: on failure it is dropped here, and
  // the caller must not drop it again.
  RtAnimInterpolator* in =
      RtAnimInterpolatorCreate(RtAnimAnimationGetNumNodes(anim), anim->interpInfo->interpKeyFrameSize);
  if (!in || !RtAnimInterpolatorSetCurrentAnim(in, anim)) {
    if (in) RtAnimInterpolatorDestroy(in);
    RpUVAnimDestroy(anim);
    return FALSE;
  }
  clearSlot(e, slot);
  e->interp[slot] = in;
  return TRUE;
}

void* matCtor(void* object, RwInt32 offset, RwInt32) {
  std::memset(RWPLUGINOFFSET(RpUVAnimMaterialExtension, object, offset), 0, sizeof(RpUVAnimMaterialExtension));
  return object;
}

void* matDtor(void* object, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpUVAnimMaterialExtension, object, offset);
  for (RwMatrix*& m : e->uv) {
    if (m) RwMatrixDestroy(m);
    m = nullptr;
  }
  for (RwInt32 i = 0; i < rpUVANIMMAXSLOTS; ++i) clearSlot(e, i);
  return object;
}

// A copied material plays the same animations from the same times in interpolators and UV matrices
// of its own, so that each material's destructor releases only what it holds.
void* matCopy(void* dst, const void* src, RwInt32 offset, RwInt32) {
  auto* d = RWPLUGINOFFSET(RpUVAnimMaterialExtension, dst, offset);
  const auto* s = RWPLUGINOFFSETCONST(RpUVAnimMaterialExtension, src, offset);
  for (RwInt32 i = 0; i < rpUVANIMMAXSLOTS; ++i) {
    const RtAnimInterpolator* in = s->interp[i];
    if (!in || !in->pCurrentAnim) continue;
    // The added reference is the one fillSlot takes over, so the two materials can release the
    // animation independently.
    if (!fillSlot(d, i, RpUVAnimAddRef(in->pCurrentAnim))) return nullptr;
    RtAnimInterpolatorSetCurrentTime(d->interp[i], in->currentTime);
  }
  return syncMatrices(d) ? dst : nullptr;
}

RwInt32 slotMask(const RpUVAnimMaterialExtension* e) {
  // Bit i stands for slot i: slots 0 and 2 playing give 5.
  RwInt32 mask = 0;
  for (RwInt32 i = 0; i < rpUVANIMMAXSLOTS; ++i)
    if (e->interp[i] && e->interp[i]->pCurrentAnim) mask |= 1 << i;
  return mask;
}

RwInt32 matSize(const void* object, RwInt32 offset, RwInt32) {
  RwInt32 mask = slotMask(RWPLUGINOFFSETCONST(RpUVAnimMaterialExtension, object, offset));
  if (!mask) return 0;
  RwInt32 n = 0;
  for (RwInt32 i = 0; i < rpUVANIMMAXSLOTS; ++i) n += (mask >> i) & 1;
  // 16 is the struct chunk's 12-byte header plus the 4-byte mask; each set bit adds one name
  // field.
  return 16 + rpUVANIMNAMELENGTH * n;
}

RwStream* matWrite(RwStream* stream, RwInt32 length, const void* object, RwInt32 offset, RwInt32) {
  const auto* e = RWPLUGINOFFSETCONST(RpUVAnimMaterialExtension, object, offset);
  RwInt32 mask = slotMask(e);
  if (!_rwStreamWriteVersionedChunkHeader(stream, rwID_STRUCT, length - RwInt32(rwCHUNKHEADERSIZE),
                                          rwLIBRARYCURRENTVERSION, rwLIBRARYBUILDNUM) ||
      !_rpPlgWriteInt32(stream, mask))
    return nullptr;
  // Names follow in rising slot order without slot numbers; the mask alone tells matRead where
  // each belongs.
  for (RwInt32 i = 0; i < rpUVANIMMAXSLOTS; ++i) {
    if (!((mask >> i) & 1)) continue;
    RwChar name[rpUVANIMNAMELENGTH] = {};
    copyName(name, custom(e->interp[i]->pCurrentAnim)->name);
    if (!RwStreamWrite(stream, name, rpUVANIMNAMELENGTH)) return nullptr;
  }
  return stream;
}

RwStream* matRead(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpUVAnimMaterialExtension, object, offset);
  RpPlgChunk chunk;
  // Once the chunk is open each path has to reach _rpPlgChunkClose, so errors below clear ok
  // instead of returning.
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, RwUInt32(length));
  if (!s) return nullptr;
  bool ok = false;
  RwInt32 mask;
  if (RwStreamFindChunk(s, rwID_STRUCT, nullptr, nullptr) && _rpPlgReadInt32(s, &mask)) {
    ok = true;
    for (RwInt32 i = 0; ok && i < rpUVANIMMAXSLOTS; ++i) {
      if (!((mask >> i) & 1)) continue;
      RwChar name[rpUVANIMNAMELENGTH] = {};
      if (RwStreamRead(s, name, rpUVANIMNAMELENGTH) == 0) {
        rwErrorRecord(E_RW_READ);
        ok = false;
        break;
      }
      // The field may arrive with all its bytes in use, so the last is forced to zero before the
      // lookup.
      name[rpUVANIMNAMELENGTH - 1] = 0;
      RtDict* dict = RtDictSchemaGetCurrentDict(&_rpUVAnimDictSchema);
      auto* anim = dict ? static_cast<RtAnimAnimation*>(RtDictFindNamedEntry(dict, name)) : nullptr;
      // Both ways yield one reference for fillSlot to take over: an added one for a dictionary
      // entry, or the first one of a new still animation.
      anim = anim ? RpUVAnimAddRef(anim) : dummyAnimation(name);
      ok = anim && fillSlot(e, i, anim);
    }
    if (ok) ok = syncMatrices(e);
  }
  _rpPlgChunkClose(&chunk);
  return ok ? stream : nullptr;
}

}  // namespace

// ---------------------------------------------------------------- the schemes' callbacks

void RpUVAnimLinearKeyFrameApply(void* matrix, void* voidIFrame) {
  linearMatrix(static_cast<RwMatrix*>(matrix), &static_cast<RpUVAnimInterpFrame*>(voidIFrame)->data.linear);
}

void RpUVAnimParamKeyFrameApply(void* matrix, void* voidIFrame) {
  paramMatrix(static_cast<RwMatrix*>(matrix), &static_cast<RpUVAnimInterpFrame*>(voidIFrame)->data.param);
}

// The inputs are stored keyframes, which carry a time; the blend callbacks take interpolated
// frames and a ready-made fraction instead.
void RpUVAnimLinearKeyFrameInterpolate(void* out, void* in1, void* in2, RwReal time, void*) {
  auto* k1 = static_cast<RpUVAnimKeyFrame*>(in1);
  auto* k2 = static_cast<RpUVAnimKeyFrame*>(in2);
  const RwReal t = pairFraction(k1, k2, time);
  lerp6(&static_cast<RpUVAnimInterpFrame*>(out)->data.linear.a, &k1->data.linear.a, &k2->data.linear.a, t);
}

void RpUVAnimLinearKeyFrameBlend(void* out, void* in1, void* in2, RwReal alpha) {
  lerp6(&static_cast<RpUVAnimInterpFrame*>(out)->data.linear.a, &static_cast<RpUVAnimInterpFrame*>(in1)->data.linear.a,
        &static_cast<RpUVAnimInterpFrame*>(in2)->data.linear.a, alpha);
}

void RpUVAnimParamKeyFrameInterpolate(void* out, void* in1, void* in2, RwReal time, void*) {
  auto* k1 = static_cast<RpUVAnimKeyFrame*>(in1);
  auto* k2 = static_cast<RpUVAnimKeyFrame*>(in2);
  const RwReal t = pairFraction(k1, k2, time);
  paramLerp(&static_cast<RpUVAnimInterpFrame*>(out)->data.param, &k1->data.param, &k2->data.param, t);
}

void RpUVAnimParamKeyFrameBlend(void* out, void* in1, void* in2, RwReal alpha) {
  paramLerp(&static_cast<RpUVAnimInterpFrame*>(out)->data.param, &static_cast<RpUVAnimInterpFrame*>(in1)->data.param,
            &static_cast<RpUVAnimInterpFrame*>(in2)->data.param, alpha);
}

// Multiplies the 2x2 parts as in1 * in2 and merely adds the shifts. The inputs are copied first,
// so out may be one of them.
void RpUVAnimLinearKeyFrameAdd(void* out, void* in1, void* in2) {
  const RpUVAnimLinearKeyFrameData m1 = static_cast<RpUVAnimInterpFrame*>(in1)->data.linear;
  const RpUVAnimLinearKeyFrameData m2 = static_cast<RpUVAnimInterpFrame*>(in2)->data.linear;
  RpUVAnimLinearKeyFrameData& o = static_cast<RpUVAnimInterpFrame*>(out)->data.linear;
  o.a = m1.a * m2.a + m1.b * m2.c;
  o.b = m1.a * m2.b + m1.b * m2.d;
  o.c = m1.c * m2.a + m1.d * m2.c;
  o.d = m1.c * m2.b + m1.d * m2.d;
  o.tx = m1.tx + m2.tx;
  o.ty = m1.ty + m2.ty;
}

// Turns a keyframe into a delta from start: the inverse of start's 2x2 part times the frame's, and
// the shift less start's. RpUVAnimLinearKeyFrameAdd of start and the delta gives the frame back.
// With start scaling by 2 and the frame by 3, the delta scales by 1.5, and 2 * 1.5 is 3 again.
void RpUVAnimLinearKeyFrameMulRecip(void* frame, void* start) {
  RpUVAnimLinearKeyFrameData& k = static_cast<RpUVAnimKeyFrame*>(frame)->data.linear;
  const RpUVAnimLinearKeyFrameData& s = static_cast<RpUVAnimKeyFrame*>(start)->data.linear;
  const RwReal det = s.a * s.d - s.b * s.c;
  // A singular start has no inverse; the 2x2 part is then left alone and just the shift is made
  // relative.
  if (det != 0.0f) {
    const RwReal r = 1.0f / det;
    const RwReal ia = s.d * r, ib = -s.b * r, ic = -s.c * r, id = s.a * r;
    const RpUVAnimLinearKeyFrameData m = k;
    k.a = ia * m.a + ib * m.c;
    k.b = ia * m.b + ib * m.d;
    k.c = ic * m.a + id * m.c;
    k.d = ic * m.b + id * m.d;
  }
  k.tx -= s.tx;
  k.ty -= s.ty;
}

// Neither changes its frames, so deltas have an effect in the linear scheme alone.
void RpUVAnimParamKeyFrameAdd(void*, void*, void*) {}
void RpUVAnimParamKeyFrameMulRecip(void*, void*) {}

RtAnimAnimation* RpUVAnimKeyFrameStreamRead(RwStream* stream, RtAnimAnimation* animation) {
  RwInt32 ignored;
  if (!_rpPlgReadInt32(stream, &ignored)) return nullptr;
  RpUVAnimCustomData* c = newCustom();
  if (!c) return nullptr;
  bool ok = _rpPlgReadBytes(stream, c->name, rpUVANIMNAMELENGTH);
  c->name[rpUVANIMNAMELENGTH - 1] = 0;
  for (RwInt32& m : c->nodeToUVChannelMap) ok = ok && _rpPlgReadInt32(stream, &m);
  const RwInt32 n = animation->numFrames;
  // Multiplied in 64 bits so that a large frame count cannot wrap round; a count the stream cannot
  // fill is refused before the loop.
  if (ok && RwUInt64(n) * rpUVANIMKEYFRAMESIZE > _rwStreamBytesLeft(stream)) {
    rwErrorRecord(E_RW_READ);
    ok = false;
  }
  auto* frames = static_cast<RpUVAnimKeyFrame*>(animation->pFrames);
  for (RwInt32 i = 0; ok && i < n; ++i) {
    RwReal r[7] = {};
    RwInt32 index = -1;
    ok = _rpPlgReadReals(stream, r, 7) && _rpPlgReadInt32(stream, &index);
    frames[i].time = r[0];
    std::memcpy(&frames[i].data, &r[1], sizeof(frames[i].data));
    // The stream holds the previous keyframe as an index, memory as a pointer. Compared unsigned,
    // -1 is 4294967295 and falls outside n, so it becomes null like other indexes out of range.
    frames[i].prevFrame = RwUInt32(index) < RwUInt32(n) ? &frames[RwUInt32(index)] : nullptr;
  }
  animation->customData = c;
  // An animation with more nodes than a map has entries, or too few keyframes for its nodes, cannot
  // be played: refused with the rest of a corrupt chunk.
  if (ok) {
    RwInt32 nodes = RtAnimAnimationGetNumNodes(animation);
    if (nodes > rpUVANIMMAXNODES || 2 * nodes > n) {
      rwErrorRecord(E_RW_READ);
      ok = false;
    }
  }
  if (!ok) {
    // The record goes back to the free list, and the cleared pointer keeps the refused animation
    // from referring to it.
    RwFreeListFree(_rpUVAnimCustomDataFreeList, c);
    animation->customData = nullptr;
    return nullptr;
  }
  return animation;
}

RwBool RpUVAnimKeyFrameStreamWrite(const RtAnimAnimation* animation, RwStream* stream) {
  const RpUVAnimCustomData* c = custom(animation);
  if (!_rpPlgWriteInt32(stream, 0) || !RwStreamWrite(stream, c->name, rpUVANIMNAMELENGTH)) return FALSE;
  for (RwInt32 m : c->nodeToUVChannelMap)
    if (!_rpPlgWriteInt32(stream, m)) return FALSE;
  const auto* frames = static_cast<const RpUVAnimKeyFrame*>(animation->pFrames);
  for (RwInt32 i = 0; i < animation->numFrames; ++i) {
    RwReal r[7];
    r[0] = frames[i].time;
    std::memcpy(&r[1], &frames[i].data, sizeof(frames[i].data));
    // The pointer difference counts keyframes, so a link to the third one is written as 2; -1
    // stands for no previous keyframe.
    RwInt32 index = frames[i].prevFrame ? RwInt32(frames[i].prevFrame - frames) : -1;
    if (!_rpPlgWriteReals(stream, r, 7) || !_rpPlgWriteInt32(stream, index)) return FALSE;
  }
  return TRUE;
}

RwInt32 RpUVAnimKeyFrameStreamGetSize(const RtAnimAnimation* animation) {
  // 68 covers the leading integer, the name field and the channel map.
  return 68 + rpUVANIMKEYFRAMESIZE * animation->numFrames;
}

// ---------------------------------------------------------------- animations

RtAnimAnimation* RpUVAnimCreate(const RwChar* name, RwUInt32 numNodes, RwUInt32 numFrames,
                                const RwUInt32* nodeIndexToUVChannelMap, RpUVAnimKeyFrameType keyframeType,
                                RwReal duration) {
  RwInt32 type;
  if (keyframeType == rpUVANIMLINEARKEYFRAMES) type = rpUVANIMLINEARKEYFRAMETYPEID;
  else if (keyframeType == rpUVANIMPARAMKEYFRAMES) type = rpUVANIMPARAMKEYFRAMETYPEID;
  else return nullptr;
  // numNodes is limited to what the channel map can hold, and the frame count must fit the signed
  // type it is cast to. The caller's map must have numNodes entries.
  if (numNodes > RwUInt32(rpUVANIMMAXNODES) || numFrames > 0x7FFFFFFFu) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  RtAnimAnimation* a = RtAnimAnimationCreate(type, RwInt32(numFrames), 0, duration);
  if (!a) return nullptr;
  RpUVAnimCustomData* c = newCustom();
  if (!c) {
    // The animation has no custom data yet, so RpUVAnimDestroy, which reads the reference count
    // from there, cannot be used.
    RtAnimAnimationDestroy(a);
    return nullptr;
  }
  copyName(c->name, name ? name : "");
  for (RwUInt32 i = 0; i < numNodes; ++i) c->nodeToUVChannelMap[i] = RwInt32(nodeIndexToUVChannelMap[i]);
  a->customData = c;
  return a;
}

void RpUVAnimKeyFrameInit(const RtAnimAnimation* anim, RpUVAnimKeyFrame* frame, RpUVAnimKeyFrame* prev,
                          const RwMatrix* m, RwReal time) {
  frame->prevFrame = prev;
  frame->time = time;
  if (anim->interpInfo->typeID == rpUVANIMLINEARKEYFRAMETYPEID) {
    frame->data.linear = {m->right.x, m->right.y, m->up.x, m->up.y, m->pos.x, m->pos.y};
    return;
  }
  RpUVAnimParamKeyFrameData& p = frame->data.param;
  // A quarter turn, with right (0, 1) and up (-1, 0), gives atan2(1, 0), about 1.5708.
  p.theta = vm_atan2f(-m->up.x, m->right.x);
  // Works on a copy, m being the caller's. Turning back by the same angle about the centre undoes
  // the last step of paramMatrix, and scale, skew and shift are then read off what remains.
  RwMatrix c = *m;
  aboutCentre(&c, -p.theta);
  p.s0 = c.right.x;
  p.skew = c.right.y;
  p.s1 = c.up.y;
  p.x = c.pos.x;
  p.y = c.pos.y;
}

RtAnimAnimation* RpUVAnimAddRef(RtAnimAnimation* anim) {
  ++custom(anim)->refCount;
  return anim;
}

// The last release frees both the record and the animation, so after the call the caller must
// treat its reference as gone.
RwBool RpUVAnimDestroy(RtAnimAnimation* anim) {
  RpUVAnimCustomData* c = custom(anim);
  if (--c->refCount <= 0) {
    RwFreeListFree(_rpUVAnimCustomDataFreeList, c);
    RtAnimAnimationDestroy(anim);
  }
  return TRUE;
}

const RwChar* RpUVAnimGetName(const RtAnimAnimation* anim) { return custom(anim)->name; }

// ---------------------------------------------------------------- materials

RwBool RpUVAnimPluginAttach() {
  if (RwEngineRegisterPlugin(0, rwID_UVANIMPLUGIN, uvOpen, uvClose) < 0) return FALSE;
  RpUVAnimMaterialGlobals.engineOffset =
      RpMaterialRegisterPlugin(sizeof(RpUVAnimMaterialExtension), rwID_UVANIMPLUGIN, matCtor, matDtor, matCopy);
  if (RpUVAnimMaterialGlobals.engineOffset < 0) return FALSE;
  return RpMaterialRegisterPluginStream(rwID_UVANIMPLUGIN, matRead, matWrite, matSize) >= 0;
}

// Null means either an empty slot or a slot number out of range.
RtAnimInterpolator* RpMaterialUVAnimGetInterpolator(RpMaterial* material, RwUInt32 slot) {
  return slot < RwUInt32(rpUVANIMMAXSLOTS) ? rpUVANIMMATERIALGETEXTENSION(material)->interp[slot] : nullptr;
}

RwBool RpMaterialUVAnimExists(const RpMaterial* material) {
  const auto* e = RWPLUGINOFFSETCONST(RpUVAnimMaterialExtension, material, RpUVAnimMaterialGlobals.engineOffset);
  for (const RtAnimInterpolator* in : e->interp)
    if (in) return TRUE;
  return FALSE;
}

// Moves the interpolators only; the UV matrices keep their contents until
// RpMaterialUVAnimApplyUpdate runs.
RpMaterial* RpMaterialUVAnimSetCurrentTime(RpMaterial* material, RwReal time) {
  for (RtAnimInterpolator* in : rpUVANIMMATERIALGETEXTENSION(material)->interp)
    if (in) RtAnimInterpolatorSetCurrentTime(in, time);
  return material;
}

RpMaterial* RpMaterialUVAnimAddAnimTime(RpMaterial* material, RwReal step) {
  for (RtAnimInterpolator* in : rpUVANIMMATERIALGETEXTENSION(material)->interp)
    if (in) RtAnimInterpolatorAddAnimTime(in, step);
  return material;
}

RpMaterial* RpMaterialUVAnimApplyUpdate(RpMaterial* material) {
  RpUVAnimMaterialExtension* e = rpUVANIMMATERIALGETEXTENSION(material);
  // The nodes are multiplied onto these matrices, so without the reset each update would pile up
  // on the one before.
  for (RwMatrix* m : e->uv)
    if (m) RwMatrixSetIdentity(m);
  for (RtAnimInterpolator* in : e->interp) {
    if (!in || !in->pCurrentAnim) continue;
    const RpUVAnimCustomData* c = custom(in->pCurrentAnim);
    for (RwInt32 n = 0; n < in->numNodes && n < rpUVANIMMAXNODES; ++n) {
      const RwInt32 s = c->nodeToUVChannelMap[n];
      // Channels other than 0 and 1 have no matrix here, and a map read from a stream may name
      // them, so such nodes are ignored.
      if ((s != 0 && s != 1) || !e->uv[s]) continue;
      auto* f = static_cast<RpUVAnimInterpFrame*>(rtANIMGETINTERPFRAME(in, n));
      RwMatrix m;
      if (in->keyFrameApplyCB == RpUVAnimLinearKeyFrameApply) linearMatrix(&m, &f->data.linear);
      else if (in->keyFrameApplyCB == RpUVAnimParamKeyFrameApply) paramMatrix(&m, &f->data.param);
      else in->keyFrameApplyCB(&m, f);
      // Pre-concatenated: where several nodes drive one UV set, a later node or slot acts on the
      // coordinates before the earlier ones.
      RwMatrixTransform(e->uv[s], &m, rwCOMBINEPRECONCAT);
    }
  }
  // A UV set that no slot drives has no matrix and is passed as null.
  RpMatFXMaterialSetUVTransformMatrices(material, e->uv[0], e->uv[1]);
  return material;
}
