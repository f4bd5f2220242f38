// The PS2All object node and the PS2AllMat mesh node: the one node of every object pipeline and of
// every material pipeline, the instance data they build per mesh (header, DMA chain and arrays in a
// resource entry), and the per-object state they hand to every callback.
#pragma once
#include "engine/core/rpmesh.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwresources.h"
#include "engine/core/rwtexture.h"
#include "engine/ps2/p2core.h"

struct RpLight;
struct RxPS2AllPipeState;

// Cluster slots of the mesh node.
enum : RwUInt32 {
  CL_XYZ = 0,
  CL_XYZW = 1,
  CL_UV = 2,
  CL_UV2 = 3,
  CL_RGBA = 4,
  CL_NORMAL = 5,
  CL_USER1 = 6,
  CL_USER2 = 7,
  CL_USER3 = 8,
  CL_USER4 = 9,
  CL_MAXCL = 10,
  CL_MORPHXYZ = 10,
  CL_MORPHNORMAL = 11,
  CL_TOTAL = 12,
};

// Cluster attribute bits.
constexpr RwUInt32 CL_ATTRIB_REQUIRED = 0x1;
constexpr RwUInt32 CL_ATTRIB_READ = 0x2;
constexpr RwUInt32 CL_ATTRIB_WRITE = 0x4;
constexpr RwUInt32 CL_ATTRIB_DONT_FILL = 0x8;
constexpr RwUInt32 CL_ATTRIB_PLACEHOLDER = 0x10;
constexpr RwUInt32 CL_ATTRIB_OPAQUE = 0x2000;
constexpr RwUInt32 CL_ATTRIB_USN = 0x4000;

extern RxClusterDefinition RxClPS2xyz, RxClPS2xyzw, RxClPS2uv, RxClPS2uv2, RxClPS2rgba, RxClPS2normal,
    RxClPS2user1, RxClPS2user2, RxClPS2user3, RxClPS2user4;

// Instance flags (object and mesh).
constexpr RwUInt32 rxINSTANCEDONTINSTANCE = 0x1;
constexpr RwUInt32 rxINSTANCEINPLACEINSTANCE = 0x2;
constexpr RwUInt32 rxINSTANCECONGRUENTINSTANCE = 0x4;
constexpr RwUInt32 rxINSTANCEFULLINSTANCE = 0x8;
constexpr RwUInt32 rxINSTANCEXYZ = 0x10;
constexpr RwUInt32 rxINSTANCENORMAL = 0x20;
constexpr RwUInt32 rxINSTANCERGBA = 0x40;
constexpr RwUInt32 rxINSTANCEUV = 0x80;
constexpr RwUInt32 rxINSTANCEUV2 = 0x100;
constexpr RwUInt32 rxINSTANCEALL = 0x7FFF0;  // bits 4-18
constexpr RwUInt32 rxINSTANCETYPEMASK = 0xE;

// The transform-type bits of the state (and of skyTransType).
constexpr RwUInt8 rxSKYTRANSTYPEFOG = 0x01;
constexpr RwUInt8 rxSKYTRANSTYPECLIP = 0x02;
constexpr RwUInt8 rxSKYTRANSTYPELIST = 0x04;
constexpr RwUInt8 rxSKYTRANSTYPEISO = 0x08;
constexpr RwUInt8 rxSKYTRANSTYPELINE = 0x10;
constexpr RwUInt8 rxSKYTRANSTYPECULL = 0x20;

typedef RwBool (*RxPipelineNodePS2AllMatMeshInstanceTestCallBack)(RxPS2AllPipeState* ps2AllPipeData);
typedef RwResEntry* (*RxPipelineNodePS2AllMatResEntryAllocCallBack)(RxPS2AllPipeState* ps2AllPipeData,
                                                                    RwResEntry** repEntry, RwUInt32 size,
                                                                    RwResEntryDestroyNotify destroyNotify);
typedef RwBool (*RxPipelineNodePS2AllMatInstanceCallBack)(RxPS2AllPipeState* ps2AllPipeData, void** clusterData,
                                                          RwUInt32 numClusters);
typedef RwBool (*RxPipelineNodePS2AllMatBridgeCallBack)(RxPS2AllPipeState* ps2AllPipeData);
typedef RwBool (*RxPipelineNodePS2AllMatPostMeshCallBack)(RxPS2AllPipeState* ps2AllPipeData);
typedef RwBool (*RxPipelineNodePS2AllObjectSetupCallBack)(RxPS2AllPipeState* ps2AllPipeData, RwMatrix** transform);
typedef RwBool (*RxPipelineNodePS2AllObjectFinalizeCallBack)(RxPS2AllPipeState* ps2AllPipeData);

enum RxPipelineNodePS2AllMatCallBackType : RwUInt32 {
  rxPS2ALLMATCALLBACKMESHINSTANCETEST = 1,
  rxPS2ALLMATCALLBACKRESENTRYALLOC = 2,
  rxPS2ALLMATCALLBACKINSTANCE = 3,
  rxPS2ALLMATCALLBACKBRIDGE = 4,
  rxPS2ALLMATCALLBACKPOSTMESH = 5,
};

// A VU1 program as the pipelines carry it (see skyvu1.h): the code arrays list these.
struct SkyVU1Program;

struct rwPS2AllFieldRec {
  RwInt32 numVerts;
  RwInt32 morphNumVerts;
  RwInt32 dataoffset;
  RwInt32 morphDataoffset;
  RwInt16 skip;
  RwInt16 morphSkip;
  RwInt32 reverse;  // the slot's index among the declared slots
};

struct rwPS2AllBatchLayout {
  RwUInt8 unit;
  RwUInt8 overlap;
  RwUInt32 vuBufferSize;
  RwUInt32 batchSize;
  RwUInt32 batchesPerTag;
  RwUInt32 morphBatchSize;
  RwUInt32 morphBatchesPerTag;
  RwUInt32 batchQw;
  RwUInt32 morphBatchQw;
  rwPS2AllFieldRec field[CL_TOTAL];
};

struct RxPS2AllMatNodeData {
  RxPipelineNodePS2AllMatMeshInstanceTestCallBack meshInstanceTestCB;
  RxPipelineNodePS2AllMatResEntryAllocCallBack resEntryAllocCB;
  RxPipelineNodePS2AllMatInstanceCallBack instanceCB;
  RxPipelineNodePS2AllMatBridgeCallBack bridgeCB;
  RxPipelineNodePS2AllMatPostMeshCallBack postMeshCB;
  RwInt32 vifOffset;
  SkyVU1Program* const* vu1CodeArray;
  RwUInt32 codeArrayLength;
  RwUInt32 clinfo[CL_TOTAL];  // attribute words
  RwUInt32 clwidth[CL_TOTAL];  // words per vertex
  RwUInt32 primType;
  RwBool allOpaque;  // 128-byte alignment
  RwUInt32 numClustersForInstance;
  RwUInt32 qwPerVertex;
  rwPS2AllBatchLayout strip, list;
  RwUInt32 magic;  // 13561
};

// The node's initialisation data.
struct rxPS2AllMatInitData {
  RxClusterDefinition* cluster[CL_MAXCL];
  RwUInt32 unused[2];
  RwUInt32 stripBufferSize;
  RwUInt32 listBufferSize;
  RwUInt32 qwPerVertex;
  RwUInt32 primType;
};

// The header in front of a mesh's instance data (after the resource entry's own header).
struct rwPS2AllResEntryHeader {
  volatile RwInt32 refCnt;  // in flight (lowered by the DMA dispatcher)
  RwUInt32 clrCnt;          // references in the current buffer
  RwUInt8* data;            // the DMA chain, then the arrays
  RwUInt32 numVerts;
  RwUInt32 objIdentifier;
  RwUInt32 meshIdentifier;
  RwUInt32 batchSize;
  RwUInt32 numBatches;
  RwUInt32 batchesPerTag;
  RwInt16 morphStart;
  RwInt16 morphFinish;
  RwUInt32 morphNum;
  struct {
    RwUInt8* dataStart;
    RwUInt32 stride;
  } clquickinfo[CL_MAXCL];
  rwPS2AllFieldRec fieldRec[CL_TOTAL];
};
// Bytes the header is allowed (its 32-bit size) and the slack kept for aligning the data start.
constexpr RwUInt32 rwPS2ALLHEADERROOM = 432;
constexpr RwUInt32 rwPS2ALLDATAPAD = 559;

inline rwPS2AllResEntryHeader* rwPS2AllResEntryHeaderFromEntry(RwResEntry* e) {
  return reinterpret_cast<rwPS2AllResEntryHeader*>(e + 1);
}

struct RxPS2AllNodeData {
  RwUInt8 bytes[13];
  RxPipelineNodePS2AllObjectSetupCallBack objectSetupCB;
  RxPipelineNodePS2AllObjectFinalizeCallBack objectFinalizeCB;
  RxPipeline* groupPipeline;
  RwUInt32 lightVUAddress;  // 976
  RwUInt32 word32;
  RwUInt32* defaultLightBlock;  // quadword-aligned, inside the private data
  alignas(16) RwUInt32 lightBlockSpace[8];
};

struct RxPS2AllPipeState {
  RxPS2AllNodeData* objNodeData;
  RxPS2AllMatNodeData* meshNodeData;
  void* sourceObject;
  const RpMeshHeader* meshHeader;
  struct rwPS2AllMeshCache* meshCache;
  RwUInt32 objInstance;
  RwUInt32 objIdentifier;
  RwReal spExtra;
  RwInt32 numMorphTargets;
  RwUInt32 fastMorphing;  // the morph mode
  RwUInt8 transType;
  RwUInt8 primType;
  RwUInt8 matModulate;
  RwUInt8 vu1CodeIndex;
  const RpMesh* mesh;
  RwResEntry** cacheEntryRef;
  RwUInt32 meshInstance;
  RwUInt32 meshIdentifier;
  const RwSurfaceProperties* surfProps;
  RwTexture* texture;
  RwRGBA matCol;
};

// The mesh cache of a geometry, atomic or world sector.
struct rwPS2AllMeshCache {
  RwUInt32 lengthOfMeshesArray;
  RwResEntry* meshes[1];
};

// ---- the mesh node ----
RxNodeDefinition* RxNodeDefinitionGetPS2AllMat();
RxPipelineNode* RxPipelineNodePS2AllMatGenerateCluster(RxPipelineNode* node, RxClusterDefinition* cluster,
                                                       RwUInt32 slot);
RxPipelineNode* RxPipelineNodePS2AllMatSetTriangleVUBufferSizes(RxPipelineNode* node, RwInt32 strideOfInputCluster,
                                                                RwInt32 vuTSVertexMaxCount, RwInt32 vuTLTriMaxCount);
RxPipelineNode* RxPipelineNodePS2AllMatSetLineVUBufferSizes(RxPipelineNode* node, RwInt32 strideOfInputCluster,
                                                            RwInt32 vuPolylineVertexMaxCount,
                                                            RwInt32 vuLineListLineMaxCount);
RxPipelineNode* RxPipelineNodePS2AllMatSetPointListVUBufferSize(RxPipelineNode* node, RwInt32 strideOfInputCluster,
                                                                RwInt32 vuPointListVertexMaxCount);
RxPipelineNode* RxPipelineNodePS2AllMatSetVIFOffset(RxPipelineNode* node, RwInt32 vifOffset);
RxPipelineNode* RxPipelineNodePS2AllMatSetVU1CodeArray(RxPipelineNode* node, SkyVU1Program* const* codeArray,
                                                       RwUInt32 length);
RxPipelineNode* RxPipelineNodePS2AllMatSetCallBack(RxPipelineNode* node, RwUInt32 type, void* func);
void _rxPS2AllMatColASMFunc(const RwRGBA* colour, RwReal factor);
void _rxPS2AllSurfPropsASMFunc(const RwSurfaceProperties* surfProps, RwReal extra);
void _rxPS2AllTexFilterASMFunc(RwUInt32 filterMode);
// The instance data of one mesh: its size (and the batch figures) from the node's layout, and its
// DMA tags written from the header.
RwUInt32 DMADataSizeRecalc(RxPS2AllPipeState* state, RwUInt32 numVerts, RwUInt32* batchSize, RwUInt32* numBatches,
                           RwUInt32* batchesPerTag, rwPS2AllResEntryHeader* header);
void DMADataFillTags(RxPS2AllPipeState* state, rwPS2AllResEntryHeader* header);
extern SkyVU1Program* const skyVU1NullTransforms[32];

// ---- the object node ----
RxNodeDefinition* RxNodeDefinitionGetPS2All();
RxPipelineNode* RxPipelineNodePS2AllSetCallBack(RxPipelineNode* node, RwUInt32 type, void* func);
RxPipelineNode* RxPipelineNodePS2AllGroupMeshes(RxPipelineNode* node, RxPipeline* pipeline);
void RxPipelineNodePS2AllApplyLight(RpLight* light, const RwMatrix* inverseMatrix, RwReal invScale, RwReal recipInvScale);
RwBool PS2AllNodeInstance(RxPS2AllPipeState* state);
void reDestroyCallBack(RwResEntry* entry);
extern RwUInt32 _rwSkyLightQWordsWritten;  // light quadwords; -1 and -5 as the callbacks set them
extern RwInt32 _rwSkyLightCount;
