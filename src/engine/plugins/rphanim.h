// Hierarchical animation: the standard skeletal keyframe (interpolation scheme 1: a rotation
// quaternion and a translation per node, relative to its parent) and the hierarchy plugin that
// gives frames node ids and lets a frame own a hierarchy of animated nodes.
#pragma once
#include "engine/plugins/rtanim.h"

constexpr RwUInt32 rwID_HANIMPLUGIN = 0x11E;
constexpr RwInt32 rpHANIMSTDKEYFRAMETYPEID = 1;
constexpr RwInt32 rpHANIMSTDKEYFRAMESIZE = 36;  // 32-bit layout, also the stream size of one keyframe
constexpr RwInt32 rpHANIMSTREAMCURRENTVERSION = 0x100;
constexpr RwInt32 rpHANIMSTACKDEPTH = 31;

struct RtQuat {
  RwV3d imag;
  RwReal real;
};

struct RpHAnimKeyFrame {
  RpHAnimKeyFrame* prevFrame;
  RwReal time;
  RtQuat q;
  RwV3d t;
};

struct RpHAnimInterpFrame {
  RpHAnimKeyFrame* keyFrame1;
  RpHAnimKeyFrame* keyFrame2;
  RtQuat q;
  RwV3d t;
};

// Hierarchy flags.
constexpr RwInt32 rpHANIMHIERARCHYSUBHIERARCHY = 0x1;
constexpr RwInt32 rpHANIMHIERARCHYNOMATRICES = 0x2;
constexpr RwInt32 rpHANIMHIERARCHYUPDATEMODELLINGMATRICES = 0x1000;
constexpr RwInt32 rpHANIMHIERARCHYUPDATELTMS = 0x2000;
constexpr RwInt32 rpHANIMHIERARCHYLOCALSPACEMATRICES = 0x4000;

// Node flags.
constexpr RwInt32 rpHANIMPOPPARENTMATRIX = 0x1;
constexpr RwInt32 rpHANIMPUSHPARENTMATRIX = 0x2;

struct RpHAnimNodeInfo {
  RwInt32 nodeID;
  RwInt32 nodeIndex;
  RwInt32 flags;
  RwFrame* pFrame;
};

struct RpHAnimHierarchy {
  RwInt32 flags;
  RwInt32 numNodes;
  RwMatrix* pMatrixArray;
  void* pMatrixArrayUnaligned;
  RpHAnimNodeInfo* pNodeInfo;
  RwFrame* parentFrame;
  RpHAnimHierarchy* parentHierarchy;
  RwInt32 rootParentOffset;
  RtAnimInterpolator* currentAnim;
};

// The frame extension.
struct RpHAnimFrameExtension {
  RwInt32 id;
  RpHAnimHierarchy* hierarchy;
};

struct RpHAnimAtomicGlobalVars {
  RwInt32 engineOffset;
  RwFreeList* HAnimFreeList;
};
extern RpHAnimAtomicGlobalVars RpHAnimAtomicGlobals;

inline RpHAnimFrameExtension* rpHANIMFRAMEGETEXTENSION(RwFrame* frame) {
  return RWPLUGINOFFSET(RpHAnimFrameExtension, frame, RpHAnimAtomicGlobals.engineOffset);
}

// The standard keyframe's callbacks.
void RpHAnimKeyFrameApply(void* matrix, void* voidIFrame);
void RpHAnimKeyFrameInterpolate(void* voidOut, void* voidIn1, void* voidIn2, RwReal time, void* customData);
void RpHAnimKeyFrameBlend(void* voidOut, void* voidIn1, void* voidIn2, RwReal alpha);
void RpHAnimKeyFrameAdd(void* voidOut, void* voidIn1, void* voidIn2);
void RpHAnimKeyFrameMulRecip(void* voidFrame, void* voidStart);
RtAnimAnimation* RpHAnimKeyFrameStreamRead(RwStream* stream, RtAnimAnimation* animation);
RwBool RpHAnimKeyFrameStreamWrite(const RtAnimAnimation* animation, RwStream* stream);
RwInt32 RpHAnimKeyFrameStreamGetSize(const RtAnimAnimation* animation);
// The sine of the keyframe interpolation: an odd polynomial, the same on every machine.
RwReal _rpHAnimSin(RwReal u);

RwBool RpHAnimPluginAttach();
RpHAnimHierarchy* RpHAnimHierarchyCreate(RwInt32 numNodes, const RwUInt32* nodeFlags, const RwInt32* nodeIDs,
                                         RwInt32 flags, RwInt32 maxInterpKeyFrameSize);
RpHAnimHierarchy* RpHAnimHierarchyDestroy(RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpHAnimHierarchyAttach(RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpHAnimHierarchyDetach(RpHAnimHierarchy* hierarchy);
RpHAnimHierarchy* RpHAnimFrameGetHierarchy(RwFrame* frame);
RwInt32 RpHAnimFrameGetID(RwFrame* frame);
RwBool RpHAnimHierarchyUpdateMatrices(RpHAnimHierarchy* hierarchy);
inline RwMatrix* RpHAnimHierarchyGetMatrixArray(RpHAnimHierarchy* h) { return h->pMatrixArray; }
