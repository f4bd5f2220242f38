// Morph-target animation on atomics: per geometry a sequence of interpolators between morph targets,
// per atomic the current interpolator and the time within it.
#pragma once
#include "engine/core/rwcore.h"

constexpr RwUInt32 rwID_MORPHPLUGIN = 0x105;
constexpr RwInt32 E_RP_MORPH_NOGEOMETRY = 1;

// One step of a sequence: a blend from one morph target to another lasting `time`.
struct RpMorphInterpolator {
  RwInt32 flags;
  RwInt16 startMorphTarget;
  RwInt16 endMorphTarget;
  RwReal time;
  // 1 / time, kept so that progress needs no division.
  RwReal recipTime;
  // Points into the same geometry's array; the default order loops.
  RpMorphInterpolator* next;
};

// Called when the time passes the current interpolator's end. It should move the atomic's current
// on and return the time within the new one.
typedef RwReal (*RpMorphGeometryCallBack)(RpAtomic* atomic, RwReal time);

struct RpMorphGeometryExt {
  RwInt32 numInterpolators;
  RpMorphGeometryCallBack callback;
  // Owned by the geometry and freed with it.
  RpMorphInterpolator* interps;
};

struct RpMorphAtomicExt {
  // Borrowed from the geometry's array, never freed here.
  RpMorphInterpolator* current;
  RwReal time;
  // The geometry that current was taken from; a mismatch with the atomic's own means current is
  // stale.
  RpGeometry* geometry;
};

extern RwInt32 atomicAnimOffset;
extern RwInt32 geomAnimOffset;

RwBool RpMorphPluginAttach();
RpGeometry* RpMorphGeometryCreateInterpolators(RpGeometry* geometry, RwInt32 num);
RpGeometry* RpMorphGeometrySetInterpolator(RpGeometry* geometry, RwInt32 interpNum, RwInt32 startKey,
                                           RwInt32 endKey, RwReal time);
RpGeometry* RpMorphGeometrySetCallBack(RpGeometry* geometry, RpMorphGeometryCallBack callback);
RpAtomic* RpMorphAtomicSetCurrentInterpolator(RpAtomic* atomic, RwInt32 interpNum);
RwInt32 RpMorphAtomicGetCurrentInterpolator(RpAtomic* atomic);
RpAtomic* RpMorphAtomicSetTime(RpAtomic* atomic, RwReal time);
RpAtomic* RpMorphAtomicAddTime(RpAtomic* atomic, RwReal time);
RwReal DefaultGeomAnimCB(RpAtomic* atomic, RwReal time);
