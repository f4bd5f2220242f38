// Frames and frame hierarchy synchronisation.
#include "engine/core/rwframe.h"

#include <cstring>

#include "core/memory.h"
#include "engine/core/rwerror.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwstream.h"

// Keeps a tree of transforms and brings world matrices and attached objects up to date lazily. An
// edit changes only a frame's modelling matrix, marks that frame, and puts its hierarchy's root on
// the engine's dirty list. _rwFrameSyncDirty later walks the list, multiplies matrices from the
// root down and calls each attached object's sync function. RwFrameGetLTM can bring the matrices
// forward earlier, leaving the object pass for later. Cloning, destruction and stream reading
// build on the same links and flags, so root pointers and list membership must agree throughout.
static RwModuleInfo frameModule;
static RwFreeList frameFreeListSpace;
// While this is FALSE frameQueue does nothing, so edits made meanwhile reach world matrices only
// if the frame is queued again later.
static RwBool _rwFrameListDirtyListUpdate = TRUE;

static RwFreeList* frameFreeList() { return RWMODULEGLOBAL(RwFrameGlobals, frameModule).frames; }

void RwFrameListSetAutoUpdate(RwBool flag) { _rwFrameListDirtyListUpdate = flag; }
RwBool RwFrameListGetAutoUpdate() { return _rwFrameListDirtyListUpdate; }

void* _rwFrameOpen(void* instance, RwInt32 offset, RwInt32) {
  frameModule.globalsOffset = offset;
  // The record size is taken from frameTKList at this moment, so plugins that enlarge frames must
  // be registered before the module opens.
  RwFreeList* fl =
      RwFreeListCreateAndPreallocateSpace(frameTKList.sizeOfStruct, 50, 16, 1, &frameFreeListSpace, 0x4000E);
  if (!fl) return nullptr;
  RWPLUGINOFFSET(RwFrameGlobals, instance, offset)->frames = fl;
  rwLinkListInitialize(&reinterpret_cast<RwGlobals*>(instance)->dirtyFrameList);
  ++frameModule.numInstances;
  return instance;
}

void* _rwFrameClose(void* instance, RwInt32 offset, RwInt32) {
  RwFreeList*& fl = RWPLUGINOFFSET(RwFrameGlobals, instance, offset)->frames;
  if (fl) RwFreeListDestroy(fl);
  fl = nullptr;
  --frameModule.numInstances;
  return instance;
}

// ---------------------------------------------------------------- queueing

static void frameQueue(RwFrame* f) {
  if (!_rwFrameListDirtyListUpdate) return;
  RwFrame* r = f->root;
  // Either hierarchy bit means the root is already linked. Adding the same link twice would
  // corrupt the list, so this test must come before the bits are set.
  if (!(r->object.privateFlags & (rwFRAMEPRIVATEHIERARCHYSYNCLTM | rwFRAMEPRIVATEHIERARCHYSYNCOBJ)))
    rwLinkListAddLLLink(&RWSRCGLOBAL(dirtyFrameList), &r->inDirtyListLink);
  r->object.privateFlags |= rwFRAMEPRIVATEHIERARCHYSYNCLTM | rwFRAMEPRIVATEHIERARCHYSYNCOBJ;
  // The subtree bits go on the edited frame itself, so the matrix pass recomputes that branch and
  // leaves its siblings' matrices alone.
  f->object.privateFlags |= rwFRAMEPRIVATESUBTREESYNCLTM | rwFRAMEPRIVATESUBTREESYNCOBJ;
}

static void unqueueIfQueued(RwFrame* f) {
  if (f->object.privateFlags & (rwFRAMEPRIVATEHIERARCHYSYNCLTM | rwFRAMEPRIVATEHIERARCHYSYNCOBJ)) {
    rwLLLinkRemove(&f->inDirtyListLink);
    // The bits stand for list membership, so they are cleared together with the unlinking. The
    // subtree bits stay and still mark stale matrices.
    f->object.privateFlags &= RwUInt8(~(rwFRAMEPRIVATEHIERARCHYSYNCLTM | rwFRAMEPRIVATEHIERARCHYSYNCOBJ));
  }
}

RwFrame* RwFrameUpdateObjects(RwFrame* f) {
  frameQueue(f);
  return f;
}

// ---------------------------------------------------------------- life

RwFrame* _rwFrameInit(RwFrame* f) {
  f->object.type = 0;
  f->object.subType = 0;
  f->object.flags = 0;
  f->object.privateFlags = 0;
  f->object.parent = nullptr;
  rwLLLinkInitialize(&f->inDirtyListLink);
  rwLinkListInitialize(&f->objectList);
  RwMatrixSetIdentity(&f->modelling);
  RwMatrixSetIdentity(&f->ltm);
  f->child = nullptr;
  f->next = nullptr;
  // A new frame is the root of its own hierarchy of one.
  f->root = f;
  // Plugin constructors run last so that they see a complete frame. On failure null is returned,
  // and the caller still owns the record.
  return _rwPluginRegistryInitObject(&frameTKList, f) ? f : nullptr;
}

RwFrame* RwFrameCreate() {
  auto* f = static_cast<RwFrame*>(RwFreeListAlloc(frameFreeList(), 0x3000E));
  if (!f) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  if (!_rwFrameInit(f)) {
    RwFreeListFree(frameFreeList(), f);
    return nullptr;
  }
  return f;
}

RwFrame* RwFrameGetRoot(const RwFrame* f) { return f->root; }

// Tests the root's bits, so the answer covers the whole hierarchy: a frame reports dirty when only
// a distant relative was edited.
RwInt32 RwFrameDirty(const RwFrame* f) {
  return f->root->object.privateFlags & (rwFRAMEPRIVATEHIERARCHYSYNCLTM | rwFRAMEPRIVATEHIERARCHYSYNCOBJ);
}

// Every frame caches its root, so each relinking has to visit the entire subtree.
static void setHierarchyRoot(RwFrame* f, RwFrame* root) {
  f->root = root;
  for (RwFrame* c = f->child; c; c = c->next) setHierarchyRoot(c, root);
}

// Turns the child and everything below it into a separate hierarchy. A frame without a parent is
// returned untouched.
RwFrame* RwFrameRemoveChild(RwFrame* child) {
  RwFrame* parent = RwFrameGetParent(child);
  if (!parent) return child;  // only frames with a parent can be removed
  if (parent->child == child) {
    parent->child = child->next;
  } else {
    RwFrame* c = parent->child;
    while (c && c->next != child) c = c->next;
    if (c) c->next = child->next;
  }
  child->object.parent = nullptr;
  child->next = nullptr;
  // Must precede frameQueue, which queues f->root: with the old root still in place the former
  // hierarchy would be queued instead of this one.
  setHierarchyRoot(child, child);
  frameQueue(child);
  return child;
}

static void linkChild(RwFrame* parent, RwFrame* child) {
  // A frame has one parent and one sibling link, so it leaves its old parent before the links are
  // reused.
  if (RwFrameGetParent(child)) RwFrameRemoveChild(child);
  // New children go to the front: adding A and then B gives the order B, A.
  child->next = parent->child;
  parent->child = child;
  child->object.parent = parent;
  setHierarchyRoot(child, parent->root);
}

RwFrame* RwFrameAddChild(RwFrame* parent, RwFrame* child) {
  linkChild(parent, child);
  // The child is no longer a root and the dirty list is meant for roots, so its own entry goes
  // first. frameQueue then queues the new root.
  unqueueIfQueued(child);
  frameQueue(child);
  return parent;
}

RwFrame* RwFrameAddChildNoUpdate(RwFrame* parent, RwFrame* child) {
  linkChild(parent, child);
  return parent;
}

RwBool RwFrameDestroy(RwFrame* f) {
  // Plugin destructors run while the frame is still linked, so they can reach its parent and
  // children.
  _rwPluginRegistryDeInitObject(&frameTKList, f);
  if (RwFrameGetParent(f)) RwFrameRemoveChild(f);
  // RemoveChild may have queued it; the record is going, so it leaves the list either way.
  unqueueIfQueued(f);
  for (RwFrame* c = f->child; c; c = c->next) c->object.parent = nullptr;
  RwFreeListFree(frameFreeList(), f);
  return TRUE;
}

static void destroyTree(RwFrame* f) {
  RwFrame* c = f->child;
  while (c) {
    // The sibling link is saved because the child's record is freed by the recursive call.
    RwFrame* n = c->next;
    destroyTree(c);
    c = n;
  }
  _rwPluginRegistryDeInitObject(&frameTKList, f);
  unqueueIfQueued(f);
  RwFreeListFree(frameFreeList(), f);
}

// Frees f and all frames below it. It does not take f off a parent's child list, so pass a root or
// call RwFrameRemoveChild first.
RwBool RwFrameDestroyHierarchy(RwFrame* f) {
  if (f) destroyTree(f);
  return TRUE;
}

RwFrame* RwFrameForAllChildren(RwFrame* f, RwFrameCallBack cb, void* data) {
  RwFrame* c = f->child;
  while (c) {
    // Fetched before the callback, which may therefore remove or destroy the frame it is given. A
    // null result ends the walk.
    RwFrame* n = c->next;
    if (!cb(c, data)) break;
    c = n;
  }
  return f;
}

RwFrame* RwFrameForAllObjects(RwFrame* f, RwObjectHasFrame* (*cb)(RwObjectHasFrame*, void*), void* data) {
  RwLLLink* cur = rwLinkListGetFirstLLLink(&f->objectList);
  while (cur != rwLinkListGetTerminator(&f->objectList)) {
    RwLLLink* n = cur->next;
    if (!cb(rwLLLinkGetData(cur, RwObjectHasFrame, lFrame), data)) break;
    cur = n;
  }
  return f;
}

// ---------------------------------------------------------------- edits

RwFrame* RwFrameTranslate(RwFrame* f, const RwV3d* v, RwOpCombineType c) {
  RwMatrixTranslate(&f->modelling, v, c);
  frameQueue(f);
  return f;
}
RwFrame* RwFrameScale(RwFrame* f, const RwV3d* v, RwOpCombineType c) {
  RwMatrixScale(&f->modelling, v, c);
  frameQueue(f);
  return f;
}
RwFrame* RwFrameTransform(RwFrame* f, const RwMatrix* m, RwOpCombineType c) {
  RwMatrixTransform(&f->modelling, m, c);
  frameQueue(f);
  return f;
}
RwFrame* RwFrameRotate(RwFrame* f, const RwV3d* axis, RwReal angle, RwOpCombineType c) {
  RwMatrixRotate(&f->modelling, axis, angle, c);
  frameQueue(f);
  return f;
}
RwFrame* RwFrameSetIdentity(RwFrame* f) {
  // The earlier flags are saved and merged back, so bits that the reset might drop survive, with
  // the orthonormal and identity bits added.
  RwUInt32 flags = f->modelling.flags;
  RwMatrixSetIdentity(&f->modelling);
  f->modelling.flags = flags | rwMATRIXTYPEORTHONORMAL | rwMATRIXINTERNALIDENTITY;
  frameQueue(f);
  return f;
}

// ---------------------------------------------------------------- synchronisation

static void syncObjects(RwFrame* f) {
  RwLLLink* cur = rwLinkListGetFirstLLLink(&f->objectList);
  while (cur != rwLinkListGetTerminator(&f->objectList)) {
    RwLLLink* n = cur->next;
    RwObjectHasFrame* o = rwLLLinkGetData(cur, RwObjectHasFrame, lFrame);
    // Objects without a sync function are passed over.
    if (o->sync) o->sync(o);
    cur = n;
  }
}

static void syncChildrenLTM(RwFrame* parent, RwUInt32 inherited) {
  for (RwFrame* c = parent->child; c; c = c->next) {
    // Staleness flows downwards: if a parent is marked and its child is not, g still carries the
    // bit and the child's matrix is recomputed. Parents come first, since each product uses the
    // parent's finished ltm.
    RwUInt32 g = inherited | c->object.privateFlags;
    if (g & rwFRAMEPRIVATESUBTREESYNCLTM) RwMatrixMultiply(&c->ltm, &c->modelling, &parent->ltm);
    // Objects are synced on every frame of the hierarchy, even where the matrix did not change.
    syncObjects(c);
    c->object.privateFlags &= RwUInt8(~(rwFRAMEPRIVATESUBTREESYNCLTM | rwFRAMEPRIVATESUBTREESYNCOBJ));
    syncChildrenLTM(c, g);
  }
}

static void syncChildrenObjects(RwFrame* parent) {
  for (RwFrame* c = parent->child; c; c = c->next) {
    syncObjects(c);
    c->object.privateFlags &= RwUInt8(~rwFRAMEPRIVATESUBTREESYNCOBJ);
    syncChildrenObjects(c);
  }
}

// The LTM bit may already have been cleared by RwFrameGetLTM. The matrices are then current and
// only the object pass remains.
static void syncHierarchy(RwFrame* r) {
  RwUInt8 f = r->object.privateFlags;
  if (f & rwFRAMEPRIVATEHIERARCHYSYNCLTM) {
    // A root has no parent, so its world matrix is simply its modelling matrix.
    if (f & rwFRAMEPRIVATESUBTREESYNCLTM) r->ltm = r->modelling;
    syncObjects(r);
    syncChildrenLTM(r, f & rwFRAMEPRIVATESUBTREESYNCLTM);
  } else {
    syncObjects(r);
    syncChildrenObjects(r);
  }
  r->object.privateFlags &= RwUInt8(~0x0F);
}

RwBool _rwFrameSyncDirty() {
  RwLinkList* list = &RWSRCGLOBAL(dirtyFrameList);
  for (RwLLLink* cur = rwLinkListGetFirstLLLink(list); cur != rwLinkListGetTerminator(list);) {
    RwLLLink* n = cur->next;
    syncHierarchy(rwLLLinkGetData(cur, RwFrame, inDirtyListLink));
    cur = n;
  }
  // All entries have been handled and their bits cleared, so the list is emptied in one step
  // instead of link by link.
  rwLinkListInitialize(list);
  return TRUE;
}

static void syncLTMBelow(RwFrame* parent, RwUInt32 inherited) {
  for (RwFrame* c = parent->child; c; c = c->next) {
    RwUInt32 g = inherited | c->object.privateFlags;
    if (g & rwFRAMEPRIVATESUBTREESYNCLTM) {
      RwMatrixMultiply(&c->ltm, &c->modelling, &parent->ltm);
      // Only the matrix bit is cleared. The object bits stay, because no sync function has been
      // called here.
      c->object.privateFlags &= RwUInt8(~rwFRAMEPRIVATESUBTREESYNCLTM);
    }
    syncLTMBelow(c, g);
  }
}

void _rwFrameSyncHierarchyLTM(RwFrame* r) {
  RwUInt8 f = r->object.privateFlags;
  if (f & rwFRAMEPRIVATESUBTREESYNCLTM) r->ltm = r->modelling;
  syncLTMBelow(r, f);
  // The root keeps its object bit and its place on the dirty list, so _rwFrameSyncDirty still
  // reaches the attached objects.
  r->object.privateFlags &= RwUInt8(~(rwFRAMEPRIVATEHIERARCHYSYNCLTM | rwFRAMEPRIVATESUBTREESYNCLTM));
}

// Brings the whole hierarchy up to date if needed. The pointer leads into the frame, so its
// contents are current only until the next edit and are lost when the frame is destroyed.
RwMatrix* RwFrameGetLTM(RwFrame* f) {
  if (f->root->object.privateFlags & rwFRAMEPRIVATEHIERARCHYSYNCLTM) _rwFrameSyncHierarchyLTM(f->root);
  return &f->ltm;
}

// ---------------------------------------------------------------- objects on frames

void _rwObjectHasFrameSetFrame(void* object, RwFrame* frame) {
  auto* o = static_cast<RwObjectHasFrame*>(object);
  // A non-null parent is the sign that lFrame is linked, so the old link is removed before the
  // parent changes.
  if (o->object.parent) rwLLLinkRemove(&o->lFrame);
  o->object.parent = frame;
  if (frame) {
    rwLinkListAddLLLink(&frame->objectList, &o->lFrame);
    // Queued even if the frame itself is clean, so that the newly attached object gets its sync
    // call.
    frameQueue(frame);
  }
}

// Unlinks but leaves object.parent set, so the object must not pass through here or
// _rwObjectHasFrameSetFrame again.
void _rwObjectHasFrameReleaseFrame(void* object) {
  auto* o = static_cast<RwObjectHasFrame*>(object);
  if (o->object.parent) rwLLLinkRemove(&o->lFrame);
}

// ---------------------------------------------------------------- cloning

static RwFrame* cloneTree(RwFrame* src, RwFrame* top, bool* failed) {
  auto* c = static_cast<RwFrame*>(RwFreeListAlloc(frameFreeList(), 0x3000E));
  if (!c) {
    rwErrorRecord(E_RW_NOMEM);
    *failed = true;
    return nullptr;
  }
  c->object = src->object;
  c->object.parent = nullptr;
  rwLLLinkInitialize(&c->inDirtyListLink);
  c->modelling = src->modelling;
  // World matrices are not copied; _rwFrameCloneAndLinkClones queues the new root so that they are
  // computed.
  RwMatrixSetIdentity(&c->ltm);
  rwLinkListInitialize(&c->objectList);
  c->child = nullptr;
  c->next = nullptr;
  c->root = top ? top : c;
  // The source's root now points to its copy, so anything that knows a source frame can find the
  // clone. Until _rwFramePurgeClone restores it, the source must not be edited or synchronised.
  src->root = c;
  for (RwFrame* s = src->child; s; s = s->next) {
    RwFrame* cc = cloneTree(s, c->root, failed);
    if (!cc) break;
    // Clones are added at the front, so source children A, B come out as B, A.
    cc->next = c->child;
    c->child = cc;
    cc->object.parent = c;
  }
  // The clone's own private flags came from the source: a clone that is not yet linked anywhere is
  // never on the dirty list, so the list bits are cleared for the partial-failure clean-up below.
  c->object.privateFlags &= RwUInt8(~(rwFRAMEPRIVATEHIERARCHYSYNCLTM | rwFRAMEPRIVATEHIERARCHYSYNCOBJ));
  if (!_rwPluginRegistryInitObject(&frameTKList, c)) {
    // Without constructed plugin data the clone cannot be destroyed through the destructors: give
    // back its children and the record directly.
    RwFrame* k = c->child;
    while (k) {
      RwFrame* n = k->next;
      RwFrameDestroyHierarchy(k);
      k = n;
    }
    RwFreeListFree(frameFreeList(), c);
    *failed = true;
    return nullptr;
  }
  _rwPluginRegistryCopyObject(&frameTKList, c, src);
  // A failure deeper down is acted on here, after this clone's plugin data exists, so the ordinary
  // destroy path can release it with the children linked so far.
  if (*failed) {
    RwFrameDestroyHierarchy(c);
    return nullptr;
  }
  return c;
}

RwFrame* _rwFramePurgeClone(RwFrame* root) {
  RwFrame* parent = RwFrameGetParent(root);
  // The cloned frame may itself sit below a parent. In that case the right root is the parent's,
  // whose own root pointer was not touched by cloning.
  setHierarchyRoot(root, parent ? parent->root : root);
  return root;
}

// On success the source's root pointers still lead to the clones, and the caller has to run
// _rwFramePurgeClone when done with them. On failure they are restored here.
RwFrame* _rwFrameCloneAndLinkClones(RwFrame* root) {
  bool failed = false;
  RwFrame* c = cloneTree(root, nullptr, &failed);
  if (!c) {
    _rwFramePurgeClone(root);
    return nullptr;
  }
  frameQueue(c);
  return c;
}

// ---------------------------------------------------------------- frame lists

RwFrameList* _rwFrameListDeinitialize(RwFrameList* fl) {
  // Frees the pointer array only; the frames themselves live on.
  if (fl->numFrames && fl->frames) RwFree(fl->frames);
  fl->frames = nullptr;
  fl->numFrames = 0;
  return fl;
}

static RwReal rdF(const RwUInt8* p) {
  RwReal f;
  // Copied bytewise because the record buffer has no guaranteed alignment for a float.
  std::memcpy(&f, p, 4);
  return f;
}
static RwInt32 rdI(const RwUInt8* p) {
  return RwInt32(RwUInt32(p[0]) | RwUInt32(p[1]) << 8 | RwUInt32(p[2]) << 16 | RwUInt32(p[3]) << 24);
}

// Builds all frames and links first, then reads plugin data for each frame in the same order.
// frameList is written only on success, so a failed read leaves it unchanged.
RwFrameList* _rwFrameListStreamRead(RwStream* stream, RwFrameList* frameList) {
  RwUInt32 length, version;
  if (!RwStreamFindChunk(stream, rwID_STRUCT, &length, &version)) return nullptr;
  RwUInt8 countBytes[4];
  if (length < 4 || RwStreamRead(stream, countBytes, 4) != 4) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RwInt32 count = rdI(countBytes);
  // The count must fit the structure it came with: 56 bytes per frame record.
  if (count < 0 || RwUInt64(count) * 56 > RwUInt64(length - 4)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  RwFrame** frames = nullptr;
  if (count > 0) {
    frames = static_cast<RwFrame**>(RwMalloc(sizeof(RwFrame*) * size_t(count), 0x3000E));
    if (!frames) {
      rwErrorRecord(E_RW_NOMEM);
      return nullptr;
    }
  }
  auto failFrames = [&](RwInt32 made) {
    // Every frame made so far hangs under one of the roots among them: the roots are gathered
    // first (destroying a hierarchy frees the frames below it), then each is destroyed.
    RwInt32 roots = 0;
    // Compacts in place: roots never exceeds i, so no entry is overwritten before it has been
    // examined.
    for (RwInt32 i = 0; i < made; ++i)
      if (frames[i]->root == frames[i]) frames[roots++] = frames[i];
    for (RwInt32 i = 0; i < roots; ++i) RwFrameDestroyHierarchy(frames[i]);
    if (frames) RwFree(frames);
  };
  for (RwInt32 i = 0; i < count; ++i) {
    RwUInt8 rec[56];
    if (RwStreamRead(stream, rec, 56) != 56) {
      rwErrorRecord(E_RW_READ);
      failFrames(i);
      return nullptr;
    }
    RwInt32 parent = rdI(rec + 48);
    // A parent index must name an earlier frame; anything else is a corrupt file.
    if (parent >= i || parent < -1) {
      rwErrorRecord(E_RW_READ);
      failFrames(i);
      return nullptr;
    }
    RwFrame* f = RwFrameCreate();
    if (!f) {
      failFrames(i);
      return nullptr;
    }
    RwMatrix* m = &f->modelling;
    RwV3d* rows[4] = {&m->right, &m->up, &m->at, &m->pos};
    // Each record holds four rows of three floats in bytes 0 to 47, followed by the parent index
    // at byte 48.
    for (int r = 0; r < 4; ++r) *rows[r] = {rdF(rec + r * 12), rdF(rec + r * 12 + 4), rdF(rec + r * 12 + 8)};
    // The orthonormal bit set at creation is kept only if the stored rows match it within
    // tolerance. The determinant test also rules out mirrored matrices, whose determinant is near
    // -1. The identity bit goes either way, as the rows were replaced.
    if (_rwMatrixNormalError(m) <= 0.01f && _rwMatrixOrthogonalError(m) <= 0.01f && _rwMatrixDeterminant(m) >= 0.99f)
      m->flags &= ~rwMATRIXINTERNALIDENTITY;
    else
      m->flags &= ~(rwMATRIXTYPEORTHONORMAL | rwMATRIXINTERNALIDENTITY);
    frames[i] = f;
    if (parent >= 0) {
      if (_rwFrameListDirtyListUpdate) RwFrameAddChild(frames[parent], f);
      else RwFrameAddChildNoUpdate(frames[parent], f);
    }
  }
  // Extra bytes in the structure are skipped so that the plugin chunks start at the right place.
  if (length - 4 > RwUInt32(count) * 56 && !RwStreamSkip(stream, length - 4 - RwUInt32(count) * 56)) {
    failFrames(count);
    return nullptr;
  }
  for (RwInt32 i = 0; i < count; ++i) {
    if (!_rwPluginRegistryReadDataChunks(&frameTKList, stream, frames[i])) {
      failFrames(count);
      return nullptr;
    }
    // Queueing the root is enough, because its subtree bits are inherited by every frame below.
    // With automatic updates off the caller must queue the roots.
    if (frames[i]->root == frames[i] && _rwFrameListDirtyListUpdate) RwFrameUpdateObjects(frames[i]);
  }
  frameList->frames = frames;
  frameList->numFrames = count;
  return frameList;
}
