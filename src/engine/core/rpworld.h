// Worlds: static scenery split by a binary space partition into plane sectors and atomic (world)
// sectors; the ties of atomics and lights to sectors, the cameras' sector lists, world rendering,
// and the world library's attachment to the engine.
#pragma once
#include "engine/core/rpclump.h"
#include "engine/core/rpgeometry.h"
#include "engine/core/rplight.h"
#include "engine/core/rwcamera.h"
#include "engine/core/rwplugin.h"

struct RpWorld;
struct RpWorldSector;

constexpr RwUInt8 rpWORLD = 7;
constexpr RwUInt8 rpWORLDPRIVATESINGLEBLOCK = 0x01;  // read from a stream: world, sectors and arrays in one block
constexpr RwUInt32 rpWORLDSECTORSOVERLAP = 0x40000000;  // plane sectors carry their own left and right values
constexpr RwInt32 rpWORLDRENDERBACK2FRONT = 2;

// The world library's own error codes (plugin id 2).
constexpr RwInt32 rwID_WORLDPLUGIN = 2;
constexpr RwInt32 E_RP_WORLD_ATOMICNOFRAME = 5;
constexpr RwInt32 E_RP_WORLD_TOOMANYVERTICES = 6;
inline void rpWorldErrorRecord(RwInt32 code) {
  RwError e{rwID_WORLDPLUGIN, code};
  RwErrorSet(&e);
}

// Tree walks keep their pending sectors on a stack of this many entries; a tree is never deeper
// than this many plane levels (the reader refuses deeper ones), so a walk never needs more.
constexpr RwInt32 rpWORLDMAXBSPDEPTH = 64;

struct RpSector {
  RwInt32 type;  // negative: an atomic sector; 0, 4, 8: a plane across x, y or z
};

struct RpPlaneSector {
  RwInt32 type;
  RwReal value;
  RpSector* leftSubTree;
  RpSector* rightSubTree;
  RwReal leftValue;
  RwReal rightValue;
};

struct RpVertexNormal {
  RwInt8 x, y, z;
  RwUInt8 pad;
};

struct RpWorldSector {
  RwInt32 type;  // -1
  RpTriangle* triangles;
  RwV3d* vertices;
  RpVertexNormal* normals;
  RwTexCoords* texCoords[rwMAXTEXTURECOORDS];
  RwRGBA* preLitLum;
  RwResEntry* repEntry;
  RwLinkList collAtomicsInWorldSector;  // atomic ties
  RwLinkList lightsInWorldSector;       // light ties
  RwBBox boundingBox;
  RwBBox tightBoundingBox;
  RpMeshHeader* mesh;
  RxPipeline* pipeline;
  RwUInt16 matListWindowBase;
  RwUInt16 numVertices;
  RwUInt16 numTriangles;
};

typedef RpWorldSector* (*RpWorldSectorCallBackRender)(RpWorldSector* sector);
typedef RpWorldSector* (*RpWorldSectorCallBack)(RpWorldSector* sector, void* data);

// Begins with the mesh owner head (object, format) that the mesh stream reads.
struct RpWorld {
  RwObject object;  // type 7
  RwUInt32 format;
  RwInt32 renderOrder;
  RpMaterialList matList;
  RpSector* rootSector;
  RwInt32 numTexCoordSets;
  RwInt32 numClumpsInWorld;
  RwLLLink* currentClumpLink;
  RwLinkList clumpList;
  RwLinkList lightList;             // local lights (point and spot)
  RwLinkList directionalLightList;  // global lights (directional and ambient)
  RwV3d worldOrigin;
  RwBBox boundingBox;
  RpWorldSectorCallBackRender renderCallBack;
  RxPipeline* pipeline;
  RwLinkList cameraList;  // the cameras in the world (by their world extension's link)
};

// Ties: an atomic or a light in an atomic sector, linked at the head of both lists.
struct RpTie {
  RwLLLink lWorldSector;
  RpAtomic* apAtom;
  RwLLLink lAtomic;
  RpWorldSector* worldSector;
};

struct RpLightTie {
  RwLLLink lWorldSector;
  RpLight* light;
  RwLLLink lLight;
  RpWorldSector* sect;
};

// World extensions of cameras, atomics, lights and clumps.
struct RpCameraWorldExt {
  RpWorldSector** frustumSectors;
  RwInt32 space;
  RwInt32 position;
  RpWorld* world;
  RwCameraBeginUpdateFunc oldBeginUpdate;
  RwCameraEndUpdateFunc oldEndUpdate;
  RwObjectHasFrameSyncFunction oldSync;
  RwLLLink inWorld;  // in the world's camera list while `world` is set
};
struct RpAtomicWorldExt {
  RpWorld* world;
  RwObjectHasFrameSyncFunction oldSync;
};
struct RpLightWorldExt {
  RpWorld* world;
  RwObjectHasFrameSyncFunction oldSync;
};
struct RpClumpWorldExt {
  RpWorld* world;
  RwInt32 moduleWord;
};

extern RwPluginRegistry worldTKList;
extern RwPluginRegistry sectorTKList;
extern RwUInt32 lastSeenWorldRightsPluginId;
extern RwUInt32 lastSeenWorldExtraData;
extern RwUInt32 lastSeenSectRightsPluginId;
extern RwUInt32 lastSeenSectExtraData;

RpCameraWorldExt* rpCameraWorldExt(RwCamera* camera);
RpAtomicWorldExt* rpAtomicWorldExt(RpAtomic* atomic);
RpLightWorldExt* rpLightWorldExt(RpLight* light);
RpClumpWorldExt* rpClumpWorldExt(RpClump* clump);

// ---- worlds and sectors ----
RwBool RpWorldPluginAttach();
RpWorld* RpWorldCreate(RwBBox* box);
RwBool RpWorldDestroy(RpWorld* world);
RpWorld* RpWorldLock(RpWorld* world);
RpWorld* RpWorldUnlock(RpWorld* world);
RpWorld* RpWorldForAllWorldSectors(RpWorld* world, RpWorldSectorCallBack cb, void* data);
RpWorld* RpWorldSectorGetWorld(const RpWorldSector* sector);
RpWorld* RpWorldSetSectorRenderCallBack(RpWorld* world, RpWorldSectorCallBackRender cb);
RwInt32 RpWorldRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                              RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RpWorldSectorRegisterPlugin(RwInt32 size, RwUInt32 pluginID, RwPluginObjectConstructor constructCB,
                                    RwPluginObjectDestructor destructCB, RwPluginObjectCopy copyCB);
RwInt32 RpWorldRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                    RwPluginDataChunkWriteCallBack writeCB, RwPluginDataChunkGetSizeCallBack getSizeCB);
RwInt32 RpWorldSectorRegisterPluginStream(RwUInt32 pluginID, RwPluginDataChunkReadCallBack readCB,
                                          RwPluginDataChunkWriteCallBack writeCB,
                                          RwPluginDataChunkGetSizeCallBack getSizeCB);
RwInt32 RpWorldSectorSetStreamAlwaysCallBack(RwUInt32 pluginID, RwPluginDataChunkAlwaysCallBack alwaysCB);
RwInt32 RpWorldSectorSetStreamRightsCallBack(RwUInt32 pluginID, RwPluginDataChunkRightsCallBack rightsCB);
RpWorldSector* WorldBuildMeshAtomicSector(RpWorld* world, RpWorldSector* sector);
RpWorld* _rpWorldSetupSectorBoundingBoxes(RpWorld* world);
RpWorld* _rpWorldFindBBox(RpWorld* world, RwBBox* box);
RwBool _rpWorldRegisterWorld(RpWorld* world, RwUInt32 size);
RwBool _rpWorldUnregisterWorld(RpWorld* world);
void _rpWorldSectorDeinstanceAll(RpSector* sector);
void _rpWorldSectorDestroyRecurse(RpSector* sector);
// Set-up shared by creation and the stream reader: a world's lists and defaults, a sector's lists.
void _rpWorldInitStreamWorld(RpWorld* world);
void _rpWorldSectorInitStream(RpWorldSector* sector);
// Takes every camera still in the world out of it (RpWorldRemoveCamera), as the world is destroyed.
void _rpWorldRemoveAllCameras(RpWorld* world);
void* WorldOpen(void* instance, RwInt32 offset, RwInt32 size);
void* WorldClose(void* instance, RwInt32 offset, RwInt32 size);
void* _rpSectorOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rpSectorClose(void* instance, RwInt32 offset, RwInt32 size);
void* _rpBinaryWorldOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rpBinaryWorldClose(void* instance, RwInt32 offset, RwInt32 size);

// ---- objects in worlds ----
RpWorld* RpWorldAddCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldRemoveCamera(RpWorld* world, RwCamera* camera);
RpWorld* RpWorldAddAtomic(RpWorld* world, RpAtomic* atomic);
RpWorld* RpWorldRemoveAtomic(RpWorld* world, RpAtomic* atomic);
RpWorld* RpAtomicGetWorld(const RpAtomic* atomic);
RpWorld* RpWorldAddLight(RpWorld* world, RpLight* light);
RpWorld* RpWorldRemoveLight(RpWorld* world, RpLight* light);
RpWorld* RpWorldAddClump(RpWorld* world, RpClump* clump);
RpWorld* RpWorldRemoveClump(RpWorld* world, RpClump* clump);
RwCamera* RwCameraForAllSectorsInFrustum(RwCamera* camera, RpWorldSectorCallBack cb, void* data);
RpWorld* RpWorldRender(RpWorld* world);
RpWorldSector* RpWorldSectorRender(RpWorldSector* sector);
RpWorldSector* _rpSectorDefaultRenderCallBack(RpWorldSector* sector);
RwBool _rpWorldForAllGlobalLights(RpLightCallBack cb, void* data);
RpWorldSector* _rpWorldSectorForAllLocalLights(RpWorldSector* sector, RpLightCallBack cb, void* data);
RxPipeline* RpAtomicSetDefaultPipeline(RxPipeline* pipeline);
RxPipeline* RpWorldSetDefaultSectorPipeline(RxPipeline* pipeline);
RxPipeline* RpMaterialSetDefaultPipeline(RxPipeline* pipeline);
RxPipeline* _rpAtomicDefaultPipeline();
RxPipeline* _rpMaterialDefaultPipeline();
// The device's own defaults (kind 0 atomics, 1 world sectors, 2 materials), which a NULL setter restores.
void _rpWorldSetPlatformPipeline(RwInt32 kind, RxPipeline* pipeline);
RwBool _rpWorldPipelineOpen();
RwBool _rpWorldPipelineClose();
RwBool _rpWorldPipeAttach();
RwBool _rpWorldObjRegisterExtensions();
RwBool _rpTieDestroy(RpTie* tie);
RwBool _rpLightTieDestroy(RpLightTie* tie);

// ---- world stream ----
RpWorld* RpWorldStreamRead(RwStream* stream);
RwStream* _rpReadWorldRights(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32 size);
RwStream* _rpWriteWorldRights(RwStream* stream, RwInt32 length, const void* object, RwInt32 offset, RwInt32 size);
RwInt32 _rpSizeWorldRights(const void* object, RwInt32 offset, RwInt32 size);
RwStream* _rpReadSectRights(RwStream* stream, RwInt32 length, void* object, RwInt32 offset, RwInt32 size);
RwStream* _rpWriteSectRights(RwStream* stream, RwInt32 length, const void* object, RwInt32 offset, RwInt32 size);
RwInt32 _rpSizeSectRights(const void* object, RwInt32 offset, RwInt32 size);
