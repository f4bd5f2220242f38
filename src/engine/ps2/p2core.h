// The pipeline engine: pipelines of nodes made from node definitions, their editing cycle (create,
// lock, add fragments and paths, unlock), execution on one object, and the packet of cluster slots
// worked out at unlock.
#pragma once
#include "engine/core/rwtypes.h"
#include "engine/core/rwmemory.h"
#include "engine/ps2/p2heap.h"

struct RxPipeline;
struct RxPipelineNode;
struct RxNodeDefinition;
struct RxPipelineNodeParam;

// A kind of per-vertex data that nodes may ask for.
struct RxClusterDefinition {
  const RwChar* name;
  RwUInt32 defaultStride;
  RwUInt32 defaultAttributes;
  const RwChar* attributeSet;
};

enum RxClusterValidityReq : RwUInt32 { rxCLREQ_DONTWANT = 0, rxCLREQ_REQUIRED = 1, rxCLREQ_OPTIONAL = 2 };
enum RxClusterValid : RwUInt32 { rxCLVALID_NOCHANGE = 0, rxCLVALID_VALID = 1, rxCLVALID_INVALID = 2 };

struct RxClusterRef {
  RxClusterDefinition* clusterDef;
  RwUInt32 forcePresent;
  RwUInt32 reserved;
};

struct RxOutputSpec {
  const RwChar* name;
  const RxClusterValid* outputClusters;  // one per cluster of interest
  RxClusterValid allOtherClusters;
};

struct RxIoSpec {
  RwUInt32 numClustersOfInterest;
  RxClusterRef* clustersOfInterest;
  const RxClusterValidityReq* inputRequirements;
  RwUInt32 numOutputs;
  RxOutputSpec* outputs;
};

typedef RwBool (*RxNodeBodyFn)(RxPipelineNode* self, const RxPipelineNodeParam* params);
typedef RwBool (*RxNodeInitFn)(RxNodeDefinition* self);
typedef void (*RxNodeTermFn)(RxNodeDefinition* self);
typedef RwBool (*RxPipelineNodeInitFn)(RxPipelineNode* self);
typedef void (*RxPipelineNodeTermFn)(RxPipelineNode* self);
typedef RwBool (*RxPipelineNodeConfigFn)(RxPipelineNode* self, RxPipeline* pipeline);
typedef RwUInt32 (*RxConfigMsgHandlerFn)(RxPipelineNode* self, RwUInt32 msg, RwUInt32 intparam, void* ptrparam);

struct RxNodeMethods {
  RxNodeBodyFn nodeBody;
  RxNodeInitFn nodeInit;
  RxNodeTermFn nodeTerm;
  RxPipelineNodeInitFn pipelineNodeInit;
  RxPipelineNodeTermFn pipelineNodeTerm;
  RxPipelineNodeConfigFn pipelineNodeConfig;
  RxConfigMsgHandlerFn configMsgHandler;  // carried, never called here
};

struct RxNodeDefinition {
  const RwChar* name;
  RxNodeMethods nodeMethods;
  RxIoSpec io;
  RwUInt32 pipelineNodePrivateDataSize;
  RwUInt32 editable;  // allocated; freed with its last node
  RwInt32 InputPipesCnt;  // nodes of unlocked pipelines using it
};

struct RxPipelineCluster {
  RxClusterDefinition* clusterRef;
  RwUInt32 creationAttributes;
};

struct RxCluster {
  RwUInt16 flags;  // bit 1: the data is someone else's and never freed here
  RwUInt16 stride;
  void* data;
  void* currentData;
  RwUInt32 numAlloced;
  RwUInt32 numUsed;
  RxPipelineCluster* clusterRef;
  RwUInt32 attributes;
};
constexpr RwUInt16 rxCLFLAGS_EXTERNAL = 0x2;

struct RxPacket {
  RwUInt16 flags;
  RwUInt16 numClusters;
  RxPipeline* pipeline;
  RwUInt32* inputToClusterSlot;
  RwUInt32* slotsContinue;
  RxPipelineCluster** slotClusterRefs;
  RxCluster clusters[1];  // numClusters of them
};

struct RxPipelineRequiresCluster {
  RxClusterDefinition* clusterDef;
  RxClusterValidityReq rqdOrOpt;
  RwUInt32 slotIndex;
};

struct RxPipelineNodeTopSortData {
  RwUInt32 numIns;
  RwUInt32 numInsVisited;
  void* req;  // the node's requirement list during the unlock
};

struct RxPipelineNode {
  RxNodeDefinition* nodeDef;
  RwUInt32 numOutputs;
  RwUInt32* outputs;  // node indexes; 0xFFFFFFFF not connected
  RxPipelineCluster** slotClusterRefs;
  RwUInt32* slotsContinue;
  void* privateData;
  RwUInt32* inputToClusterSlot;
  RxPipelineNodeTopSortData* topSortData;
  void* initializationData;
  RwUInt32 initializationDataSize;
};

struct RxPipeline {
  RwBool locked;
  RwUInt32 numNodes;
  RxPipelineNode* nodes;
  RwUInt32 packetNumClusterSlots;
  RwUInt32 embeddedPacketState;  // 0 idle, 1 destroyed, 2 or more in use
  RxPacket* embeddedPacket;
  RwUInt32 numInputRequirements;
  RxPipelineRequiresCluster* inputRequirements;
  void* superBlock;
  RwUInt32 superBlockSize;
  RwUInt32 entryPoint;
  RwUInt32 pluginId;
  RwUInt32 pluginData;
};

struct RxPipelineNodeParam {
  void* dataParam;  // the object being drawn
  RxHeap* heap;
};

struct RxExecutionContext {
  RxPipeline* pipeline;
  RxPipelineNode* node;
  RwBool exitCode;
  RwUInt32 pad;
  RxPipelineNodeParam params;
};

// The module's render-state vector (nothing in the system reads it beyond its defaults).
struct RxRenderStateVector {
  RwUInt32 Flags;
  RwUInt32 ShadeMode;
  RwUInt32 SrcBlend;
  RwUInt32 DestBlend;
  void* TextureRaster;
  RwUInt32 AddressModeU;
  RwUInt32 AddressModeV;
  RwUInt32 FilterMode;
  RwRGBA BorderColor;
  RwUInt32 FogType;
  RwRGBA FogColor;
};

constexpr RwInt32 rwPIPEMODULESIZE = 16;
constexpr RwUInt32 rxPIPELINEMAXNODES = 64;
constexpr RwUInt32 rxNODEMAXOUTPUTS = 32;
constexpr RwUInt32 rxNODEMAXCLUSTERSOFINTEREST = 32;
constexpr RwUInt32 rxNOTCONNECTED = 0xFFFFFFFFu;

// The pipeline engine's own error codes.
enum RxPipelineError : RwInt32 {
  E_RX_NODETOPSORTFAILED = 28,  // not every node reached
  E_RX_INVALIDCLUSTERREQ = 29,  // a required cluster made invalid on the way to the node needing it
  E_RX_CLUSTERLISTEDTWICE = 30,
  E_RX_CLUSTERWITHOUTDEF = 31,
  E_RX_OUTOFREQROOM = 32,
  E_RX_NODEWITHOUTINPUT = 34,
  E_RX_INVALIDENTRYPOINT = 36,
  E_RX_INVALIDPRIMTYPE = 37,
  E_RX_TOOMANYCLUSTERS = 40,
  E_RX_TOOMANYOUTPUTS = 41,
  E_RX_TOOMANYNODES = 42,
  E_RX_UNLOCKEDPIPE = 52,
};

struct RxPipelineGlobals {
  RwFreeList* pipelineFreeList;
  RxRenderStateVector defaultRenderState;
  RwUInt32 cleared[2];
  RwUInt32 maxNodesPerPipe;
  RwBool started;
};
extern RxPipelineGlobals _rxPipelineGlobals;
extern RxHeap* RxHeapGlobal;
extern RxExecutionContext _rxExecCtxGlobal;

void* _rwRenderPipelineOpen(void* instance, RwInt32 offset, RwInt32 size);
void* _rwRenderPipelineClose(void* instance, RwInt32 offset, RwInt32 size);
RwBool _rxPipelineOpen();
RwBool _rxPipelineClose();
RwBool _rwPipeAttach();

RxPipeline* RxPipelineCreate();
void _rxPipelineDestroy(RxPipeline* pipeline);
inline void RxPipelineDestroy(RxPipeline* pipeline) { _rxPipelineDestroy(pipeline); }
RxPipeline* RxPipelineLock(RxPipeline* pipeline);
RxPipeline* RxLockedPipeAddFragment(RxPipeline* pipeline, RwUInt32* firstIndex, RxNodeDefinition* first, ...);
// The same with the definitions as an array (`count` of them).
RxPipeline* _rxLockedPipeAddFragmentArray(RxPipeline* pipeline, RwUInt32* firstIndex, RxNodeDefinition* const* defs,
                                          RwUInt32 count);
RxPipeline* RxLockedPipeAddPath(RxPipeline* pipeline, RwUInt32* outputEntry, RxPipelineNode* destination);
RxPipelineNode* RxPipelineFindNodeByName(RxPipeline* pipeline, const RwChar* name, RxPipelineNode* start,
                                         RwInt32* index);
RxPipeline* RxLockedPipeUnlock(RxPipeline* pipeline);
void* RxPipelineNodeCreateInitData(RxPipelineNode* node, RwUInt32 size);
void* RxPipelineNodeGetInitData(RxPipelineNode* node);
RxPipeline* RxPipelineExecute(RxPipeline* pipeline, void* data, RwBool heapReset);
RxRenderStateVector* RxRenderStateVectorSetDefaultRenderStateVector(RxRenderStateVector* vector);
void _rxPacketDestroy(RxPacket* packet);

// Internal, shared with the unlock.
RwBool LockPipelineExpandData(RxPipeline* pipeline, RxPipeline* source);
void _rxPipelineNodeDefinitionUse(RxNodeDefinition* def);
void _rxPipelineNodeDefinitionUnuse(RxNodeDefinition* def);

// The pre-defined pipeline registry's look-up (pds.h), declared here too for the plugins that set
// objects' pipelines by id through the engine's headers.
RxPipeline* RpPDSGetPipe(RwUInt32 pipeID);
