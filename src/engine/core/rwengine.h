// The engine's life cycle, the device interface as the core sees it (device record, standard
// functions, device requests), video modes, render states and immediate-mode 2D.
#pragma once
#include <cstdint>

#include "engine/core/rwplugin.h"
#include "engine/core/rwtypes.h"
#include "platform/types.h"

// The video-mode record, filled by the device.
struct RwVideoMode {
  RwInt32 width;
  RwInt32 height;
  RwInt32 depth;
  RwUInt32 flags;
  RwInt32 refRate;
  RwUInt32 format;
};
constexpr RwUInt32 rwVIDEOMODEEXCLUSIVE = 0x1;

struct RwEngineOpenParams {
  void* displayID;
};

// Standard device functions by slot.
enum RwStandardIndex : RwInt32 {
  rwSTANDARDNASTANDARD = 0,
  rwSTANDARDCAMERABEGINUPDATE = 1,
  rwSTANDARDRGBTOPIXEL = 2,
  rwSTANDARDPIXELTORGB = 3,
  rwSTANDARDRASTERCREATE = 4,
  rwSTANDARDRASTERDESTROY = 5,
  rwSTANDARDIMAGEGETRASTER = 6,
  rwSTANDARDRASTERSETIMAGE = 7,
  rwSTANDARDTEXTURESETRASTER = 8,
  rwSTANDARDIMAGEFINDRASTERFORMAT = 9,
  rwSTANDARDCAMERAENDUPDATE = 10,
  rwSTANDARDSETRASTERCONTEXT = 11,
  rwSTANDARDRASTERSUBRASTER = 12,
  rwSTANDARDRASTERCLEARRECT = 13,
  rwSTANDARDRASTERCLEAR = 14,
  rwSTANDARDRASTERLOCK = 15,
  rwSTANDARDRASTERUNLOCK = 16,
  rwSTANDARDRASTERRENDER = 17,
  rwSTANDARDRASTERRENDERSCALED = 18,
  rwSTANDARDRASTERRENDERFAST = 19,
  rwSTANDARDRASTERSHOWRASTER = 20,
  rwSTANDARDCAMERACLEAR = 21,
  rwSTANDARDHINTRENDERF2B = 22,
  rwSTANDARDRASTERLOCKPALETTE = 23,
  rwSTANDARDRASTERUNLOCKPALETTE = 24,
  rwSTANDARDNATIVETEXTUREGETSIZE = 25,
  rwSTANDARDNATIVETEXTUREREAD = 26,
  rwSTANDARDNATIVETEXTUREWRITE = 27,
  rwSTANDARDRASTERGETMIPLEVELS = 28,
};

// Device request codes.
enum RwDeviceSystemRequest : RwInt32 {
  rwDEVICESYSTEMOPEN = 0,
  rwDEVICESYSTEMCLOSE = 1,
  rwDEVICESYSTEMSTART = 2,
  rwDEVICESYSTEMSTOP = 3,
  rwDEVICESYSTEMREGISTER = 4,
  rwDEVICESYSTEMGETNUMMODES = 5,
  rwDEVICESYSTEMGETMODEINFO = 6,
  rwDEVICESYSTEMUSEMODE = 7,
  rwDEVICESYSTEMFOCUS = 8,
  rwDEVICESYSTEMINITPIPELINE = 9,
  rwDEVICESYSTEMGETMODE = 10,
  rwDEVICESYSTEMSTANDARDS = 11,
  rwDEVICESYSTEMGETTEXMEMSIZE = 12,
  rwDEVICESYSTEMGETNUMSUBSYSTEMS = 13,
  rwDEVICESYSTEMGETSUBSYSTEMINFO = 14,
  rwDEVICESYSTEMGETCURRENTSUBSYSTEM = 15,
  rwDEVICESYSTEMSETSUBSYSTEM = 16,
  rwDEVICESYSTEMFINALIZESTART = 17,
  rwDEVICESYSTEMINITIATESTOP = 18,
  rwDEVICESYSTEMGETMAXTEXTURESIZE = 19,
  rwDEVICESYSTEMGETID = 22,
};

// Render states (the device keeps them as GS register images).
enum RwRenderState : RwInt32 {
  rwRENDERSTATETEXTURERASTER = 1,
  rwRENDERSTATETEXTUREADDRESS = 2,
  rwRENDERSTATETEXTUREADDRESSU = 3,
  rwRENDERSTATETEXTUREADDRESSV = 4,
  rwRENDERSTATETEXTUREPERSPECTIVE = 5,
  rwRENDERSTATEZTESTENABLE = 6,
  rwRENDERSTATESHADEMODE = 7,
  rwRENDERSTATEZWRITEENABLE = 8,
  rwRENDERSTATETEXTUREFILTER = 9,
  rwRENDERSTATESRCBLEND = 10,
  rwRENDERSTATEDESTBLEND = 11,
  rwRENDERSTATEVERTEXALPHAENABLE = 12,
  rwRENDERSTATEBORDERCOLOR = 13,
  rwRENDERSTATEFOGENABLE = 14,
  rwRENDERSTATEFOGCOLOR = 15,
  rwRENDERSTATEFOGTYPE = 16,
  rwRENDERSTATECULLMODE = 20,
  rwRENDERSTATEALPHATESTFUNCTION = 29,
  rwRENDERSTATEALPHATESTFUNCTIONREF = 30,
};
constexpr RwInt32 rwFOGTYPELINEAR = 1;
enum RwBlendFunction : RwInt32 {
  rwBLENDZERO = 1,
  rwBLENDONE = 2,
  rwBLENDSRCALPHA = 5,
  rwBLENDINVSRCALPHA = 6,
  rwBLENDDESTALPHA = 7,
  rwBLENDINVDESTALPHA = 8,
};
enum RwShadeMode : RwInt32 { rwSHADEMODEFLAT = 1, rwSHADEMODEGOURAUD = 2 };

// Immediate-mode 2D: the device's vertex (sixteen 32-bit words, copied to VU1 as they are).
struct alignas(16) RwIm2DVertex {
  RwReal x, y, z;      // screen position; z is the device's near screen z minus a depth
  RwReal camZ;         // camera-space z (fog)
  RwReal u, v;
  RwReal recipZ;       // 1 / w
  RwReal pad1;
  RwReal r, g, b, a;   // 0-255
  RwReal nx, ny, nz;
  RwReal pad2;
};
static_assert(sizeof(RwIm2DVertex) == 64, "an immediate-mode 2D vertex is four quadwords");
typedef RwUInt16 RwImVertexIndex;

enum RwPrimitiveType : RwInt32 {
  rwPRIMTYPENAPRIMTYPE = 0,
  rwPRIMTYPELINELIST = 1,
  rwPRIMTYPEPOLYLINE = 2,
  rwPRIMTYPETRILIST = 3,
  rwPRIMTYPETRISTRIP = 4,
  rwPRIMTYPETRIFAN = 5,
  rwPRIMTYPEPOINTLIST = 6,
};

typedef RwBool (*RwRenderStateSetFunction)(RwInt32 state, void* value);
typedef RwBool (*RwRenderStateGetFunction)(RwInt32 state, void* value);
typedef RwBool (*RwIm2DRenderLineFunction)(RwIm2DVertex* vertices, RwInt32 numVertices, RwInt32 vert1, RwInt32 vert2);
typedef RwBool (*RwIm2DRenderTriangleFunction)(RwIm2DVertex* vertices, RwInt32 numVertices, RwInt32 vert1,
                                               RwInt32 vert2, RwInt32 vert3);
typedef RwBool (*RwIm2DRenderPrimitiveFunction)(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32 numVertices);
typedef RwBool (*RwIm2DRenderIndexedPrimitiveFunction)(RwPrimitiveType primType, RwIm2DVertex* vertices,
                                                       RwInt32 numVertices, RwImVertexIndex* indices,
                                                       RwInt32 numIndices);

// ---- life cycle ----
RwBool RwEngineInit(const RwMemoryFunctions* memFuncs, RwUInt32 initFlags, RwUInt32 resArenaSize);
RwBool RwEngineOpen(void* openParams);
RwBool RwEngineStart();
RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* modeInfo, RwInt32 modeIndex);
RwInt32 RwEngineGetCurrentVideoMode();
RwBool RwEngineSetVideoMode(RwInt32 modeIndex);
RwInt32 RwEngineGetNumVideoModes();
RwBool _rwDeviceSystemRequest(RwDevice* device, RwInt32 requestID, void* out, void* inOut, RwInt32 in);
RwInt32 _rwGetNumEngineInstances();

// The game brings the engine up once and never takes it down. Tests that bring the game up more
// than once in one process take it down again with this (device stop included), back to state 0.
void _rwEngineShutdownForRestart();

// ---- render states and immediate-mode 2D, through the device record ----
RwBool RwRenderStateSet(RwInt32 state, void* value);
// A number as the value of a render state: states take their numbers (booleans, modes, blend
// functions) in the pointer, rasters as themselves.
inline void* RwRenderStateWord(RwUInt32 value) { return reinterpret_cast<void*>(uintptr_t(value)); }
RwBool RwRenderStateGet(RwInt32 state, void* value);
RwBool RwIm2DRenderLine(RwIm2DVertex* vertices, RwInt32 numVertices, RwInt32 vert1, RwInt32 vert2);
RwBool RwIm2DRenderTriangle(RwIm2DVertex* vertices, RwInt32 numVertices, RwInt32 vert1, RwInt32 vert2,
                            RwInt32 vert3);
RwBool RwIm2DRenderPrimitive(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32 numVertices);
RwBool RwIm2DRenderIndexedPrimitive(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32 numVertices,
                                    RwImVertexIndex* indices, RwInt32 numIndices);
RwReal RwIm2DGetNearScreenZ();
RwReal RwIm2DGetFarScreenZ();
