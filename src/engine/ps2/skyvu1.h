// VU1 set-up (the constant block, per-camera values, the per-object set-up packet, the command
// quadwords) and immediate-mode 2D through VU1 packets, with the four 2D microprograms.
#pragma once
#include "engine/core/rwcamera.h"
#include "engine/core/rwengine.h"
#include "engine/core/rwmatrix.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

struct alignas(16) SkyQW {
  u32 w[4];
};
struct alignas(16) SkyVec4 {
  f32 x, y, z, w;
};

// Per-camera quadwords.
extern SkyVec4 skyClipVect1, skyClipVect2, skyCClipVect1, skyCClipVect2;
extern SkyVec4 vu1DataXYZScale, vu1DataXYZShift, vu1DataOffset3D, vu1DataOffset2D, xMaxYMax128;
extern RwInt32 farFogPlane;

// Command quadwords.
extern SkyQW dma1Header128, dma1End128, prologHeader2D128, flushCmd128, baseOffsetCmd128, runCmd128, contCmd128,
    unmaskCmd128, gifTag128;
extern SkyVec4 colScaleTexCmd128, colScaleNoTexCmd128;
extern RwInt32 maxCopyTriPacketSize, maxCopyLinePacketSize;

// The program VU1 holds now (its DMA chunk's address), shared with the 3D pipelines.
extern RwUInt32 skyUploadedCode;

// A VU1 program carried as data: one DMA chunk with a RET tag and MPG codes.
struct SkyVU1Program {
  const char* name;
  RwUInt32 pairs;   // instruction pairs
  RwUInt32 chunk;   // main-memory address of the loadable chunk (0 until made)
  RwUInt32 loadAddr;  // instruction address it loads at (0 for main programs)
};
// Makes the program's loadable chunk once (it lives as long as the program).
RwBool skyVU1ProgramMakeChunk(SkyVU1Program* program);
extern SkyVU1Program vu1im2dll, vu1im2dtl, vu1nfim2dll, vu1nfim2dtl;

// The dispatch models of immediate-mode 2D.
struct SkyDispatchModel {
  RwBool (*open)(RwUInt32 qwPerBatch, RwUInt32 qwPerPrim, RwUInt32 primCount, RwUInt32 gsPrim,
                 SkyVU1Program* program);
  SkyVU1Program* lineProgram;
  SkyVU1Program* triProgram;
};
extern const SkyDispatchModel dispatchModel2DFog, dispatchModel2DNoFog;

void _rwSkyOverloadPipelines();
void _rwSkyUnOverloadPipelines();
void initVu1DispatchStuff();
void _rwSkyPipeSetupForCamera(RwCamera* camera);
RwBool openVU1SetupPktNew(const RwMatrix* transform, const void* extra, RwUInt32 extraCount);

RwBool open2DVU1Pkt(RwUInt32 qwPerBatch, RwUInt32 qwPerPrim, RwUInt32 primCount, RwUInt32 gsPrim,
                    SkyVU1Program* program);
void closeAndDispatchVU1Packet();

typedef void (*SkyAddCopyVU1PrimFunc)(const SkyDispatchModel* model, const RwIm2DVertex* vertices, RwInt32 count);
typedef void (*SkyAddCopyVU1IndPrimFunc)(const SkyDispatchModel* model, const RwIm2DVertex* vertices,
                                         const RwImVertexIndex* indices, RwInt32 count);
extern const SkyAddCopyVU1PrimFunc SkyAddCopyVU1PrimFuncArray[5];
extern const SkyAddCopyVU1IndPrimFunc SkyAddCopyVU1IndPrimFuncArray[5];
void addCopyVU1Line(const SkyDispatchModel* model, const RwIm2DVertex* v1, const RwIm2DVertex* v2);
void addCopyVU1Triangle(const SkyDispatchModel* model, const RwIm2DVertex* v1, const RwIm2DVertex* v2,
                        const RwIm2DVertex* v3);

RwBool SkyIm2DRenderLine(RwIm2DVertex* vertices, RwInt32 numVertices, RwInt32 vert1, RwInt32 vert2);
RwBool SkyIm2DRenderTriangle(RwIm2DVertex* vertices, RwInt32 numVertices, RwInt32 vert1, RwInt32 vert2,
                             RwInt32 vert3);
RwBool SkyIm2DRenderPrimitive(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32 numVertices);
RwBool SkyIm2DRenderIndexedPrimitive(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32 numVertices,
                                     RwImVertexIndex* indices, RwInt32 numIndices);

// Registers the four 2D microprograms with the virtual VU1 (done by the overload too).
void skyRegisterIm2DPrograms();
