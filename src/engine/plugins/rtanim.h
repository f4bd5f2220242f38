// The animation toolkit: a table of keyframe types (interpolation schemes) registered by plugins,
// animations of one scheme (chunk 0x1B) and interpolators that play them over a number of nodes.
//
// Keyframe and interpolated-keyframe sizes are given in the console's 32-bit layout (a hierarchy
// keyframe is 36 bytes, as the files store them); this host widens the pointer fields of the
// keyframe headers, so the records in memory are laid out with the strides below.
#pragma once
#include "engine/core/rwcore.h"

struct RtAnimAnimation;
struct RtAnimInterpolator;

constexpr RwUInt32 rwID_RTANIM = 0x1B7;
constexpr RwUInt32 rwID_ANIMANIMATION = 0x1B;
constexpr RwInt32 rtANIMSTREAMCURRENTVERSION = 0x100;
constexpr RwInt32 rtANIMMAXINTERPOLATORINFO = 16;

// The toolkit's error codes (recorded under id 0x1B7).
constexpr RwInt32 E_RT_ANIM_INTERP_IDINUSE = 0;
constexpr RwInt32 E_RT_ANIM_INTERP_BLOCKFULL = 1;
constexpr RwInt32 E_RT_ANIM_INTERP_NOTFOUND = 2;

typedef void (*RtAnimKeyFrameApplyCallBack)(void* result, void* voidIFrame);
typedef void (*RtAnimKeyFrameBlendCallBack)(void* out, void* in1, void* in2, RwReal alpha);
typedef void (*RtAnimKeyFrameInterpolateCallBack)(void* out, void* in1, void* in2, RwReal time, void* customData);
typedef void (*RtAnimKeyFrameAddCallBack)(void* out, void* in1, void* in2);
typedef void (*RtAnimKeyFrameMulRecipCallBack)(void* frame, void* start);
typedef RtAnimAnimation* (*RtAnimKeyFrameStreamReadCallBack)(RwStream* stream, RtAnimAnimation* animation);
typedef RwBool (*RtAnimKeyFrameStreamWriteCallBack)(const RtAnimAnimation* animation, RwStream* stream);
typedef RwInt32 (*RtAnimKeyFrameStreamGetSizeCallBack)(const RtAnimAnimation* animation);
typedef RtAnimInterpolator* (*RtAnimCallBack)(RtAnimInterpolator* interpolator, void* data);

struct RtAnimInterpolatorInfo {
  RwInt32 typeID;
  RwInt32 interpKeyFrameSize;  // 32-bit layout bytes
  RwInt32 animKeyFrameSize;    // 32-bit layout bytes
  RtAnimKeyFrameApplyCallBack keyFrameApplyCB;
  RtAnimKeyFrameBlendCallBack keyFrameBlendCB;
  RtAnimKeyFrameInterpolateCallBack keyFrameInterpolateCB;
  RtAnimKeyFrameAddCallBack keyFrameAddCB;
  RtAnimKeyFrameMulRecipCallBack keyFrameMulRecipCB;
  RtAnimKeyFrameStreamReadCallBack keyFrameStreamReadCB;
  RtAnimKeyFrameStreamWriteCallBack keyFrameStreamWriteCB;
  RtAnimKeyFrameStreamGetSizeCallBack keyFrameStreamGetSizeCB;
  RwInt32 customDataSize;
};

// Every keyframe of every scheme starts with this.
struct RtAnimKeyFrameHeader {
  void* prevFrame;
  RwReal time;
};

// Every interpolated keyframe starts with this: the pair the node is between.
struct RtAnimInterpFrameHeader {
  RtAnimKeyFrameHeader* keyFrame1;
  RtAnimKeyFrameHeader* keyFrame2;
};

struct RtAnimAnimation {
  RtAnimInterpolatorInfo* interpInfo;
  RwInt32 numFrames;
  RwInt32 flags;
  RwReal duration;
  void* pFrames;
  void* customData;
};

struct RtAnimInterpolator {
  RtAnimAnimation* pCurrentAnim;
  RwReal currentTime;
  void* pNextFrame;
  RtAnimCallBack pAnimCallBack;
  void* pAnimCallBackData;
  RwReal animCallBackTime;
  RtAnimCallBack pAnimLoopCallBack;
  void* pAnimLoopCallBackData;
  RwInt32 maxInterpKeyFrameSize;
  RwInt32 currentInterpKeyFrameSize;
  RwInt32 currentAnimKeyFrameSize;
  RwInt32 numNodes;
  RwBool isSubInterpolator;
  RwInt32 offsetInParent;
  RtAnimInterpolator* parentAnimation;
  RtAnimKeyFrameApplyCallBack keyFrameApplyCB;
  RtAnimKeyFrameBlendCallBack keyFrameBlendCB;
  RtAnimKeyFrameInterpolateCallBack keyFrameInterpolateCB;
  RtAnimKeyFrameAddCallBack keyFrameAddCB;
};

// Host strides of records given a 32-bit layout size: a keyframe widens one pointer, an
// interpolated keyframe two; both rounded up to the pointer alignment.
constexpr RwInt32 rtAnimHostKeyFrameSize(RwInt32 size) {
  return (size + RwInt32(sizeof(void*)) - 4 + RwInt32(alignof(void*)) - 1) & ~(RwInt32(alignof(void*)) - 1);
}
constexpr RwInt32 rtAnimHostInterpFrameSize(RwInt32 size) {
  return (size + 2 * (RwInt32(sizeof(void*)) - 4) + RwInt32(alignof(void*)) - 1) & ~(RwInt32(alignof(void*)) - 1);
}

inline void* rtANIMGETINTERPFRAME(RtAnimInterpolator* interp, RwInt32 n) {
  return reinterpret_cast<RwUInt8*>(interp + 1) + n * rtAnimHostInterpFrameSize(interp->currentInterpKeyFrameSize);
}
inline void* rtANIMGETKEYFRAME(const RtAnimAnimation* anim, RwInt32 n) {
  return static_cast<RwUInt8*>(anim->pFrames) + n * rtAnimHostKeyFrameSize(anim->interpInfo->animKeyFrameSize);
}

extern RtAnimInterpolatorInfo RtAnimInterpolatorInfoBlock[rtANIMMAXINTERPOLATORINFO];
extern RwInt32 RtAnimInterpolatorInfoBlockNumEntries;

RwBool RtAnimInitialize();
RwBool RtAnimRegisterInterpolationScheme(const RtAnimInterpolatorInfo* interpolatorInfo);
RtAnimInterpolatorInfo* RtAnimGetInterpolatorInfo(RwInt32 typeID);

RtAnimAnimation* RtAnimAnimationCreate(RwInt32 typeID, RwInt32 numFrames, RwInt32 flags, RwReal duration);
RwBool RtAnimAnimationDestroy(RtAnimAnimation* animation);
RtAnimAnimation* RtAnimAnimationRead(const RwChar* filename);
RtAnimAnimation* RtAnimAnimationStreamRead(RwStream* stream);
RwBool RtAnimAnimationStreamWrite(const RtAnimAnimation* animation, RwStream* stream);
RwInt32 RtAnimAnimationStreamGetSize(const RtAnimAnimation* animation);
RwInt32 RtAnimAnimationGetNumNodes(const RtAnimAnimation* animation);

RtAnimInterpolator* RtAnimInterpolatorCreate(RwInt32 numNodes, RwInt32 maxInterpKeyFrameSize);
void RtAnimInterpolatorDestroy(RtAnimInterpolator* interpolator);
RwBool RtAnimInterpolatorSetCurrentAnim(RtAnimInterpolator* interpolator, RtAnimAnimation* animation);
void RtAnimInterpolatorSetAnimLoopCallBack(RtAnimInterpolator* interpolator, RtAnimCallBack callBack, void* data);
RwBool RtAnimInterpolatorAddAnimTime(RtAnimInterpolator* interpolator, RwReal time);
RwBool RtAnimInterpolatorSubAnimTime(RtAnimInterpolator* interpolator, RwReal time);
RwBool RtAnimInterpolatorSetCurrentTime(RtAnimInterpolator* interpolator, RwReal time);
