// The particle tank: an atomic carrying the data of up to a fixed number of particles (one quad
// each) in arrays of per-particle kinds, with constants standing in for kinds it does not carry,
// turned into geometry just before it is drawn.
#pragma once
#include "engine/core/rwcore.h"
#include "engine/ps2/badma.h"

constexpr RwUInt32 rwID_PTANKPLUGIN = 0x12F;

// Per-particle kinds (canonical order) and their constant twins.
constexpr RwUInt32 rpPTANKDFLAGPOSITION = 0x1;
constexpr RwUInt32 rpPTANKDFLAGCOLOR = 0x2;
constexpr RwUInt32 rpPTANKDFLAGSIZE = 0x4;
constexpr RwUInt32 rpPTANKDFLAGMATRIX = 0x8;
constexpr RwUInt32 rpPTANKDFLAGNORMAL = 0x10;
constexpr RwUInt32 rpPTANKDFLAG2DROTATE = 0x20;
constexpr RwUInt32 rpPTANKDFLAGVTXCOLOR = 0x40;
constexpr RwUInt32 rpPTANKDFLAGVTX2TEXCOORDS = 0x80;
constexpr RwUInt32 rpPTANKDFLAGVTX4TEXCOORDS = 0x100;
constexpr RwUInt32 rpPTANKDFLAGCNSMATRIX = 0x8000;
constexpr RwUInt32 rpPTANKDFLAGCNS2DROTATE = 0x20000;
constexpr RwUInt32 rpPTANKDFLAGCNSVTXCOLOR = 0x40000;
constexpr RwUInt32 rpPTANKDFLAGCNSVTX2TEXCOORDS = 0x80000;
constexpr RwUInt32 rpPTANKDFLAGCNSVTX4TEXCOORDS = 0x100000;
constexpr RwUInt32 rpPTANKDFLAGUSECENTER = 0x1000000;
constexpr RwUInt32 rpPTANKDFLAGARRAY = 0x10000000;
constexpr RwUInt32 rpPTANKDFLAGSTRUCTURE = 0x20000000;
constexpr RwUInt32 rpPTANKDFLAGCONSTANTTWINS = 0x1E8000;

// Instance-flag bits beyond the kinds.
constexpr RwUInt32 rpPTANKIFLAGCNSCOLOR = 0x2000;
constexpr RwUInt32 rpPTANKIFLAGCNSSIZE = 0x4000;
constexpr RwUInt32 rpPTANKIFLAGACTNUMCHG = 0x800000;
constexpr RwUInt32 rpPTANKIFLAGCENTER = 0x1000000;
constexpr RwUInt32 rpPTANKIFLAGALPHABLENDING = 0x10000000;
constexpr RwUInt32 rpPTANKLFLAGWRITE = 0x40000000;

// Platform flags.
constexpr RwUInt32 rpPTANKSKYFLAGFAST = 0x1;
constexpr RwUInt32 rpPTANKSKYFLAGDOUBLEBUFFER = 0x2;
constexpr RwUInt32 rpPTANKSKYFLAGGENERIC = 0x4;
constexpr RwUInt32 rpPTANKSKYFLAGNODATA = 0x8;
constexpr RwUInt32 rpPTANKSKYFLAGCLONE = 0x10;
constexpr RwUInt32 rpPTANKSKYFLAGSECONDCODE = 0x20;

constexpr RwInt32 rpPTANKKINDS = 9;
// The generic geometry addresses its 4 vertices a particle with 16-bit indices, and a geometry holds
// at most 65535 vertices.
constexpr RwInt32 rpPTANKGENMAXPARTICLES = 16383;

// Element sizes of the kinds in the generic layouts, canonical order.
extern const RwInt32 datasize[rpPTANKKINDS];
// The per-particle flag of each kind, canonical order.
extern const RwUInt32 rpPTankKindFlag[rpPTANKKINDS];
// Bytes a particle takes per kind in the console's array layout (the position takes a quadword).
extern const RwInt32 ClusterStride[rpPTANKKINDS];

struct RpPTankLockStruct {
  RwUInt8* data;
  RwInt32 stride;
};

struct RpPTankFormatDescriptor {
  RwInt32 numClusters;
  RwInt32 stride;  // structure size, 0 in the array layout
  RwUInt32 dataFlags;
};

struct RpPTankData {
  RpPTankLockStruct clusters[rpPTANKKINDS];
  void* userData;  // the platform record
  RpPTankFormatDescriptor format;
  RwInt32 srcBlend, dstBlend;
  RwBool vertexAlphaBlend;
  RwV2d cCenter;
  RwV2d cSize;
  RwReal cRotate;
  RwRGBA cColor;
  RwRGBA cVtxColor[4];
  RwTexCoords cUV[4];
  RwMatrix cMatrix;
};

struct RpPTankInstanceContext;
struct RxPipelineNode;
struct RxPipelineNodeParam;
typedef void* (*RpPTankAllocCallBack)(RpPTankData* data, RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags);
typedef RwBool (*RpPTankCreateCallBack)(RpAtomic* atomic, RpPTankData* data, RwInt32 maxPCount, RwUInt32 dataFlags,
                                        RwUInt32 platFlags);
typedef RwBool (*RpPTankInstanceCallBack)(RpAtomic* atomic, RpPTankData* data, RwInt32 actPCount,
                                          RwUInt32 instFlags);
typedef RwBool (*RpPTankRenderCallBack)(RpAtomic* atomic, RpPTankData* data, RwInt32 actPCount);

struct RpPTankCallBacks {
  RpPTankAllocCallBack alloc;
  RpPTankCreateCallBack create;
  RpPTankInstanceCallBack instance;
  RpPTankRenderCallBack render;
};

typedef void (*RpPTankGENInstanceSetupCallBack)(RpPTankInstanceContext* ctx, RpAtomic* atomic, RpPTankData* data,
                                                RwInt32 count, RwUInt32 instFlags);
typedef void (*RpPTankGENInstancePosCallBack)(RwUInt8* dst, RwInt32 stride, const RwV3d* x, const RwV3d* y,
                                              RwInt32 count, RpPTankData* data);
typedef void (*RpPTankGENInstanceCallBack)(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* data);
typedef void (*RpPTankGENInstanceEndingCallBack)(RpPTankInstanceContext* ctx, RpAtomic* atomic);

struct RpPTankInstanceSlots {
  RpPTankGENInstanceSetupCallBack setup;
  RpPTankGENInstancePosCallBack position;
  RpPTankGENInstanceCallBack uv;
  RpPTankGENInstanceCallBack color;
  RpPTankGENInstanceCallBack normals;
  RpPTankGENInstanceEndingCallBack ending;
};

struct RpPTankInstanceContext {
  RwInt32 instPositions, instUVs, instColors, instNormals;
  RwUInt8* positionOut;
  RwInt32 positionStride;
  RwUInt8* uvOut;
  RwInt32 uvStride;
  RwUInt8* colorOut;
  RwInt32 colorStride;
  RwUInt8* normalsOut;
  RwInt32 normalsStride;
  RwV3d right, up;  // the quad axes X and Y
};

struct RpPTankAtomicExtPrv {
  RwInt32 maxPCount;
  RwInt32 actPCount;
  void* rawdata;  // the platform block
  RpAtomicCallBackRender defaultRenderCB;
  RpPTankCallBacks cb;
  RpPTankInstanceSlots insSlots;
  RwUInt32 updateFlags;
  RwUInt32 instFlags;
  RwUInt32 platFlags;
  RpPTankData publicData;
};

struct SkyVU1Program;
struct RpLight;

// One cluster of a vector-unit path: a kind sent per batch (per particle) or once (constant).
struct RpPTankSkyCluster {
  RwInt32 kind;        // canonical index
  RwInt32 qwPerBatch;  // source quadwords of a batch, per particle
  RwInt32 qwConstant;  // source quadwords of the constant
  RwUInt32 unpack;     // VIF UNPACK per particle
  RwUInt32 unpackCns;  // VIF UNPACK of the constant
  RwUInt32 preCode;    // VIF code before it (STMOD)
};

// One vector-unit path of the fast tanks.
struct RpPTankSkyTransformInfo {
  RwUInt32 gifTag[4];  // the primitive each particle becomes (NLOOP 0)
  RwInt32 batchSize;   // particles per batch
  RwInt32 vuOffset;    // VU1 double-buffer offset, quadwords
  RwInt32 numClusters;
  SkyVU1Program* code[2];  // the second with platform flag 0x20
  RpPTankSkyCluster clusters[5];
};
extern const RpPTankSkyTransformInfo TransformInfo[8];
// Quadwords a particle takes in vector-unit memory, canonical order.
extern const RwInt32 VUClusterStride[rpPTANKKINDS];
extern SkyVU1Program spruv2pcPER, spruv2pcSTPER, spruv2vcPER, spruv4pcPER, spruv4vcPER, rotuv2pcPER, rotuv2vcPER,
    rotuv4pcPER, rotuv4vcPER;

// One of the fast path's buffers as the node sends it.
struct RpPTankSkyBuffer {
  RwUInt32 call[4];  // DMA CALL to the buffer's chain; VIF BASE 0 and OFFSET
  // inFlight: the pending count (non-zero while a queued transfer reads the buffer), lowered by the
  // DMA manager; inThisBuffer: the references of the frame being built.
  rwDMARefCounts pending;
  RwUInt32 lastKick;   // the kick tag patched last
  RwUInt32 firstKick;  // the first batch's kick tag
};

// The console's tank record, at the start of the tank's block with the particle memory after it.
struct RpPTankSkyRecord {
  RpPTankSkyBuffer buffers[2];
  RwUInt32 clusterTags[5][4];  // REF tag and address, STMOD code, UNPACK code
  RwUInt64 increments[5];      // a batch's step in the REF tags' address field
  RwUInt64 alpha, clamp, test, tex1;  // GS register images
  RwInt32 fast;
  RwInt32 platFlag1;
  RwInt32 doubleBuffered;
  RwInt32 currentBuffer;
  RwInt32 lastBuffer;
  RwUInt32 deferredFlags[2];
  RwUInt8 vuStrides[4];  // of clusters 1-4: VUClusterStride, or 0 for a constant
  SkyVU1Program* code;
  const RpPTankSkyTransformInfo* info;
  RwInt32 constFlags[rpPTANKKINDS];
  RwInt32 batches;
  RwInt32 chainBytesPerBatch;
  RwInt32 dataBytesPerBatch;
  RwInt32 chainHeaderBytes;
  RwInt32 constantBytes;
  void* resEntries[2];
  RwUInt8* pointers[2][rpPTANKKINDS];
};
// Bytes the record takes at the start of the block (the particle memory follows on a quadword).
constexpr RwInt32 rpPTANKSKYRECORDBYTES = (RwInt32(sizeof(RpPTankSkyRecord)) + 15) & ~15;

// The clone pipeline's record, at the start of a clone tank's block; its owner fills it in.
struct RpPTankSkyCloneRecord {
  RpAtomic* source;      // drawn for every particle
  RpLight* ambient;      // the uncoloured clones' lights
  RpLight* directional;
};

struct rpPTankGlobals {
  RxPipeline* fastPipe;
  RxPipeline* gen2DMatPipe;
  RxPipeline* gen2DObjPipe;
  RxPipeline* gen3DMatPipe;
  RxPipeline* gen3DObjPipe;
  RxPipeline* genObjPipe;
};

extern RwInt32 _rpPTankAtomicDataOffset;
extern RwInt32 _rpPTankGlobalsOffset;
extern RpPTankCallBacks defaultCB;

inline RpPTankAtomicExtPrv* RpPTankAtomicGetExt(RpAtomic* a) {
  return *RWPLUGINOFFSET(RpPTankAtomicExtPrv*, a, _rpPTankAtomicDataOffset);
}
rpPTankGlobals* _rpPTankGlobals();

// ---- rpptank.cpp ----
RwBool RpPTankPluginAttach();
RwUInt32 rpPTankValidateFlag(RwUInt32 dataFlags);
RpAtomic* RpPTankAtomicCreate(RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags);
RpAtomic* _rpPTankAtomicCreateCustom(RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags,
                                     const RpPTankCallBacks* callbacks);
RpPTankFormatDescriptor* RpPTankAtomicGetDataFormat(RpAtomic* atomic);
RwBool RpPTankAtomicLock(RpAtomic* atomic, RpPTankLockStruct* view, RwUInt32 dataFlag, RwUInt32 lockFlags);
RpAtomic* RpPTankAtomicUnlock(RpAtomic* atomic);
RwInt32 RpPTankAtomicGetMaximumParticlesCount(RpAtomic* atomic);
RwInt32 RpPTankAtomicGetActiveParticlesCount(RpAtomic* atomic);
void RpPTankAtomicSetActiveParticlesCount(RpAtomic* atomic, RwInt32 count);
RpAtomic* rpPTankAtomicRenderCB(RpAtomic* atomic);
RwBool rpPTankAStructAlloc(RpPTankData* data, RwInt32 maxPCount, RwUInt32 dataFlags, void** block);
RwBool rpPTankSStructAlloc(RpPTankData* data, RwInt32 maxPCount, RwUInt32 dataFlags, void** block);

// ---- rpptank_sky.cpp: the console's set-up, the path choice, the fast buffers, the GS images ----
void* rpSkyAlloc(RpPTankData* data, RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags);
RwBool rpSkyCreate(RpAtomic* atomic, RpPTankData* data, RwInt32 maxPCount, RwUInt32 dataFlags, RwUInt32 platFlags);
RwUInt32 _rpPTankSkyArraySize(RwInt32 count, RwUInt32 dataFlags);
void _rpPTankSkySetData(RpAtomic* atomic, RwUInt8* first);
void _rpPTankSkyFillTags(RpPTankSkyRecord* record, RwInt32 buffer);
RwBool RpPTankAtomicSkySwapFrames(RpAtomic* atomic);
RwUInt8* RpPTankAtomicSkyGetPreviousBuffer(RpAtomic* atomic, RwUInt32 dataFlag);
void _rpPTankSkyWaitForDispatch(RpAtomic* atomic);
void _rpPTankSkyDestroy(RpAtomic* atomic);
RwBool _rpPTankSkySetupRenderStateBlend(RpPTankData* data);
RwBool _rpPTankSkySetupRenderStateAddress(RpPTankData* data, RwTexture* texture);
RwBool _rpPTankSkySetupRenderStateRaster(RpPTankData* data, RwTexture* texture);
void _rptankscrMemSet32(void* dst, RwUInt32 bytes, RwUInt32 pattern);
void _rptankscrMemSet64(void* dst, RwUInt32 bytes, const void* pattern);
void _rptankscrMemSet128(void* dst, RwUInt32 bytes, const void* pattern);
void _rptankscrMemSet256(void* dst, RwUInt32 bytes, const void* pattern);
void _rptankscrMemCopy(void* dst, const void* src, RwUInt32 bytes);
void* PTankOpen(void* instance, RwInt32 offset, RwInt32 size);
void* PTankClose(void* instance, RwInt32 offset, RwInt32 size);
RpPTankSkyRecord* _rpPTankSkyRecord(RpAtomic* atomic);
// Platform flags every tank is created with besides its own (0 in the game): the tests and the
// developer tools draw the same effect through each path with it.
extern RwUInt32 _rpPTankSkyForcedPlatFlags;
extern RwUInt32 _rpPTankSkyClearedPlatFlags;

// ---- rpptank_fast.cpp: the fast node and its instance callback ----
RxPipeline* _rpPTankSkyCreateFastPipeline();
RwBool _rpPTankSkyNodeBody(RxPipelineNode* node, const RxPipelineNodeParam* params);
RwBool _rpPTankSkyFastInstance(RpAtomic* atomic, RpPTankData* data, RwInt32 actPCount, RwUInt32 instFlags);
void _rpPTankSkyRegisterPrograms();

// ---- rpptank_clone.cpp: every particle a copy of a source atomic ----
extern RpPTankCallBacks RpPTankCloneCallBacks;
void* _rpPTankSkyClonePipeAllocCallBack(RpPTankData* data, RwInt32 maxPCount, RwUInt32 dataFlags,
                                        RwUInt32 platFlags);
RwBool _rpPTankSkyClonePipeCreateCallBack(RpAtomic* atomic, RpPTankData* data, RwInt32 maxPCount,
                                          RwUInt32 dataFlags, RwUInt32 platFlags);
RwBool _rpPTankSkyClonePipeRenderCallBack(RpAtomic* atomic, RpPTankData* data, RwInt32 actPCount);
RpAtomic* _rpPDS_G3x_OPLCloneRenderMtxRGBA(RpAtomic* source, const RwMatrix* matrices, RwInt32 count,
                                          const RwRGBA* colours);
RpAtomic* _rpPDS_G3x_ADLCloneRenderMtx(RpAtomic* source, const RwMatrix* matrices, RwInt32 count,
                                      const RwV3d* lightDirection);

// ---- rpptank_gen.cpp: the generic path ----
RxPipeline* rpSkyGenCreatePS2AllObjPipeline();
RwBool rpSkygenObjectSetupCB(struct RxPS2AllPipeState* state, RwMatrix** transform);

// The 2D sprite generator.
extern SkyVU1Program spr2dgenPFx, spr2dgenPxx, spr2dgenPFL, spr2dgenPxL;
extern SkyVU1Program* const _rps2gPS2ALLVUCodeArray[4];
RwBool _rpPTankSkyspr2dgenCreatePipes(rpPTankGlobals* globals);
RwBool _rpPTankSkyspr2dgenCreate(RpAtomic* atomic, RwInt32 maxPCount);
void _rpPTankSkyspr2dgenSelect(RpAtomic* atomic);
RwBool _rpPTankSkyGenCreateGeometry(RpAtomic* atomic, RwInt32 indices, RxPipeline* matPipe, RxPipeline* objPipe);
void rpPTankSkyInsSetup_Spr2dGen(RpPTankInstanceContext* ctx, RpAtomic* atomic, RpPTankData* data, RwInt32 count,
                                 RwUInt32 flags);
void rpPTankSkyInsSetup_Spr2dGenNoSwapping(RpPTankInstanceContext* ctx, RpAtomic* atomic, RpPTankData* data,
                                           RwInt32 count, RwUInt32 flags);
void rpPTankSkyInsPos_Spr2dGen(RwUInt8* dst, RwInt32 stride, const RwV3d* x, const RwV3d* y, RwInt32 count,
                               RpPTankData* data);
void rpPTankSkyInsColorPP_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* data);
void rpPTankSkyInsColorPPC_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* data);
void rpPTankSkyInsUV2_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* data);
void rpPTankSkyInsUV2C_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* data);
void rpPTankSkyInsSizePP_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* data);
void rpPTankSkyInsSizePC_Spr2dGen(RwUInt8* dst, RwInt32 stride, RwInt32 count, RpPTankData* data);
RwBool spr2dgenInstanceCB(struct RxPS2AllPipeState* state, void** clusters, RwUInt32 numClusters);
RwBool spr2dgenPS2AllBridgeCallBack(struct RxPS2AllPipeState* state);
RwBool Spr2GenObjectSetupCB(struct RxPS2AllPipeState* state, RwMatrix** transform);
// The 3D sprite generator.
extern SkyVU1Program spr3dgenPFx, spr3dgenPxx, spr3dgenPFL, spr3dgenPxL;
extern SkyVU1Program* const _rps3gPS2ALLVUCodeArray[4];
RwBool _rpPTankSkyspr3dgenCreatePipes(rpPTankGlobals* globals);
RwBool _rpPTankSkyspr3dgenCreate(RpAtomic* atomic, RwInt32 maxPCount);
void _rpPTankSkyspr3dgenSelect(RpAtomic* atomic);
void rpPTankSkyInsSetup_Spr3dGen(RpPTankInstanceContext* ctx, RpAtomic* atomic, RpPTankData* data, RwInt32 count,
                                 RwUInt32 flags);
void rpPTankSkyInsSetup_Spr3dGenNoSwapping(RpPTankInstanceContext* ctx, RpAtomic* atomic, RpPTankData* data,
                                           RwInt32 count, RwUInt32 flags);
RwBool spr3dgenInstanceCB(struct RxPS2AllPipeState* state, void** clusters, RwUInt32 numClusters);
RwBool spr3dgenPS2AllBridgeCallBack(struct RxPS2AllPipeState* state);
RwBool Spr3GenObjectSetupCB(struct RxPS2AllPipeState* state, RwMatrix** transform);
// Shared by the generators: the bridge (k: the scale factor's quarter or half; the primitive with its
// register list; vertices a particle) and the object set-up.
RwBool _rpPTankSkyGenBridge(struct RxPS2AllPipeState* state, RwReal k, RwUInt32 primitive, RwUInt32 nreg,
                            const RwUInt32 regs[2], RwUInt32 verticesPerParticle);
RwBool _rpPTankSkyGenObjectSetup(struct RxPS2AllPipeState* state, RwMatrix** transform);
RwBool _rpPTankGENInstance(RpAtomic* atomic, RpPTankData* data, RwInt32 count, RwUInt32 instFlags);
RwBool _rpPTankGenCreate(RpAtomic* atomic, RwInt32 maxPCount, RwUInt32 dataFlags);
void _rpPTankGENInstanceSelectCB(RpAtomic* atomic);
void rpPTankGENInsSetup(RpPTankInstanceContext* ctx, RpAtomic* atomic, RpPTankData* data, RwInt32 count,
                        RwUInt32 instFlags);
void rpPTankGENInsEnding(RpPTankInstanceContext* ctx, RpAtomic* atomic);
RwBool _rpPTankGENRenderCallBack(RpAtomic* atomic, RpPTankData* data, RwInt32 count);

void rpPTankGENInsPosNCCSNR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosCCCSNR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosNCCSPR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosCCCSPR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosNCPSNR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosCCPSNR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosNCPSPR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosCCPSPR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosNCPM(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsPosCCPM(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankGENInsUV2(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankGENInsUV4(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankGENInsUV2C(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankGENInsUV4C(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankGENInsColorPP(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankGENInsColorPV(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankGENInsColorPPC(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankGENInsColorPVC(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankGENInsNormals(RwUInt8*, RwInt32, RwInt32, RpPTankData*);

// ---- rpptank_skyins.cpp: the same corners in the 3D sprite generator's layout ----
void _rpPTankSkyInstanceSelectCB(RpAtomic* atomic);
void rpPTankSkyInsPosNCCSNR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosCCCSNR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosNCCSPR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosCCCSPR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosNCPSNR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosCCPSNR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosNCPSPR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosCCPSPR(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosNCPM(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsPosCCPM(RwUInt8*, RwInt32, const RwV3d*, const RwV3d*, RwInt32, RpPTankData*);
void rpPTankSkyInsUV2(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankSkyInsUV4(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankSkyInsUV2C(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankSkyInsUV4C(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankSkyInsColorPP(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankSkyInsColorPV(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankSkyInsColorPPC(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankSkyInsColorPVC(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
void rpPTankSkyInsNormals(RwUInt8*, RwInt32, RwInt32, RpPTankData*);
