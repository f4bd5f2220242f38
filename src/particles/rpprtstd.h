// The standard particle plugin: atomics that carry emitters, the emitter and particle classes that
// lay out and drive them, the property tables that give each block its place, and the standard
// emitter's blocks and callbacks.
//
// Records keep the host's pointers. Property tables keep the sizes a stream gave (they decide which
// tables are shared and are written back as they were read); each block's place in a record follows
// from the size its fields take on this host, so a stored size only has to be large enough for them.
#pragma once
#include "engine/core/rwcore.h"

struct RpPrtStdPropertyTable;
struct RpPrtStdEmitterClass;
struct RpPrtStdParticleClass;
struct RpPrtStdEmitter;
struct RpPrtStdParticleBatch;

constexpr RwUInt32 rwID_PRTSTDPLUGIN = 0x130;
constexpr RwUInt32 rwID_PRTSTDGLOBALDATA = 0x25;
constexpr RwInt32 rpPRTSTDSTREAMVERSION = 3;

// Property ids of emitter tables (0 is the emitter's own header).
enum : RwInt32 {
  rpPRTSTDPROPERTYCODEEMITTER = 0,
  rpPRTSTDPROPERTYCODEEMITTERSTANDARD = 1,
  rpPRTSTDPROPERTYCODEEMITTERPRTCOLOR = 2,
  rpPRTSTDPROPERTYCODEEMITTERPRTTEXCOORDS = 3,
  rpPRTSTDPROPERTYCODEEMITTERPRT2DROTATE = 4,
  rpPRTSTDPROPERTYCODEEMITTERPRTSIZE = 5,
  rpPRTSTDPROPERTYCODEEMITTERPTANK = 6,
  rpPRTSTDPROPERTYCODEEMITTERPRTMATRIX = 8,
};
// Property ids of particle tables.
enum : RwInt32 {
  rpPRTSTDPROPERTYCODEPARTICLESTANDARD = 0,
  rpPRTSTDPROPERTYCODEPARTICLEPOSITION = 1,
  rpPRTSTDPROPERTYCODEPARTICLECOLOR = 2,
  rpPRTSTDPROPERTYCODEPARTICLETEXCOORDS = 3,
  rpPRTSTDPROPERTYCODEPARTICLE2DROTATE = 4,
  rpPRTSTDPROPERTYCODEPARTICLESIZE = 5,
  rpPRTSTDPROPERTYCODEPARTICLEVELOCITY = 6,
  rpPRTSTDPROPERTYCODEPARTICLEMATRIX = 7,
};

// Emitter flags.
constexpr RwUInt32 rpPRTSTDEMITTERFLAGSTANDARD = 0x01;
constexpr RwUInt32 rpPRTSTDEMITTERFLAGALIVE = 0x02;
constexpr RwUInt32 rpPRTSTDEMITTERFLAGACTIVE = 0x04;  // uses a particle tank
constexpr RwUInt32 rpPRTSTDEMITTERFLAGEMIT = 0x08;
constexpr RwUInt32 rpPRTSTDEMITTERFLAGUPDATE = 0x10;
constexpr RwUInt32 rpPRTSTDEMITTERFLAGUPDATEPARTICLE = 0x20;
constexpr RwUInt32 rpPRTSTDEMITTERFLAGRENDER = 0x40;
constexpr RwUInt32 rpPRTSTDEMITTERFLAGRENDERPARTICLE = 0x80;
constexpr RwUInt32 rpPRTSTDEMITTERFLAGNOBUFFERSWAP = 0x100;
constexpr RwUInt32 rpPRTSTDEMITTERFLAGSTREAMREAD = 0x200;

// Emitter-class callback slots and particle-class callback slots.
enum : RwInt32 {
  rpPRTSTDEMITTERCALLBACKEMIT = 0,
  rpPRTSTDEMITTERCALLBACKBEGINUPDATE,
  rpPRTSTDEMITTERCALLBACKENDUPDATE,
  rpPRTSTDEMITTERCALLBACKBEGINRENDER,
  rpPRTSTDEMITTERCALLBACKENDRENDER,
  rpPRTSTDEMITTERCALLBACKCREATE,
  rpPRTSTDEMITTERCALLBACKDESTROY,
  rpPRTSTDEMITTERCALLBACKSTREAMREAD,
  rpPRTSTDEMITTERCALLBACKSTREAMWRITE,
  rpPRTSTDEMITTERCALLBACKSTREAMGETSIZE,
  rpPRTSTDEMITTERCALLBACKCLONE,
  rpPRTSTDEMITTERCALLBACKMAX,
};
enum : RwInt32 {
  rpPRTSTDPARTICLECALLBACKUPDATE = 0,
  rpPRTSTDPARTICLECALLBACKRENDER,
  rpPRTSTDPARTICLECALLBACKCREATE,
  rpPRTSTDPARTICLECALLBACKDESTROY,
  rpPRTSTDPARTICLECALLBACKMAX = 7,
};

// The most properties one table may hold: a count beyond it in a stream is damage.
constexpr RwInt32 rpPRTSTDPROPTABMAXPROPERTIES = 64;
// The most particles one emitter's tank may hold.
constexpr RwInt32 rpPRTSTDMAXPARTICLES = 65536;

typedef RpPrtStdEmitter* (*RpPrtStdEmitterCallBack)(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
typedef RpPrtStdParticleBatch* (*RpPrtStdParticleCallBack)(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                           void* data);
typedef RpPrtStdEmitterCallBack RpPrtStdEmitterCallBackArray[rpPRTSTDEMITTERCALLBACKMAX];
typedef RpPrtStdParticleCallBack RpPrtStdParticleCallBackArray[rpPRTSTDPARTICLECALLBACKMAX];
typedef RpPrtStdEmitterClass* (*RpPrtStdEClassSetupCallBack)(RpPrtStdEmitterClass* eClass);
typedef RpPrtStdParticleClass* (*RpPrtStdPClassSetupCallBack)(RpPrtStdParticleClass* pClass);
typedef RpPrtStdEmitter* (*RpPrtStdEmitterForAllCallBack)(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);

struct RpPrtStdPropertyTable {
  RpPrtStdPropertyTable* next;
  RwInt32 id;
  RwInt32 refCount;
  RwInt32 numProp;
  RwInt32* propID;      // numProp + 1
  RwInt32* propOffset;  // numProp + 1: each block's place on this host; [numProp] the record's size
  RwInt32* propSizeUA;  // numProp + 1: the given sizes rounded up to 16
  RwInt32* propSize;    // numProp + 1: the sizes as created or read
};

struct RpPrtStdEmitterClass {
  RpPrtStdEmitterClass* next;
  RwInt32 id;
  RwInt32 refCount;
  RwInt32 objSize;  // bytes of an emitter record
  RpPrtStdPropertyTable* propTab;
  RwInt32 numCallback;
  RpPrtStdEmitterCallBackArray* callback;
};

struct RpPrtStdParticleClass {
  RpPrtStdParticleClass* next;
  RwInt32 id;
  RwInt32 refCount;
  RwInt32 objSize;  // bytes of a particle record
  RpPrtStdPropertyTable* propTab;
  RwInt32 numCallback;
  RpPrtStdParticleCallBackArray* callback;
};

// The emitter's header: property 0 of every emitter table.
struct RpPrtStdEmitter {
  RpPrtStdEmitter* next;
  RwUInt32 flag;
  RpAtomic* atomic;
  RpPrtStdEmitterClass* emtClass;
  RwInt32 prtActive;
  RwInt32 maxPrt;  // per batch
  RpPrtStdParticleClass* prtClass;
  RpPrtStdParticleBatch* inactiveBatch;  // the last of a circular list
  RpPrtStdParticleBatch* activeBatch;    // the last of a circular list
  RwReal boundingSphere;
};

struct RpPrtStdParticleBatch {
  RpPrtStdParticleBatch* next;
  RpPrtStdParticleClass* prtClass;
  RwInt32 numPrt;
  RwInt32 maxPrt;
  RwInt32 newPrt;  // first particle of the current update's emission, -1 when none
  RwInt32 offset;  // of the particle array from the batch's start
};
static_assert(sizeof(RpPrtStdParticleBatch) == 32, "particles follow the batch header at 32 bytes");

// ---- emitter blocks ----
struct RpPrtStdEmitterStandard {
  RwInt32 seed;
  RwInt32 maxPrt;
  RwReal currTime;
  RwV3d force;
  RwV3d emtPos;
  RwV3d emtSize;
  RwReal emtEmitGap, emtEmitGapVar;
  RwReal emtPrevEmitTime, emtNextEmitTime;
  RwInt32 emtPrtEmit, emtPrtEmitVar;
  RwReal prtInitVel, prtInitVelVar;
  RwReal prtLife, prtLifeVar;
  RwV3d prtInitDir, prtInitDirVar;
  RwV2d prtSize;
  RwRGBA prtColor;
  RwReal prt2DRotateRate;
  RwTexCoords prtUV[4];
  RwTexture* texture;
  RwMatrix* ltm;
};

struct RpPrtStdEmitterPrtColor {
  RwRGBAReal prtStartCol, prtStartColVar, prtEndCol, prtEndColVar;
};
struct RpPrtStdEmitterPrtTexCoords {
  RwTexCoords prtStartUV0, prtStartUV0Var, prtEndUV0, prtEndUV0Var;
  RwTexCoords prtStartUV1, prtStartUV1Var, prtEndUV1, prtEndUV1Var;
};
struct RpPrtStdEmitterPrt2DRotate {
  RwReal prtStart2DRotate, prtStart2DRotateVar, prtEnd2DRotate, prtEnd2DRotateVar;
};
struct RpPrtStdEmitterPrtSize {
  RwV2d prtStartSize, prtStartSizeVar, prtEndSize, prtEndSizeVar;
};
struct RpPrtStdEmitterPTank {
  RwUInt32 dataFlags;   // kinds locked for this update
  RwUInt32 platFlags;   // creation flags
  RwInt32 numPrt;       // written during this update
  RwInt32 maxPrt;       // the tank's capacity
  RwUInt32 updateFlags; // the kinds the emitter writes; 0x20000 a turning constant 2D rotation
  RwUInt32 emitFlags;   // kept and copied, not read
  RpAtomic* pTank;
  RwUInt8** dataInPtrs;   // previous buffer, per locked kind
  RwUInt8** dataOutPtrs;  // write pointers, per locked kind
  RwInt32* dataStride;
  RwInt32 srcBlend, dstBlend;
  RwBool vtxAlphaBlend;
};
struct RpPrtStdEmitterPrtMatrix {
  RwMatrix prtCnsMtx;
  RwV3d prtPosMtxAt, prtPosMtxAtVar, prtPosMtxUp, prtPosMtxUpVar;
  RwInt32 flags;
};

// ---- particle blocks ----
struct RpPrtStdParticleStandard {
  RwInt32 flag;
  RwReal currTime;    // age
  RwReal endTime;     // life
  RwReal invEndTime;  // 1 / life
};
struct RpPrtStdParticleColor {
  RwRGBAReal startCol, deltaCol;
};
struct RpPrtStdParticleTexCoords {
  RwTexCoords startUV0, startUV1, deltaUV0, deltaUV1;
};
struct RpPrtStdParticle2DRotate {
  RwReal rotate, deltaRotate;
};
struct RpPrtStdParticleSize {
  RwV2d startSize, deltaSize, currSize, invCurrSize;
};

// ---- the plugin's globals ----
typedef void (*RpPrtStdPropTabPostReadCallBack)(RwBool particleTable, RwInt32 count, const RwInt32* ids,
                                                RwInt32* sizes);
typedef RpPrtStdPropertyTable* (*RpPrtStdPropTabCallBack)(RpPrtStdPropertyTable* table);
// Bytes a block of an id beyond the standard ones takes on this host for a stored size; false when
// the stored size is smaller than the block's fields. Installed by the advanced plugin.
typedef RwBool (*RpPrtStdPropNativeSizeCallBack)(RwBool particleTable, RwInt32 id, RwInt32 stored, RwInt32* native);

struct rpPrtStdGlobals {
  RwInt32 engineOffset;
  RwInt32 atmOffset;
  RwInt32 atmStreamOffset;
  RwInt32 rpPrtStdStreamVersion;
  RpPrtStdEmitterClass* eClassList;
  RpPrtStdParticleClass* pClassList;
  RpPrtStdPropertyTable* propTabList;
  RpPrtStdEClassSetupCallBack eClassSetupCB;
  RpPrtStdPClassSetupCallBack pClassSetupCB;
  RpPrtStdPropTabPostReadCallBack propTabPostReadCB;
  RpPrtStdPropTabCallBack propTabDtorCB;
  RpPrtStdPropNativeSizeCallBack nativeSizeCB;
  RwInt32 writeGlobalData;
  RwInt32* propIDBuffer;
  RwInt32 propIDBufferSize;
  RwInt32* propSizeBuffer;
  RwInt32 propSizeBufferSize;
  // The property-offset cache of the emitter in hand.
  RpPrtStdPropertyTable* emtPropTabCurr;
  RpPrtStdPropertyTable* prtPropTabCurr;
  RwInt32 offsetEmtStd, offsetEmtPrtCol, offsetEmtPrtTex, offsetEmtPrtSize, offsetEmtPTank, offsetEmtPrtMtx,
      offsetEmtPrt2DRot;
  RwInt32 offsetPrtStd, offsetPrtPos, offsetPrtCol, offsetPrtTex, offsetPrtSize, offsetPrtVel, offsetPrtMtx,
      offsetPrt2DRot;
  RwInt32 indexPrtStd, indexPrtPos, indexPrtCol, indexPrtTex, indexPrtSize, indexPrtVel, indexPrtMtx, indexPrt2DRot;
};

extern rpPrtStdGlobals _rpPrtStdGlobals;
extern RwInt32 _rpPrtStdPluginAttached;

// What the particle readers name in their messages: the file being read (set by whoever reads it).
extern const char* _rpPrtStdStreamFile;
// Says on stderr why a particle stream cannot be read ("vost: particles: FILE (MEMBER): reason") and
// records the engine's read error.
void _rpPrtStdStreamFail(const char* member, const char* reason);

template <typename T>
inline T* RPPRTSTDPROP(void* base, RwInt32 offset) {
  return reinterpret_cast<T*>(static_cast<RwUInt8*>(base) + offset);
}
// The particle record at index i of a batch.
inline RwUInt8* rpPrtStdBatchParticle(RpPrtStdParticleBatch* b, RwInt32 i) {
  return reinterpret_cast<RwUInt8*>(b) + b->offset + RwInt32(b->prtClass->objSize) * i;
}

// ---- plugin (rpprtstd.cpp) ----
RwBool RpPrtStdPluginAttach();
RwBool RpAtomicIsParticleEmitter(RpAtomic* atomic);
RpPrtStdEmitter* RpPrtStdAtomicGetEmitter(RpAtomic* atomic);
RpAtomic* RpPrtStdAtomicAddEmitter(RpAtomic* atomic, RpPrtStdEmitter* emitter);
RpAtomic* RpPrtStdAtomicForAllEmitter(RpAtomic* atomic, RpPrtStdEmitterForAllCallBack callback, void* data);
RpAtomic* RpPrtStdAtomicUpdate(RpAtomic* atomic, void* data);
RpAtomic* _rpPrtStdAtomicRender(RpAtomic* atomic);
RwBool RpPrtStdSetEClassSetupCallBack(RpPrtStdEClassSetupCallBack callback);
RwBool RpPrtStdSetPClassSetupCallBack(RpPrtStdPClassSetupCallBack callback);
RwInt32 _rpPrtStdStreamGetVersion();

// ---- property tables (rpprtstd_proptab.cpp) ----
RpPrtStdPropertyTable* RpPrtStdPropTabCreate(RwInt32 count, const RwInt32* ids, const RwInt32* sizes);
RwBool RpPrtStdPropTabDestroy(RpPrtStdPropertyTable* table);
RpPrtStdPropertyTable* RpPrtStdPropTabGetProperties(RpPrtStdPropertyTable* table, RwInt32* count, RwInt32** ids,
                                                    RwInt32** offsets, RwInt32** sizes);
RwInt32 RpPrtStdPropTabGetPropIndex(RpPrtStdPropertyTable* table, RwInt32 id);
RwInt32 RpPrtStdPropTabGetPropOffset(RpPrtStdPropertyTable* table, RwInt32 id);
RpPrtStdPropertyTable* RpPrtStdPropTabGet(RwInt32 id);
RpPrtStdPropertyTable* RpPrtStdPropTabGetByProperties(RwInt32 count, const RwInt32* ids, const RwInt32* sizes);
RpPrtStdPropertyTable* RpPrtStdPropTabStreamWrite(RpPrtStdPropertyTable* table, RwStream* stream);
RpPrtStdPropertyTable* RpPrtStdPropTabStreamRead(RwStream* stream, RwUInt32 length);
RwInt32 RpPrtStdPropTabStreamGetSize(RpPrtStdPropertyTable* table);
RwBool _rpPrtStdSetPropTabPostReadCBack(RpPrtStdPropTabPostReadCallBack callback);
RwBool _rpPrtStdSetPropTabDtorCBack(RpPrtStdPropTabCallBack callback);
RwBool _rpPrtStdSetPropNativeSizeCBack(RpPrtStdPropNativeSizeCallBack callback);
// The old-stream adjustment of the standard plugin, applied to a table's sizes before it is made or
// shared (so that a table already in use never changes under its emitters).
void rpPrtStdPropTabPostRead(RwBool particleTable, RwInt32 count, const RwInt32* ids, RwInt32* sizes);
// The kind of a table: its first property takes 16 bytes in a particle table.
RwBool rpPrtStdPropTabIsParticle(RwInt32 count, const RwInt32* sizes);
// The table's id from its ids.
RwInt32 rpPrtStdPropTabMakeId(RwInt32 count, const RwInt32* ids);
// The block size a property takes on this host (false: the stored size is too small for it).
RwBool rpPrtStdPropNativeSize(RwBool particleTable, RwInt32 id, RwInt32 stored, RwInt32* native);
void _rpPrtStdPropTabClose();

// ---- classes (rpprtstd_class.cpp) ----
RpPrtStdEmitterClass* RpPrtStdEClassCreate();
RwBool RpPrtStdEClassDestroy(RpPrtStdEmitterClass* eClass);
RpPrtStdEmitterClass* RpPrtStdEClassSetCallBack(RpPrtStdEmitterClass* eClass, RwInt32 count,
                                                const RpPrtStdEmitterCallBackArray* sets);
RpPrtStdEmitterClass* RpPrtStdEClassSetPropTab(RpPrtStdEmitterClass* eClass, RpPrtStdPropertyTable* table);
RpPrtStdEmitterClass* RpPrtStdEClassGet(RwInt32 id);
RpPrtStdEmitterClass* RpPrtStdEClassGetByPropTab(RpPrtStdPropertyTable* table);
RpPrtStdEmitterClass* RpPrtStdEClassStreamWrite(RpPrtStdEmitterClass* eClass, RwStream* stream);
RpPrtStdEmitterClass* RpPrtStdEClassStreamRead(RwStream* stream, RwUInt32 length);
RwInt32 RpPrtStdEClassStreamGetSize(RpPrtStdEmitterClass* eClass);
RpPrtStdParticleClass* RpPrtStdPClassCreate();
RwBool RpPrtStdPClassDestroy(RpPrtStdParticleClass* pClass);
RpPrtStdParticleClass* RpPrtStdPClassSetCallBack(RpPrtStdParticleClass* pClass, RwInt32 count,
                                                 const RpPrtStdParticleCallBackArray* sets);
RpPrtStdParticleClass* RpPrtStdPClassSetPropTab(RpPrtStdParticleClass* pClass, RpPrtStdPropertyTable* table);
RpPrtStdParticleClass* RpPrtStdPClassGet(RwInt32 id);
RpPrtStdParticleClass* RpPrtStdPClassGetByPropTab(RpPrtStdPropertyTable* table);
RpPrtStdParticleClass* RpPrtStdPClassStreamWrite(RpPrtStdParticleClass* pClass, RwStream* stream);
RpPrtStdParticleClass* RpPrtStdPClassStreamRead(RwStream* stream, RwUInt32 length);
RwInt32 RpPrtStdPClassStreamGetSize(RpPrtStdParticleClass* pClass);
void _rpPrtStdClassClose();

// ---- emitters and batches (rpprtstd_emitter.cpp) ----
RpPrtStdEmitter* _rpPrtStdEmitterCtor(RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* _rpPrtStdEmitterDtor(RpPrtStdEmitter* emitter);
RwBool RpPrtStdEmitterDestroy(RpPrtStdEmitter* emitter);
RpPrtStdEmitter* RpPrtStdEmitterClone(RpPrtStdEmitter* emitter);
RpPrtStdEmitter* RpPrtStdEmitterAddEmitter(RpPrtStdEmitter* list, RpPrtStdEmitter* emitter);
RpPrtStdEmitter* RpPrtStdEmitterSetPClass(RpPrtStdEmitter* emitter, RpPrtStdParticleClass* pClass, RwInt32 maxPrt);
RpPrtStdParticleBatch* RpPrtStdEmitterNewParticleBatch(RpPrtStdEmitter* emitter);
RpPrtStdParticleBatch* _rpPrtStdParticleBatchDtor(RpPrtStdParticleBatch* batch);
RpPrtStdEmitter* RpPrtStdEmitterDestroyParticleBatch(RpPrtStdEmitter* emitter);
RpPrtStdEmitter* _rpPrtStdEmitterUpdate(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* _rpPrtStdEmitterRender(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
// `left` bounds the record: the bytes of the atomic's extension still unread.
RpPrtStdEmitter* _rpPrtStdEmitterStreamRead(RpAtomic* atomic, RwStream* stream, RwUInt32* left);
RpPrtStdEmitter* _rpPrtStdEmitterStreamWrite(RpAtomic* atomic, RpPrtStdEmitter* emitter, RwStream* stream);
RpPrtStdEmitter* _rpPrtStdEmitterStreamGetSize(RpAtomic* atomic, RpPrtStdEmitter* emitter, RwInt32* size);
RpPrtStdEmitter* _rpPrtStdEmitterGetPropOffset(RpPrtStdEmitter* emitter);
void _rpPrtStdCacheForget(RpPrtStdPropertyTable* table);
// The bytes of the emitter record still unread during a stream-read callback (callbacks read through
// a bounded reader over them).
extern RwUInt32* _rpPrtStdStreamLeft;

// ---- standard callbacks and the tank link (rpprtstd_std.cpp) ----
RpPrtStdEmitterClass* RpPrtStdEClassStdSetupSkyCB(RpPrtStdEmitterClass* eClass);
RpPrtStdParticleClass* RpPrtStdPClassStdSetupSkyCB(RpPrtStdParticleClass* pClass);
RpPrtStdEmitter* RpPrtStdEmitterStdCreateCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdDestroyCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdCloneCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdBeginUpdateCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdEndUpdateCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdRenderCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdStreamReadCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdStreamWriteCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdStreamGetSizeCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdEmitter* RpPrtStdEmitterStdEmitSkyCB(RpAtomic* atomic, RpPrtStdEmitter* emitter, void* data);
RpPrtStdParticleBatch* RpPrtStdParticleStdUpdateSkyCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                      void* data);
RpPrtStdParticleBatch* rpPrtStdParticleStdUpdateSkyCB(RpPrtStdEmitter* emitter, RpPrtStdParticleBatch* batch,
                                                      void* data);
RpPrtStdEmitter* RpPrtStdEmitterCreatePTank(RpPrtStdEmitter* emitter);
RpPrtStdEmitter* RpPrtStdEmitterLinkPTank(RpPrtStdEmitter* emitter, RpAtomic* pTank);
void _rpPrtStdPTankCtor(RpPrtStdEmitterPTank* block);
void _rpPrtStdPTankDtor(RpPrtStdEmitterPTank* block);
void _rpPrtStdPTankClone(RpPrtStdEmitterPTank* dst, const RpPrtStdEmitterPTank* src);
RpPrtStdEmitterPTank* _rpPrtStdPTankGetDataPtr(RpPrtStdEmitterPTank* block);
// The index of a tank data kind's flag among the locked kinds (-1 when it was not locked).
RwInt32 _rpPrtStdPTankLockedIndex(const RpPrtStdEmitterPTank* block, RwUInt32 flag);

// One step of an emitter's random generator: the new seed, and r. In single precision 2.3283064e-10
// is 2^-32 exactly and a seed of 0xFFFFFF80 or more converts to 2^32, so r reaches 1.0 itself: r lies
// in [-1, 1], not [-1, 1). Its users allow for that (an index made from it is kept below its count).
inline RwUInt32 rpPrtStdRandomStep(RwUInt32 seed) { return seed * 196314165u + 907633515u; }
inline RwReal rpPrtStdRandomReal(RwUInt32 seed) {
  return 2.0f * (static_cast<RwReal>(seed) * 2.3283064e-10f) - 1.0f;
}
// u in [0, 1] of the shaped emitters, from the step taken as a signed number (1.0 from 0x7FFFFFC0 on).
inline RwReal rpPrtStdRandomUnit(RwUInt32 seed) {
  return 0.5f + static_cast<RwReal>(static_cast<RwInt32>(seed)) * 2.3283064e-10f;
}
