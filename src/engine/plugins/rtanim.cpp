// The animation toolkit: scheme table, animations and their chunk, interpolators.
#include "engine/plugins/rtanim.h"

#include <cmath>
#include <cstring>

#include "engine/plugins/rpplgchunk.h"

// Animations keep pointers into this array, so an entry must not move while one of them uses it.
// Only the first RtAnimInterpolatorInfoBlockNumEntries entries count.
RtAnimInterpolatorInfo RtAnimInterpolatorInfoBlock[rtANIMMAXINTERPOLATORINFO];
RwInt32 RtAnimInterpolatorInfoBlockNumEntries;

namespace {

RwModuleInfo animModule;

void animError(RwInt32 code) {
  RwError e{RwInt32(rwID_RTANIM), code};
  RwErrorSet(&e);
}

void* animOpen(void* instance, RwInt32 offset, RwInt32) {
  animModule.globalsOffset = offset;
  ++animModule.numInstances;
  return instance;
}

// Dropping the count empties the scheme table, so schemes have to be registered again after the
// next open.
void* animClose(void* instance, RwInt32, RwInt32) {
  RtAnimInterpolatorInfoBlockNumEntries = 0;
  --animModule.numInstances;
  return instance;
}

// Rounds the header up to a multiple of 16 so that the keyframes start at a 16-byte step within
// the block: a 40-byte header would take 48.
constexpr RwInt32 kHeaderSize = (RwInt32(sizeof(RtAnimAnimation)) + 15) & ~15;

// A wrap of the time by the duration. Repeated subtraction is what the player does, but a step many
// durations long (or a duration too small to change the time) would take forever: past a bound the
// remainder is taken at once.
constexpr RwInt32 kMaxWraps = 4096;

// The pair a node steps back through: bounded by the keyframe count so that links that turn in a
// circle cannot hold the player.
void stepPairsBack(RtAnimInterpolator* in) {
  const RtAnimAnimation* anim = in->pCurrentAnim;
  for (RwInt32 i = 0; i < in->numNodes; ++i) {
    auto* f = static_cast<RtAnimInterpFrameHeader*>(rtANIMGETINTERPFRAME(in, i));
    // The test is strict, so a keyframe exactly at the current time stays first in its pair. With
    // keyframes at 0, 1 and 2 and the pair (1, 2), a time of 0.5 steps back to (0, 1) and stops
    // there.
    for (RwInt32 guard = 0; guard <= anim->numFrames && f->keyFrame1 && in->currentTime < f->keyFrame1->time;
         ++guard) {
      auto* prev = static_cast<RtAnimKeyFrameHeader*>(f->keyFrame1->prevFrame);
      if (!prev) break;
      f->keyFrame2 = f->keyFrame1;
      f->keyFrame1 = prev;
    }
    // Runs for nodes whose pair did not move as well, because the time between their keyframes has
    // changed.
    in->keyFrameInterpolateCB(f, f->keyFrame1, f->keyFrame2, in->currentTime, anim->customData);
  }
}

}  // namespace

// ---------------------------------------------------------------- schemes

RwBool RtAnimInitialize() { return RwEngineRegisterPlugin(0, rwID_RTANIM, animOpen, animClose) >= 0; }

// The description is copied, so the caller's may be temporary. A type id already in the table is
// refused and its entry left as it was.
RwBool RtAnimRegisterInterpolationScheme(const RtAnimInterpolatorInfo* info) {
  if (RtAnimInterpolatorInfoBlockNumEntries >= rtANIMMAXINTERPOLATORINFO) {
    animError(E_RT_ANIM_INTERP_BLOCKFULL);
    return FALSE;
  }
  if (RtAnimGetInterpolatorInfo(info->typeID)) {
    animError(E_RT_ANIM_INTERP_IDINUSE);
    return FALSE;
  }
  RtAnimInterpolatorInfoBlock[RtAnimInterpolatorInfoBlockNumEntries++] = *info;
  return TRUE;
}

// A null result records no error here, since registration looks up an id expecting to find
// nothing; callers that need the scheme record their own.
RtAnimInterpolatorInfo* RtAnimGetInterpolatorInfo(RwInt32 typeID) {
  for (RwInt32 i = 0; i < RtAnimInterpolatorInfoBlockNumEntries; ++i)
    if (RtAnimInterpolatorInfoBlock[i].typeID == typeID) return &RtAnimInterpolatorInfoBlock[i];
  return nullptr;
}

// ---------------------------------------------------------------- animations

RtAnimAnimation* RtAnimAnimationCreate(RwInt32 typeID, RwInt32 numFrames, RwInt32 flags, RwReal duration) {
  RtAnimInterpolatorInfo* info = RtAnimGetInterpolatorInfo(typeID);
  if (!info) {
    animError(E_RT_ANIM_INTERP_NOTFOUND);
    return nullptr;
  }
  if (numFrames < 0) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  // The sums are done in 64 bits so that a huge count cannot wrap round to a small allocation.
  // Three keyframes of 40 bytes take 120, rounded up to 128, and the custom data follows them.
  RwUInt64 frames = RwUInt64(numFrames) * RwUInt64(rtAnimHostKeyFrameSize(info->animKeyFrameSize));
  RwUInt64 custom = info->customDataSize > 0 ? RwUInt64(info->customDataSize) : 0;
  RwUInt64 total = RwUInt64(kHeaderSize) + ((frames + 15) & ~RwUInt64(15)) + custom;
  if (total > 0x7FFFFFFFu) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  auto* a = static_cast<RtAnimAnimation*>(RwMalloc(total, rwMEMHINTDUR_GLOBAL | rwID_ANIMANIMATION));
  if (!a) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // Links, times and custom data start as zero, so a keyframe that has not been filled in has no
  // predecessor.
  std::memset(a, 0, size_t(total));
  a->interpInfo = info;
  a->numFrames = numFrames;
  a->flags = flags;
  a->duration = duration;
  a->pFrames = reinterpret_cast<RwUInt8*>(a) + kHeaderSize;
  a->customData = custom ? static_cast<RwUInt8*>(a->pFrames) + ((frames + 15) & ~RwUInt64(15)) : nullptr;
  return a;
}

// One free releases header, keyframes and custom data, which share a block. Interpolators still
// playing the animation keep their pointers to it, so they must be given another one or destroyed
// first.
RwBool RtAnimAnimationDestroy(RtAnimAnimation* animation) {
  RwFree(animation);
  return TRUE;
}

// Expects the stream to be past the chunk header already, as RtAnimAnimationRead arranges. The
// scheme must be registered beforehand, because its callback reads the keyframes.
RtAnimAnimation* RtAnimAnimationStreamRead(RwStream* stream) {
  RwInt32 version, typeID, numFrames, flags;
  RwReal duration;
  if (!_rpPlgReadInt32(stream, &version) || version != rtANIMSTREAMCURRENTVERSION) return nullptr;
  if (!_rpPlgReadInt32(stream, &typeID)) return nullptr;
  RtAnimInterpolatorInfo* info = RtAnimGetInterpolatorInfo(typeID);
  if (!info) {
    animError(E_RT_ANIM_INTERP_NOTFOUND);
    return nullptr;
  }
  if (!_rpPlgReadInt32(stream, &numFrames) || !_rpPlgReadInt32(stream, &flags) ||
      !_rpPlgReadReal(stream, &duration))
    return nullptr;
  // A count the stream cannot hold, or a duration the player cannot wrap by, is a corrupt chunk.
  if (numFrames < 0 || RwUInt64(numFrames) * 4 > _rwStreamBytesLeft(stream) || !(duration > 0.0f) ||
      !std::isfinite(duration)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RtAnimAnimation* a = RtAnimAnimationCreate(typeID, numFrames, flags, duration);
  if (!a) return nullptr;
  if (!info->keyFrameStreamReadCB(stream, a)) {
    // Keyframes read only in part would leave links pointing nowhere: the animation goes.
    RtAnimAnimationDestroy(a);
    return nullptr;
  }
  return a;
}

RtAnimAnimation* RtAnimAnimationRead(const RwChar* filename) {
  RwStream* s = RwStreamOpen(rwSTREAMFILENAME, rwSTREAMREAD, filename);
  if (!s) return nullptr;
  RtAnimAnimation* a = nullptr;
  RwUInt32 length;
  if (RwStreamFindChunk(s, rwID_ANIMANIMATION, &length, nullptr)) {
    RpPlgChunk chunk;
    if (RwStream* body = _rpPlgChunkOpen(&chunk, s, length)) {
      a = RtAnimAnimationStreamRead(body);
      // Reached whether or not the animation could be read; a failure simply leaves the result
      // null.
      _rpPlgChunkClose(&chunk);
    }
  }
  RwStreamClose(s, nullptr);
  return a;
}

// The 20 bytes are version, type id, keyframe count, flags and duration, four each. The chunk
// header is not included.
RwInt32 RtAnimAnimationStreamGetSize(const RtAnimAnimation* animation) {
  return 20 + animation->interpInfo->keyFrameStreamGetSizeCB(animation);
}

// The size goes out ahead of the keyframes, so a scheme's size callback must agree exactly with
// what its write callback produces.
RwBool RtAnimAnimationStreamWrite(const RtAnimAnimation* animation, RwStream* stream) {
  if (!_rwStreamWriteVersionedChunkHeader(stream, rwID_ANIMANIMATION, RtAnimAnimationStreamGetSize(animation),
                                          rwLIBRARYCURRENTVERSION, rwLIBRARYBUILDNUM))
    return FALSE;
  if (!_rpPlgWriteInt32(stream, rtANIMSTREAMCURRENTVERSION) ||
      !_rpPlgWriteInt32(stream, animation->interpInfo->typeID) || !_rpPlgWriteInt32(stream, animation->numFrames) ||
      !_rpPlgWriteInt32(stream, animation->flags) || !_rpPlgWriteReal(stream, animation->duration))
    return FALSE;
  animation->interpInfo->keyFrameStreamWriteCB(animation, stream);
  return TRUE;
}

// Keyframes begin with one row holding a keyframe per node, so the first one that links back to
// keyframe 0 has the node count as its index. For two nodes stored as A0, B0, A1, B1, A1 is at
// index 2.
RwInt32 RtAnimAnimationGetNumNodes(const RtAnimAnimation* animation) {
  if (animation->numFrames <= 0) return 0;
  void* first = animation->pFrames;
  if (static_cast<RtAnimKeyFrameHeader*>(first)->prevFrame == first) return 0;
  for (RwInt32 i = 1; i < animation->numFrames; ++i)
    if (static_cast<RtAnimKeyFrameHeader*>(rtANIMGETKEYFRAME(animation, i))->prevFrame == first) return i;
  // No keyframe follows the first: every keyframe is a node's only one.
  return 0;
}

// ---------------------------------------------------------------- interpolators

RtAnimInterpolator* RtAnimInterpolatorCreate(RwInt32 numNodes, RwInt32 maxInterpKeyFrameSize) {
  if (numNodes < 0 || maxInterpKeyFrameSize < 0) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  // The interpolator and its per-node frames share one block, which is why
  // RtAnimInterpolatorDestroy needs a single free.
  RwUInt64 size =
      sizeof(RtAnimInterpolator) + RwUInt64(numNodes) * RwUInt64(rtAnimHostInterpFrameSize(maxInterpKeyFrameSize));
  if (size > 0x7FFFFFFFu) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  auto* in = static_cast<RtAnimInterpolator*>(RwMalloc(size, rwMEMHINTDUR_GLOBAL | rwID_ANIMANIMATION));
  if (!in) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  std::memset(in, 0, size_t(size));
  in->animCallBackTime = -1.0f;
  // Fixed for the interpolator's life: it limits which schemes can be played later, while the
  // current size follows the animation.
  in->maxInterpKeyFrameSize = maxInterpKeyFrameSize;
  in->currentInterpKeyFrameSize = maxInterpKeyFrameSize;
  in->currentAnimKeyFrameSize = -1;
  in->numNodes = numNodes;
  in->parentAnimation = in;
  return in;
}

void RtAnimInterpolatorDestroy(RtAnimInterpolator* interpolator) { RwFree(interpolator); }

// Rewinds to time zero with each node between its keyframes in the first two rows. The time steps
// below also use it to restart the same animation, so callbacks are left untouched. A refusal
// changes nothing.
RwBool RtAnimInterpolatorSetCurrentAnim(RtAnimInterpolator* in, RtAnimAnimation* anim) {
  const RtAnimInterpolatorInfo* info = anim->interpInfo;
  const RwInt32 n = in->numNodes;
  // An animation built for fewer nodes, or with keyframes larger than the slots, would be played
  // outside its arrays: refused.
  if (anim->numFrames < 2 * n || info->interpKeyFrameSize > in->maxInterpKeyFrameSize) {
    rwErrorRecord(E_RW_BADPARAM);
    return FALSE;
  }
  in->pCurrentAnim = anim;
  in->currentTime = 0.0f;
  in->currentInterpKeyFrameSize = info->interpKeyFrameSize;
  in->currentAnimKeyFrameSize = info->animKeyFrameSize;
  in->keyFrameApplyCB = info->keyFrameApplyCB;
  in->keyFrameBlendCB = info->keyFrameBlendCB;
  in->keyFrameInterpolateCB = info->keyFrameInterpolateCB;
  in->keyFrameAddCB = info->keyFrameAddCB;
  for (RwInt32 i = 0; i < n; ++i)
    in->keyFrameInterpolateCB(rtANIMGETINTERPFRAME(in, i), rtANIMGETKEYFRAME(anim, i), rtANIMGETKEYFRAME(anim, n + i),
                              0.0f, anim->customData);
  // Stores the pairs here, so that they are right whether or not the scheme's callback sets them.
  for (RwInt32 i = 0; i < n; ++i) {
    auto* f = static_cast<RtAnimInterpFrameHeader*>(rtANIMGETINTERPFRAME(in, i));
    f->keyFrame1 = static_cast<RtAnimKeyFrameHeader*>(rtANIMGETKEYFRAME(anim, i));
    f->keyFrame2 = static_cast<RtAnimKeyFrameHeader*>(rtANIMGETKEYFRAME(anim, n + i));
  }
  // The first two rows are in use, so with two nodes reading goes on at keyframe 4. If there are
  // only two rows, this is the end of the array and no pair advances.
  in->pNextFrame = rtANIMGETKEYFRAME(anim, 2 * n);
  return TRUE;
}

void RtAnimInterpolatorSetAnimLoopCallBack(RtAnimInterpolator* in, RtAnimCallBack callBack, void* data) {
  in->pAnimLoopCallBack = callBack;
  in->pAnimLoopCallBackData = data;
}

// A callback that returns null is removed and not called again.
static void runCallBacks(RtAnimInterpolator* in, bool timeDue, bool looped) {
  if (timeDue && in->pAnimCallBack && !in->pAnimCallBack(in, in->pAnimCallBackData)) in->pAnimCallBack = nullptr;
  if (looped && in->pAnimLoopCallBack && !in->pAnimLoopCallBack(in, in->pAnimLoopCallBackData))
    in->pAnimLoopCallBack = nullptr;
}

// Wraps the time if needed, moves each node's pair forward, then interpolates. Zero, negative and
// NaN steps return at once, leaving the frames as they are.
RwBool RtAnimInterpolatorAddAnimTime(RtAnimInterpolator* in, RwReal d) {
  if (!(d > 0.0f)) return TRUE;
  RtAnimAnimation* anim = in->pCurrentAnim;
  if (!anim) return TRUE;
  bool timeDue = false, looped = false;
  const RwReal cbTime = in->animCallBackTime;
  // Due when the step starts before the callback time and reaches or passes it: from 0.9 a step of
  // 0.2 triggers a callback at 1.0.
  if (in->currentTime < cbTime && in->currentTime + d >= cbTime) timeDue = true;
  in->currentTime += d;
  const RwReal duration = anim->duration;
  // A time equal to the duration does not wrap, so the last pose can be shown.
  if (in->currentTime > duration) {
    looped = true;
    RwReal t = in->currentTime;
    RwInt32 wraps = 0;
    // With a duration of 2, a time of 5 becomes 3 and then 1.
    while (t > duration) {
      if (!(duration > 0.0f)) {
        t = 0.0f;
        break;
      }
      if (++wraps > kMaxWraps) {
        t = std::fmod(t, duration);
        if (t >= cbTime) timeDue = true;
        break;
      }
      t -= duration;
      if (t >= cbTime) timeDue = true;
    }
    // Pairs only move forward here, so a wrap has to start again from the first rows. That resets
    // the time to zero, hence the wrapped time is put back afterwards.
    if (!RtAnimInterpolatorSetCurrentAnim(in, anim)) return TRUE;
    in->currentTime = t;
  }
  // A null position is the mark left by a backward step. The pairs are rebuilt from the start and
  // played forward again to the saved time.
  if (!in->pNextFrame) {
    RwReal t = in->currentTime;
    if (!RtAnimInterpolatorSetCurrentAnim(in, anim)) return TRUE;
    in->currentTime = t;
  }
  const RwInt32 n = in->numNodes;
  const RwInt32 stride = rtAnimHostKeyFrameSize(in->currentAnimKeyFrameSize);
  auto* end = static_cast<RwUInt8*>(anim->pFrames) + ptrdiff_t(anim->numFrames) * stride;
  RwInt32 last = -1;
  while (static_cast<RwUInt8*>(in->pNextFrame) < end) {
    auto* next = static_cast<RtAnimKeyFrameHeader*>(in->pNextFrame);
    auto* prev = static_cast<RtAnimKeyFrameHeader*>(next->prevFrame);
    // A keyframe is taken once its predecessor's time is reached, since the node's pair ends
    // there. With the pair (0, 1) and the next keyframe at 2, a time of 1.2 gives (1, 2), while
    // 0.8 stops the loop. Stopping at the first one not due relies on keyframes being stored in
    // the order of their predecessors' times.
    if (!prev || prev->time > in->currentTime) break;
    // The node whose pair ends in the predecessor; usually the one after the last found.
    RwInt32 found = -1;
    for (RwInt32 k = 1; k <= n; ++k) {
      // Starts just after the last node found and goes round once: with four nodes and last at 2,
      // the order is 3, 0, 1, 2.
      RwInt32 i = (last + k) % n;
      if (static_cast<RtAnimInterpFrameHeader*>(rtANIMGETINTERPFRAME(in, i))->keyFrame2 == prev) {
        found = i;
        break;
      }
    }
    if (found < 0) break;  // a link to no node's keyframe: the rest of the animation cannot be played
    auto* f = static_cast<RtAnimInterpFrameHeader*>(rtANIMGETINTERPFRAME(in, found));
    f->keyFrame1 = f->keyFrame2;
    f->keyFrame2 = next;
    last = found;
    in->pNextFrame = static_cast<RwUInt8*>(in->pNextFrame) + stride;
  }
  for (RwInt32 i = 0; i < n; ++i) {
    auto* f = static_cast<RtAnimInterpFrameHeader*>(rtANIMGETINTERPFRAME(in, i));
    in->keyFrameInterpolateCB(f, f->keyFrame1, f->keyFrame2, in->currentTime, anim->customData);
  }
  // Runs last so that the callbacks see the new time and interpolated frames.
  runCallBacks(in, timeDue, looped);
  return TRUE;
}

// Takes the distance to go back as a positive number. Within the animation the pairs follow their
// links back; past the start the time wraps to the end and the pairs are rebuilt.
RwBool RtAnimInterpolatorSubAnimTime(RtAnimInterpolator* in, RwReal d) {
  RtAnimAnimation* anim = in->pCurrentAnim;
  if (!anim) return TRUE;
  bool timeDue = false, looped = false;
  const RwReal cbTime = in->animCallBackTime;
  if (in->currentTime > cbTime && in->currentTime - d <= cbTime) timeDue = true;
  in->currentTime -= d;
  if (in->currentTime < 0.0f) {
    const RwReal duration = anim->duration;
    RwReal t = in->currentTime;
    RwInt32 wraps = 0;
    // With a duration of 2, a time of -3 becomes -1 and then 1.
    while (t < 0.0f) {
      if (!(duration > 0.0f)) {
        t = 0.0f;
        break;
      }
      if (++wraps > kMaxWraps) {
        // The remainder of a negative time is zero or negative, so adding the duration brings it
        // into range.
        t = std::fmod(t, duration) + duration;
        break;
      }
      t += duration;
    }
    if (!RtAnimInterpolatorSetCurrentAnim(in, anim)) return TRUE;
    // Links do not lead from the start to the end, so the wrapped time is reached by playing
    // forward from zero.
    RtAnimInterpolatorAddAnimTime(in, t);
    if (in->currentTime < cbTime) timeDue = true;
    looped = true;
  } else {
    stepPairsBack(in);
    // The array position no longer matches the pairs, so the next forward step must rebuild them.
    in->pNextFrame = nullptr;
  }
  runCallBacks(in, timeDue, looped);
  return TRUE;
}

// Turns the target into a step from the current time, so a target outside the animation wraps like
// any other step. Without an animation the time stays as it is and the result is still TRUE.
RwBool RtAnimInterpolatorSetCurrentTime(RtAnimInterpolator* in, RwReal time) {
  RwReal d = time - in->currentTime;
  if (d < 0.0f) return RtAnimInterpolatorSubAnimTime(in, -d);
  return RtAnimInterpolatorAddAnimTime(in, d);
}
