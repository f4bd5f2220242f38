// The default object and mesh callbacks of the PS2All and PS2AllMat nodes for atomics, world
// sectors and immediate-mode batches, and the render-state words the bridges share.
#pragma once
#include "engine/core/rpworld.h"
#include "engine/ps2/ps2all.h"

extern RwUInt32 skyUserSwitch1, skyUserSwitch2;

RwBool RpAtomicPS2AllObjectSetupCallBack(RxPS2AllPipeState* state, RwMatrix** transform);
RwBool RpWorldSectorPS2AllObjectSetupCallBack(RxPS2AllPipeState* state, RwMatrix** transform);
RwBool RwIm3DPS2AllObjectSetupCallBack(RxPS2AllPipeState* state, RwMatrix** transform);
RwBool RpAtomicPS2AllObjInstanceTestFunc(RpAtomic* atomic, RxPS2AllPipeState* state);
void RpAtomicPS2AllPrimTypeTransTypeSetupFunc(RxPS2AllPipeState* state, RwInt32 frustumResult);
void RpAtomicPS2AllLightingSetupFunc(RxPS2AllPipeState* state);
RwInt32 RpWorldSectorPS2AllFrustumTestFunc(const RpWorldSector* sector);

RwBool RpMeshPS2AllMeshInstanceTestCallBack(RxPS2AllPipeState* state);
RwResEntry* RpAtomicPS2AllResEntryAllocFunc(RxPS2AllPipeState* state, RwResEntry** ref, RwUInt32 size,
                                            RwResEntryDestroyNotify notify);
RwResEntry* RpMeshPS2AllResEntryAllocCallBack(RxPS2AllPipeState* state, RwResEntry** ref, RwUInt32 size,
                                              RwResEntryDestroyNotify notify);
RwResEntry* RwIm3DPS2AllResEntryAllocCallBack(RxPS2AllPipeState* state, RwResEntry** ref, RwUInt32 size,
                                              RwResEntryDestroyNotify notify);
RwBool RpMeshPS2AllInstanceCallBack(RxPS2AllPipeState* state, void** clusters, RwUInt32 count);
RwBool RpAtomicPS2AllInstance(RxPS2AllPipeState* state);
RwBool RpWorldSectorPS2AllInstance(RxPS2AllPipeState* state);
RwBool RwIm3DPS2AllInstanceCallBack(RxPS2AllPipeState* state, void** clusters, RwUInt32 count);
RwBool RwIm3DPS2AllInstance(RxPS2AllPipeState* state);
RwBool RpMeshPS2AllBridgeCallBack(RxPS2AllPipeState* state);
RwBool RwIm3DPS2AllBridgeCallBack(RxPS2AllPipeState* state);
RwBool RwIm3DPS2AllPostMeshCallBack(RxPS2AllPipeState* state);

// Shared by the bridges: the one-texture state, the 15-quadword standard block, the program call and
// the mesh data's call with its DMA reference. Each writes at the open packet.
RwBool _rxPS2AllBridgeTexture(RxPS2AllPipeState* state);
void _rxPS2AllStandardBlock(RxPS2AllPipeState* state, RwBool registers);
void _rxPS2AllProgram(RxPS2AllPipeState* state, SkyVU1Program* const* codeArray);
void _rxPS2AllProgramAndData(RxPS2AllPipeState* state, SkyVU1Program* const* codeArray);
void _rxPS2AllReferenceData(RxPS2AllPipeState* state);
// Where batch k's data of an opaque cluster lies inside a mesh's DMA chain (a: the batch's vertices).
RwUInt8* _rxPS2AllOpaqueData(const RxPS2AllMatNodeData* d, const rwPS2AllResEntryHeader* h, RwUInt32 slot,
                             RwUInt32 batch, RwUInt32 a, RwBool morph);
