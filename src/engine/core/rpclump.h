// Atomics (a geometry on a frame) and clumps (atomics, lights and cameras sharing one frame
// hierarchy), with their stream reader.
#pragma once
#include "engine/core/rpgeometry.h"
#include "engine/core/rplight.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwframe.h"
#include "engine/core/rwplugin.h"

struct RpAtomic;
struct RpClump;

// Type values for RwObject::type; geometry and the other object kinds have their own, so a new one
// must not collide with them.
constexpr RwUInt8 rpATOMIC = 1;
constexpr RwUInt8 rpCLUMP = 2;

// Object flags are stored in one byte: ClumpAtomicStreamRead copies them from a single byte of the
// atomic's record.
constexpr RwUInt8 rpATOMICCOLLISIONTEST = 0x01;
constexpr RwUInt8 rpATOMICRENDER = 0x04;
// Has the same value as rpATOMICCOLLISIONTEST, so the two cannot share a flags byte; this one must
// not be or-ed into the object flags that the stream fills.
constexpr RwUInt8 rpATOMICPRIVATEWORLDBOUNDDIRTY = 0x01;

constexpr RwInt32 rpINTERPOLATORDIRTYINSTANCE = 0x01;
constexpr RwInt32 rpINTERPOLATORDIRTYSPHERE = 0x02;

// Flag of RpAtomicSetGeometry: keep the atomic's bounding sphere.
constexpr RwUInt32 rpATOMICSAMEBOUNDINGSPHERE = 0x01;

typedef RpAtomic* (*RpAtomicCallBackRender)(RpAtomic* atomic);
typedef RpAtomic* (*RpAtomicCallBack)(RpAtomic* atomic, void* data);
typedef RpLight* (*RpLightCallBack)(RpLight* light, void* data);
typedef RwCamera* (*RwCameraCallBack)(RwCamera* camera, void* data);
typedef RpClump* (*RpClumpCallBack)(RpClump* clump, void* data);

struct RpInterpolator {
  RwInt32 flags;
  RwInt16 startMorphTarget;
  RwInt16 endMorphTarget;
  RwReal time;
  RwReal recipTime;
  RwReal position;
};

struct RpAtomic {
  // Holds the frame pointer too, so code that works on any framed object, such as AtomicSync,
  // takes this member and not the atomic.
  RwObjectHasFrame object;  // type 1
  RwResEntry* repEntry;
  RpGeometry* geometry;
  RwSphere boundingSphere;
  RwSphere worldBoundingSphere;
  // The owning clump and the link on its list sit in the atomic itself; lights and cameras get the
  // same pair from RpClumpObjectExt, as their own structures have no room for it.
  RpClump* clump;
  RwLLLink inClumpLink;
  RpAtomicCallBackRender renderCallBack;
  RpInterpolator interpolator;
  RwUInt16 renderFrame;
  RwLinkList llWorldSectorsInAtomic;  // its ties to world sectors
  RxPipeline* pipeline;
};

struct RpClump {
  // The root is kept in the generic parent pointer, so it must be cast back to RwFrame, as
  // RpClumpGetFrame does.
  RwObject object;  // type 2; parent: the root frame
  RwLinkList atomicList;
  RwLinkList lightList;
  RwLinkList cameraList;
  RwLLLink inWorldLink;
  RpClump* (*callback)(RpClump* clump, void* data);
};

// The clump's extension of lights and cameras.
struct RpClumpObjectExt {
  RpClump* clump;
  RwLLLink inClumpLink;
};

struct RpClumpGlobals {
  RwFreeList* atomicFreeList;
  RwFreeList* clumpFreeList;
};

extern RwPluginRegistry atomicTKList;
extern RwPluginRegistry clumpTKList;
// Byte offsets of RpClumpObjectExt inside a light and a camera. The two accessors below add them
// blindly, so the extensions must be registered before either is called.
extern RwInt32 _rpClumpLightExtOffset;
extern RwInt32 _rpClumpCameraExtOffset;
// A mailbox between the plugin reader and ClumpAtomicStreamRead: the sub-chunk reader fills it and
// the atomic reader uses it once all extensions are in. An id of 0 means no rights were read.
// Being global, it serves one atomic at a time.
extern RwUInt32 lastSeenAtomicRightsPluginId;  // the atomic pair of the right-to-render reader
extern RwUInt32 lastSeenAtomicExtraData;

inline RwFrame* RpAtomicGetFrame(const RpAtomic* a) { return rwObjectHasFrameGetFrame(&a->object); }
inline RpGeometry* RpAtomicGetGeometry(const RpAtomic* a) { return a->geometry; }
inline RwFrame* RpClumpGetFrame(const RpClump* c) { return static_cast<RwFrame*>(c->object.parent); }
// Stores the pointer and nothing else: a former root is neither destroyed nor detached, so the
// caller must still deal with it.
inline RpClump* RpClumpSetFrame(RpClump* c, RwFrame* f) {
  c->object.parent = f;
  return c;
}
inline RpClumpObjectExt* rpClumpLightExt(RpLight* l) { return RWPLUGINOFFSET(RpClumpObjectExt, l, _rpClumpLightExtOffset); }
inline RpClumpObjectExt* rpClumpCameraExt(RwCamera* c) {
  return RWPLUGINOFFSET(RpClumpObjectExt, c, _rpClumpCameraExtOffset);
}

// ---- atomics ----
RpAtomic* RpAtomicCreate();
RwBool RpAtomicDestroy(RpAtomic* atomic);
RpAtomic* RpAtomicClone(RpAtomic* atomic);
// The atomic has to hold its own reference to the geometry, since the stream reader drops its
// reference right after this call. With flags 0 the bounding sphere is not kept.
RpAtomic* RpAtomicSetGeometry(RpAtomic* atomic, RpGeometry* geometry, RwUInt32 flags);
RpAtomic* RpAtomicSetFrame(RpAtomic* atomic, RwFrame* frame);
const RwSphere* RpAtomicGetWorldBoundingSphere(RpAtomic* atomic);
void _rpAtomicResyncInterpolatedSphere(RpAtomic* atomic);
RwObjectHasFrame* AtomicSync(RwObjectHasFrame* atomic);
RpAtomic* AtomicDefaultRenderCallBack(RpAtomic* atomic);
RpAtomic* RpAtomicRender(RpAtomic* atomic);
RwInt32 RpAtomicRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                               RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RpAtomicRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                     RwPluginDataChunkWriteCallBack writeCB,
                                     RwPluginDataChunkGetSizeCallBack getSizeCB);
RwInt32 RpAtomicSetStreamAlwaysCallBack(RwUInt32 pluginID, RwPluginDataChunkAlwaysCallBack alwaysCB);
RwInt32 RpAtomicSetStreamRightsCallBack(RwUInt32 pluginID, RwPluginDataChunkRightsCallBack rightsCB);
RwInt32 RpAtomicGetPluginOffset(RwUInt32 pluginID);

// ---- clumps ----
RpClump* RpClumpCreate();
RwBool RpClumpDestroy(RpClump* clump);
RpClump* RpClumpClone(RpClump* clump);
RpClump* RpClumpAddAtomic(RpClump* clump, RpAtomic* atomic);
RpClump* RpClumpAddLight(RpClump* clump, RpLight* light);
RpClump* RpClumpAddCamera(RpClump* clump, RwCamera* camera);
RpClump* RpClumpRemoveLight(RpClump* clump, RpLight* light);
RpClump* RpClumpRemoveCamera(RpClump* clump, RwCamera* camera);
RpClump* RpClumpForAllAtomics(RpClump* clump, RpAtomicCallBack cb, void* data);
RpClump* RpClumpForAllLights(RpClump* clump, RpLightCallBack cb, void* data);
RpClump* RpClumpForAllCameras(RpClump* clump, RwCameraCallBack cb, void* data);
RwInt32 RpClumpGetNumAtomics(RpClump* clump);
RpClump* RpClumpRender(RpClump* clump);
RwInt32 RpClumpRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
void* _rpClumpOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rpClumpClose(void* instance, RwInt32 offset, RwInt32 size);
RwBool _rpClumpRegisterExtensions();

// ---- clump stream ----
struct rpGeometryList {
  // One reference per entry belongs to the list, apart from those the atomics take. Null while the
  // list is empty.
  RpGeometry** geometries;
  // Counts the entries read so far, not the number the file announces, so a list abandoned halfway
  // can be released by it.
  RwInt32 numGeoms;
};
RpClump* RpClumpStreamRead(RwStream* stream);
// Null means failure, while a list with no entries is a valid result: the atomics then bring their
// own geometry in the stream.
rpGeometryList* GeometryListStreamRead(RwStream* stream, rpGeometryList* list);
// Looks up frame and geometry by index, so both lists must be read first.
RpAtomic* ClumpAtomicStreamRead(RwStream* stream, RwFrameList* frames, rpGeometryList* geometries);
RwStream* _rpReadAtomicRights(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32 size);
RwStream* _rpWriteAtomicRights(RwStream* stream, RwInt32 length, const void* object, RwInt32 offset, RwInt32 size);
// Gives 0 when the atomic has no pipeline or the pipeline no plugin id, otherwise 8, the two words
// the writer emits.
RwInt32 _rpSizeAtomicRights(const void* object, RwInt32 offset, RwInt32 size);
// Reads a right-to-render sub-chunk into a last-seen pair (shared by the four object kinds).
RwStream* _rpReadRightsInto(RwStream* stream, RwInt32 length, RwUInt32* pluginId, RwUInt32* extraData);
// Reads the pipeline unchecked, so it must not be null.
RwStream* _rpWritePipelineRights(RwStream* stream, const RxPipeline* pipeline);
