// Frames: the transform hierarchy, lazy synchronisation through the dirty-frame list, objects that
// hang on frames, and the frame-list chunk.
#pragma once
#include "engine/core/rwmatrix.h"
#include "engine/core/rwplugin.h"
#include "engine/core/rwtypes.h"

// Declares the transform tree and what hangs on it. A frame sits in three structures at once: the
// parent, child and sibling links, the dirty list, which it joins as a root, and the list of its
// attached objects. Edits set the private flag bits below, and synchronisation reads and clears
// them.
struct RwStream;

struct RwObject {
  RwUInt8 type;
  RwUInt8 subType;
  RwUInt8 flags;
  // Holds the sync bits when the object is a frame.
  RwUInt8 privateFlags;
  void* parent;
};

struct RwFrame {
  RwObject object;  // parent: the parent frame
  // In use only while a hierarchy bit is set in privateFlags.
  RwLLLink inDirtyListLink;
  // Transform relative to the parent.
  RwMatrix modelling;
  // World transform, possibly stale; fetch it through RwFrameGetLTM.
  RwMatrix ltm;
  RwLinkList objectList;
  // First child; the others follow through their next links.
  RwFrame* child;
  RwFrame* next;
  RwFrame* root;
};

struct RwObjectHasFrame;
typedef RwObjectHasFrame* (*RwObjectHasFrameSyncFunction)(RwObjectHasFrame* object);

struct RwObjectHasFrame {
  RwObject object;  // parent: the frame it hangs on
  // Linked into the frame's objectList while attached.
  RwLLLink lFrame;
  // Called when the frame's hierarchy is synchronised; may be null.
  RwObjectHasFrameSyncFunction sync;
};

// The hierarchy bits are set on roots and the subtree bits on the edited frame.
constexpr RwUInt8 rwFRAMEPRIVATEHIERARCHYSYNCLTM = 0x01;
constexpr RwUInt8 rwFRAMEPRIVATEHIERARCHYSYNCOBJ = 0x02;
constexpr RwUInt8 rwFRAMEPRIVATESUBTREESYNCLTM = 0x04;
constexpr RwUInt8 rwFRAMEPRIVATESUBTREESYNCOBJ = 0x08;

struct RwFrameGlobals {
  RwFreeList* frames;
};

struct RwFrameList {
  // Ordered as in the stream, so a parent comes before its children.
  RwFrame** frames;
  RwInt32 numFrames;
};

// Returning null stops the iteration.
typedef RwFrame* (*RwFrameCallBack)(RwFrame* frame, void* data);

inline RwFrame* RwFrameGetParent(const RwFrame* f) { return static_cast<RwFrame*>(f->object.parent); }
// Writing through this pointer marks nothing; call RwFrameUpdateObjects afterwards.
inline RwMatrix* RwFrameGetMatrix(RwFrame* f) { return &f->modelling; }
inline RwFrame* rwObjectHasFrameGetFrame(const RwObjectHasFrame* o) { return static_cast<RwFrame*>(o->object.parent); }

void* _rwFrameOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwFrameClose(void* instance, RwInt32 offset, RwInt32 size);
RwFrame* RwFrameCreate();
RwFrame* _rwFrameInit(RwFrame* frame);
RwBool RwFrameDestroy(RwFrame* frame);
RwBool RwFrameDestroyHierarchy(RwFrame* frame);
RwFrame* RwFrameUpdateObjects(RwFrame* frame);
RwMatrix* RwFrameGetLTM(RwFrame* frame);
RwFrame* RwFrameGetRoot(const RwFrame* frame);
RwInt32 RwFrameDirty(const RwFrame* frame);
RwFrame* RwFrameAddChild(RwFrame* parent, RwFrame* child);
RwFrame* RwFrameAddChildNoUpdate(RwFrame* parent, RwFrame* child);
RwFrame* RwFrameRemoveChild(RwFrame* child);
RwFrame* RwFrameForAllChildren(RwFrame* frame, RwFrameCallBack cb, void* data);
RwFrame* RwFrameForAllObjects(RwFrame* frame, RwObjectHasFrame* (*cb)(RwObjectHasFrame*, void*), void* data);
RwFrame* RwFrameTranslate(RwFrame* frame, const RwV3d* v, RwOpCombineType combine);
RwFrame* RwFrameScale(RwFrame* frame, const RwV3d* v, RwOpCombineType combine);
RwFrame* RwFrameTransform(RwFrame* frame, const RwMatrix* m, RwOpCombineType combine);
RwFrame* RwFrameRotate(RwFrame* frame, const RwV3d* axis, RwReal angle, RwOpCombineType combine);
RwFrame* RwFrameSetIdentity(RwFrame* frame);
RwBool _rwFrameSyncDirty();
void _rwFrameSyncHierarchyLTM(RwFrame* root);
RwFrame* _rwFrameCloneAndLinkClones(RwFrame* root);
RwFrame* _rwFramePurgeClone(RwFrame* root);
void _rwObjectHasFrameSetFrame(void* object, RwFrame* frame);
void _rwObjectHasFrameReleaseFrame(void* object);

// Frame lists (the frame hierarchy chunk of a clump).
RwFrameList* _rwFrameListStreamRead(RwStream* stream, RwFrameList* frameList);
RwFrameList* _rwFrameListDeinitialize(RwFrameList* frameList);
void RwFrameListSetAutoUpdate(RwBool flag);
RwBool RwFrameListGetAutoUpdate();
