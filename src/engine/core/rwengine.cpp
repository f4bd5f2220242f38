// The engine's life cycle and the device interface: the device record copied into the globals, the
// standard functions, device requests with the core's own answers, video modes, render states and
// immediate-mode 2D.
#include "engine/core/rwengine.h"

#include <cstring>

#include "engine/core/rwerror.h"
#include "engine/core/rwimage.h"
#include "engine/core/rwmemory.h"
#include "engine/core/rwplugin.h"
#include "engine/ps2/skydevice.h"

namespace {

// Takes the engine through its states: idle, inited, opened, started. Init brings up strings,
// memory, files and plugin registries; open has the device copy its record into the globals and
// fill the standard function table; start runs the device and constructs the engine's plugins.
// Open and start refuse to run out of turn. From then on video modes, render states and 2D drawing
// are thin calls through the copied record.
RwDevice* engineDevice() { return &RWSRCGLOBAL(dOpenDevice); }

}  // namespace

RwInt32 _rwGetNumEngineInstances() { return _rwEngineNumInstances; }

RwBool _rwDeviceSystemRequest(RwDevice* device, RwInt32 requestID, void* out, void* inOut, RwInt32 in) {
  // The device gets the first say. The core's answers below apply when it has no system function
  // or declines, and a request that neither handles is recorded as an error carrying its code.
  if (device->fpSystem && device->fpSystem(requestID, out, inOut, in)) return TRUE;
  // The core answers the sub-system queries itself: there is one rendering sub-system.
  switch (requestID) {
    case rwDEVICESYSTEMGETNUMSUBSYSTEMS:
      *static_cast<RwInt32*>(out) = 1;
      return TRUE;
    case rwDEVICESYSTEMGETSUBSYSTEMINFO:
      // The number in is the sub-system index; just 0 exists, and other values fall through to the
      // error.
      if (in != 0) break;
      RWSRCGLOBAL(stringFuncs).vecStrcpy(static_cast<RwChar*>(out), "Only rendering sub system");
      return TRUE;
    case rwDEVICESYSTEMGETCURRENTSUBSYSTEM:
      *static_cast<RwInt32*>(out) = 0;
      return TRUE;
    case rwDEVICESYSTEMSETSUBSYSTEM:
      if (in != 0) break;
      return TRUE;
    // These two are notifications, so a device that ignores them does not make the request fail.
    case rwDEVICESYSTEMFINALIZESTART:
    case rwDEVICESYSTEMINITIATESTOP:
      return TRUE;
    default:
      break;
  }
  rwErrorRecord(_rwerror(E_RW_DEVICEREQUEST, requestID));
  return FALSE;
}

RwBool RwEngineInit(const RwMemoryFunctions* memFuncs, RwUInt32 initFlags, RwUInt32 resArenaSize) {
  // Bit 0 of the flags switches two things together: with it set, plain allocation is on and free
  // lists are off. Both must be settled before memory opens and the first list is created.
  _rwMemorySetPlainAllocation((initFlags & 1) ? TRUE : FALSE);
  _rwFreeListEnable((initFlags & 1) ? FALSE : TRUE);
  RWSRCGLOBAL(resArenaInitSize) = resArenaSize;
  if (RWSRCGLOBAL(engineStatus) != rwENGINESTATUSIDLE) return FALSE;
  _rwPluginRegistriesSetUp();
  // Each layer opens after those it builds on, and a failure closes what is already open in
  // reverse order, leaving the status idle so that init can be tried again.
  if (!_rwStringOpen()) return FALSE;
  if (!_rwMemoryOpen(memFuncs)) {
    _rwStringClose();
    return FALSE;
  }
  _rwFileSystemOpen();
  // The order matters: plugins can attach once the registry is open, and evaluation stops at the
  // first failure.
  if (!_rwPluginRegistryOpen() || !CorePluginAttach() || !_rwDeviceRegisterPlugin()) {
    _rwPluginRegistryClose();
    _rwFileSystemClose();
    _rwMemoryClose();
    _rwStringClose();
    return FALSE;
  }
  RWSRCGLOBAL(engineStatus) = rwENGINESTATUSINITED;
  return TRUE;
}

RwBool RwEngineOpen(void* openParams) {
  if (RWSRCGLOBAL(engineStatus) != rwENGINESTATUSINITED) {
    rwErrorRecord(E_RW_BADENGINESTATE);
    return FALSE;
  }
  if (!openParams) {
    rwErrorRecord(E_RW_NULLP);
    return FALSE;
  }
  RwDevice* device = _rwDeviceGetHandle();
  if (!device) return FALSE;
  // The device copies its record into the globals and keeps the memory functions for itself.
  if (!device->fpSystem(rwDEVICESYSTEMREGISTER, engineDevice(), &RWSRCGLOBAL(memoryFuncs), 0)) return FALSE;
  // The registration above has filled the record in the globals, so requests use that copy from
  // here on.
  if (!_rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMOPEN, nullptr, openParams, 0)) return FALSE;
  // Slots the device does not fill stay null, which callers such as the camera code take as
  // unsupported.
  for (auto& f : RWSRCGLOBAL(stdFunc)) f = nullptr;
  // The last argument tells the device how many slots the table has.
  _rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMSTANDARDS, RWSRCGLOBAL(stdFunc), nullptr,
                         rwSTANDARDNUMOFSTANDARD);
  ++_rwEngineNumInstances;
  RWSRCGLOBAL(engineStatus) = rwENGINESTATUSOPENED;
  return TRUE;
}

RwBool RwEngineStart() {
  // A second start would open every module again over the running ones (their static free lists
  // linked twice into the memory module's list) and restart the device under queued transfers.
  if (RWSRCGLOBAL(engineStatus) != rwENGINESTATUSOPENED) {
    rwErrorRecord(E_RW_BADENGINESTATE);
    return FALSE;
  }
  if (!_rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMSTART, nullptr, nullptr, 0)) return FALSE;
  // Constructing the instance's plugins opens the modules, so the device must already be running.
  // On failure the device is stopped again and the status stays opened.
  if (!_rwPluginRegistryInitObject(&engineTKList, RwEngineInstance)) {
    _rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMSTOP, nullptr, nullptr, 0);
    return FALSE;
  }
  RwImageSetGamma(engineDevice()->gammaCorrection);
  _rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMFINALIZESTART, nullptr, nullptr, 0);
  RWSRCGLOBAL(engineStatus) = rwENGINESTATUSSTARTED;
  return TRUE;
}

void _rwEngineShutdownForRestart() {
  // Undoes just as much as the state reached requires, in reverse order of start-up. An engine
  // that is merely inited skips the device requests and goes straight to closing the registries.
  RwInt32 status = RWSRCGLOBAL(engineStatus);
  if (status == rwENGINESTATUSIDLE) return;
  if (status == rwENGINESTATUSSTARTED) {
    _rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMINITIATESTOP, nullptr, nullptr, 0);
    // Modules close between the two stop requests, while the device is still there for them to
    // release what they hold.
    _rwPluginRegistryDeInitObject(&engineTKList, RwEngineInstance);
    _rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMSTOP, nullptr, nullptr, 0);
  }
  // Relies on the status values growing with each stage, so that opened and started both pass.
  if (status >= rwENGINESTATUSOPENED) _rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMCLOSE, nullptr, nullptr, 0);
  _rwPluginRegistryClose();
  _rwFileSystemClose();
  _rwMemoryClose();
  _rwStringClose();
  _rwEngineNumInstances = 0;
  RWSRCGLOBAL(engineStatus) = rwENGINESTATUSIDLE;
}

RwVideoMode* RwEngineGetVideoModeInfo(RwVideoMode* modeInfo, RwInt32 modeIndex) {
  // A refused index yields null and leaves an error recorded by the request.
  if (!_rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMGETMODEINFO, modeInfo, nullptr, modeIndex)) return nullptr;
  return modeInfo;
}

RwInt32 RwEngineGetCurrentVideoMode() {
  // The mode comes back through the pointer; -1 stands for failure, as 0 is a possible index.
  RwInt32 mode = -1;
  if (!_rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMGETMODE, &mode, nullptr, 0)) return -1;
  return mode;
}

RwBool RwEngineSetVideoMode(RwInt32 modeIndex) {
  // The index travels in the request's number argument, with no range check on this side.
  return _rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMUSEMODE, nullptr, nullptr, modeIndex);
}

RwInt32 RwEngineGetNumVideoModes() {
  RwInt32 n = -1;
  if (!_rwDeviceSystemRequest(engineDevice(), rwDEVICESYSTEMGETNUMMODES, &n, nullptr, 0)) return -1;
  return n;
}

// ---------------------------------------------------------------- render states and 2D

RwBool RwRenderStateSet(RwInt32 state, void* value) {
  // The record keeps its drawing entry points under a generic type, so each wrapper casts to the
  // real signature before calling. An entry that is null gives FALSE instead of a call.
  auto fn = reinterpret_cast<RwRenderStateSetFunction>(engineDevice()->fpRenderStateSet);
  return fn ? fn(state, value) : FALSE;
}

RwBool RwRenderStateGet(RwInt32 state, void* value) {
  // Here value is where the device writes the state, unlike the setter, where the pointer itself
  // can carry the number.
  auto fn = reinterpret_cast<RwRenderStateGetFunction>(engineDevice()->fpRenderStateGet);
  return fn ? fn(state, value) : FALSE;
}

RwBool RwIm2DRenderLine(RwIm2DVertex* vertices, RwInt32 numVertices, RwInt32 vert1, RwInt32 vert2) {
  // The two vertex numbers are passed on as given, along with the array and its count; checking
  // them is left to the device.
  auto fn = reinterpret_cast<RwIm2DRenderLineFunction>(engineDevice()->fpIm2DRenderLine);
  return fn ? fn(vertices, numVertices, vert1, vert2) : FALSE;
}

RwBool RwIm2DRenderTriangle(RwIm2DVertex* vertices, RwInt32 numVertices, RwInt32 vert1, RwInt32 vert2,
                            RwInt32 vert3) {
  auto fn = reinterpret_cast<RwIm2DRenderTriangleFunction>(engineDevice()->fpIm2DRenderTriangle);
  return fn ? fn(vertices, numVertices, vert1, vert2, vert3) : FALSE;
}

RwBool RwIm2DRenderPrimitive(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32 numVertices) {
  auto fn = reinterpret_cast<RwIm2DRenderPrimitiveFunction>(engineDevice()->fpIm2DRenderPrimitive);
  return fn ? fn(primType, vertices, numVertices) : FALSE;
}

RwBool RwIm2DRenderIndexedPrimitive(RwPrimitiveType primType, RwIm2DVertex* vertices, RwInt32 numVertices,
                                    RwImVertexIndex* indices, RwInt32 numIndices) {
  // Vertex and index counts are separate, since several indices may name the same vertex.
  auto fn = reinterpret_cast<RwIm2DRenderIndexedPrimitiveFunction>(engineDevice()->fpIm2DRenderIndexedPrimitive);
  return fn ? fn(primType, vertices, numVertices, indices, numIndices) : FALSE;
}

// Near and far come from the same record that CameraUpdateZShiftScale reads, so 2D vertices and
// camera drawing share one z range. The values are meaningful once the device is open.
RwReal RwIm2DGetNearScreenZ() { return engineDevice()->zBufferNear; }
RwReal RwIm2DGetFarScreenZ() { return engineDevice()->zBufferFar; }
