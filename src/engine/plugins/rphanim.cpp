// Hierarchical animation: the standard keyframe scheme and the hierarchy plugin.
#include "engine/plugins/rphanim.h"

#include <cmath>
#include <cstring>

#include "engine/plugins/rpplgchunk.h"
#include "platform/vmath.h"

// Poses trees of frames from interpolated keyframes. Opening the module creates the free list for
// hierarchy records and registers the standard keyframe scheme, so it must come before hierarchies
// are made or streamed. A frame's extension links it to a hierarchy, which has its own
// interpolator and, unless it is a sub-hierarchy, owns its node and matrix arrays. An update walks
// the nodes in array order, turns each keyframe into a local matrix and multiplies it by a parent
// matrix tracked through the nodes' push and pop flags. The results go to the matrix array, the
// attached frames or both.
RpHAnimAtomicGlobalVars RpHAnimAtomicGlobals;

namespace {

RwModuleInfo hanimModule;

// ---------------------------------------------------------------- the standard keyframe

inline void quatToMatrix(RwMatrix* m, const RtQuat* q, const RwV3d* t) {
  // The formula expects a unit quaternion and does not normalise. A quarter turn about z (z = w =
  // 0.7071) gives right = (0, 1, 0) and up = (-1, 0, 0). A zero quaternion makes every product
  // vanish and leaves an identity rotation.
  const RwReal x = q->imag.x, y = q->imag.y, z = q->imag.z, w = q->real;
  m->right = {1.0f - 2.0f * (y * y + z * z), 2.0f * (x * y + w * z), 2.0f * (z * x - w * y)};
  m->up = {2.0f * (x * y - w * z), 1.0f - 2.0f * (x * x + z * z), 2.0f * (y * z + w * x)};
  m->at = {2.0f * (z * x + w * y), 2.0f * (y * z - w * x), 1.0f - 2.0f * (x * x + y * y)};
  m->pos = *t;
  // The flag declares the axes orthonormal, which holds for unit and zero quaternions but not for
  // others.
  m->flags = rwMATRIXTYPEORTHONORMAL;
}

// Spherical interpolation of rotations and linear of translations, shared by interpolate and blend.
void slerpLerp(RtQuat* qo, RwV3d* to, RtQuat* q1, const RwV3d* t1, RtQuat* q2, const RwV3d* t2, RwReal t) {
  // The fraction is not clamped: a value outside 0 to 1 extrapolates.
  to->x = t1->x + t * (t2->x - t1->x);
  to->y = t1->y + t * (t2->y - t1->y);
  to->z = t1->z + t * (t2->z - t1->z);
  // For unit quaternions this dot product is the cosine of the angle between them.
  RwReal c = q1->imag.x * q2->imag.x + q1->imag.y * q2->imag.y + q1->imag.z * q2->imag.z + q1->real * q2->real;
  if (c < 0.0f) {
    // The same rotation the short way round; the keyframe keeps the turned sign for later pairs.
    c = -c;
    // This writes into the caller's second keyframe, which is why the quaternions are not const:
    // the keyframes passed in must be writable.
    q2->imag.x = -q2->imag.x;
    q2->imag.y = -q2->imag.y;
    q2->imag.z = -q2->imag.z;
    q2->real = -q2->real;
  }
  RwReal w1, w2;
  // At 0.999 the angle is about 0.045 radians. Nearer than that the sine tends to zero and its
  // reciprocal grows without bound, so linear weights take over; the result is not renormalised.
  if (c < 0.999f) {
    const RwReal theta = vm_acosf(c);
    const RwReal recip = 1.0f / _rpHAnimSin(theta);
    // With c = 0 and t = 0.5, theta is a right angle and both weights are sin(45 degrees) =
    // 0.7071, which keeps the result at unit length. Since c is not negative here, theta stays
    // within a quarter turn, where the sine series is accurate.
    w1 = _rpHAnimSin((1.0f - t) * theta) * recip;
    w2 = _rpHAnimSin(t * theta) * recip;
  } else {
    w1 = 1.0f - t;
    w2 = t;
  }
  qo->imag.x = w1 * q1->imag.x + w2 * q2->imag.x;
  qo->imag.y = w1 * q1->imag.y + w2 * q2->imag.y;
  qo->imag.z = w1 * q1->imag.z + w2 * q2->imag.z;
  qo->real = w1 * q1->real + w2 * q2->real;
}

// The product is built in a local, so the output may be one of the operands.
// RpHAnimKeyFrameMulRecip relies on this, passing the frame's rotation as both.
void quatMultiply(RtQuat* out, const RtQuat* a, const RtQuat* b) {
  const RwV3d& v1 = a->imag;
  const RwV3d& v2 = b->imag;
  RtQuat r;
  r.real = a->real * b->real - (v1.x * v2.x + v1.y * v2.y + v1.z * v2.z);
  r.imag.x = v1.y * v2.z - v1.z * v2.y + a->real * v2.x + b->real * v1.x;
  r.imag.y = v1.z * v2.x - v1.x * v2.z + a->real * v2.y + b->real * v1.y;
  r.imag.z = v1.x * v2.y - v1.y * v2.x + a->real * v2.z + b->real * v1.z;
  *out = r;
}

// The initialiser is positional, so the order of entries must follow the fields of
// RtAnimInterpolatorInfo. Static storage keeps the table alive after hanimOpen has passed on its
// address.
const RtAnimInterpolatorInfo kStdKeyFrameInfo = {
    rpHANIMSTDKEYFRAMETYPEID, rpHANIMSTDKEYFRAMESIZE,    rpHANIMSTDKEYFRAMESIZE,      RpHAnimKeyFrameApply,
    RpHAnimKeyFrameBlend,     RpHAnimKeyFrameInterpolate, RpHAnimKeyFrameAdd,          RpHAnimKeyFrameMulRecip,
    RpHAnimKeyFrameStreamRead, RpHAnimKeyFrameStreamWrite, RpHAnimKeyFrameStreamGetSize, 0,
};

// ---------------------------------------------------------------- module

void* hanimOpen(void* instance, RwInt32 offset, RwInt32) {
  hanimModule.globalsOffset = offset;
  // Hierarchy records come from this list and must go back to it through RwFreeListFree, as
  // freeHierarchy does; their arrays use the ordinary heap.
  RpHAnimAtomicGlobals.HAnimFreeList =
      RwFreeListCreate(sizeof(RpHAnimHierarchy), 128, 16, rwMEMHINTDUR_MODULE | rwID_HANIMPLUGIN);
  // A failure leaves before the scheme is registered and the instance counted.
  if (!RpHAnimAtomicGlobals.HAnimFreeList) return nullptr;
  RtAnimRegisterInterpolationScheme(&kStdKeyFrameInfo);
  ++hanimModule.numInstances;
  return instance;
}

void* hanimClose(void* instance, RwInt32, RwInt32) {
  if (RpHAnimAtomicGlobals.HAnimFreeList) RwFreeListDestroy(RpHAnimAtomicGlobals.HAnimFreeList);
  // Clearing the pointer keeps a repeated close from destroying the list twice.
  RpHAnimAtomicGlobals.HAnimFreeList = nullptr;
  --hanimModule.numInstances;
  return instance;
}

// The hierarchy's arrays: the matrices (16-byte aligned, unless it has none) and the nodes.
RwBool allocArrays(RpHAnimHierarchy* h) {
  // With the no-matrices flag both matrix pointers stay null from the caller's memset, and updates
  // take the path that works without the array.
  if (!(h->flags & rpHANIMHIERARCHYNOMATRICES)) {
    h->pMatrixArrayUnaligned =
        RwMalloc(sizeof(RwMatrix) * size_t(h->numNodes) + 15, rwMEMHINTDUR_GLOBAL | rwID_HANIMPLUGIN);
    if (!h->pMatrixArrayUnaligned) return FALSE;
    // The 15 spare bytes leave room to round up: 0x1008 + 15 = 0x1017, which masks to 0x1010. Only
    // the unaligned pointer may be passed to RwFree.
    h->pMatrixArray =
        reinterpret_cast<RwMatrix*>((reinterpret_cast<uintptr_t>(h->pMatrixArrayUnaligned) + 15) & ~uintptr_t(15));
  }
  // At least one node is requested, so a null result means failure even for an empty hierarchy.
  h->pNodeInfo = static_cast<RpHAnimNodeInfo*>(
      RwCalloc(size_t(h->numNodes > 0 ? h->numNodes : 1), sizeof(RpHAnimNodeInfo), rwMEMHINTDUR_GLOBAL | rwID_HANIMPLUGIN));
  return h->pNodeInfo != nullptr;
}

// Copes with a half-built record, since each part is tested before release. A sub-hierarchy does
// not own its arrays, so only its pointers are dropped, but its interpolator is destroyed like any
// other.
void freeHierarchy(RpHAnimHierarchy* h) {
  if (!(h->flags & rpHANIMHIERARCHYSUBHIERARCHY)) {
    if (h->pMatrixArrayUnaligned) RwFree(h->pMatrixArrayUnaligned);
    if (h->pNodeInfo) RwFree(h->pNodeInfo);
  }
  h->pMatrixArrayUnaligned = nullptr;
  h->pMatrixArray = nullptr;
  h->pNodeInfo = nullptr;
  if (h->currentAnim) RtAnimInterpolatorDestroy(h->currentAnim);
  h->currentAnim = nullptr;
  RwFreeListFree(RpHAnimAtomicGlobals.HAnimFreeList, h);
}

// A hierarchy record with its interpolator and arrays, nodes cleared; NULL when any part is missing.
RpHAnimHierarchy* newHierarchy(RwInt32 numNodes, RwInt32 flags, RwInt32 maxKeyFrameSize) {
  auto* h = static_cast<RpHAnimHierarchy*>(
      RwFreeListAlloc(RpHAnimAtomicGlobals.HAnimFreeList, rwMEMHINTDUR_GLOBAL | rwID_HANIMPLUGIN));
  if (!h) {
    rwErrorRecord(E_RW_NOMEM);
    return nullptr;
  }
  // The null tests in freeHierarchy depend on this: if a later step fails, parts not yet made must
  // read as null.
  std::memset(h, 0, sizeof(*h));
  h->flags = flags & ~rpHANIMHIERARCHYSUBHIERARCHY;  // only a parent hierarchy makes sub-hierarchies
  h->numNodes = numNodes;
  // A hierarchy that stands alone is its own parent; RpHAnimHierarchyUpdateMatrices tests for this
  // before using a parent's matrices.
  h->parentHierarchy = h;
  h->currentAnim = RtAnimInterpolatorCreate(numNodes, maxKeyFrameSize);
  if (!h->currentAnim || !allocArrays(h)) {
    rwErrorRecord(E_RW_NOMEM);
    freeHierarchy(h);
    return nullptr;
  }
  h->flags = flags;
  return h;
}

// ---------------------------------------------------------------- frame extension

void* frameCtor(void* object, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpHAnimFrameExtension, object, offset);
  // -1 means the frame has no ID: RpHAnimHierarchyAttach skips it, and without a hierarchy it
  // takes no space in a stream.
  e->id = -1;
  e->hierarchy = nullptr;
  return object;
}

void* frameDtor(void* object, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpHAnimFrameExtension, object, offset);
  if (RpHAnimHierarchy* h = e->hierarchy) {
    // The links of all nodes are dropped, not just the one to this frame, so a later update cannot
    // write to frames of a tree that is being taken down.
    for (RwInt32 i = 0; i < h->numNodes; ++i) h->pNodeInfo[i].pFrame = nullptr;
    // Only the frame recorded as the hierarchy's parent destroys it; any other frame that refers
    // to it just lets go.
    if (h->parentFrame == object) RpHAnimHierarchyDestroy(h);
  }
  e->hierarchy = nullptr;
  e->id = -1;
  return object;
}

void* frameCopy(void* dst, const void* src, RwInt32 offset, RwInt32) {
  auto* d = RWPLUGINOFFSET(RpHAnimFrameExtension, dst, offset);
  const auto* s = RWPLUGINOFFSETCONST(RpHAnimFrameExtension, src, offset);
  d->id = s->id;
  const RpHAnimHierarchy* h = s->hierarchy;
  // The ID is copied in any case, but a sub-hierarchy is not cloned.
  if (h && !(h->flags & rpHANIMHIERARCHYSUBHIERARCHY)) {
    // The clone gets an interpolator of its own with the same keyframe capacity; the source's
    // animation state is not carried over.
    RpHAnimHierarchy* c = newHierarchy(h->numNodes, h->flags, h->currentAnim->maxInterpKeyFrameSize);
    if (!c) return nullptr;
    for (RwInt32 i = 0; i < h->numNodes; ++i) {
      c->pNodeInfo[i] = h->pNodeInfo[i];
      // The source's links lead into the source's tree. RpHAnimHierarchyAttach must be run on the
      // clone to bind its nodes to the new frames.
      c->pNodeInfo[i].pFrame = nullptr;
    }
    c->parentFrame = static_cast<RwFrame*>(dst);
    d->hierarchy = c;
  }
  return dst;
}

// The most a streamed interpolated keyframe may claim; larger is a corrupt chunk.
constexpr RwInt32 kMaxStreamKeyFrameSize = 0x10000;

// The result stays null, meaning failure, until a branch sets it to the stream. The empty branches
// are failed reads, and once the chunk is open every path reaches the close at the end.
RwStream* frameRead(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32) {
  auto* e = RWPLUGINOFFSET(RpHAnimFrameExtension, object, offset);
  RpPlgChunk chunk;
  RwStream* s = _rpPlgChunkOpen(&chunk, stream, RwUInt32(length));
  if (!s) return nullptr;
  RwStream* result = nullptr;
  RwInt32 version, n, flags, maxSize;
  if (!_rpPlgReadInt32(s, &version)) {
  } else if (version != rpHANIMSTREAMCURRENTVERSION) {
    rwErrorRecord(E_RW_BADVERSION);
  } else if (!_rpPlgReadInt32(s, &e->id) || !_rpPlgReadInt32(s, &n)) {
  } else if (n <= 0) {
    // A count of zero is how frameWrite stores a frame that has an ID but no hierarchy of its own.
    result = stream;
  } else if (_rpPlgReadInt32(s, &flags) && _rpPlgReadInt32(s, &maxSize)) {
    // Each node takes three 4-byte integers, so the count is checked against the bytes left before
    // anything is allocated. The product is 64-bit because it could wrap: 357913942 nodes need
    // 4294967304 bytes, which 32 bits would show as 8.
    if (maxSize < 0 || maxSize > kMaxStreamKeyFrameSize || RwUInt64(n) * 12 > _rpPlgChunkLeft(&chunk)) {
      rwErrorRecord(E_RW_READ);
    } else {
      auto* h = static_cast<RpHAnimHierarchy*>(
          RwFreeListAlloc(RpHAnimAtomicGlobals.HAnimFreeList, rwMEMHINTDUR_GLOBAL | rwID_HANIMPLUGIN));
      if (!h) {
        // No room for the record: the frame goes on without a hierarchy.
        result = stream;
      } else {
        std::memset(h, 0, sizeof(*h));
        // The bit is cleared before the arrays exist, so that freeHierarchy releases them if a
        // node fails to read.
        h->flags = flags & ~rpHANIMHIERARCHYSUBHIERARCHY;
        h->numNodes = n;
        h->parentFrame = static_cast<RwFrame*>(object);
        h->parentHierarchy = h;
        h->currentAnim = RtAnimInterpolatorCreate(n, maxSize);
        bool ok = h->currentAnim && allocArrays(h);
        // The first failed read clears ok and ends the loop, and the partly filled hierarchy is
        // then freed whole.
        for (RwInt32 i = 0; ok && i < n; ++i) {
          RpHAnimNodeInfo& node = h->pNodeInfo[i];
          ok = _rpPlgReadInt32(s, &node.nodeID) && _rpPlgReadInt32(s, &node.nodeIndex) &&
               _rpPlgReadInt32(s, &node.flags);
          node.pFrame = nullptr;
        }
        if (!ok) {
          freeHierarchy(h);
        } else {
          // A streamed hierarchy is never a sub-hierarchy: those are not streamed.
          h->flags = flags & ~rpHANIMHIERARCHYSUBHIERARCHY;
          // A second chunk replaces the hierarchy this frame owned. The old one must go before the
          // new pointer is stored, because RpHAnimHierarchyDestroy clears the extension's
          // hierarchy.
          if (e->hierarchy && e->hierarchy->parentFrame == object) RpHAnimHierarchyDestroy(e->hierarchy);
          e->hierarchy = h;
          result = stream;
        }
      }
    }
  }
  _rpPlgChunkClose(&chunk);
  return result;
}

// frameSize and frameWrite both decide by this test, which keeps the announced size equal to the
// data written.
bool streamsHierarchy(const RpHAnimFrameExtension* e) {
  return e->hierarchy && !(e->hierarchy->flags & rpHANIMHIERARCHYSUBHIERARCHY);
}

RwInt32 frameSize(const void* object, RwInt32 offset, RwInt32) {
  const auto* e = RWPLUGINOFFSETCONST(RpHAnimFrameExtension, object, offset);
  // With neither ID nor hierarchy there is nothing worth storing.
  if (e->id == -1 && !e->hierarchy) return 0;
  if (!streamsHierarchy(e)) return 12;
  // Version, ID, count, flags and keyframe size make 20 bytes, and each node adds 12: ten nodes
  // take 140. The short form of 12 is version, ID and a zero count.
  return 20 + 12 * e->hierarchy->numNodes;
}

RwStream* frameWrite(RwStream* stream, RwInt32, const void* object, RwInt32 offset, RwInt32) {
  const auto* e = RWPLUGINOFFSETCONST(RpHAnimFrameExtension, object, offset);
  if (!_rpPlgWriteInt32(stream, rpHANIMSTREAMCURRENTVERSION) || !_rpPlgWriteInt32(stream, e->id)) return nullptr;
  if (!streamsHierarchy(e)) return _rpPlgWriteInt32(stream, 0) ? stream : nullptr;
  const RpHAnimHierarchy* h = e->hierarchy;
  // The order of fields must match frameRead. Frame pointers are not stored, so nodes have to be
  // attached again after loading.
  if (!_rpPlgWriteInt32(stream, h->numNodes) || !_rpPlgWriteInt32(stream, h->flags) ||
      !_rpPlgWriteInt32(stream, h->currentAnim->maxInterpKeyFrameSize))
    return nullptr;
  for (RwInt32 i = 0; i < h->numNodes; ++i)
    if (!_rpPlgWriteInt32(stream, h->pNodeInfo[i].nodeID) || !_rpPlgWriteInt32(stream, h->pNodeInfo[i].nodeIndex) ||
        !_rpPlgWriteInt32(stream, h->pNodeInfo[i].flags))
      return nullptr;
  return stream;
}

// ---------------------------------------------------------------- matrix update

// The world matrix a hierarchy's nodes hang under: the parent of `frame`, synchronised or not.
void baseMatrix(RwMatrix* b, RwFrame* frame) {
  RwFrame* p = frame ? RwFrameGetParent(frame) : nullptr;
  if (!p) {
    RwMatrixSetIdentity(b);
    return;
  }
  // A clean parent's cached world matrix is current. For a dirty one the matrix is composed below
  // from the modelling matrices up to the root, leaving the frames' own state untouched.
  if (!RwFrameDirty(p)) {
    *b = *RwFrameGetLTM(p);
    return;
  }
  *b = p->modelling;
  for (RwFrame* a = RwFrameGetParent(p); a; a = RwFrameGetParent(a)) {
    RwMatrix t;
    // The product goes through a temporary because the running matrix is also an operand. The
    // child stands on the left, so each step appends the next ancestor.
    RwMatrixMultiply(&t, b, &a->modelling);
    *b = t;
  }
}

// Attached objects of an updated hierarchy are synchronised at the next camera update.
void queueRoot(RwFrame* frame) {
  if (!frame) return;
  RwFrame* root = frame->root;
  // Either bit means the root is already in the dirty list, and linking it a second time would
  // break the list.
  if (!(root->object.privateFlags & (rwFRAMEPRIVATEHIERARCHYSYNCLTM | rwFRAMEPRIVATEHIERARCHYSYNCOBJ))) {
    rwLinkListAddLLLink(&RWSRCGLOBAL(dirtyFrameList), &root->inDirtyListLink);
    // Only the object bit is set: the update writes the world matrices itself, so they need no
    // recomputing.
    root->object.privateFlags |= rwFRAMEPRIVATEHIERARCHYSYNCOBJ;
  }
}

// How an update reads its nodes' interpolated keyframes, decided once for all of them: through the
// animation's apply callback, or as standard keyframes. The standard keyframe is read only from slots
// that hold one: a hierarchy made with smaller keyframes and no animation yet poses every node as a
// cleared slot would (a zero quaternion at the origin).
enum class Keyframes { Apply, Standard, Cleared };
Keyframes keyframesOf(const RtAnimInterpolator* in) {
  // The standard callback is not called through the pointer; its frames are read directly once the
  // slot size has been checked.
  if (in->keyFrameApplyCB && in->keyFrameApplyCB != RpHAnimKeyFrameApply) return Keyframes::Apply;
  return rtAnimHostInterpFrameSize(in->currentInterpKeyFrameSize) >= RwInt32(sizeof(RpHAnimInterpFrame))
             ? Keyframes::Standard
             : Keyframes::Cleared;
}

inline void localMatrix(RwMatrix* l, RtAnimInterpolator* in, RwInt32 i, Keyframes read) {
  void* f = rtANIMGETINTERPFRAME(in, i);
  if (read == Keyframes::Apply) {
    in->keyFrameApplyCB(l, f);
    return;
  }
  // The zeroed frame becomes an identity matrix, so such a node takes its parent's place.
  static const RpHAnimInterpFrame cleared{};
  const RpHAnimInterpFrame* k = read == Keyframes::Standard ? static_cast<RpHAnimInterpFrame*>(f) : &cleared;
  quatToMatrix(l, &k->q, &k->t);
}

// Takes the node's local matrix l and its product m with the parent. When b is given, m is still
// relative to the hierarchy's own space and b carries it to world space.
inline void writeFrame(RwFrame* frame, RwInt32 flags, const RwMatrix* l, const RwMatrix* m, const RwMatrix* b) {
  if (flags & rpHANIMHIERARCHYUPDATEMODELLINGMATRICES) {
    frame->modelling = *l;
    // Without a world matrix written here, the frame must be marked so that the engine derives one
    // from the new modelling matrix.
    if (!(flags & rpHANIMHIERARCHYUPDATELTMS)) RwFrameUpdateObjects(frame);
  }
  if (flags & rpHANIMHIERARCHYUPDATELTMS) {
    if (b) RwMatrixMultiply(&frame->ltm, m, b);
    else frame->ltm = *m;
    // The world matrix is final, so its sync bit is cleared to stop a later pass recomputing it,
    // while the object bit makes attached objects follow.
    frame->object.privateFlags =
        RwUInt8((frame->object.privateFlags & ~rwFRAMEPRIVATESUBTREESYNCLTM) | rwFRAMEPRIVATESUBTREESYNCOBJ);
  }
}

// Follows the same walk as the full update, but the results survive only in attached frames. With
// no matrix array to point into, parents are saved by value.
bool noMatricesUpdate(RpHAnimHierarchy* h) {
  RtAnimInterpolator* in = h->currentAnim;
  const RwInt32 flags = h->flags;
  const Keyframes read = keyframesOf(in);
  RwMatrix base, parent, saved[rpHANIMSTACKDEPTH];
  RwInt32 depth = 0;
  baseMatrix(&base, h->parentFrame);
  parent = base;
  if (flags & rpHANIMHIERARCHYUPDATELTMS) queueRoot(h->parentFrame);
  for (RwInt32 i = 0; i < h->numNodes; ++i) {
    RwMatrix l, m;
    localMatrix(&l, in, i, read);
    RwMatrixMultiply(&m, &l, &parent);
    const RpHAnimNodeInfo& node = h->pNodeInfo[i];
    if (node.pFrame) writeFrame(node.pFrame, flags, &l, &m, nullptr);
    switch (node.flags & 3) {
      case 0:
        parent = m;
        break;
      case rpHANIMPUSHPARENTMATRIX:
        // When the stack is full the save is skipped, yet the walk still descends to this node.
        if (depth < rpHANIMSTACKDEPTH) saved[depth++] = parent;
        parent = m;
        break;
      case rpHANIMPOPPARENTMATRIX:
        parent = depth > 0 ? saved[--depth] : base;
        break;
      default:
        break;
    }
  }
  return true;
}

}  // namespace

// ---------------------------------------------------------------- the standard keyframe's callbacks

RwReal _rpHAnimSin(RwReal u) {
  // An odd polynomial up to the 13th power, evaluated from the inside out. There is no range
  // reduction, so large angles lose accuracy; slerpLerp stays within a quarter turn while its
  // fraction lies in 0 to 1.
  const RwReal u2 = u * u;
  return u + u * u2 *
                 (-1.0f / 6.0f +
                  u2 * (1.0f / 120.0f +
                        u2 * (-1.0f / 5040.0f + u2 * (2.7557314e-6f + u2 * (-2.505076e-8f + u2 * 1.589691e-10f)))));
}

void RpHAnimKeyFrameApply(void* matrix, void* voidIFrame) {
  auto* f = static_cast<RpHAnimInterpFrame*>(voidIFrame);
  quatToMatrix(static_cast<RwMatrix*>(matrix), &f->q, &f->t);
}

void RpHAnimKeyFrameInterpolate(void* voidOut, void* voidIn1, void* voidIn2, RwReal time, void*) {
  auto* out = static_cast<RpHAnimInterpFrame*>(voidOut);
  auto* k1 = static_cast<RpHAnimKeyFrame*>(voidIn1);
  auto* k2 = static_cast<RpHAnimKeyFrame*>(voidIn2);
  // A pair that spans no time (a step: two keyframes at one time) gives its later keyframe, as the
  // player does once it has passed the pair.
  const RwReal span = k2->time - k1->time;
  // For keys at times 1 and 3, time 1.5 gives 0.5 / 2 = 0.25.
  const RwReal t = span != 0.0f ? (time - k1->time) / span : 1.0f;
  slerpLerp(&out->q, &out->t, &k1->q, &k1->t, &k2->q, &k2->t, t);
}

// Alpha 0 gives the first pose and 1 the second. The second input may have its quaternion's sign
// turned by the call.
void RpHAnimKeyFrameBlend(void* voidOut, void* voidIn1, void* voidIn2, RwReal alpha) {
  auto* out = static_cast<RpHAnimInterpFrame*>(voidOut);
  auto* i1 = static_cast<RpHAnimInterpFrame*>(voidIn1);
  auto* i2 = static_cast<RpHAnimInterpFrame*>(voidIn2);
  slerpLerp(&out->q, &out->t, &i1->q, &i1->t, &i2->q, &i2->t, alpha);
}

// Rotations compose as first times second, while translations are summed without being rotated.
// The output may be one of the inputs.
void RpHAnimKeyFrameAdd(void* voidOut, void* voidIn1, void* voidIn2) {
  auto* out = static_cast<RpHAnimInterpFrame*>(voidOut);
  auto* i1 = static_cast<RpHAnimInterpFrame*>(voidIn1);
  auto* i2 = static_cast<RpHAnimInterpFrame*>(voidIn2);
  quatMultiply(&out->q, &i1->q, &i2->q);
  out->t = {i1->t.x + i2->t.x, i1->t.y + i2->t.y, i1->t.z + i2->t.z};
}

// Makes a keyframe relative to a start keyframe: the start's inverse times the rotation, and the
// difference of translations. RpHAnimKeyFrameAdd with the start as first input brings the original
// pose back.
void RpHAnimKeyFrameMulRecip(void* voidFrame, void* voidStart) {
  auto* f = static_cast<RpHAnimKeyFrame*>(voidFrame);
  auto* s = static_cast<RpHAnimKeyFrame*>(voidStart);
  const RwReal len2 =
      s->q.imag.x * s->q.imag.x + s->q.imag.y * s->q.imag.y + s->q.imag.z * s->q.imag.z + s->q.real * s->q.real;
  // A zero-length start rotation has no inverse: the rotation is left as it is.
  if (len2 > 0.0f) {
    // Dividing the conjugate by the squared length gives a true inverse for any non-zero length. A
    // real part of 2 alone gives r = 0.25 and an inverse of 0.5.
    const RwReal r = 1.0f / len2;
    RtQuat inv{{-s->q.imag.x * r, -s->q.imag.y * r, -s->q.imag.z * r}, s->q.real * r};
    quatMultiply(&f->q, &inv, &f->q);
  }
  f->t = {f->t.x - s->t.x, f->t.y - s->t.y, f->t.z - s->t.z};
}

RtAnimAnimation* RpHAnimKeyFrameStreamRead(RwStream* stream, RtAnimAnimation* animation) {
  const RwInt32 n = animation->numFrames;
  // The whole array must fit in what is left of the stream before any frame is read. The cast
  // turns a negative count into a huge one, which fails here too.
  if (RwUInt64(n) * rpHANIMSTDKEYFRAMESIZE > _rwStreamBytesLeft(stream)) {
    rwErrorRecord(E_RW_READ);
    return nullptr;
  }
  auto* frames = static_cast<RpHAnimKeyFrame*>(animation->pFrames);
  for (RwInt32 i = 0; i < n; ++i) {
    RwReal r[8];
    RwInt32 offset;
    if (!_rpPlgReadReals(stream, r, 8) || !_rpPlgReadInt32(stream, &offset)) return nullptr;
    RpHAnimKeyFrame& k = frames[i];
    k.time = r[0];
    k.q = {{r[1], r[2], r[3]}, r[4]};
    k.t = {r[5], r[6], r[7]};
    // A link outside the array (a first keyframe has none) is no link.
    RwUInt32 index = RwUInt32(offset) / RwUInt32(rpHANIMSTDKEYFRAMESIZE);
    // Links are stored as byte offsets: with 36-byte records, 72 means frame 2. The -1 written for
    // no link divides to 119304647, which lies past the end of the array. A link may lead to a
    // frame not yet read, as only its address is taken.
    k.prevFrame = index < RwUInt32(n) ? &frames[index] : nullptr;
  }
  return animation;
}

RwBool RpHAnimKeyFrameStreamWrite(const RtAnimAnimation* animation, RwStream* stream) {
  const auto* frames = static_cast<const RpHAnimKeyFrame*>(animation->pFrames);
  for (RwInt32 i = 0; i < animation->numFrames; ++i) {
    const RpHAnimKeyFrame& k = frames[i];
    const RwReal r[8] = {k.time, k.q.imag.x, k.q.imag.y, k.q.imag.z, k.q.real, k.t.x, k.t.y, k.t.z};
    // The pointer difference counts frames, so it is scaled to the byte offset that the reader
    // divides again.
    RwInt32 offset = k.prevFrame ? RwInt32(k.prevFrame - frames) * rpHANIMSTDKEYFRAMESIZE : -1;
    if (!_rpPlgWriteReals(stream, r, 8) || !_rpPlgWriteInt32(stream, offset)) return FALSE;
  }
  return TRUE;
}

RwInt32 RpHAnimKeyFrameStreamGetSize(const RtAnimAnimation* animation) {
  return rpHANIMSTDKEYFRAMESIZE * animation->numFrames;
}

// ---------------------------------------------------------------- the plugin

RwBool RpHAnimPluginAttach() {
  if (RwEngineRegisterPlugin(0, rwID_HANIMPLUGIN, hanimOpen, hanimClose) < 0) return FALSE;
  // Despite its name, this field holds the extension's offset within a frame; frame registration
  // supplies it.
  RpHAnimAtomicGlobals.engineOffset =
      RwFrameRegisterPlugin(sizeof(RpHAnimFrameExtension), rwID_HANIMPLUGIN, frameCtor, frameDtor, frameCopy);
  RwInt32 s = RwFrameRegisterPluginStream(rwID_HANIMPLUGIN, frameRead, frameWrite, frameSize);
  return RpHAnimAtomicGlobals.engineOffset >= 0 && s >= 0;
}

// Either node array may be null, which gives zeros, and a count of zero is accepted. The hierarchy
// comes back with no parent frame, so the caller must link the two before attaching.
RpHAnimHierarchy* RpHAnimHierarchyCreate(RwInt32 numNodes, const RwUInt32* nodeFlags, const RwInt32* nodeIDs,
                                         RwInt32 flags, RwInt32 maxInterpKeyFrameSize) {
  if (numNodes < 0) {
    rwErrorRecord(E_RW_BADPARAM);
    return nullptr;
  }
  RpHAnimHierarchy* h = newHierarchy(numNodes, flags, maxInterpKeyFrameSize);
  if (!h) return nullptr;
  // -1 means there is no node in a parent hierarchy to start from.
  h->rootParentOffset = -1;
  for (RwInt32 i = 0; i < numNodes; ++i) {
    h->pNodeInfo[i].nodeID = nodeIDs ? nodeIDs[i] : 0;
    h->pNodeInfo[i].nodeIndex = i;
    h->pNodeInfo[i].flags = nodeFlags ? RwInt32(nodeFlags[i]) : 0;
    h->pNodeInfo[i].pFrame = nullptr;
  }
  return h;
}

RpHAnimHierarchy* RpHAnimHierarchyDestroy(RpHAnimHierarchy* h) {
  // The owner is read first because freeHierarchy gives the record back to the free list.
  RwFrame* owner = h->parentFrame;
  freeHierarchy(h);
  if (owner) rpHANIMFRAMEGETEXTENSION(owner)->hierarchy = nullptr;
  return nullptr;
}

// Binds nodes to the frames under the parent frame by ID; with no parent frame nothing is bound.
// If several frames share an ID, the last one visited wins, and nodes without a match keep their
// old link.
RpHAnimHierarchy* RpHAnimHierarchyAttach(RpHAnimHierarchy* h) {
  RwFrame* top = h->parentFrame;
  // Depth first, children in first-child, next-sibling order, without recursion: frame trees from
  // files may be deep.
  for (RwFrame* f = top; f;) {
    const RwInt32 id = rpHANIMFRAMEGETEXTENSION(f)->id;
    if (id != -1)
      for (RwInt32 i = 0; i < h->numNodes; ++i)
        if (h->pNodeInfo[i].nodeID == id) h->pNodeInfo[i].pFrame = f;
    RwFrameUpdateObjects(f);
    if (f->child) {
      f = f->child;
      continue;
    }
    while (f != top && !f->next) f = RwFrameGetParent(f);
    // Climbing back to the top ends the walk, so the siblings of the top frame are not visited.
    f = f == top ? nullptr : f->next;
  }
  return h;
}

// Without links, an update still fills the matrix array but writes to no frame.
RpHAnimHierarchy* RpHAnimHierarchyDetach(RpHAnimHierarchy* h) {
  for (RwInt32 i = 0; i < h->numNodes; ++i) h->pNodeInfo[i].pFrame = nullptr;
  return h;
}

RpHAnimHierarchy* RpHAnimFrameGetHierarchy(RwFrame* frame) { return rpHANIMFRAMEGETEXTENSION(frame)->hierarchy; }
RwInt32 RpHAnimFrameGetID(RwFrame* frame) { return rpHANIMFRAMEGETEXTENSION(frame)->id; }

RwBool RpHAnimHierarchyUpdateMatrices(RpHAnimHierarchy* h) {
  RtAnimInterpolator* in = h->currentAnim;
  if (h->flags & rpHANIMHIERARCHYNOMATRICES) {
    noMatricesUpdate(h);
    return TRUE;
  }
  const RwInt32 flags = h->flags;
  RwMatrix base;
  const RwMatrix* b = nullptr;
  RwMatrix identity;
  RwMatrixSetIdentity(&identity);
  const RwMatrix* parent = &base;
  // In this case the array stays in the hierarchy's own space while the frames need world
  // matrices, so a separate base is prepared for the frames alone.
  const bool both = (flags & rpHANIMHIERARCHYUPDATELTMS) && (flags & rpHANIMHIERARCHYLOCALSPACEMATRICES);
  // A sub-hierarchy starts from one matrix of its parent's array, so the parent must be updated
  // first. If any of these conditions fails, it is posed like a hierarchy that stands alone.
  if ((flags & rpHANIMHIERARCHYSUBHIERARCHY) && h->rootParentOffset != -1 && h->parentHierarchy &&
      h->parentHierarchy != h && h->rootParentOffset >= 0 &&
      h->rootParentOffset < h->parentHierarchy->numNodes && h->parentHierarchy->pMatrixArray) {
    parent = &h->parentHierarchy->pMatrixArray[h->rootParentOffset];
    if (both) {
      baseMatrix(&base, h->parentHierarchy->parentFrame);
      b = &base;
    }
  } else if (flags & rpHANIMHIERARCHYLOCALSPACEMATRICES) {
    parent = &identity;
    if (flags & rpHANIMHIERARCHYUPDATELTMS) {
      baseMatrix(&base, h->parentFrame);
      b = &base;
    }
  } else {
    baseMatrix(&base, h->parentFrame);
  }
  // Kept for pops that find the stack empty.
  const RwMatrix* start = parent;
  if (flags & rpHANIMHIERARCHYUPDATELTMS) queueRoot(h->parentFrame);
  // Before any animation the slots are cleared: a zero quaternion poses every node unrotated.
  const Keyframes read = keyframesOf(in);
  // The parent of the next node by this node's flags; an unbalanced node array neither overruns the
  // stack nor pops from an empty one (the starting parent stands under it).
  const RwMatrix* saved[rpHANIMSTACKDEPTH];
  RwInt32 depth = 0;
  RwMatrix* m = h->pMatrixArray;
  for (RwInt32 i = 0; i < h->numNodes; ++i, ++m) {
    RwMatrix l;
    localMatrix(&l, in, i, read);
    // The parent is either an earlier slot or the starting matrix, so the output never overlaps
    // it. Stored parents can therefore be plain pointers.
    RwMatrixMultiply(m, &l, parent);
    const RpHAnimNodeInfo& node = h->pNodeInfo[i];
    if (node.pFrame) writeFrame(node.pFrame, flags, &l, m, (flags & rpHANIMHIERARCHYLOCALSPACEMATRICES) ? b : nullptr);
    // Take a root with flags 0, A pushing, its child C popping, then B popping. A hangs under the
    // root, which is saved; C hangs under A; the pop restores the root for B; B's pop finds the
    // stack empty and returns to the start.
    switch (node.flags & 3) {
      case 0:
        parent = m;
        break;
      case rpHANIMPUSHPARENTMATRIX:
        if (depth < rpHANIMSTACKDEPTH) saved[depth++] = parent;
        parent = m;
        break;
      case rpHANIMPOPPARENTMATRIX:
        parent = depth > 0 ? saved[--depth] : start;
        break;
      // The remaining value keeps the parent unchanged, so the next node is a sibling of this one.
      default:
        break;
    }
  }
  return TRUE;
}
