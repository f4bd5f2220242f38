// Delta morphs: sparse delta targets of a geometry (positions, normals, prelight colours, texture
// coordinates of run-length-coded vertices), a weight per target on each atomic, and animations that
// drive the weights through chains of linear frames. The delta-morph pipeline reads these records.
#pragma once
#include "engine/core/rwcore.h"

// Defines the records through which delta targets, atomics and weight animations meet. A
// geometry's plugin data points to an array of targets, while an atomic's plugin data holds the
// weights, an interpolator and a saved render callback. An animation holds one frame array per
// target, and the interpolator keeps the animation beside its current frames and times. The two
// plugin offsets are shared state: the inline accessors add them to an object's address, so they
// give a valid record only once they have been set.
constexpr RwUInt32 rwID_DMORPHPLUGIN = 0x122;
constexpr RwUInt32 rwID_DMORPHANIMATION = 0x1E;
constexpr RwUInt32 rpDMORPHMATPIPEID = 0x1002E;
constexpr RwUInt32 rpDMORPHATOMICPIPEID = 2;
constexpr RwInt32 rpDMORPHANIMATIONVERSION = 0x100;

// Data flags (the geometry format's bits).
constexpr RwUInt32 rpDMORPHPOINTS = 0x2;
// Each flag is a single bit, so a set is their OR: points with normals is 0x2 | 0x10 = 0x12.
constexpr RwUInt32 rpDMORPHTEXCOORDS = 0x4;
constexpr RwUInt32 rpDMORPHPRELITS = 0x8;
constexpr RwUInt32 rpDMORPHNORMALS = 0x10;

struct RpDMorphTarget {
  RpGeometry* geometry;
  RwChar* name;
  RwUInt32 flags;
  RwUInt32 lockFlags;
  RwUInt8* runData;
  RwInt32 runDataSize;
  RwInt32 numDeltas;
  void* deltaBlock;
  RwV3d* vertices;
  RwV3d* normals;
  RwRGBA* preLightColors;
  RwTexCoords* texCoords;
  RwSphere boundingSphere;
};

struct rpDMorphGeometryData {
  RwInt32 numDMorphTargets;
  RpDMorphTarget* dmorphTargets;
  RwReal* currValues;  // the weights the geometry's vertices were last built with
};

// Frames link by number rather than by position, so a chain can skip frames or return to an
// earlier one. Being linear, a frame from 0 to 1 with duration 2 stands at 0.5 after time 1.
struct RpDMorphFrame {
  RwReal startValue;
  RwReal endValue;
  RwReal duration;
  RwReal recipDuration;
  RwInt32 nextFrame;  // -1: the target stops
};

struct RpDMorphAnimationTarget {
  RwInt32 numFrames;
  RpDMorphFrame* frames;
};

struct RpDMorphAnimation {
  RwInt32 numDMorphTargets;
  RpDMorphAnimationTarget* targets;
};

struct RpDMorphAtomic;
typedef RpAtomic* (*RpDMorphAnimLoopCallBack)(RpAtomic* atomic, void* data);

struct rpDMorphAnimInterpolator {
  RpDMorphAnimation* animation;
  RwReal elapsedTime;
  RpDMorphFrame** currFrames;
  RwReal* currFrameTimes;
  RpDMorphAnimLoopCallBack loopCallBack;
  void* loopCallBackData;
};

struct rpDMorphAtomicData {
  RwReal* values;
  rpDMorphAnimInterpolator* interp;
  RpAtomicCallBackRender savedRenderCallBack;
};

extern RwInt32 rpDMorphGeometryDataOffset;
extern RwInt32 rpDMorphAtomicDataOffset;

// Returns a reference to the pointer slot inside the geometry, so a caller can install or clear
// the record by assignment.
inline rpDMorphGeometryData*& rpDMorphGeometryGetData(RpGeometry* g) {
  return *RWPLUGINOFFSET(rpDMorphGeometryData*, g, rpDMorphGeometryDataOffset);
}
// Unlike the geometry's slot, this record lies inside the atomic itself: the result is an address,
// with no separate allocation to test for.
inline rpDMorphAtomicData* rpDMorphAtomicGetData(RpAtomic* a) {
  return RWPLUGINOFFSET(rpDMorphAtomicData, a, rpDMorphAtomicDataOffset);
}

RwBool RpDMorphPluginAttach();
RwBool _rpDMorphGeometryPluginAttach();
RwBool _rpDMorphAtomicPluginAttach();
RpGeometry* RpDMorphGeometryCreateDMorphTargets(RpGeometry* geometry, RwInt32 number);
RpGeometry* RpDMorphGeometryDestroyDMorphTargets(RpGeometry* geometry);
RpGeometry* RpDMorphGeometryRemoveDMorphTarget(RpGeometry* geometry, RwInt32 index);
RwInt32 RpDMorphGeometryGetNumDMorphTargets(RpGeometry* geometry);
RpDMorphAnimation* RpDMorphAnimationCreate(RwInt32 numDMorphTargets);
RpDMorphAnimation* RpDMorphAnimationCreateFrames(RpDMorphAnimation* animation, RwInt32 target, RwInt32 numFrames);
RpDMorphAnimation* RpDMorphAnimationDestroy(RpDMorphAnimation* animation);
RpDMorphAnimation* RpDMorphAnimationStreamRead(RwStream* stream);
RpAtomic* RpDMorphAtomicInitialize(RpAtomic* atomic);
RpAtomic* RpDMorphAtomicSetType(RpAtomic* atomic);
RpAtomic* RpDMorphAtomicSetAnimation(RpAtomic* atomic, RpDMorphAnimation* animation);
RpAtomic* RpDMorphAtomicAddTime(RpAtomic* atomic, RwReal time);
RpAtomic* RpDMorphAtomicSetAnimLoopCallBack(RpAtomic* atomic, RpDMorphAnimLoopCallBack callBack, void* data);
RpAtomic* RpDMorphAtomicSetAnimFrameTime(RpAtomic* atomic, RwInt32 target, RwReal time);
RpAtomic* DMorphAtomicLinearBuild(RpAtomic* atomic);
